#pragma once
// The Telegram bridge's routes that make chats, check and join links, and
// make and edit forum topics: POST vantor/... with the login as "login_id"
// (the bridge's default login when none). Refusals are read by the
// management table (bridge_errors.h); a dead link is telegramLinkGone.
// The client must outlive each call.

#include "data/bridges/bridge_errors.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/telegram/telegram_chat_answers.h"
#include "data/telegram/telegram_chat_info.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace tolm {

namespace refusals {
// Link checks and joins: an expired or unknown link before the management table.
extern const RefusalTable telegramLinks;
} // namespace refusals

namespace telegram_chats {

// vantor/chats/create {kind, title, about (when not empty), members}.
QCoro::Task<TelegramCreated> create(const TelegramBridgeClient& client, TelegramNewChat kind, QString title,
                                    QString about, std::optional<QString> loginId,
                                    std::vector<TelegramPeerRef> members);

// vantor/links/check {link}. None when the bridge has no such route; an
// answer that is not a chat is unknown "telegram: not a chat".
QCoro::Task<std::optional<TelegramLinkInfo>> checkLink(const TelegramBridgeClient& client, QString link,
                                                       std::optional<QString> loginId);

// vantor/links/join {link}; no route is telegramNoRoute.
QCoro::Task<TelegramJoin> joinLink(const TelegramBridgeClient& client, QString link, std::optional<QString> loginId);

// vantor/topics/create {room_id, title}: the new topic's room, none when the
// answer names none.
QCoro::Task<std::optional<QString>> createTopic(const TelegramBridgeClient& client, QString roomId, QString title,
                                                std::optional<QString> loginId);

// vantor/topics/edit {room_id, title when given, closed when given}.
QCoro::Task<void> editTopic(const TelegramBridgeClient& client, QString topicRoomId, std::optional<QString> loginId,
                            std::optional<bool> closed, std::optional<QString> title);

} // namespace telegram_chats

} // namespace tolm
