#pragma once
// Adding a bot to one of the user's Telegram groups or channels: the picker
// of the chats it may go to, the question, the request, and what is said.
// Element keys: "bot-groups", "bot-group-<chat id>", "bot-no-groups",
// "bot-add-confirm" (the question's action).

#include "data/group_ref.h"
#include "data/models.h"
#include "data/telegram/telegram_bot_info.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tolm {

class ChatException;
class ProviderContainer;
class TelegramGroupOps;

// The list's Telegram groups and channels, in its order: no direct chats,
// forum topics or saved messages; only the login's when one is given.
std::vector<ChatSummaryPtr> botGroupChoices(const std::vector<ChatSummaryPtr>& rows,
                                            const std::optional<QString>& account);

class BotGroupPicker : public QWidget {
    Q_OBJECT
public:
    BotGroupPicker(std::vector<ChatSummaryPtr> chats, QWidget* parent = nullptr);
    std::function<void(const ChatSummaryPtr& chat)> onPick;
    std::function<void()> onBack;
};

struct AddBotUses {
    GroupRef<TelegramGroupOps> groups;
    // The chosen chat; none when the picker was left.
    std::function<QCoro::Task<ChatSummaryPtr>()> pick;
    // The question: true to add.
    std::function<QCoro::Task<bool>(QString title, QString text)> confirm;
    // "This bot can't join groups.", and the bot added to the chat.
    std::function<void()> cantJoin;
    std::function<void(QString label, QString chatTitle)> added;
    // Refusals the screen words itself (no invite right, people not added).
    std::function<void(ChatError kind)> refused;
    // Any other failure but a missing route.
    std::function<void(const ChatException& error)> failed;
    // The chosen chat's shown title; none: its title as it stands.
    std::function<QString(const ChatSummary& chat)> titleOf;
};

// label: the bot's title, else "@" and its user name.
QCoro::Task<void> addBotToGroup(AddBotUses uses, TelegramBotInfo bot, QString label);

// The flow over the app: the picker pushed as a page from from, the
// question, the bridge. account: the Telegram login the chat must be of.
// The caller runs it in its own scope; it ends quietly once from is gone.
QCoro::Task<void> addBotToGroupFrom(QWidget* from, ProviderContainer& container, std::optional<QString> account,
                        TelegramBotInfo bot, QString label);

} // namespace tolm
