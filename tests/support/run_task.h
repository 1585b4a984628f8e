#pragma once
// Runs a task to its end on a nested event loop and passes its failure on
// (QCoro::waitFor would wait forever for a task that throws), with or
// without a guard against one that never ends, and spins the event loop
// until a condition holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace tolm::test {

namespace detail {

template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
}

inline QCoro::Task<void> capture(QCoro::Task<void> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

} // namespace detail

template <class T>
T run(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(detail::capture(std::move(task), result, error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<void> task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::capture(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

namespace detail {

struct Ending {
    bool done = false;
    std::exception_ptr error;
    QEventLoop* loop = nullptr;
};

template <class T>
QCoro::Task<void> tellEnd(QCoro::Task<T> task, std::shared_ptr<Ending> ending, std::shared_ptr<std::optional<T>> result) {
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        ending->error = std::current_exception();
    }
    ending->done = true;
    if (ending->loop) ending->loop->quit();
}

inline QCoro::Task<void> tellEnd(QCoro::Task<void> task, std::shared_ptr<Ending> ending) {
    try {
        co_await std::move(task);
    } catch (...) {
        ending->error = std::current_exception();
    }
    ending->done = true;
    if (ending->loop) ending->loop->quit();
}

// Runs the event loop until the task has told its end, or the guard passes.
inline bool awaitEnd(QCoro::Task<void> telling, const std::shared_ptr<Ending>& ending, int guardMs) {
    if (!ending->done) {
        QEventLoop loop;
        ending->loop = &loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(guardMs);
        loop.exec();
        ending->loop = nullptr;
    }
    if (!ending->done) {
        new QCoro::Task<void>(std::move(telling));  // never ended: left to the end of the program
        return false;
    }
    if (ending->error) std::rethrow_exception(ending->error);
    return true;
}

} // namespace detail

// Runs a task to its end, waking as it ends; guardMs of real time only
// fails a task that never ends. Its failure is passed on; none: it did not
// end in time.
template <class T>
std::optional<T> runGuarded(QCoro::Task<T> task, int guardMs = 20000) {
    auto ending = std::make_shared<detail::Ending>();
    auto result = std::make_shared<std::optional<T>>();
    auto telling = detail::tellEnd(std::move(task), ending, result);
    if (!detail::awaitEnd(std::move(telling), ending, guardMs)) return std::nullopt;
    return std::move(*result);
}

// As above for a task with no result: false when it did not end in time.
inline bool runGuarded(QCoro::Task<void> task, int guardMs = 20000) {
    auto ending = std::make_shared<detail::Ending>();
    auto telling = detail::tellEnd(std::move(task), ending);
    return detail::awaitEnd(std::move(telling), ending, guardMs);
}

// Spins the event loop until pred holds or the (real) limit passes.
template <class Pred>
bool spinUntil(Pred pred, int limitMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace tolm::test
