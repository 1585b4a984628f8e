/*
 * Drives a task nobody awaits to its end; the shared state keeps the count valid after the scope
 * is gone.
 */
#include "base/task_scope.h"

#include "base/async_errors.h"

namespace tolm::detail {

QCoro::Task<> spawned(std::shared_ptr<ScopeState> state, QCoro::Task<> task) {
    ++state->running;
    try {
        co_await std::move(task);
    } catch (const TaskCancelled&) {
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
    --state->running;
}

} // namespace tolm::detail
