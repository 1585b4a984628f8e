#pragma once
// Readers of the service lines that the bridges put into message content:
// "com.vantor.tg_service" (and story references) in Telegram portals,
// "com.vantor.wa_service" in WhatsApp portals and "com.vantor.ig_service" in
// Instagram portals. Every reader is pure and never throws.
//
// Wire form of a service line (the three keys share it):
//   {"kind": <wire kind>,              required text
//    "actor": <person>,                who did it
//    "users": [<person>, ...],         whom it is about (added, removed, joined, ...)
//    "invited": [<person>, ...],       video chat invitations
//    "text": "...",                    title, question, pinned text, topic, file name,
//                                      mention name or caption ("title", "question"
//                                      and "caption" are read when "text" is absent)
//    "count": n, "closed": bool, "channel": bool, "event_id": "...",
//    "quiz": bool, "video": bool, "outgoing": bool,
//    "end": "missed" | "busy" | "hangup" | "disconnect",
//    "duration": seconds (call length, auto-delete period), "start": seconds since the epoch,
//    "media": "photo" | "image" | "video" | "voice" | "file",
//    "photos": n, "videos": n}
// A person is a user id text, or {"id": user id, "name": text} when the bridge
// knows a name for someone who may not be a room member.
//
// Wire kinds: joined, joined_by_link, joined_by_request, added, left, removed,
// title, photo, photo_removed, pinned, unpinned, kept, unkept, created,
// migrated, topic_created, topic_edited, ttl, boost, poll, call, video_chat,
// video_chat_scheduled, video_chat_invited, video_chat_started,
// video_chat_ended, game, view_once, view_once_sent, too_large, media_failed,
// empty, unsupported, story, story_mention, otp, album, live_location,
// history_sent, event, event_canceled, undecryptable, invite.

#include "data/telegram_service.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <set>

namespace tolm {

struct ServiceLineNames {
    // The chat is a direct chat: a "call" there is a call with the partner;
    // in a group it is the group's call (videoChat).
    bool isDirect = true;
    // The ids that count as the user (own id, own puppet in the portal).
    std::set<QString> me;
    // The room's display name of a member; empty when the room has no such member.
    std::function<QString(const QString& userId)> nameOf;
    // The name the user saved for someone; preferred over nameOf.
    std::function<std::optional<QString>(const QString& userId)> savedOf;
};

// The Telegram service line of a content: a story reference
// ("com.vantor.tg_story") first, else "com.vantor.tg_service". A service map
// of an unknown kind is an unsupported line; one without a kind is none.
std::optional<TelegramService> telegramServiceOf(const nlohmann::json& content, const ServiceLineNames& names = {});

// The WhatsApp service line ("com.vantor.wa_service"); an unknown kind is none.
std::optional<TelegramService> whatsappServiceOf(const nlohmann::json& content, const ServiceLineNames& names = {});

// The Instagram service line ("com.vantor.ig_service"): view_once,
// view_once_sent, media_failed and call; any other kind is unsupported.
std::optional<TelegramService> instagramServiceOf(const nlohmann::json& content, const ServiceLineNames& names = {});

// Whether the readers above would give a line, without building it.
bool isTelegramServiceLine(const nlohmann::json& content);
bool isWhatsappServiceLine(const nlohmann::json& content);
bool isInstagramServiceLine(const nlohmann::json& content);

// Installs the recognisers above as the message-kind readers (done when the
// app library loads; callable again after a test replaced them).
void installServiceLineReaders();

} // namespace tolm
