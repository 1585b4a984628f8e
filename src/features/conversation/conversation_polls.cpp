#include "features/conversation/conversation_polls.h"

#include <utility>

namespace tolm {

ConversationPolls::ConversationPolls(Uses uses) : uses_(std::move(uses)) {}

} // namespace tolm
