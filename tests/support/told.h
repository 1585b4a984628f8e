#pragma once
// What a feed or a stream has handed out, in order, so that a test waits for
// the next value itself: a wait wakes as each value comes, and real time only
// guards against one that never comes.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <utility>
#include <vector>

namespace tolm::test {

template <class T>
class Told : public std::vector<T> {
public:
    Told() = default;
    Told(const Told&) = delete;
    Told& operator=(const Told&) = delete;

    // Keeps a value and wakes a wait.
    void tell(const T& value) {
        this->push_back(value);
        if (loop_) loop_->quit();
    }
    // A listener that tells this; it must not outlive it.
    auto listener() {
        return [this](const T& value) { tell(value); };
    }

    // Waits until n values have come in all; false when fewer came before
    // the guard passed, or more than n.
    bool waitFor(std::size_t n, int guardMs = 5000) {
        waitUntil([&] { return this->size() >= n; }, guardMs);
        return this->size() == n;
    }
    // Waits, waking at each value, until reached holds of what came; false
    // when it did not before the guard passed.
    template <class Pred>
    bool waitUntil(Pred reached, int guardMs = 5000) {
        QElapsedTimer waited;
        waited.start();
        while (!reached()) {
            const qint64 left = guardMs - waited.elapsed();
            if (left <= 0) return false;
            QEventLoop loop;
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
            guard.start(int(left));
            QEventLoop* outer = std::exchange(loop_, &loop);
            loop.exec();
            loop_ = outer;
        }
        return true;
    }
    // Waits until at least one value has come.
    bool waitForAny(int guardMs = 5000) {
        if (this->empty()) waitFor(1, guardMs);
        return !this->empty();
    }

private:
    QEventLoop* loop_ = nullptr;
};

} // namespace tolm::test
