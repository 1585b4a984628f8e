#pragma once
// The base of every feature part of MatrixChatService: a part keeps its own
// state and reaches the shared state through the one Core.

namespace tolm::service {

class Core;

class Part {
public:
    explicit Part(Core& shared) : core(shared) {}
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

protected:
    Core& core;
};

} // namespace tolm::service
