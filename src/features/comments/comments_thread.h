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
#include "data/ops/telegram_group_ops.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;

// A comment on its way to the bridge.
struct PendingComment {
    QString localId;  // "comment-" and the thread's counter
    QString text;
    QDateTime time;
    std::optional<ChatMessage> replyTo;
    bool failed = false;
};

class CommentsThread {
public:
    static constexpr std::chrono::milliseconds kRefresh{4000};
    static constexpr QStringView kThreadStartId = u"thread-start";

    struct Uses {
        GroupRef<TelegramGroupOps> comments;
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
    QCoro::Task<void> deliver(QString localId);
    QCoro::Task<void> reactNow(std::int64_t id, std::optional<QString> key);
    void take(const CommentsPage& page);
    std::optional<std::int64_t> lastId() const;
    QString groupId() const;
    ChatMessage pendingMessage(const PendingComment& item) const;
    void tell() const;

    Uses uses_;
    QString chatId_;
    QString postId_;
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
    std::unique_ptr<TimerHandle> refreshTimer_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
