#pragma once
// The view counts of a Telegram channel's posts in an open chat: for a
// broadcast channel one counters controller asks the bridge about the posts
// on screen (a new controller when the chat's Telegram login changes), and
// their meta lines show the views; any other chat shows none.

#include "base/clock.h"
#include "base/feed.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/conversation/visible_rows_watch.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class PostCountersController;

namespace bubble {
class BubbleListView;
}

class ConversationPosts final : public QObject {
public:
    // looking: whether the chat is in view (its page shown in the window
    // the user works in); none: the list is visible in the active window.
    ConversationPosts(bubble::BubbleListView& list, GroupRef<TelegramGroupOps> telegram, QString chatId,
                      std::shared_ptr<Clock> clock, std::function<bool()> looking = {}, QObject* parent = nullptr);
    ~ConversationPosts() override;

    // The chat's summary as it changes (none while it loads).
    void setChat(const ChatSummaryPtr& chat);
    // The rows on screen may have changed: registers the posts in view.
    void rowsMoved();
    // Back in view: a paused controller asks at once.
    void resume();

    PostCountersController* controller() const { return controller_.get(); }
    // The posts registered as on screen now.
    const std::set<QString>& shown() const { return watch_.shown(); }

private:
    void drop();
    void pushViews();

    bubble::BubbleListView& list_;
    GroupRef<TelegramGroupOps> telegram_;
    QString chatId_;
    std::shared_ptr<Clock> clock_;
    std::function<bool()> looking_;
    std::unique_ptr<PostCountersController> controller_;
    std::optional<std::optional<QString>> receiver_;  // the login the controller was made for
    Subscription changed_;
    VisibleRowsWatch watch_;  // after the controller: gone before it
};

} // namespace tolm
