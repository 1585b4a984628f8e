#include "features/conversation/conversation_comments.h"

#include <utility>

namespace tolm {

ConversationComments::ConversationComments(Uses uses) : uses_(std::move(uses)) {}

} // namespace tolm
