/*
 * Takes over the uses it is given and keeps them.
 */
#include "features/conversation/conversation_translation.h"

#include <utility>

namespace tolm {

ConversationTranslation::ConversationTranslation(Uses uses) : uses_(std::move(uses)) {}

} // namespace tolm
