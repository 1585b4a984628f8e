#pragma once
// Readers of the bridges' extra content keys that the timeline, the chat list
// and the incoming pass apply to every event: stories named by a message,
// Telegram polls, the original send time of a bridged message, delivery
// reports, sponsored messages and unresolved Instagram reels. Each reader is
// pure, treats a key of the wrong JSON type as absent and never throws.

#include "data/telegram/telegram_poll.h"
#include "data/telegram/telegram_stories.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace tolm {

// "com.vantor.tg_story": {peer (non-zero integer), id (integer above 0),
// mxid, duration (seconds, kept only above 0), mention, own, name, with,
// media "photo"/"video", w, h, caption, expired}. Malformed gives none.
std::optional<StoryRef> storyRefOf(const nlohmann::json& content);
// The same record under "com.vantor.tg_story_reply": the story a message answers.
std::optional<StoryRef> storyReplyOf(const nlohmann::json& content);

// The time of "com.vantor.original_ts" (integer ms) when it is above 0 and
// earlier than the server time, else the server time.
std::int64_t originalTime(const nlohmann::json& content, std::int64_t serverTimeMs);

// The "event_id" of "m.relates_to" when that is a map with "rel_type"
// "m.reference" and a non-empty text "event_id".
std::optional<QString> sendStatusTarget(const nlohmann::json& content);

// "fi.mau.telegram.sponsored" holds a map.
bool isTelegramSponsored(const nlohmann::json& content);

// "com.beeper.unresolved_media" is a map and "external_url" is an Instagram
// reel link (https://instagram.com/reel/<code> or /reels/, www. allowed).
bool unresolvedReelOf(const nlohmann::json& content);

// The service-line kinds that are shown but neither notify nor count as
// unread: "kind" of "com.vantor.tg_service" is one of joined,
// joined_by_link, joined_by_request, added, left, removed, title, photo,
// photo_removed, pinned, created, migrated, topic_created, topic_edited, ttl,
// boost.
bool telegramQuietLine(const nlohmann::json& content);

} // namespace tolm
