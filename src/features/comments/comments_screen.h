#pragma once
// One channel post's discussion as a full page: the post at the top, the
// line that marks the start of the discussion, the comments from old to
// new (older pages as the list scrolls up), the comments on their way, and
// at the bottom the composer or the reason why the user cannot write (with
// JOIN GROUP where joining helps). A comment's menu offers the reactions
// row, Reply and Copy; a double click replies; a tap on a failed comment's
// mark sends it again. The page reads and writes only through its thread.
// Element keys: "comments-screen", "comments-back", "comments-title",
// "comments-list", "comments-loading", "comments-failed", "comments-input",
// "comments-attach", "comments-field", "comments-voice", "comments-send", "comments-reply", "comments-reply-close",
// "comments-why-not", "comments-join", "comments-joining"; the menu's
// "comment-menu-reply", "comment-menu-copy" and "comment-react-<emoji>".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/ops/group_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/ops/timeline_ops.h"
#include "features/comments/comment_media_ops.h"
#include "features/comments/comments_thread.h"
#include "features/conversation/conversation_voice.h"
#include "features/media/file_opening.h"
#include "features/player/player_bar.h"
#include "features/media/media_policy.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPainterPath;
class QPushButton;

namespace tolm {

class BusyRing;
class ByteCache;
class ConversationPlayer;
class ImageViewerScreen;
class MessagePictures;
class ViewerOpener;
class Clock;
class MediaProbe;
class Recorders;
class MessageListView;
class PostCountersController;
class ProviderContainer;
class VisibleRowsWatch;
struct Section;

class CommentsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<TelegramGroupOps> comments;
        // The post itself, from the channel's messages.
        GroupRef<TimelineOps> timeline;
        // The files of media comments go up through it; their pictures come from it.
        GroupRef<MediaOps> media;
        // The channel's details: the user's own id for the comments on their way.
        GroupRef<GroupOps> groups;
        // The rows' pictures, as the chat's: the thumbnail cache and the media policy.
        std::shared_ptr<ByteCache> thumbnails;
        Watched<MediaPolicy> mediaPolicy;
        // The app's one voice playback (the bubbles' play buttons) and its bar.
        ConversationVoice::Uses voice;
        PlayerUses player;
        Watched<bool> playerShown;
        // A tapped file is fetched and opened; a tapped picture opens the viewer.
        std::function<FileOpeningUses()> files;
        std::shared_ptr<ViewerOpener> viewers;
        std::shared_ptr<MediaProbe> probe;
        std::shared_ptr<Clock> clock;
        // The system's file picker (the attach button); none: the desktop's.
        std::function<QCoro::Task<QList<QUrl>>()> pickFiles;
        // The microphone (the voice button, held to record); read at the
        // first recording. None: no voice button.
        std::function<std::shared_ptr<Recorders>()> recorders;
    };

    // shownIds: the messages the post shows (an album's), in order.
    CommentsScreen(Uses uses, QString chatId, QString postId, std::int64_t knownTotal, QStringList shownIds,
                   QWidget* parent = nullptr);
    ~CommentsScreen() override;

    CommentsThread& thread() { return *thread_; }
    // The views of the post at the top, as the channel shows them; none
    // without the bridge.
    PostCountersController* views() const { return views_.get(); }
    MessageListView* list() const { return list_; }
    // The reactions the menu offers: the first seven of the quick list.
    static const QStringList& menuReactions();
    // The menu of a row (at the pointer, or the bubble's centre); none opens
    // when it would offer nothing.
    void openMenu(const ChatMessage& message, const QPainterPath& outline);
    // What the menu chose: "reply", "copy" or an emoji.
    void menuChosen(const ChatMessage& message, const QString& choice);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void redraw();
    void sendField();
    // The attach button: each picked local file in turn, as a file comment.
    QCoro::Task<void> attach();
    // The voice button held down records; let go, the note is sent.
    QCoro::Task<void> startVoice();
    QCoro::Task<void> stopVoice();
    // A tap on a quote: to the quoted comment, older pages loaded to find it.
    QCoro::Task<void> showQuoted(QString messageId);
    void leave();
    void openFile(const ChatMessagePtr& message);
    void openViewer(const ChatMessagePtr& message);
    std::vector<ChatMessagePtr> postRows() const;
    void showViews();

    Uses uses_;
    QString chatId_;
    QStringList shownIds_;
    std::unique_ptr<CommentsThread> thread_;
    MessageList channel_;  // the channel's messages, for the post
    MessageList rows_;     // as the list shows them
    std::shared_ptr<MessageListFeed> feed_;
    Subscription feedSub_;
    FeedPtr<std::optional<ChatDetails>> details_;
    Subscription detailsSub_;
    // Answers the rows' media loaders for comments from their mxc addresses.
    std::shared_ptr<CommentsMediaService> commentMedia_;
    MessagePictures* pictures_ = nullptr;
    ConversationVoice* voicePlay_ = nullptr;
    Subscription voiceLend_;
    std::unique_ptr<ConversationPlayer> player_;
    QPointer<ImageViewerScreen> viewer_;
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    MessageListView* list_ = nullptr;
    BusyRing* loadingRing_ = nullptr;
    QLabel* failed_ = nullptr;
    QWidget* input_ = nullptr;
    QWidget* replyStrip_ = nullptr;
    QLabel* replyText_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* attach_ = nullptr;
    QPushButton* voice_ = nullptr;
    std::shared_ptr<Recorders> recorders_;
    bool voiceHeld_ = false;    // the button is down
    bool recording_ = false;    // the recorder runs
    std::size_t pendingShown_ = 0;  // comments on their way at the last drawing
    QLabel* whyNot_ = nullptr;
    QPushButton* join_ = nullptr;
    BusyRing* joining_ = nullptr;
    std::unique_ptr<PostCountersController> views_;
    Subscription viewsChanged_;
    std::unique_ptr<VisibleRowsWatch> viewsWatch_;  // after the controller: gone before it
    TaskScope tasks_;  // last: cancelled first
};

// Opens the comments page a section names (postCommentsSection) over the
// chat: on the chat's page stack, so the chat stays under it.
void openPostComments(QWidget* from, ProviderContainer& container, const Section& section);

} // namespace tolm
