/*
 * Defines the provider whose factory builds a MemoryAgentMediaStore, typed as the AgentMediaStore
 * base class.
 */
#include "features/agent/agent_media_store.h"

namespace tolm {

const Provider<std::shared_ptr<AgentMediaStore>> agentMediaStoreProvider(
    QStringLiteral("agentMediaStoreProvider"),
    [](Ref&) -> std::shared_ptr<AgentMediaStore> { return std::make_shared<MemoryAgentMediaStore>(); });

} // namespace tolm
