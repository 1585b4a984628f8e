#pragma once
// The state of one post's discussion as the comments screen shows it: the
// comments loaded so far (by id), the page cursor, the group that says
// whether the user may write, the comments on their way, the reply target
// and the title's total. It loads the newest page when started, older
// pages on demand and newer comments every 4 s while the page is in view;
// it sends, retries, replies and reacts through the bridge; and on leaving
// it marks the highest loaded comment read. Every answer that arrives after
// the thread is gone is dropped (its task scope ends with it).

#include "base/clock.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/chat_service_types.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/ops/media_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "platform/voice_recorder.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

class AppLocalizations;
class MediaProbe;

// A comment on its way to the bridge.
struct PendingComment {
    QString localId;  // "comment-" and the thread's counter; a media comment's upload id
    QString text;     // a media comment's caption
    QDateTime time;
    std::optional<OutgoingFile> file;
    std::optional<CommentMediaKind> kind;
    std::optional<std::chrono::milliseconds> duration;
    std::vector<int> waveform;
    double progress = 0;  // of the upload, 0..1
    // Set once uploaded: a retry sends it without a second upload.
    std::optional<QString> mxc;
    std::optional<ChatMessage> replyTo;
    bool failed = false;
};

class CommentsThread {
public:
    static constexpr std::chrono::milliseconds kRefresh{4000};
    static constexpr QStringView kThreadStartId = u"thread-start";

    struct Uses {
        GroupRef<TelegramGroupOps> comments;
        // Uploads the files of media comments.
        GroupRef<MediaOps> media;
        // Reads a video's size and length before it is sent; none: unread.
        std::shared_ptr<MediaProbe> probe;
        std::shared_ptr<Clock> clock;
        // Whether the page is in view (shown, the app in front, its route
        // the top one); a refresh tick does nothing otherwise.
        std::function<bool()> looking;
        // The state changed: the page draws it again.
        std::function<void()> changed;
        // A failure the user is told of (a snack).
        std::function<void(const ChatException&)> failed;
    };

    // knownTotal: the count the post's button showed.
    CommentsThread(Uses uses, QString chatId, QString postId, std::int64_t knownTotal);
    // Marks the loaded comments read without waiting (its answer is dropped).
    ~CommentsThread();
    CommentsThread(const CommentsThread&) = delete;
    CommentsThread& operator=(const CommentsThread&) = delete;

    // Loads the first page; once it came, refreshes every 4 s.
    void start();
    // Asks for the comments after the last loaded one (a tick of the refresh).
    void newer();
    // The list's load-older action.
    QCoro::Task<OlderMessages> older();
    // Joins the discussion group; the page after it usually allows writing.
    void join();

    // A new comment from the composer (trimmed, not empty): shown at once,
    // sent at once, answering the reply target if there is one.
    void send(const QString& text);
    // A media comment (the file's caption as its text): shown at once, then
    // uploaded and sent after the media comments before it.
    void sendFile(OutgoingFile file, CommentMediaKind kind,
                  std::optional<std::chrono::milliseconds> duration = std::nullopt, std::vector<int> waveform = {});
    // A recorded voice note, as kind voice.
    void sendVoice(const VoiceRecording& recording);
    // A local file: its MIME type from the name when none is given, a
    // video's facts from the probe, and its kind: photo when it is a picture
    // or an image of known width, video for a video file, else file.
    QCoro::Task<void> sendPath(QString path, QString name, std::optional<QString> mime, QString caption = {},
                               bool picture = false, std::optional<int> width = std::nullopt,
                               std::optional<int> height = std::nullopt);
    // Stops a media comment's upload (its bubble's cancel): the item goes.
    // False for anything else.
    bool cancelUpload(const QString& localId);
    // Sends a failed comment again; false for a message that is no failed one.
    bool retry(const QString& localId);
    // Reacts to a comment with key, or takes the own reaction back when it
    // is key already.
    void react(const QString& messageId, const QString& key);
    // Only a loaded comment, while the user may write, becomes the target.
    bool reply(const ChatMessage& message);
    void clearReply();

    // The rows, newest first: the items on their way, the comments from
    // the newest, then (once the oldest page is loaded) the start line and
    // the post, which is given by the screen.
    MessageList messages(const AppLocalizations& l10n, const std::vector<ChatMessagePtr>& post) const;
    QString title(const AppLocalizations& l10n) const;

    // A message id that is a loaded comment's.
    bool isComment(const QString& messageId) const;
    // The media of a loaded comment of this discussion by its message id;
    // none for any other id.
    std::optional<CommentMedia> mediaOf(const QString& messageId) const;
    // The user's own Matrix id: the sender of the comments on their way.
    void setOwnUserId(QString userId) { ownUserId_ = std::move(userId); }
    // The menu offers: reply, the reactions row, copy.
    bool offersReply(const ChatMessage& message) const;
    bool offersReactions(const ChatMessage& message) const;

    bool loading() const { return loading_; }
    const std::optional<ChatException>& loadError() const { return loadError_; }
    const std::optional<CommentsGroup>& group() const { return group_; }
    bool canSend() const { return group_ && group_->canSend; }
    bool joining() const { return joining_; }
    bool moreBefore() const { return moreBefore_; }
    bool reactionsOff() const { return reactionsOff_; }
    std::int64_t total() const { return total_; }
    std::int64_t readUpTo() const { return readUpTo_; }
    const std::optional<ChatMessage>& replyTarget() const { return replyTo_; }
    const std::map<std::int64_t, TelegramComment>& loaded() const { return loaded_; }
    const std::vector<PendingComment>& pending() const { return pending_; }
    // The id of the loaded comment to scroll to for a quote, once loaded;
    // loads up to three older pages to find it. Empty when it is gone.
    QCoro::Task<QString> findQuoted(QString messageId);

private:
    QCoro::Task<void> load();
    QCoro::Task<void> refresh();
    QCoro::Task<void> joinNow();
    void deliver(const QString& localId);
    QCoro::Task<void> deliverNow(QString localId);
    QCoro::Task<void> runChain();
    // The upload of a media item, none when it was cancelled or failed (the
    // item is then gone).
    QCoro::Task<std::optional<CommentUpload>> uploaded(QString localId);
    void drop(const QString& localId);
    std::vector<PendingComment>::iterator pendingOf(const QString& localId);
    QCoro::Task<void> reactNow(std::int64_t id, std::optional<QString> key);
    void take(const CommentsPage& page);
    std::optional<std::int64_t> lastId() const;
    QString groupId() const;
    ChatMessage pendingMessage(const PendingComment& item) const;
    void tell() const;

    Uses uses_;
    QString chatId_;
    QString postId_;
    QString ownUserId_;
    std::map<std::int64_t, TelegramComment> loaded_;
    std::map<std::int64_t, QString> localIds_;  // comment id -> the local id it was sent under
    std::vector<PendingComment> pending_;
    std::optional<CommentsGroup> group_;
    std::int64_t total_ = 0;
    std::int64_t readUpTo_ = 0;
    bool moreBefore_ = true;
    bool loading_ = true;
    std::optional<ChatException> loadError_;
    std::optional<ChatMessage> replyTo_;
    bool joining_ = false;
    bool reactionsOff_ = false;
    bool refreshing_ = false;
    int textCounter_ = 0;
    // Media comments waiting for their turn, oldest first; one runs at a time.
    std::deque<QString> chain_;
    bool chainRunning_ = false;
    QString uploading_;  // the item whose file goes up now
    std::unique_ptr<TimerHandle> refreshTimer_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
