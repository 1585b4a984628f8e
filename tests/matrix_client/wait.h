#pragma once
// Runs a task to its end in a nested event loop and rethrows its failure.
// (QCoro::waitFor never returns when the task throws.)

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace tolm::mx::test {

namespace detail {

template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>& out, std::exception_ptr& error,
                      bool& done, QEventLoop& loop) {
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done,
                                 QEventLoop& loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

template <class T>
T wait(QCoro::Task<T> task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::captureVoid(std::move(task), error, done, loop);
        if (!done) loop.exec();
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> out;
        auto runner = detail::capture(std::move(task), out, error, done, loop);
        if (!done) loop.exec();
        if (error) std::rethrow_exception(error);
        return std::move(*out);
    }
}

// Spins the event loop until pred holds or the (real) limit passes.
template <class Pred>
bool spinUntil(Pred pred, int limitMs = 5000);

} // namespace tolm::mx::test

#include <QCoreApplication>
#include <QElapsedTimer>

template <class Pred>
bool tolm::mx::test::spinUntil(Pred pred, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
