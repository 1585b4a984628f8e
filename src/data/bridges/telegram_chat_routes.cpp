/*
 * Turns chat, link and topic actions into POST requests to the Telegram bridge. Each coroutine
 * builds a JSON body and hands it to postReading with a function that turns a refusal into a
 * ChatException, then awaits the answer and, where the caller gets a result, parses it. Link
 * requests read refusals through linkFailure and its table, the others through throwManageFailure.
 * The calls share no mutable state here.
 */
#include "data/bridges/telegram_chat_routes.h"

namespace tolm {

namespace refusals {

// The bridge says a link is dead with VANTOR.LINK_GONE, or passes Telegram's
// own refusal of an expired or unknown invite.
const RefusalTable telegramLinks{
    "telegram links",
    {
        {.code = CodeTest::is, .text = "VANTOR.LINK_GONE", .kind = ChatError::telegramLinkGone},
        {.code = CodeTest::is, .text = "VANTOR.TG_REFUSED", .tgError = "INVITE_HASH_EXPIRED",
         .kind = ChatError::telegramLinkGone},
        {.code = CodeTest::is, .text = "VANTOR.TG_REFUSED", .tgError = "INVITE_HASH_INVALID",
         .kind = ChatError::telegramLinkGone},
        {.code = CodeTest::is, .text = "VANTOR.TG_REFUSED", .tgError = "USERNAME_NOT_OCCUPIED",
         .kind = ChatError::telegramLinkGone},
    },
    &telegramManage,
};

} // namespace refusals

namespace telegram_chats {

using Json = nlohmann::json;

namespace {

// Both link calls read refusals here: VANTOR.TG_REFUSED with INVITE_HASH_EXPIRED becomes
// telegramLinkGone, while one with a Telegram error the table does not list is left to
// telegramManage.
void linkFailure(const BridgeRefused& refused) {
    throwRefusal(refused, refusals::telegramLinks, QStringLiteral("telegram"));
}

} // namespace

// All arguments but the client are taken by value, so they live in the coroutine's frame while it
// is suspended; the client is only a reference.
QCoro::Task<TelegramCreated> create(const TelegramBridgeClient& client, TelegramNewChat kind, QString title,
                                    QString about, std::optional<QString> loginId,
                                    std::vector<TelegramPeerRef> members) {
    // Starts as an array so that an empty member list is sent as [], not as the null a default
    // Json holds.
    Json list = Json::array();
    for (const auto& peer : members) list.push_back(peer.toJson());
    Json body = {{"kind", telegramNewChatName(kind)}, {"title", title.toStdString()}};
    if (!about.isEmpty()) body["about"] = about.toStdString();
    body["members"] = std::move(list);
    auto call = client.postReading({QStringLiteral("chats"), QStringLiteral("create")}, std::move(loginId),
                                   std::move(body), throwManageFailure);
    const Json answer = co_await std::move(call);
    co_return TelegramCreated::of(answer);
}

QCoro::Task<std::optional<TelegramLinkInfo>> checkLink(const TelegramBridgeClient& client, QString link,
                                                       std::optional<QString> loginId) {
    Json answer;
    try {
        auto call = client.postReading({QStringLiteral("links"), QStringLiteral("check")}, std::move(loginId),
                                       Json{{"link", link.toStdString()}}, linkFailure);
        answer = co_await std::move(call);
    } catch (const ChatException& e) {
        // Only a missing route becomes none. A dead link (telegramLinkGone) is rethrown, so
        // callers can tell a bridge without the route from a link that leads nowhere.
        if (e.error() != ChatError::telegramNoRoute) throw;
        co_return std::nullopt;
    }
    auto info = TelegramLinkInfo::tryParse(answer);
    if (!info) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not a chat"));
    co_return info;
}

QCoro::Task<TelegramJoin> joinLink(const TelegramBridgeClient& client, QString link, std::optional<QString> loginId) {
    auto call = client.postReading({QStringLiteral("links"), QStringLiteral("join")}, std::move(loginId),
                                   Json{{"link", link.toStdString()}}, linkFailure);
    const Json answer = co_await std::move(call);
    co_return TelegramJoin::of(answer);
}

QCoro::Task<std::optional<QString>> createTopic(const TelegramBridgeClient& client, QString roomId, QString title,
                                                std::optional<QString> loginId) {
    auto call = client.postReading({QStringLiteral("topics"), QStringLiteral("create")}, std::move(loginId),
                                   Json{{"room_id", roomId.toStdString()}, {"title", title.toStdString()}},
                                   throwManageFailure);
    const Json answer = co_await std::move(call);
    co_return telegramRoomOf(answer, "room");
}

QCoro::Task<void> editTopic(const TelegramBridgeClient& client, QString topicRoomId, std::optional<QString> loginId,
                            std::optional<bool> closed, std::optional<QString> title) {
    Json body = {{"room_id", topicRoomId.toStdString()}};
    // These tests ask whether a value was given, not what it is: closed = false is sent as false,
    // while none leaves the key out. With neither field given, the request still goes out with
    // room_id alone.
    if (title) body["title"] = title->toStdString();
    if (closed) body["closed"] = *closed;
    auto call = client.postReading({QStringLiteral("topics"), QStringLiteral("edit")}, std::move(loginId),
                                   std::move(body), throwManageFailure);
    co_await std::move(call);
}

} // namespace telegram_chats

} // namespace tolm
