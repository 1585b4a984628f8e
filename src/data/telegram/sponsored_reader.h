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

// The bridge's answer to reporting a sponsored message: done when "done" is
// true; else the choices of "options" ({option, text}, a blank text skipped)
// with the trimmed "title"; none when neither. (A 403 is the refused answer,
// which the bridge client makes.)
std::optional<SponsoredReport> sponsoredReportOf(const nlohmann::json& answer);

// The state of a chat export: "state" running, done, stopped or failed (else
// none), "name" (text), and the counts "messages", "files", "bytes" and
// "skipped" (0 unless a whole number of 1 or more; huge numbers that do not
// fit are 0 too). None when the answer is not an object.
std::optional<TelegramExport> telegramExportOf(const nlohmann::json& answer);

} // namespace tolm
