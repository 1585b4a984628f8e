#pragma once
// Writes of one account-data document run one after another, so that each
// reads what the one before it wrote; each keeps its own outcome.

#include "base/completion.h"
#include "base/task_scope.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tolm::matrix_service {

class WriteQueue {
public:
    // Runs write() once every write queued before has ended, whether it
    // failed or not. The next write waits for this one even when the owner
    // went away meanwhile (token cancelled): then write() is not called.
    QCoro::Task<void> run(CancelToken token, std::function<QCoro::Task<void>()> write);

private:
    struct State {
        std::optional<Completion<void>> tail;  // the write that runs last
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tolm::matrix_service
