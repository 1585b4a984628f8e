#pragma once
// The commands of a Telegram chat's bots: asked of the bridge per group and
// kept for an hour, and the rows offered while "/" and a command are typed.

#include "base/registry/registry.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/telegram/telegram_bot_answers.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

class Clock;
class TelegramBotOps;

// One row of the command panel.
struct BotCommandRow {
    ChatBot bot;
    QString command;      // lower case
    QString description;
    QString text;         // as sent: "/command", "@username" added where several bots answer

    bool operator==(const BotCommandRow&) const = default;
};

// The commands of bots that have any, in order, whose command begins with
// prefix (lower case; empty takes all).
std::vector<BotCommandRow> botCommandRows(const std::vector<ChatBot>& bots, const QString& prefix);

// The lower-cased command being typed before the caret: the text begins with
// "/" and holds no white space; none otherwise.
std::optional<QString> commandQueryOf(const QString& text, int caret);

// "@name query": the inline bot's name (at least 3 characters) and the query.
std::optional<std::pair<QString, QString>> inlineBotQueryOf(const QString& text);

// The bots of each Telegram group the user writes in, asked once an hour;
// a failed ask is forgotten so the next call asks again. Every failure gives
// the empty list.
// A second call while the first ask runs gets the empty list at once.
class BotChatCommands : public std::enable_shared_from_this<BotChatCommands> {
public:
    BotChatCommands(GroupRef<TelegramBotOps> bots, std::shared_ptr<Clock> clock);

    QCoro::Task<std::vector<ChatBot>> of(ChatSummary chat);

private:
    struct Entry {
        QDateTime at;
        std::optional<std::vector<ChatBot>> bots;  // none while asked
    };

    GroupRef<TelegramBotOps> bots_;
    std::shared_ptr<Clock> clock_;
    std::map<QString, Entry> cache_;
};

// One for the run, over the chat service's bot group.
extern const Provider<std::shared_ptr<BotChatCommands>> botChatCommandsProvider;

} // namespace tolm
