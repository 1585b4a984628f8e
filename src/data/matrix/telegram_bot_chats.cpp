/*
 * Carries out bot requests for Telegram chats by handing them to the bridge's routes. A typical
 * request wraps its route call in an action, gives that to the service's guard and runs the
 * resulting task in tasks_, so that it ends with the part. Requests about a chat first turn the
 * chat id into a room id and login, mostly through portal(), which throws for other chats.
 * Pictures take a second path through files(), a store made on first use, and skip the guard.
 */
#include "data/matrix/telegram_bot_chats.h"

#include "data/bridges/telegram_bot_files.h"
#include "data/bridges/telegram_bot_routes.h"
#include "data/bridges/telegram_poll_routes.h"
#include "data/matrix/core.h"
#include "data/matrix/telegram_portal.h"

#include <QDir>

namespace tolm::matrix_service {

TelegramBotChats::TelegramBotChats(Core& shared, std::shared_ptr<mx::Client> client)
    : Part(shared, std::move(client)) {}

// Defaulted here and not in the header because deleting files_ needs the full TelegramBotFiles
// type, which this file includes.
TelegramBotChats::~TelegramBotChats() = default;

// An unknown room and a room of another network end in the same error. The callers use this inside
// their actions, so the throw happens while the guard runs the action and not before. The login
// may be none, which stands for the bridge's default login.
std::pair<QString, std::optional<QString>> TelegramBotChats::portal(const QString& chatId) const {
    auto found = telegramPortalOf(core, *client_, chatId);
    if (!found) throw ChatException(ChatError::telegramNoRoute, QStringLiteral("telegram: not a Telegram chat"));
    return {found->roomId, found->login};
}

TelegramBotFiles& TelegramBotChats::files() {
    // The cache folder is read only on this first call; the store keeps the path it was made with.
    // With a cacheDir of "/c" the pictures go under "/c/telegram".
    if (!files_) {
        files_ = std::make_unique<TelegramBotFiles>(QDir(core.cacheDir).filePath(QStringLiteral("telegram")),
                                                    TelegramBotFiles::through(core.telegram()));
    }
    return *files_;
}

QCoro::Task<BotCallbackAnswer> TelegramBotChats::telegramBotCallback(QString chatId, QString eventId,
                                                                     TelegramButton key) {
    // The action holds copies and does not move them out, so it gives the same request however
    // often it is called.
    auto action = [this, chatId, eventId, key]() {
        // The portal is looked up when the action runs, so the request uses the login the chat has
        // at that moment.
        const auto [roomId, login] = portal(chatId);
        return tolm::telegramBotCallback(core.telegram(), roomId, eventId, key, login);
    };
    auto guarded = core.guard<BotCallbackAnswer>(std::move(action));
    // Running the task through tasks_ is what ties it to the part; awaiting the guarded task
    // directly would leave it running against a destroyed part.
    co_return co_await tasks_.run(std::move(guarded));
}

QCoro::Task<BotUrlAuth> TelegramBotChats::telegramBotUrlAuth(QString chatId, QString eventId, TelegramButton key,
                                                             std::optional<bool> confirm,
                                                             std::optional<bool> write) {
    // confirm and write are passed on as optionals, so an unanswered question stays distinct from
    // a refusal.
    auto action = [this, chatId, eventId, key, confirm, write]() {
        const auto [roomId, login] = portal(chatId);
        return tolm::telegramBotUrlAuth(core.telegram(), roomId, eventId, key, login, confirm, write);
    };
    auto guarded = core.guard<BotUrlAuth>(std::move(action));
    co_return co_await tasks_.run(std::move(guarded));
}

QCoro::Task<std::optional<QString>> TelegramBotChats::telegramBotPlainUrl(QString chatId, QString eventId,
                                                                          TelegramButton key) {
    // A chat that is no portal throws here, so an empty result can only come from the route.
    auto action = [this, chatId, eventId, key]() {
        const auto [roomId, login] = portal(chatId);
        return tolm::telegramBotPlainUrl(core.telegram(), roomId, eventId, key, login);
    };
    auto guarded = core.guard<std::optional<QString>>(std::move(action));
    co_return co_await tasks_.run(std::move(guarded));
}

QCoro::Task<std::optional<std::vector<ChatBot>>> TelegramBotChats::telegramCommands(QString chatId) {
    using Bots = std::optional<std::vector<ChatBot>>;
    // Unlike the requests that use portal(), this one may be asked of any chat: one outside
    // Telegram gives none before a guard or a bridge call is set up.
    auto found = telegramPortalOf(core, *client_, chatId);
    if (!found) co_return Bots();
    // Room id and login are copied into the action, which therefore does not depend on found.
    auto action = [this, roomId = found->roomId, login = found->login]() {
        return tolm::telegramCommands(core.telegram(), roomId, login);
    };
    auto guarded = core.guard<Bots>(std::move(action));
    co_return co_await tasks_.run(std::move(guarded));
}

QCoro::Task<InlineResults> TelegramBotChats::telegramInlineQuery(QString chatId, QString bot, QString query,
                                                                 std::optional<QString> offset) {
    auto action = [this, chatId, bot, query, offset]() {
        const auto [roomId, login] = portal(chatId);
        return tolm::telegramInlineQuery(core.telegram(), roomId, bot, query, login, offset);
    };
    auto guarded = core.guard<InlineResults>(std::move(action));
    co_return co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> TelegramBotChats::telegramInlineSend(QString chatId, QString queryId, QString resultId,
                                                       std::optional<QString> replyTo) {
    auto action = [this, chatId, queryId, resultId, replyTo]() {
        const auto [roomId, login] = portal(chatId);
        return tolm::telegramInlineSend(core.telegram(), roomId, queryId, resultId, login, replyTo);
    };
    auto guarded = core.guard<void>(std::move(action));
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<std::optional<QByteArray>> TelegramBotChats::telegramInlineThumb(QString chatId, QString queryId,
                                                                             QString resultId) {
    auto found = telegramPortalOf(core, *client_, chatId);
    if (!found) co_return std::nullopt;
    // Goes to the picture store without core.guard, so errors are not handled as they are for the
    // route calls. Both ids can be moved because nothing below reads them again.
    auto fetch = files().inlineThumb(std::move(queryId), std::move(resultId), found->login);
    co_return co_await tasks_.run(std::move(fetch));
}

QCoro::Task<std::optional<QByteArray>> TelegramBotChats::telegramBotPhoto(QString peer,
                                                                          std::optional<QString> account) {
    // There is no chat to take a login from, so the caller's account is passed on unchanged.
    auto fetch = files().botPhoto(std::move(peer), std::move(account));
    co_return co_await tasks_.run(std::move(fetch));
}

QCoro::Task<TelegramBotStart> TelegramBotChats::telegramOpenBot(QString username, std::optional<QString> account) {
    auto action = [this, username, account]() { return tolm::telegramOpenBot(core.telegram(), username, account); };
    auto guarded = core.guard<TelegramBotStart>(std::move(action));
    co_return co_await tasks_.run(std::move(guarded));
}

QCoro::Task<TelegramBotStart> TelegramBotChats::telegramStartBot(std::optional<QString> account,
                                                                 std::optional<QString> param,
                                                                 std::optional<QString> chatId,
                                                                 std::optional<QString> username) {
    // Works in two ways. With a chat, its portal gives both room and login; without one, roomId
    // stays none and the given account is used. The username is passed on in both cases.
    auto action = [this, account, param, chatId, username]() {
        std::optional<QString> login = account;
        std::optional<QString> roomId;
        if (chatId) {
            // A chat's bot is started as that chat's own login.
            auto [room, own] = portal(*chatId);
            roomId = std::move(room);
            // The chat's login replaces the account even when it is none: account "A" with a chat
            // on the default login starts the bot as the default login, not as "A".
            login = std::move(own);
        }
        return tolm::telegramStartBot(core.telegram(), login, param, roomId, username);
    };
    auto guarded = core.guard<TelegramBotStart>(std::move(action));
    co_return co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> TelegramBotChats::telegramBlockBot(QString chatId) {
    auto action = [this, chatId]() {
        const auto [roomId, login] = portal(chatId);
        return tolm::telegramBlockBot(core.telegram(), roomId, login);
    };
    auto guarded = core.guard<void>(std::move(action));
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> TelegramBotChats::telegramShareContact(QString chatId) {
    auto action = [this, chatId]() {
        const auto [roomId, login] = portal(chatId);
        return tolm::telegramShareContact(core.telegram(), roomId, login);
    };
    auto guarded = core.guard<void>(std::move(action));
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> TelegramBotChats::telegramCreatePoll(QString chatId, NewPoll poll, std::optional<QString> replyTo) {
    auto action = [this, chatId, poll, replyTo]() {
        const auto [roomId, login] = portal(chatId);
        // The parentheses matter: nlohmann::json built with braces from a value that is already
        // JSON can wrap it in a one-element array.
        return telegram_polls::create(core.telegram(), roomId, nlohmann::json(poll.toJson()), login, replyTo);
    };
    auto guarded = core.guard<void>(std::move(action));
    co_await tasks_.run(std::move(guarded));
}

} // namespace tolm::matrix_service
