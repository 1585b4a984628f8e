#pragma once
// Reads the sponsored message a Telegram channel's bridge posts into the room.

#include "data/telegram/sponsored.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tolm {

// The sponsored message of an event's content: "fi.mau.telegram.sponsored"
// {url, content, title, photo, color, button_text, sponsor_info,
// additional_info, recommended, can_report}. None when the key is not a map
// or holds neither a title nor a content text. A url that is not http(s)
// with a host is left out, so that a click never opens anything else.
std::optional<TelegramSponsored> telegramSponsoredOf(const QString& eventId, const nlohmann::json& content);

} // namespace tolm
