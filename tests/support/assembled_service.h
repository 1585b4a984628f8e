#pragma once
// A Matrix chat service made over an assembly the test keeps a view of, so
// that a test of the parts can look at the core and the parts behind the
// contract while the service lives.

#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/parts.h"

#include <memory>
#include <utility>

namespace tolm::test {

inline std::unique_ptr<MatrixChatService> assembled(matrix_service::Assembly*& insides,
                                                    std::shared_ptr<mx::Client> client,
                                                    std::unique_ptr<matrix_service::Assembly> assembly,
                                                    SendQueueStallHook sendQueueStalled = {}) {
    insides = assembly.get();
    return std::make_unique<MatrixChatService>(std::move(client), std::move(assembly), std::move(sendQueueStalled));
}

} // namespace tolm::test
