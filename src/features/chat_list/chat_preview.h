#pragma once
// A look into a chat from the chat list without opening it: a floating
// panel at the pointer with the chat's header (its picture, title and
// status or typing line), its latest messages from the unread line on, and
// a button that marks the chat read or unread. A double click on a message
// opens the chat there; a click outside closes the panel and changes
// nothing. Reading in the panel moves no read marker. The panel stands
// over the window on a transparent barrier and fades in and out.
// Element keys: "chat-preview", "chat-preview-header", "chat-preview-title",
// "chat-preview-status", "chat-preview-list", "chat-preview-mark".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/verified_people.h"
#include "features/media/media_policy.h"

#include <QCoroTask>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;

namespace tolm {

class ByteCache;
class ChatAvatar;
class ChatListOps;
class Clock;
class HistoryMarkOps;
class MediaOps;
class MessagePictures;
class MessageListView;
class ProfileOps;
class ProviderContainer;
class TimelineOps;

// What the panel reads, and what its choices change.
struct ChatPreviewUses {
    GroupRef<TimelineOps> timeline;
    GroupRef<ChatListOps> chatList;
    GroupRef<MediaOps> media;
    GroupRef<ProfileOps> profile;
    GroupRef<HistoryMarkOps> historyMarks;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ByteCache> thumbnails;
    Watched<MediaPolicy> mediaPolicy;
    Watched<ServiceAccountIds> serviceAccounts;
};

// The panel's uses as the container holds them; container must outlive them.
ChatPreviewUses chatPreviewUsesOf(ProviderContainer& container);

// What the panel answers when it closes with a choice.
struct ChatPreviewChoice {
    enum class Kind { open, markRead };
    Kind kind = Kind::open;
    QString eventId;     // open: the message to open the chat at
    bool unread = false;  // markRead: the chat was unread (mark it read), else mark it unread
    bool operator==(const ChatPreviewChoice&) const = default;
};

// Where the panel stands for a pointer on a screen: 380 wide and at most
// 420 high, to the left of the pointer and above it where it would not fit.
QRect chatPreviewPlace(QPoint pointer, QRect screen);

class ChatPreview : public QWidget {
    Q_OBJECT
public:
    ChatPreview(ChatPreviewUses uses, ChatSummaryPtr summary, QWidget* parent = nullptr);
    ~ChatPreview() override;

    // The live summary (the chat list's row, else the one it was made with).
    const ChatSummaryPtr& summary() const { return summary_; }
    bool unread() const;
    bool ready() const { return ready_; }
    MessageListView* list() const { return list_; }
    const std::optional<ChatPreviewChoice>& choice() const { return choice_; }
    // Ends with the choice (none: dismissed) at once, then fades out and
    // goes with its barrier.
    void finish(std::optional<ChatPreviewChoice> choice);
    // A click outside or Escape: closes without a choice.
    void dismiss() { finish(std::nullopt); }
    // Starts transparent and fades in (a panel shown without it stands whole).
    void fadeIn();
    // 0 to 1 while fading in, back to 0 while fading out.
    double opacity() const { return opacity_; }
    bool leaving() const { return leaving_; }
    ChatAvatar* avatar() const { return avatar_; }
    MessagePictures* pictures() const { return pictures_; }

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fadeTo(double target);
    void setOpacity(double opacity);
    void leave();
    QCoro::Task<void> start();
    void refresh();
    void showMessages();

    ChatPreviewUses uses_;
    ChatSummaryPtr summary_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    Subscription chatsSub_;
    std::shared_ptr<MessageListFeed> messagesFeed_;
    Subscription messagesSub_;
    std::optional<MessageList> messages_;
    std::optional<QString> unreadFrom_;
    bool ready_ = false;
    bool listFilled_ = false;
    std::optional<ChatPreviewChoice> choice_;
    bool done_ = false;

    MessagePictures* pictures_ = nullptr;
    ChatAvatar* avatar_ = nullptr;
    std::optional<QString> avatarFor_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    Subscription frames_;
    double opacity_ = 1;
    bool leaving_ = false;

    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    MessageListView* list_ = nullptr;
    QWidget* markLine_ = nullptr;
    QPushButton* mark_ = nullptr;
    TaskScope tasks_;
};

// Shows the panel at the pointer (global) over parent's window and
// completes with the choice, or none when it was dismissed. The caller acts
// on it (showChatPreviewFor).
QCoro::Task<std::optional<ChatPreviewChoice>> showChatPreview(QWidget* parent, ChatPreviewUses uses,
                                                              ChatSummaryPtr summary, QPoint pointer);
// The panel and what its choice does: opening at a message runs openAt,
// marking read or unread goes to the chat service (failures are dropped).
QCoro::Task<void> showChatPreviewFor(QWidget* parent, ChatPreviewUses uses, ChatSummaryPtr summary,
                                     QPoint pointer, std::function<void(const QString& eventId)> openAt);

} // namespace tolm
