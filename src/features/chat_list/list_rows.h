#pragma once
// The chat list's two pages of painted rows: the shown page and the one a
// slide brings in. It sets them up (clock, scroll bar, row lines, avatars
// fetched through the chat service), tells the service which chats the
// shown page has in view, and turns the rows' taps, presses, drags, swipes
// and scrolling into the screen's actions through Uses; a tapped row
// opens what openingOf says.

#include "base/clock.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/chat_list/chat_list_model.h"
#include "features/stories/story_avatar_ring.h"
#include "l10n/app_localizations.h"

#include <QPoint>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class QWidget;

namespace tolm {
class AvatarCache;
} // namespace tolm

namespace tolm::chatlist {

class ChatRowsView;

// What a tapped row opens: a chat, a forum's topics, or a found message in
// its chat.
struct ChatOpening {
    enum class Kind { chat, forum, found };
    Kind kind = Kind::chat;
    QString chatId;
    QString title;
    QString messageId;  // a found message
    bool operator==(const ChatOpening&) const = default;
};

// The rows of found messages by row id: their chat and message.
using FoundRows = std::unordered_map<QString, std::pair<QString, QString>>;

// What the row opens: a found message's chat at it; a chat; a forum's topics
// when the owner shows them (forumOpens), else its general topic or, without
// one, its newest topic. None when the row's chat is not in the feed.
std::optional<ChatOpening> openingOf(const QString& rowId, const std::vector<ChatSummaryPtr>& chats,
                                     const FoundRows& found, bool forumOpens, const AppLocalizations& l10n);

class ListRows {
public:
    struct Uses {
        bool desktop = false;
        std::shared_ptr<Clock> clock;
        GroupRef<ChatListOps> chatList;  // told which chats are in view
        GroupRef<MediaOps> media;        // loads the avatars
        std::shared_ptr<AvatarCache> avatars;
        bool threeLines = false;
        std::function<void(const QString& id)> onTap;
        // The desktop's look into a chat (global position); the phone has none.
        std::function<void(const QString& id, QPoint at)> onPreview;
        std::function<void(const QString& id)> onLongPress;
        std::function<void(const std::optional<QString>& id)> onHover;
        std::function<void(const std::vector<QString>& ids)> onReorder;
        std::function<void(const QString& id, RowSwipe swipe)> onSwipe;
        std::function<void(const QString& id)> onSection;
        // A page scrolled: true towards its start or at it, false towards its
        // end, none when it stayed.
        std::function<void(std::optional<bool> towardsStart)> onScrolled;
        // The shown page reached its end.
        std::function<void()> onEnd;
        // The story rings of the rows' avatars; without a container none.
        ChatStoryRings::Uses storyRings;
    };

    // Makes both pages as children of pages.
    ListRows(QWidget& pages, Uses uses);

    ChatRowsView* current() const { return current_; }
    ChatRowsView* target() const { return target_; }

    void setThreeLines(bool threeLines);
    void setVerified(const std::set<QString>& people, const ServiceAccountIds& ids);
    void setOpenChat(const std::optional<QString>& id);

private:
    ChatRowsView* makeRows();

    QWidget& pages_;
    // The receiver of the widgets' signals: none reaches a gone controller.
    QObject context_;
    Uses uses_;
    std::unique_ptr<ChatStoryRings> rings_;
    ChatRowsView* current_ = nullptr;
    ChatRowsView* target_ = nullptr;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
