#include "data/agent_queue.h"

namespace tolm {

const NotifierProvider<AgentQueues> agentQueueProvider(QStringLiteral("agentQueueProvider"),
                                                       [](Ref&) { return std::make_shared<AgentQueues>(); });

} // namespace tolm
