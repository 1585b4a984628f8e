#pragma once
// The pinned message the user hid in each chat.

#include <QString>

#include <map>
#include <optional>

namespace tolm {

// chat id -> id of the pinned message hidden there. An absent text, text that
// is not JSON or JSON that is not an object gives the empty map; only text
// keys with text values are kept.
std::map<QString, QString> decodeHiddenPins(const std::optional<QString>& text);
QString encodeHiddenPins(const std::map<QString, QString>& pins);

} // namespace tolm
