#pragma once
// Runs a task to its end on a nested event loop and passes its failure on
// (QCoro::waitFor would wait forever for a task that throws).

#include <QCoroTask>

#include <exception>
#include <optional>

namespace tolm::test {

namespace detail {

template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error) {
    try {
        result = co_await std::move(task);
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

} // namespace tolm::test
