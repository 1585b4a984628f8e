#pragma once
// The bots of an open chat as its message list meets them: whether inline
// keyboards show in the chat, which keys wait for their answer, and what a
// press does, by the key's kind: a callback to the bot through the Telegram
// bridge (its answer shown as a dialog, a passing note or a link question),
// a link after a question, an inline query typed into a message field, the
// login request, a copied text, or the sheet for what only Telegram serves.
// Callback data goes back to the bridge as the key names it (message, row,
// column), never read here. A chat whose bridge has no bot routes joins
// TelegramBotsOff for the run and its keyboards go away, without a word.
// Element keys: "bot-alert", "bot-alert-ok", "bot-answer" (the note).

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/models.h"
#include "data/telegram_bots.h"
#include "features/chat/bot_key_presses.h"
#include "features/conversation/bot_requests.h"
#include "features/input/forward_picking.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class Clock;
class DraftsController;

// The chats whose bridge lacks the bot routes, for the whole run: once in,
// a chat stays in until the app restarts.
class TelegramBotsOff {
public:
    bool has(const QString& chatId) const { return chats_.value()->contains(chatId); }
    // A new set with the id, when it is not in yet.
    void add(const QString& chatId);
    Feed<std::set<QString>>& chats() { return chats_; }

private:
    Feed<std::set<QString>> chats_{std::set<QString>{}};
};

extern const Provider<std::shared_ptr<TelegramBotsOff>> telegramBotsOffProvider;

class ChatBots final : public BotKeyPresses {
public:
    struct Uses {
        BotRequests::Uses requests;
        std::shared_ptr<TelegramBotsOff> off;  // none: one of this chat's own
        // The chat's row as the list last gave it; none until it came.
        std::function<ChatSummaryPtr()> summary;
        // The message field: a text in place of what it holds, and whether
        // the user may write here now (none: never).
        std::function<void(const QString& text)> writeInField;
        std::function<bool()> canWrite;
        // The keys to draw changed (in flight, or shown at all): the list repaints.
        std::function<void()> keysChanged;
        // The bots of a group with their commands (none: asked from the bridge).
        std::function<QCoro::Task<std::vector<ChatBot>>(ChatSummaryPtr chat)> chatBots;
        // An inline query for another chat: the one chat picked, its draft and opening it.
        std::function<QCoro::Task<std::optional<ForwardChoice>>()> pickChat;
        std::shared_ptr<DraftsController> drafts;
        std::shared_ptr<Clock> clock;
        std::function<void(const QString& chatId, const QString& title)> openChat;
        // The bot's answer as a dialog (none: the app's own).
        std::function<QCoro::Task<void>(QString text)> alert;
    };

    // context: the screen that questions, dialogs and notes stand over.
    ChatBots(Uses uses, QWidget* context);
    ~ChatBots() override;

    bool keysShown() const override;
    bool busy(const QString& pressKey) const override;
    void press(const ChatMessage& message, const TelegramButton& key) override;

    // A reply-keyboard key that is not plain text; onPoll opens the chat's
    // new-poll screen (none: a poll request goes to Telegram).
    void pressBotKey(const TelegramButton& key, std::function<void()> onPoll = {});
    // The chat's row changed: the keys may show or go.
    void summaryChanged();

    const std::set<QString>& inFlight() const { return inFlight_; }
    BotRequests& requests() { return *requests_; }

private:
    QCoro::Task<void> callback(ChatMessagePtr message, TelegramButton key);
    QCoro::Task<void> login(ChatMessagePtr message, TelegramButton key);
    QCoro::Task<void> switchInline(ChatMessagePtr message, TelegramButton key);
    void copy(const QString& text);
    QCoro::Task<void> telegramOnly();
    QCoro::Task<std::optional<QString>> botNameOf(ChatSummaryPtr chat, ChatMessagePtr message);
    QCoro::Task<std::vector<ChatBot>> botsOf(ChatSummaryPtr chat);
    QCoro::Task<void> showAnswer(BotCallbackAnswer answer);
    void setInFlight(std::set<QString> next);
    bool writable() const;

    Uses uses_;
    QPointer<QWidget> context_;
    std::unique_ptr<BotRequests> requests_;
    std::set<QString> inFlight_;       // callback keys waiting for the bot
    std::set<QString> loginsInFlight_;  // login keys waiting
    bool shown_ = false;               // keysShown() as last told
    Subscription offSub_;
    TaskScope tasks_;  // last: cancelled first
};

// The bot's answer in a dialog with one "OK".
QCoro::Task<void> showBotAlert(QWidget* parent, QString text);

} // namespace tolm
