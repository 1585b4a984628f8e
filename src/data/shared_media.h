#pragma once
// The tabs of a chat's shared media and how a message falls into one; the
// chat-info screen also sorts the messages it already holds with these.

#include "data/models.h"

#include <QString>

#include <optional>
#include <vector>

namespace tolm {

// In the order the chat-info screen shows its tabs.
enum class SharedKind { media, files, links, voice };

std::optional<SharedKind> sharedKindOf(const ChatMessage& message);

// Every web address in the text (http or https, any letter case, up to the
// next white space, '<', '>' or '"'), in text order, repeats kept.
std::vector<QString> linksIn(const QString& text);

} // namespace tolm
