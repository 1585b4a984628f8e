#pragma once
// The client layer's tests say wait() for run().

#include "support/idle_loop.h"
#include "support/run_task.h"

namespace tolm::mx::test {

template <class T>
T wait(QCoro::Task<T> task) {
    return tolm::test::run(std::move(task));
}

using tolm::test::runUntilIdle;
using tolm::test::runUntilIdleWith;
using tolm::test::spinUntil;

} // namespace tolm::mx::test
