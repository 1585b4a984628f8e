#pragma once
// The Telegram bridge's bot routes under "vantor/bots" (and the commands of
// a group's bots under "vantor/chat/commands"): pressing a callback key,
// the login address of a key, inline queries and sending their results,
// opening, starting and blocking a bot and sharing the own phone with it.
// Each is a POST with the chat's Telegram login as "login_id"; refusals are
// read by the bot table below, then the management routes' table. Every
// failure is a ChatException.

#include "data/bridges/bridge_errors.h"
#include "data/telegram/telegram_bot_answers.h"
#include "data/telegram/telegram_inline_results.h"
#include "data/telegram_bots.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace tolm {

class TelegramBridgeClient;

namespace refusals {
// The bot routes: 504 botTimeout (the bot did not answer in time), 404
// VANTOR.NOT_A_BUTTON botButtonGone, 404 VANTOR.NOT_A_BOT telegramNotABot,
// 400 VANTOR.BOT_NOT_INLINE botNotInline, 404 VANTOR.INLINE_GONE
// inlineGone, 403 VANTOR.DOUBLE_PUPPET_REQUIRED or VANTOR.BAD_LOGIN_TOKEN
// (a new Telegram login is needed) telegramUnavailable; then the
// management routes' table (a missing route or a chat the bridge does not
// manage is telegramNoRoute, Telegram's own refusal a TelegramRefusal).
extern const RefusalTable telegramBots;
} // namespace refusals

// Throws what a refusal of a bot route means; text "telegram: HTTP <status> <errcode>".
[[noreturn]] void throwBotFailure(const BridgeRefused& refused);

// A callback key under a bot's message pressed: {room_id, event_id, row,
// col}; the bridge waits for the bot's answer.
QCoro::Task<BotCallbackAnswer> telegramBotCallback(const TelegramBridgeClient& client, QString roomId, QString eventId,
                                                   TelegramButton key, std::optional<QString> loginId);

// The bots of a Telegram group with their commands: {room_id}. None when
// the chat is no Telegram chat of the login (404 VANTOR.NOT_A_CHAT) or the
// bridge lacks the route.
QCoro::Task<std::optional<std::vector<ChatBot>>> telegramCommands(const TelegramBridgeClient& client, QString roomId,
                                                                  std::optional<QString> loginId);

// The login address of a key: {room_id, event_id, row, col} and confirm
// and write when given. An answer that is neither an address nor an ask
// fails with unknown "telegram: no address".
QCoro::Task<BotUrlAuth> telegramBotUrlAuth(const TelegramBridgeClient& client, QString roomId, QString eventId,
                                           TelegramButton key, std::optional<QString> loginId,
                                           std::optional<bool> confirm = std::nullopt,
                                           std::optional<bool> write = std::nullopt);

// The same key's address without logging in ("login": false; a 400
// M_INVALID_PARAM is asked once more with "confirm": true). None when the
// bridge lacks the route or gives no address.
QCoro::Task<std::optional<QString>> telegramBotPlainUrl(const TelegramBridgeClient& client, QString roomId,
                                                        QString eventId, TelegramButton key,
                                                        std::optional<QString> loginId);

// An inline query to a bot: {room_id, bot, query} and offset when given.
// An unreadable answer fails with unknown "telegram: no results".
QCoro::Task<InlineResults> telegramInlineQuery(const TelegramBridgeClient& client, QString roomId, QString bot,
                                               QString query, std::optional<QString> loginId,
                                               std::optional<QString> offset = std::nullopt);

// Sends an inline result into the chat as the user's message: {room_id,
// query_id, result} and reply_to when given. inlineGone when the bridge no
// longer knows the query.
QCoro::Task<void> telegramInlineSend(const TelegramBridgeClient& client, QString roomId, QString queryId,
                                     QString resultId, std::optional<QString> loginId,
                                     std::optional<QString> replyTo = std::nullopt);

// Opens (makes when needed) the user's chat with a bot without starting it: {username}.
QCoro::Task<TelegramBotStart> telegramOpenBot(const TelegramBridgeClient& client, QString username,
                                              std::optional<QString> loginId);

// Sends a bot the start command: {room_id} for a chat, else {username};
// "param" only when it is a valid start parameter (another is left out).
// With neither a chat nor a user name nothing is sent: unknown "telegram: no bot".
QCoro::Task<TelegramBotStart> telegramStartBot(const TelegramBridgeClient& client, std::optional<QString> loginId,
                                               std::optional<QString> param, std::optional<QString> chatId,
                                               std::optional<QString> username);

// Blocks the bot of the chat: {room_id, blocked: true}.
QCoro::Task<void> telegramBlockBot(const TelegramBridgeClient& client, QString roomId, std::optional<QString> loginId);

// Shares the account's own phone contact with the bot of the chat: {room_id}.
QCoro::Task<void> telegramShareContact(const TelegramBridgeClient& client, QString roomId,
                                       std::optional<QString> loginId);

} // namespace tolm
