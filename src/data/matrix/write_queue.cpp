/*
 * Chains writes through a shared tail: a call puts its own completion there and waits for the one
 * it replaced.
 */
#include "data/matrix/write_queue.h"

#include <exception>

namespace tolm::matrix_service {

QCoro::Task<void> WriteQueue::run(CancelToken token, std::function<QCoro::Task<void>()> write) {
    // Held by the coroutine itself, not reached through the queue object.
    auto state = state_;
    std::optional<Completion<void>> previous = state->tail;
    Completion<void> mine;
    state->tail = mine;
    if (previous) {
        try {
            auto waiting = previous->wait();
            co_await std::move(waiting);
        } catch (...) {
            // Each write has its own outcome.
        }
    }
    std::exception_ptr failure;
    if (!token.cancelled()) {
        try {
            auto task = write();
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Completed before the rethrow, or a failed write would block its successors.
    mine.complete();
    if (failure) std::rethrow_exception(failure);
}

} // namespace tolm::matrix_service
