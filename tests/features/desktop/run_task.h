#pragma once
// Runs a task to its end in a nested event loop and rethrows its failure
// (QCoro::waitFor of QCoro 0.8 never returns when the task throws).

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

namespace tolm::test {

template <class T>
T runTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

} // namespace tolm::test
