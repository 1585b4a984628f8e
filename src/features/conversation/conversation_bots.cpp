#include "features/conversation/conversation_bots.h"

#include <utility>

namespace tolm {

ConversationBots::ConversationBots(Uses uses) : uses_(std::move(uses)) {}

} // namespace tolm
