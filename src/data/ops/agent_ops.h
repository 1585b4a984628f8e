#pragma once
// The agent service's client, which the chat service core owns for the run.

#include "data/chat_service_core.h"

namespace tolm {

class HttpAgentService;

// agentService: borrowed; null when the service has no agent client.
#define TOLM_AGENT_OPS(OP) \
    OP(empty, agentService, (), HttpAgentService*)

TOLM_CHAT_GROUP_INTERFACE(Agent, TOLM_AGENT_OPS)

} // namespace tolm
