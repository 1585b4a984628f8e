#pragma once
// Lottie animations shared by every view that shows them. The library parses
// each byte buffer once, one at a time on a background worker, and keeps a
// bounded number of parsed compositions; the budget limits how many
// different compositions move at once. Bookkeeping runs on the UI thread.

#include "base/worker.h"

#include <QByteArray>
#include <QImage>
#include <QObject>

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>

namespace rlottie {
class Animation;
}

namespace tolm {

// One parsed animation. Rendering a frame is not thread-safe: one view
// renders at a time (the UI thread).
class LottieComposition {
public:
    explicit LottieComposition(std::unique_ptr<rlottie::Animation> animation);
    ~LottieComposition();

    int frameCount() const { return frames_; }
    double frameRate() const { return rate_; }
    QSize size() const { return size_; }
    // The frame (taken modulo the frame count) drawn into size.
    QImage render(int frame, QSize size) const;
    void renderInto(int frame, QImage& target) const;

    // Parses Lottie JSON; none for anything that is not an animation or
    // has no frames. Any thread.
    static std::shared_ptr<const LottieComposition> parse(const QByteArray& json);

private:
    std::unique_ptr<rlottie::Animation> animation_;
    int frames_ = 0;
    double rate_ = 0;
    QSize size_;
};

using LottieRef = std::shared_ptr<const LottieComposition>;

class LottieLibrary : public QObject {
    Q_OBJECT
public:
    using Parse = std::function<LottieRef(const QByteArray&)>;
    explicit LottieLibrary(Parse parse = &LottieComposition::parse, int capacity = 48, QObject* parent = nullptr);
    ~LottieLibrary() override;

    // Calls done on this thread with the composition, or null for bytes
    // that are no animation. Buffers are told apart by identity (the same
    // shared QByteArray), not by content. stillWanted is asked when the
    // parse's turn comes: when no asker still wants it, nothing is parsed
    // and nothing remembered.
    void load(const QByteArray& bytes, std::function<bool()> stillWanted, std::function<void(LottieRef)> done);
    bool known(const QByteArray& bytes) const;
    // The composition at once (a hit becomes the newest), or null.
    LottieRef ready(const QByteArray& bytes);
    int hold(const QByteArray& bytes);
    void letGo(const QByteArray& bytes);
    // Drops every entry no view holds; answers how many.
    int trim();
    void setCapacity(int capacity);
    int capacity() const { return capacity_; }
    int kept() const { return int(entries_.size()); }
    // Parses in flight or waiting.
    int pending() const { return int(asked_.size()); }
    // Blocks until the parse on the worker, if any, has ended; its answer
    // then waits on this thread's event loop.
    void awaitParser() { worker_.drain(); }

private:
    struct Entry {
        QByteArray bytes;  // holds the buffer, so its identity is not reused
        LottieRef composition;
    };
    struct Asked {
        QByteArray bytes;
        std::vector<std::function<bool()>> stillWanted;
        std::vector<std::function<void(LottieRef)>> done;
    };
    static const void* idOf(const QByteArray& bytes) { return bytes.constData(); }
    void pump();
    void finish(const void* id, LottieRef result, bool parsed);
    void keepWithinCapacity();

    Parse parse_;
    int capacity_;
    std::list<Entry> entries_;  // oldest first
    std::map<const void*, std::list<Entry>::iterator> index_;
    std::map<const void*, Asked> asked_;
    std::deque<const void*> queue_;
    std::map<const void*, int> holds_;
    bool busy_ = false;
    Worker worker_;  // last: drained before the rest goes
};

// How many different compositions move at once.
class AnimationBudget : public QObject {
    Q_OBJECT
public:
    explicit AnimationBudget(int max = 24, QObject* parent = nullptr) : QObject(parent), max_(max) {}

    bool take(const LottieComposition* composition);
    void give(const LottieComposition* composition);
    void setMax(int max);
    int max() const { return max_; }
    int playing() const { return int(playing_.size()); }

Q_SIGNALS:
    // A place was freed or the limit rose.
    void placeFreed();

private:
    int max_;
    std::map<const LottieComposition*, int> playing_;
};

} // namespace tolm
