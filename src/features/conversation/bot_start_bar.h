#pragma once
// The START or RESTART bar of a Telegram bot chat in the composer's place,
// and starting a bot: with the parameter a bot link left for the chat, or,
// where the bridge has no start route, a plain "/start" message.
// Element keys: "bot-start-bar", "bot-restart-bar".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/telegram/bot_chat_store.h"
#include "data/group_ref.h"
#include "data/models.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tolm {

class ChatException;
class ReadOnlyBar;
class TelegramBotOps;
class TimelineOps;

enum class BotBar { start, restart };

// The bar a chat shows: RESTART for a blocked bot; START while a parameter
// waits, or for a bot not started in a chat without own messages; else none.
std::optional<BotBar> botBarFor(const ChatSummary& chat, const std::optional<TelegramBotInfo>& bot, bool paramWaits,
                                bool ownMessages);

struct BotStartUses {
    GroupRef<TelegramBotOps> bots;
    GroupRef<TimelineOps> timeline;
    BotChatsRef botChats;
};

// Starts the chat's bot and marks it started and not blocked. A failure but
// a missing route puts the waiting parameter back and passes on.
QCoro::Task<void> startBot(BotStartUses uses, ChatSummary chat);

class BotStartBar {
public:
    struct Uses {
        BotStartUses start;
        // A failed start, worded by the screen.
        std::function<void(const ChatException&)> failed;
    };

    // The bar is a child of parent, hidden until a chat needs it.
    BotStartBar(Uses uses, QWidget* parent);
    ~BotStartBar();

    ReadOnlyBar* bar() const { return bar_; }
    // The chat's row and whether any loaded message is the user's own.
    void refresh(const ChatSummaryPtr& chat, bool ownMessages);
    // Other bars come first (search, selection, unblock): the bar hides.
    void setSuppressed(bool suppressed);
    std::optional<BotBar> kind() const { return kind_; }
    bool shown() const;
    bool busy() const { return busy_; }
    void tap();

    // Told when the bar shows or hides: the composer's place changes.
    std::function<void()> onShownChange;

private:
    void apply();

    Uses uses_;
    ReadOnlyBar* bar_ = nullptr;
    ChatSummaryPtr chat_;
    bool ownMessages_ = false;
    bool suppressed_ = false;
    bool busy_ = false;
    std::optional<BotBar> kind_;
    Subscription storeSub_;
    Subscription paramsSub_;
    TaskScope tasks_;
};

} // namespace tolm
