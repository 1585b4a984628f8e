#pragma once
// The bot's part of a direct Telegram chat's info page: its description, its
// privacy policy, stopping or restarting it, and its commands, each sent from
// here. Empty unless the bot-chat store knows the chat's bot. One action at
// a time: taps while one runs are ignored.
// Element keys: "bot-description", "bot-add-to-group", "bot-privacy",
// "bot-stop", "bot-restart",
// "bot-command-<command>".

#include "base/feed.h"
#include "base/task_scope.h"
#include "features/conversation/bot_start_bar.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tolm {

class BotProfileSection : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        BotStartUses start;  // restarting; its groups also block and send
        // The chat's row in the list; none while the list lacks it.
        std::function<ChatSummaryPtr()> chat;
        // The stop question: true to stop.
        std::function<QCoro::Task<bool>(QString question)> confirmStop;
        std::function<void(QUrl url)> openOutside;
        // The group picker, the question and the request for this bot.
        std::function<QCoro::Task<void>(ChatSummary chat, TelegramBotInfo bot)> addToGroup;
        // After a command went: back to the chat.
        std::function<void()> closePage;
        // A failure but a missing route, worded by the page.
        std::function<void(const ChatException&)> failed;
    };

    BotProfileSection(Uses uses, QString chatId, QWidget* parent = nullptr);
    ~BotProfileSection() override;

    bool busy() const { return busy_; }
    void stop();
    void restart();
    void sendCommand(const QString& command);
    void addToGroup();

private:
    void rebuild();
    void run(std::function<QCoro::Task<void>(ChatSummary chat)> action);

    Uses uses_;
    QString chatId_;
    QVBoxLayout* column_ = nullptr;
    std::optional<TelegramBotInfo> shown_;
    bool built_ = false;
    bool busy_ = false;
    Subscription storeSub_;
    TaskScope tasks_;
};

} // namespace tolm
