#pragma once
// Waiting for what another thread does: the event loop runs, asleep between
// its turns, until a condition holds.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace tolm::test {

// Runs the event loop until pred holds (looked at every millisecond) or the
// limit passes; whether it holds.
template <class Pred>
bool sleepUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (pred()) return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (pred()) loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start();
    guard.start(limit);
    loop.exec();
    return pred();
}

} // namespace tolm::test
