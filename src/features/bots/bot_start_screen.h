#pragma once
// A bot the user has no chat with yet, as a bot link opened it: its name
// and picture, its help card, and one bar that starts the bot (START) or,
// for a bot started before, opens the chat (OPEN); either waits for the new
// chat to show in the chat list before opening it.
// Element keys: "bot-start-screen", "bot-start-title", "bot-start-bar".

#include "base/task_scope.h"
#include "data/telegram/bot_chat_store.h"
#include "data/group_ref.h"
#include "widgets/bot_start_section.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class ChatException;
class Clock;
class MediaOps;
class ReadOnlyBar;
class TelegramBotOps;
class TelegramGroupOps;
class BotHelpCard;
class ProviderContainer;

// Waits for a bot's chat: every 250 ms of waited time the chat list is
// looked at for the known room; while none is known, ask runs 2 s after the
// last ask; after 10 s of waiting, none. A ChatException of ask is dropped.
QCoro::Task<std::optional<QString>> awaitBotRoom(std::function<QCoro::Task<std::optional<QString>>()> ask,
                                                 std::function<bool(const QString& room)> hasChat,
                                                 std::optional<QString> room, std::shared_ptr<Clock> clock);

class BotStartScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<TelegramBotOps> bots;
        GroupRef<TelegramGroupOps> groups;  // the link checked again
        GroupRef<MediaOps> media;           // the bot's picture
        std::function<bool(const QString& room)> hasChat;
        std::shared_ptr<TelegramBotChats> store;
        std::shared_ptr<Clock> clock;
        // The room opened under the bot's name.
        std::function<void(QWidget* from, QString room, QString title)> openChat;
        // The desktop pane shows the screen: opening the chat replaces it.
        std::function<bool()> paneActive;
        std::function<void(QWidget* from, QString text)> bulletin;
        std::function<void(QWidget* from, const ChatException& error)> failed;
    };

    BotStartScreen(Uses uses, BotStartLink bot, QWidget* parent = nullptr);
    ~BotStartScreen() override;

    bool opens() const { return opens_; }
    bool busy() const { return busy_; }
    ReadOnlyBar* bar() const { return bar_; }
    BotHelpCard* helpCard() const { return help_; }
    void tap();

    // Told when the screen closes itself.
    std::function<void()> onClose;

private:
    QCoro::Task<void> start();
    QCoro::Task<void> open();
    void setBusy(bool busy);
    void finish(const QString& room, std::optional<bool> started);
    void close();

    Uses uses_;
    BotStartLink bot_;
    bool opens_ = false;
    bool busy_ = false;
    ReadOnlyBar* bar_ = nullptr;
    BotHelpCard* help_ = nullptr;
    TaskScope tasks_;
};

// The screen for a bot start section, opened through the pane.
void openBotStartScreen(QWidget* from, ProviderContainer& container, const Section& section);

} // namespace tolm
