/*
 * Hands the key uses and the screen to one ChatBots.
 */
#include "features/conversation/conversation_bots.h"

#include <utility>

namespace tolm {

ConversationBots::ConversationBots(Uses uses, QWidget* context) : keys_(std::move(uses.keys), context) {}

} // namespace tolm
