#pragma once
// Counts and flags an owner keeps of its running coroutines.

#include "base/task_scope.h"

namespace tolm {

// A count of the owner's that a coroutine raises while it runs and lowers when
// it ends, failed or not. A cancelled coroutine may end after its owner, so
// then the count is left alone.
class RunningCount {
public:
    RunningCount(const TaskScope& scope, int& count) : token_(scope.token()), count_(count) { ++count_; }
    ~RunningCount() {
        if (!token_.cancelled()) --count_;
    }
    RunningCount(const RunningCount&) = delete;
    RunningCount& operator=(const RunningCount&) = delete;

private:
    CancelToken token_;
    int& count_;
};

// The same for a flag that is on while one coroutine runs.
class RunningFlag {
public:
    RunningFlag(const TaskScope& scope, bool& flag) : token_(scope.token()), flag_(flag) { flag_ = true; }
    ~RunningFlag() {
        if (!token_.cancelled()) flag_ = false;
    }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    CancelToken token_;
    bool& flag_;
};

} // namespace tolm
