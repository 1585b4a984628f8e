#pragma once
// The slot of the assistant's media store (preference key "agent_media");
// until the assistant exists it holds an in-memory store that keeps nothing.

#include "base/registry/registry.h"

#include <memory>

namespace tolm {

class AgentMediaStore {
public:
    virtual ~AgentMediaStore() = default;
};

class MemoryAgentMediaStore final : public AgentMediaStore {};

extern const Provider<std::shared_ptr<AgentMediaStore>> agentMediaStoreProvider;

} // namespace tolm
