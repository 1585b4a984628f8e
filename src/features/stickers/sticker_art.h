#pragma once
// The pictures of panel stickers for painted grids: each sticker's file is
// fetched once through the chat service (only "mxc://" addresses, that is
// only from the home server's media repository), kept in the shared sticker
// byte cache, and drawn as a still picture, a moving Lottie animation or an
// animated WebP, else as its emoji, with a broken mark when the file cannot
// be had. Animations move only while their grid is shown and painted; one
// timer drives them all, and the animation budget caps how many move at once.
//
// Every picture is decoded on worker threads: the still once, and the
// frames of an animated GIF or WebP one after another, each scaled there to
// the size it is painted at, so a tick only swaps finished frames in. An
// animated picture whose frames have more than kMaxMovingPixels keeps its
// still, and no more than kMaxMovingPictures move at once.

#include "base/clock.h"
#include "base/task_scope.h"
#include "content/stickers.h"
#include "data/group_ref.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tolm {

class AnimationBudget;
class ByteCache;
class ChatService;
class LottieComposition;
class LottieLibrary;
class Worker;
struct Theme;

// The image in one colour, its alpha kept (source-in).
QImage tintedImage(const QImage& image, const QColor& colour);

// The file a panel sticker shows: its own unless it is a video, whose
// animated WebP (else its thumbnail) stands in. None when it has neither.
std::optional<QString> panelStickerFile(const Sticker& sticker);

// Shared by the pages that paint with it and owned by them alone: it takes
// no parent, which would delete it a second time.
class StickerArt : public QObject {
    Q_OBJECT
public:
    enum class Shown { empty, picture, animation, emoji, broken };

    StickerArt(GroupRef<MediaOps> media, std::shared_ptr<ByteCache> cache,
               std::shared_ptr<LottieLibrary> library, std::shared_ptr<AnimationBudget> budget,
               std::shared_ptr<Clock> clock);
    ~StickerArt() override;

    // Paints the sticker into box; the first paint starts its load. With a
    // tint, the picture is drawn in that one colour (emoji that take the
    // text colour).
    void paint(QPainter& painter, const Sticker& sticker, const QRectF& box, const Theme& theme,
               std::optional<QColor> tint = std::nullopt);
    Shown shown(const Sticker& sticker) const;
    // Off: every animation stops and gives its place back (the grid was hidden).
    void setRunning(bool running);
    bool running() const { return running_; }
    // Animations moving as of the last tick.
    int moving() const { return moving_; }
    // Advances every animation painted since the last tick (the timer calls it).
    void tick();
    // Lets moving animations pause while the user's setting stops them.
    void setAnimate(bool animate) { animate_ = animate; }

    static constexpr std::chrono::milliseconds kFrame{33};
    static constexpr int kMaxFrames = 120;  // of an animated WebP, at the painted size
    // Decoding costs by the stored frame, whatever size it is painted at:
    // four times a standard sticker's.
    static constexpr qint64 kMaxMovingPixels = qint64(1024) * 1024;
    // As many as the GIFs that play at once in the message rows.
    static constexpr int kMaxMovingPictures = 8;

    // The picture on show: its still or the frame of the moment; null while none.
    QImage picture(const Sticker& sticker) const;
    // Frames of animated pictures decoded since the start, and how many of them on the UI thread.
    int framesDecoded() const { return framesDecoded_; }
    int framesDecodedOnUiThread() const { return framesOnUi_; }

Q_SIGNALS:
    // Something to repaint: a load ended or frames moved.
    void changed();

private:
    struct Entry;
    struct Movie;
    Entry& entryOf(const QString& file);
    QCoro::Task<void> load(QString file, Sticker sticker);
    void startTimer();
    Worker& decoder();
    // Asks the worker for the movie's next frame, unless one is on its way or waiting.
    void decodeNext(Entry& entry);
    QCoro::Task<void> nextFrame(Entry* entry, Movie* movie);

    GroupRef<MediaOps> media_;
    std::shared_ptr<ByteCache> cache_;
    std::shared_ptr<LottieLibrary> library_;
    std::shared_ptr<AnimationBudget> budget_;
    std::shared_ptr<Clock> clock_;
    // Made at the first picture; its jobs hold what they read, and it runs
    // those left before it goes.
    std::unique_ptr<Worker> decoder_;
    QHash<QString, std::shared_ptr<Entry>> entries_;
    std::unique_ptr<TimerHandle> timer_;
    bool running_ = true;
    bool animate_ = true;
    int moving_ = 0;
    int framesDecoded_ = 0;
    int framesOnUi_ = 0;
    TaskScope tasks_;
};

} // namespace tolm

namespace tolm {
class ProviderContainer;
// Over the registry's chat service, sticker byte cache, Lottie library, animation budget and
// clock; none where no chat service is bound.
std::shared_ptr<StickerArt> makeStickerArt(ProviderContainer& container);
} // namespace tolm
