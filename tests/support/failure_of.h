#pragma once
// The failure a task ends with, for tests that expect one.

#include "data/chat_exception.h"
#include "support/run_task.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <utility>

namespace tolm::test {

// Runs task to its end and hands back the ChatException it failed with; a
// task that succeeds fails the test and gives an unknown error.
template <class T>
ChatException failureOf(QCoro::Task<T> task) {
    try {
        run(std::move(task));
    } catch (const ChatException& e) {
        return e;
    }
    ADD_FAILURE() << "did not fail";
    return ChatException(ChatError::unknown);
}

} // namespace tolm::test
