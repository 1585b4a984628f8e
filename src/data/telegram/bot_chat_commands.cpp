/*
 * Turns the text typed in a chat into lookups on its bots and caches what the bridge answers.
 * BotChatCommands::of() fetches a group's bots into a cache keyed by chat id, commandQueryOf()
 * cuts the typed prefix out of the input, and botCommandRows() matches that prefix against the
 * fetched bots. inlineBotQueryOf() stands apart and needs the text alone.
 */
#include "data/telegram/bot_chat_commands.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/providers.h"

#include <QRegularExpression>

#include <chrono>

namespace tolm {

namespace {

constexpr std::chrono::hours kCommandsKept{1};

bool commandChars(const QString& text) {
    // \z matches only at the very end, where $ would also accept a trailing line break.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]+\\z"));
    return pattern.match(text).hasMatch();
}

} // namespace

std::vector<BotCommandRow> botCommandRows(const std::vector<ChatBot>& bots, const QString& prefix) {
    std::vector<const ChatBot*> answering;
    for (const ChatBot& bot : bots)
        if (!bot.commands.empty()) answering.push_back(&bot);
    std::vector<BotCommandRow> rows;
    for (const ChatBot* bot : answering) {
        for (const BotCommand& command : bot->commands) {
            if (!command.command.startsWith(prefix)) continue;
            QString text = QLatin1Char('/') + command.command;
            // The count is of bots that have commands, not of bots that match the prefix. With two
            // such bots a lone match still reads "/start@first_bot"; a bot without a username
            // gives plain "/start".
            if (answering.size() != 1 && !bot->username.isEmpty()) text += QLatin1Char('@') + bot->username;
            rows.push_back({*bot, command.command, command.description, std::move(text)});
        }
    }
    return rows;
}

std::optional<QString> commandQueryOf(const QString& text, int caret) {
    if (caret < 1 || caret > text.size() || !text.startsWith(QLatin1Char('/'))) return std::nullopt;
    // For "/Sta" with the caret at 3 this is "St", returned as "st". A caret at 1 gives an empty
    // query, which matches every command.
    const QString typed = text.mid(1, caret - 1);
    if (!typed.isEmpty() && !commandChars(typed)) return std::nullopt;
    // Looks past the caret too: "/start x" gives none even while the caret is still inside the
    // command.
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i].isSpace()) return std::nullopt;
    return typed.toLower();
}

std::optional<std::pair<QString, QString>> inlineBotQueryOf(const QString& text) {
    if (!text.startsWith(QLatin1Char('@'))) return std::nullopt;
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // "@gif cats" has its blank at 4 and gives "gif" and "cats"; "@ab x" has it at 3 and is
    // refused, as is a text without a blank (-1).
    if (space < 4) return std::nullopt;
    const QString name = text.mid(1, space - 1);
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,32}\\z"));
    if (!pattern.match(name).hasMatch()) return std::nullopt;
    return std::pair(name, text.mid(space + 1));
}

BotChatCommands::BotChatCommands(GroupRef<TelegramBotOps> bots, std::shared_ptr<Clock> clock)
    : bots_(std::move(bots)), clock_(std::move(clock)) {}

QCoro::Task<std::vector<ChatBot>> BotChatCommands::of(ChatSummary chat) {
    if (chat.network != ChatNetwork::telegram || chat.isDirect || !chat.canSend || !bots_) co_return {};
    const QString chatId = chat.id;
    const QDateTime now = clock_ ? clock_->now() : QDateTime::currentDateTime();
    if (const auto it = cache_.find(chatId);
        it != cache_.end() && it->second.at.msecsTo(now) < std::chrono::milliseconds(kCommandsKept).count())
        co_return it->second.bots.value_or(std::vector<ChatBot>{});
    // Marked before the wait, so a call made meanwhile finds the entry and does not ask again.
    cache_[chatId] = Entry{now, std::nullopt};
    // The object may be gone when the answer comes, so nothing after the wait touches a member
    // except through the locked pointer.
    std::weak_ptr<BotChatCommands> self = weak_from_this();
    std::optional<std::vector<ChatBot>> found;
    bool failed = false;
    try {
        auto asking = bots_->telegramCommands(chatId);
        found = co_await std::move(asking);
    } catch (const std::exception&) {
        failed = true;
    }
    auto alive = self.lock();
    if (!alive) co_return found.value_or(std::vector<ChatBot>{});
    if (failed) {
        // Left in place, the mark would answer with an empty list for the next hour.
        alive->cache_.erase(chatId);
        co_return {};
    }
    std::vector<ChatBot> list = found.value_or(std::vector<ChatBot>{});
    alive->cache_[chatId].bots = list;
    co_return list;
}

const Provider<std::shared_ptr<BotChatCommands>> botChatCommandsProvider(QStringLiteral("botChatCommandsProvider"), [](Ref& ref) {
    std::shared_ptr<ChatService> service = ref.watch(chatServiceProvider);
    return std::make_shared<BotChatCommands>(groupRef<TelegramBotOps>(service, &ChatService::telegramBots),
                                          ref.read(clockProvider));
});

} // namespace tolm
