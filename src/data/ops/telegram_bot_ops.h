#pragma once
// Bots in Telegram chats through the Telegram bridge: pressed keys, login
// addresses, the bots of a chat with their commands, inline queries and
// their results, opening, starting and blocking a bot, sharing the own phone,
// the bridge's pictures of bots and new polls. A chat-scoped operation acts
// as the chat's own Telegram login; one without a chat takes the account (none:
// the bridge's default login). A chat that is no Telegram chat fails with
// telegramNoRoute (answers none where the answer may be empty).

#include "data/chat_service_core.h"
#include "data/telegram/new_poll.h"
#include "data/telegram/telegram_bot_answers.h"
#include "data/telegram/telegram_inline_results.h"
#include "data/telegram_bots.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace tolm {

#define TOLM_TELEGRAM_BOT_OPS(OP) \
    /* A callback key under the message pressed; the bot's answer. */ \
    OP(fails, telegramBotCallback, (QString chatId, QString eventId, TelegramButton key), \
       QCoro::Task<BotCallbackAnswer>) \
    /* A login key's address, or the question to ask first; confirm and write once asked. */ \
    OP(fails, telegramBotUrlAuth, (QString chatId, QString eventId, TelegramButton key, \
                                   std::optional<bool> confirm, std::optional<bool> write), \
       QCoro::Task<BotUrlAuth>) \
    /* The same key's address without logging in; none when there is none. */ \
    OP(empty, telegramBotPlainUrl, (QString chatId, QString eventId, TelegramButton key), \
       QCoro::Task<std::optional<QString>>) \
    /* The chat's bots with their commands; none when the bridge has no such route. */ \
    OP(empty, telegramCommands, (QString chatId), QCoro::Task<std::optional<std::vector<ChatBot>>>) \
    OP(fails, telegramInlineQuery, (QString chatId, QString bot, QString query, std::optional<QString> offset), \
       QCoro::Task<InlineResults>) \
    OP(fails, telegramInlineSend, (QString chatId, QString queryId, QString resultId, \
                                   std::optional<QString> replyTo), \
       QCoro::Task<void>) \
    /* An inline result's thumbnail, or none; never fails. */ \
    OP(empty, telegramInlineThumb, (QString chatId, QString queryId, QString resultId), \
       QCoro::Task<std::optional<QByteArray>>) \
    /* A bot's description picture, or none; never fails. */ \
    OP(empty, telegramBotPhoto, (QString peer, std::optional<QString> account), \
       QCoro::Task<std::optional<QByteArray>>) \
    /* The user's chat with a bot opened (made when needed) without starting it. */ \
    OP(fails, telegramOpenBot, (QString username, std::optional<QString> account), \
       QCoro::Task<TelegramBotStart>) \
    /* The start command sent to the bot of a chat, else to the bot of that user name. */ \
    OP(fails, telegramStartBot, (std::optional<QString> account, std::optional<QString> param, \
                                 std::optional<QString> chatId, std::optional<QString> username), \
       QCoro::Task<TelegramBotStart>) \
    OP(fails, telegramBlockBot, (QString chatId), QCoro::Task<void>) \
    OP(fails, telegramShareContact, (QString chatId), QCoro::Task<void>) \
    /* A new poll posted in the chat, answering a message when given. */ \
    OP(fails, telegramCreatePoll, (QString chatId, NewPoll poll, std::optional<QString> replyTo), \
       QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(TelegramBot, TOLM_TELEGRAM_BOT_OPS)

} // namespace tolm
