/*
 * Turns bot actions into POST requests to the Telegram bridge and their answers into typed
 * results. Most calls go through the client's postReading with throwBotFailure, which maps a
 * refusal by the table here. Where a bridge without the route is an expected case, the plain post
 * is used and the refusal judged here, so that it becomes none instead of an exception. The client
 * is held by reference across the awaits and must outlive every task, while the other arguments
 * are taken by value.
 */
#include "data/bridges/telegram_bot_routes.h"

#include "base/json_read.h"
#include "data/bridges/telegram_bridge_client.h"

#include <nlohmann/json.hpp>

namespace tolm {

using Json = nlohmann::json;

namespace refusals {

namespace {
// The range is a single status and the errcode must match in full, so the same errcode under
// another status is not caught by this rule.
RefusalRule botCode(int status, const char* errcode, ChatError kind) {
    return {.from = status, .to = status, .code = CodeTest::is, .text = errcode, .kind = kind};
}
} // namespace

// The 504 rule names no errcode; the others need both status and errcode. What none of them
// matches is left to the management table linked at the end.
const RefusalTable telegramBots{
    "telegram bots",
    {
        {.from = 504, .to = 504, .kind = ChatError::botTimeout},
        botCode(404, "VANTOR.NOT_A_BUTTON", ChatError::botButtonGone),
        botCode(404, "VANTOR.NOT_A_BOT", ChatError::telegramNotABot),
        botCode(400, "VANTOR.BOT_NOT_INLINE", ChatError::botNotInline),
        botCode(404, "VANTOR.INLINE_GONE", ChatError::inlineGone),
        botCode(403, "VANTOR.DOUBLE_PUPPET_REQUIRED", ChatError::telegramUnavailable),
        botCode(403, "VANTOR.BAD_LOGIN_TOKEN", ChatError::telegramUnavailable),
    },
    &telegramManage,
};

} // namespace refusals

// Does not return. The coroutines below rely on this where they call it as their last step, with
// no co_return after it.
void throwBotFailure(const BridgeRefused& refused) {
    throwRefusal(refused, refusals::telegramBots, QStringLiteral("telegram"));
}

namespace {

using json::str;

// Names a key by its message and its place in the keyboard, not by its label or data.
Json keyBody(const QString& roomId, const QString& eventId, const TelegramButton& key) {
    return {{"room_id", str(roomId)}, {"event_id", str(eventId)}, {"row", key.row}, {"col", key.column}};
}

QStringList bots(const char* route) {
    return {QStringLiteral("bots"), QLatin1String(route)};
}

// Posts to a bot route; a missing route comes back as none, other refusals
// are thrown by the bot table.
QCoro::Task<std::optional<Json>> postUnlessMissing(const TelegramBridgeClient& client, QStringList route,
                                                   std::optional<QString> loginId, Json body,
                                                   bool notAChatIsMissing = false) {
    // Only a refusal by the bridge is caught and judged; other exceptions go straight to the
    // caller.
    std::optional<BridgeRefused> refused;
    try {
        auto call = client.post(std::move(route), std::move(loginId), std::move(body));
        Json answer = co_await std::move(call);
        co_return answer;
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    // Must come before the bot table, which would turn a missing route into a telegramNoRoute
    // exception.
    if (isMissingRoute(*refused)) co_return std::nullopt;
    // Only for callers that ask for it, as telegramCommands does; for the others this refusal is
    // an error and goes to the table.
    if (notAChatIsMissing && refused->status == 404 && refused->errcode == QLatin1String("VANTOR.NOT_A_CHAT"))
        co_return std::nullopt;
    throwBotFailure(*refused);
}

} // namespace

QCoro::Task<BotCallbackAnswer> telegramBotCallback(const TelegramBridgeClient& client, QString roomId, QString eventId,
                                                   TelegramButton key, std::optional<QString> loginId) {
    auto call = client.postReading(bots("callback"), std::move(loginId), keyBody(roomId, eventId, key),
                                   throwBotFailure);
    const Json answer = co_await std::move(call);
    co_return BotCallbackAnswer::of(answer);
}

QCoro::Task<std::optional<std::vector<ChatBot>>> telegramCommands(const TelegramBridgeClient& client, QString roomId,
                                                                  std::optional<QString> loginId) {
    // The last argument makes a chat unknown to Telegram count as none as well. None means that
    // commands cannot be had here, which is different from a list without bots.
    auto call = postUnlessMissing(client, {QStringLiteral("chat"), QStringLiteral("commands")}, std::move(loginId),
                                  Json{{"room_id", str(roomId)}}, true);
    const auto answer = co_await std::move(call);
    if (!answer) co_return std::nullopt;
    co_return parseChatBots(*answer);
}

QCoro::Task<BotUrlAuth> telegramBotUrlAuth(const TelegramBridgeClient& client, QString roomId, QString eventId,
                                           TelegramButton key, std::optional<QString> loginId,
                                           std::optional<bool> confirm, std::optional<bool> write) {
    Json body = keyBody(roomId, eventId, key);
    // An unset choice leaves its field out, while false is sent as false, so the bridge can tell
    // "not answered" from "no".
    if (confirm) body["confirm"] = *confirm;
    if (write) body["write"] = *write;
    auto call = client.postReading(bots("url_auth"), std::move(loginId), std::move(body), throwBotFailure);
    const Json answer = co_await std::move(call);
    auto auth = botUrlAuthOf(answer);
    // A readable reply can still lack both an address and an ask, and that is a failure here,
    // unlike in telegramBotPlainUrl, which returns none.
    if (!auth) throw ChatException(ChatError::unknown, QStringLiteral("telegram: no address"));
    co_return std::move(*auth);
}

QCoro::Task<std::optional<QString>> telegramBotPlainUrl(const TelegramBridgeClient& client, QString roomId,
                                                        QString eventId, TelegramButton key,
                                                        std::optional<QString> loginId) {
    Json body = keyBody(roomId, eventId, key);
    body["login"] = false;
    Json answer;
    std::optional<BridgeRefused> refused;
    try {
        // The login and the body are copied, not moved, because the second request may need both.
        auto call = client.post(bots("url_auth"), loginId, body);
        answer = co_await std::move(call);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    // Handled after the catch block because C++ does not allow co_await inside a handler.
    if (refused) {
        // The bridge wants the plain address confirmed: asked once more.
        if (refused->status != 400 || refused->errcode != QLatin1String("M_INVALID_PARAM")) {
            if (isMissingRoute(*refused)) co_return std::nullopt;
            throwBotFailure(*refused);
        }
        // The second body still has "login": false and now "confirm": true as well. It is sent
        // once: another M_INVALID_PARAM is thrown by postUnlessMissing, so this cannot loop.
        body["confirm"] = true;
        auto again = postUnlessMissing(client, bots("url_auth"), std::move(loginId), std::move(body));
        auto second = co_await std::move(again);
        if (!second) co_return std::nullopt;
        answer = std::move(*second);
    }
    const auto auth = botUrlAuthOf(answer);
    // An answer that asks the user something is not an address and gives none; get_if is reached
    // only when the answer could be read.
    if (const auto* open = auth ? std::get_if<BotUrlOpen>(&*auth) : nullptr) co_return open->url;
    co_return std::nullopt;
}

QCoro::Task<InlineResults> telegramInlineQuery(const TelegramBridgeClient& client, QString roomId, QString bot,
                                               QString query, std::optional<QString> loginId,
                                               std::optional<QString> offset) {
    Json body = {{"room_id", str(roomId)}, {"bot", str(bot)}, {"query", str(query)}};
    // Tests whether an offset was given, not whether it has text: an empty one is still sent as
    // "".
    if (offset) body["offset"] = str(*offset);
    auto call = client.postReading({QStringLiteral("bots"), QStringLiteral("inline"), QStringLiteral("query")},
                                   std::move(loginId), std::move(body), throwBotFailure);
    const Json answer = co_await std::move(call);
    auto results = InlineResults::of(answer);
    // An answer that cannot be read is an error, so the caller does not mistake it for a query
    // without results.
    if (!results) throw ChatException(ChatError::unknown, QStringLiteral("telegram: no results"));
    co_return std::move(*results);
}

QCoro::Task<void> telegramInlineSend(const TelegramBridgeClient& client, QString roomId, QString queryId,
                                     QString resultId, std::optional<QString> loginId, std::optional<QString> replyTo) {
    Json body = {{"room_id", str(roomId)}, {"query_id", str(queryId)}, {"result", str(resultId)}};
    if (replyTo) body["reply_to"] = str(*replyTo);
    auto call = client.postReading({QStringLiteral("bots"), QStringLiteral("inline"), QStringLiteral("send")},
                                   std::move(loginId), std::move(body), throwBotFailure);
    // The answer is awaited but dropped: returning without an exception is the only sign of
    // success.
    co_await std::move(call);
}

QCoro::Task<TelegramBotStart> telegramOpenBot(const TelegramBridgeClient& client, QString username,
                                              std::optional<QString> loginId) {
    auto call = client.postReading(bots("open"), std::move(loginId), Json{{"username", str(username)}},
                                   throwBotFailure);
    const Json answer = co_await std::move(call);
    co_return telegramBotStartOf(answer);
}

// The login comes before three more optional strings, unlike in the other calls, so arguments in
// the wrong order would still compile.
QCoro::Task<TelegramBotStart> telegramStartBot(const TelegramBridgeClient& client, std::optional<QString> loginId,
                                               std::optional<QString> param, std::optional<QString> chatId,
                                               std::optional<QString> username) {
    Json body = Json::object();
    // An empty text counts as not given, and the chat wins over the name. An empty chat id with
    // the name "somebot" sends only the username; with both empty it throws before any request is
    // made.
    if (chatId && !chatId->isEmpty())
        body["room_id"] = str(*chatId);
    else if (username && !username->isEmpty())
        body["username"] = str(*username);
    else
        throw ChatException(ChatError::unknown, QStringLiteral("telegram: no bot"));
    // A parameter that fails the check is dropped silently and the bot is started without it.
    if (param)
        if (const auto checked = botStartParam(*param)) body["param"] = str(*checked);
    auto call = client.postReading(bots("start"), std::move(loginId), std::move(body), throwBotFailure);
    const Json answer = co_await std::move(call);
    co_return telegramBotStartOf(answer);
}

QCoro::Task<void> telegramBlockBot(const TelegramBridgeClient& client, QString roomId, std::optional<QString> loginId) {
    // The flag is fixed to true, so this call cannot unblock.
    auto call = client.postReading(bots("block"), std::move(loginId), Json{{"room_id", str(roomId)}, {"blocked", true}},
                                   throwBotFailure);
    co_await std::move(call);
}

// The body names only the chat; the phone number is not sent from here. A refusal is thrown by the
// bot table, and the answer itself is not used.
QCoro::Task<void> telegramShareContact(const TelegramBridgeClient& client, QString roomId,
                                       std::optional<QString> loginId) {
    auto call = client.postReading(bots("share_contact"), std::move(loginId), Json{{"room_id", str(roomId)}},
                                   throwBotFailure);
    co_await std::move(call);
}

} // namespace tolm
