#include "features/conversation/conversation_call_button.h"

#include <utility>

namespace tolm {

ConversationCallButton::ConversationCallButton(Uses uses) : uses_(std::move(uses)) {}

} // namespace tolm
