#include "data/agent_records.h"

namespace tolm {

const NotifierProvider<AgentChatOptions> agentChatOptionsProvider(
    QStringLiteral("agentChatOptionsProvider"), [](Ref&) { return std::make_shared<AgentChatOptions>(); });

} // namespace tolm
