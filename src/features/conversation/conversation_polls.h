#pragma once
// The Telegram polls of an open chat: one results controller for a Telegram
// chat (a new one when the chat's Telegram login changes) asks about the
// polls on screen; the message list draws their bodies from what it tells
// (votes, results, the ticked answers of multiple-answer polls and the glide
// of the bars), and taps on them vote, tick, send the ticked answers or open
// the voters. Any other chat, or one whose bridge has no poll routes, shows
// its polls as ordinary messages.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/chat/poll_body.h"
#include "features/conversation/visible_rows_watch.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class AnimationTicker;
class PollResultsController;
class TelegramGroupOps;
struct TelegramPoll;

namespace bubble {
class BubbleListView;
}

// Whether a chat offers a new poll: a Telegram chat that is not direct,
// where the user may post, whose bridge has not refused polls (pollsOff)
// and whose Telegram rights, when known, allow polls.
bool offersNewPoll(const ChatSummary* summary, const std::optional<TelegramChatInfo>& info,
                   const std::set<QString>& pollsOff);

class ConversationPolls final : public QObject, public bubble::PollRowSource {
public:
    struct Uses {
        GroupRef<TelegramGroupOps> telegram;
        std::shared_ptr<Clock> clock;
        AnimationTicker* ticker = nullptr;  // borrowed; none: nothing glides
        // Whether the chat is in view (its page shown in the active window);
        // none: the list is visible in the active window.
        std::function<bool()> looking;
        // Messages are being chosen: the bodies take no taps.
        std::function<bool()> selecting;
        // Whether the voters of this chat's polls are offered (its chat
        // management is not off); none: they are.
        std::function<bool()> offersVoters;
        // Opens the voters of a poll with the results as shown.
        std::function<void(const ChatMessage& message, const PollResults& results)> openVoters;
        // Shows a failed vote.
        std::function<void(const ChatException& error)> showError;
    };

    ConversationPolls(bubble::BubbleListView& list, QString chatId, Uses uses, QObject* parent = nullptr);
    ~ConversationPolls() override;

    // The chat's summary as it changes (none while it loads).
    void setChat(const ChatSummaryPtr& chat);
    // The rows on screen may have changed: registers the polls in view.
    void rowsMoved();
    // Back in view: a controller that missed a run asks at once.
    void resume();

    // A tap on a poll's part (the row's part name).
    void tap(const ChatMessage& message, const QString& part);
    // Whether the message menu offers "Retract Vote" for the message.
    bool canRetract(const ChatMessage& message) const;
    // Takes the user's vote back; a failure is shown, never thrown.
    QCoro::Task<void> retract(ChatMessage message);

    PollResultsController* controller() const { return controller_.get(); }
    const std::set<QString>& shown() const { return watch_.shown(); }

    std::optional<bubble::PollRowState> pollState(const ChatMessage& message) const override;

private:
    struct Motion {
        std::optional<bool> lastShown;  // results were visible at the last look with results
        std::map<QString, int> target;  // the percents shown at rest
        std::map<QString, int> from;
        std::optional<QDateTime> since;  // the glide's start
    };
    void drop();
    void changed();
    void lookAgain(const ChatMessage& message);
    void tick();
    bool moving() const;
    QCoro::Task<void> vote(ChatMessage message, std::vector<QString> options);

    bubble::BubbleListView& list_;
    QString chatId_;
    Uses uses_;
    std::unique_ptr<PollResultsController> controller_;
    std::optional<std::optional<QString>> receiver_;  // the login the controller was made for
    std::map<QString, std::vector<QString>> chosen_;  // ticked answers by poll, in ticking order
    std::map<QString, Motion> motion_;
    double spin_ = 0;
    Subscription changed_;
    Subscription frames_;
    VisibleRowsWatch watch_;  // after the controller: gone before it
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
