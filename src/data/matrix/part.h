#pragma once
// The base of every feature part of MatrixChatService: a part keeps its own
// state, reaches the shared state through the one Core and talks to the
// server through the library client it is given.

#include <memory>
#include <utility>

namespace tolm::mx {
class Client;
}

namespace tolm::matrix_service {

class Core;

class Part {
public:
    // The client outlives the part; a coroutine that may outlast the service
    // (a request still in flight when it goes) keeps a copy of it.
    Part(Core& shared, std::shared_ptr<mx::Client> client) : core(shared), client_(std::move(client)) {}
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

protected:
    Core& core;
    const std::shared_ptr<mx::Client> client_;
};

} // namespace tolm::matrix_service
