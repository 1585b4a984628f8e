/*
 * Server pages are merged by take() into loaded_, a map ordered by comment id, so overlapping
 * pages do no harm and the ends of the map serve as cursors. An outgoing comment waits in pending_
 * under a local id until the bridge answers with the real one. Text is delivered at once, while
 * items with a file pass one by one through chain_. Awaited calls go through tasks_, and
 * cancellation is rethrown before any member is touched, since the object may be gone. After a
 * co_await items are looked up again by id, because the containers may have changed meanwhile.
 */
#include "features/comments/comments_thread.h"

#include "data/telegram/comment_messages.h"
#include "base/running_count.h"
#include "features/media/media_slots.h"
#include "features/media/video_probe.h"
#include "l10n/app_localizations.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace tolm {

// knownTotal feeds the title until the first page brings its own count.
CommentsThread::CommentsThread(Uses uses, QString chatId, QString postId, std::int64_t knownTotal)
    : uses_(std::move(uses)), chatId_(std::move(chatId)), postId_(std::move(postId)), total_(knownTotal) {}

CommentsThread::~CommentsThread() {
    // Stopped first, so no tick can start a refresh while the object is being torn down.
    refreshTimer_.reset();
    if (loaded_.empty() || !uses_.comments.offered(ChatGroup::telegramGroups)) return;
    const std::int64_t highest = loaded_.rbegin()->first;
    // Not run through tasks_, which ends with this object. With readUpTo_ at 40 and a highest
    // comment of 45 it reports 45; with both at 45 it sends nothing.
    if (highest > readUpTo_) uses_.comments->telegramReadComments(chatId_, postId_, highest);
}

void CommentsThread::tell() const {
    if (uses_.changed) uses_.changed();
}

void CommentsThread::start() { tasks_.spawn(load()); }

std::optional<std::int64_t> CommentsThread::lastId() const {
    if (loaded_.empty()) return std::nullopt;
    return loaded_.rbegin()->first;
}

// Before the first page has come there is no group, and "0" stands in for its id.
QString CommentsThread::groupId() const { return group_ ? group_->id : QStringLiteral("0"); }

// The group and the total are replaced by the page's, so the total may also fall. The read mark
// only rises. A comment already loaded is replaced by the newer copy, and comments missing from
// the page stay.
void CommentsThread::take(const CommentsPage& page) {
    group_ = page.group;
    total_ = page.total;
    readUpTo_ = std::max(readUpTo_, page.readMaxId);
    for (const TelegramComment& c : page.comments) loaded_.insert_or_assign(c.id, c);
}

// The refresh timer starts only after a successful first page. A failure leaves loadError_ set and
// no timer running, and without a clock there is no refresh at all.
QCoro::Task<void> CommentsThread::load() {
    try {
        auto asking = tasks_.run(uses_.comments->telegramComments(chatId_, postId_, std::nullopt, std::nullopt));
        const CommentsPage page = co_await std::move(asking);
        take(page);
        moreBefore_ = page.moreBefore;
        loading_ = false;
        loadError_.reset();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        loading_ = false;
        loadError_ = e;
        tell();
        co_return;
    }
    tell();
    if (uses_.clock)
        refreshTimer_ = uses_.clock->startTimer(kRefresh, [this] { newer(); }, true);
}

void CommentsThread::newer() {
    // A slow answer does not pile up requests: if one takes 9 s, the ticks falling inside it are
    // skipped. With no looking callback the page counts as in view.
    if (refreshing_ || (uses_.looking && !uses_.looking())) return;
    tasks_.spawn(refresh());
}

QCoro::Task<void> CommentsThread::refresh() {
    const RunningFlag running(tasks_, refreshing_);
    try {
        // With nothing loaded lastId() is none, and this asks the same as load() does.
        auto asking = tasks_.run(uses_.comments->telegramComments(chatId_, postId_, lastId(), std::nullopt));
        const CommentsPage page = co_await std::move(asking);
        // The old state is noted before take() overwrites it, so a tick that brings nothing new
        // causes no redraw. The first arrival of a group is told even if the numbers match. The
        // page's moreBefore is not used here, as moreBefore_ describes the oldest end of the list.
        const std::size_t count = loaded_.size();
        const std::int64_t total = total_;
        const bool canSend = this->canSend();
        const bool known = group_.has_value();
        take(page);
        if (loaded_.size() != count || total_ != total || this->canSend() != canSend || !known) tell();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        // The next tick tries again.
    }
}

QCoro::Task<OlderMessages> CommentsThread::older() {
    // Without a loaded comment there is no id to page back from.
    if (!moreBefore_ || loaded_.empty()) co_return OlderMessages::end;
    try {
        auto asking =
            tasks_.run(uses_.comments->telegramComments(chatId_, postId_, std::nullopt, loaded_.begin()->first));
        const CommentsPage page = co_await std::move(asking);
        take(page);
        // An empty page ends the paging even if it claims more, since the oldest id would not move
        // and the same request would repeat. On failure moreBefore_ keeps its value, so the list
        // can ask again.
        moreBefore_ = page.moreBefore && !page.comments.empty();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        co_return OlderMessages::failed;
    }
    tell();
    co_return moreBefore_ ? OlderMessages::more : OlderMessages::end;
}

void CommentsThread::join() {
    if (joining_) return;
    tasks_.spawn(joinNow());
}

QCoro::Task<void> CommentsThread::joinNow() {
    // Set before the first suspension, so that join() turns away a second tap while this one runs.
    joining_ = true;
    tell();
    try {
        auto joiningNow = tasks_.run(uses_.comments->telegramJoinComments(chatId_, postId_));
        co_await std::move(joiningNow);
        // Joining alone does not change group_; the page fetched here carries the group from which
        // canSend() is answered. If only this request fails, the failure is told and a later
        // refresh can still bring the group.
        auto asking = tasks_.run(uses_.comments->telegramComments(chatId_, postId_, lastId(), std::nullopt));
        const CommentsPage page = co_await std::move(asking);
        take(page);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        if (uses_.failed) uses_.failed(e);
    }
    joining_ = false;
    tell();
}

void CommentsThread::send(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    PendingComment item;
    item.localId = QStringLiteral("comment-%1").arg(textCounter_++);
    item.text = trimmed;
    item.time = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
    // Takes the reply target out as it is stored, so the next comment does not quote the same
    // message.
    item.replyTo = std::exchange(replyTo_, std::nullopt);
    // Copied because the item is moved into pending_ on the next line.
    const QString localId = item.localId;
    pending_.push_back(std::move(item));
    tell();
    deliver(localId);
}

void CommentsThread::sendFile(OutgoingFile file, CommentMediaKind kind, std::optional<std::chrono::milliseconds> duration,
                              std::vector<int> waveform) {
    PendingComment item;
    item.localId = newCommentUploadId();
    item.text = file.caption;
    item.time = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
    item.replyTo = std::exchange(replyTo_, std::nullopt);
    // An explicit duration wins over the file's own. This and the caption must be read before file
    // is moved into the item.
    item.duration = duration ? duration : file.duration;
    item.file = std::move(file);
    item.kind = kind;
    item.waveform = std::move(waveform);
    const QString localId = item.localId;
    pending_.push_back(std::move(item));
    tell();
    deliver(localId);
}

void CommentsThread::sendVoice(const VoiceRecording& recording) {
    OutgoingFile file;
    file.path = recording.path;
    file.name = QFileInfo(recording.path).fileName();
    file.mimeType = QStringLiteral("audio/mp4");
    sendFile(std::move(file), CommentMediaKind::voice,
             std::chrono::duration_cast<std::chrono::milliseconds>(recording.duration), recording.waveform);
}

QCoro::Task<void> CommentsThread::sendPath(QString path, QString name, std::optional<QString> mime, QString caption,
                                           bool picture, std::optional<int> width, std::optional<int> height) {
    // Matches on the name's extension only, so the file is not opened; an unknown extension gives
    // Qt's default type, application/octet-stream.
    if (!mime || mime->isEmpty()) mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    OutgoingFile file;
    file.path = std::move(path);
    file.name = std::move(name);
    file.mimeType = mime;
    file.width = width;
    file.height = height;
    file.caption = std::move(caption);
    // Decided before the file is moved into the probe below, and used again when the kind is
    // chosen.
    const bool video = isVideoFile(file);
    if (!picture && video && uses_.probe) {
        // The probe runs in this scope: a thread gone meanwhile sends nothing.
        auto probing = tasks_.run(withVideoInfo(std::move(file), *uses_.probe));
        file = co_await std::move(probing);
    }
    CommentMediaKind kind = CommentMediaKind::file;
    // An image/png of width 800 becomes a photo; the same image without a width goes as a plain
    // file, unless the caller marked it as a picture.
    if (picture || (mime->startsWith(QLatin1String("image/")) && file.width)) kind = CommentMediaKind::photo;
    else if (video) kind = CommentMediaKind::video;
    sendFile(std::move(file), kind);
}

// The iterator holds only until pending_ changes, so it must not be kept across a co_await or a
// drop().
std::vector<PendingComment>::iterator CommentsThread::pendingOf(const QString& localId) {
    return std::find_if(pending_.begin(), pending_.end(), [&](const PendingComment& p) { return p.localId == localId; });
}

bool CommentsThread::cancelUpload(const QString& localId) {
    const auto it = pendingOf(localId);
    // Once mxc is set the upload is over and the comment itself is being sent, which can no longer
    // be stopped here. A failed item is refused too.
    if (it == pending_.end() || !it->file || it->mxc || it->failed) return false;
    if (uploading_ == localId) {
        // The upload answers none and the item goes then.
        if (uses_.media) uses_.media->cancelUpload(localId);
        return true;
    }
    // Still waiting for its turn: its turn finds it gone.
    drop(localId);
    return true;
}

// Only a failed send leaves an item to retry; a failed upload drops it. The item goes through
// deliver() again, so one with a file joins the end of the queue.
bool CommentsThread::retry(const QString& localId) {
    const auto it = pendingOf(localId);
    if (it == pending_.end() || !it->failed) return false;
    it->failed = false;
    tell();
    deliver(localId);
    return true;
}

void CommentsThread::deliver(const QString& localId) {
    const auto it = pendingOf(localId);
    if (it == pending_.end()) return;
    if (!it->file) {
        // Text does not wait for the media before it.
        tasks_.spawn(deliverNow(localId));
        return;
    }
    chain_.push_back(localId);
    // A running chain picks up the new id by itself, as it loops until the queue is empty; a
    // second one would upload two files at once.
    if (!chainRunning_) tasks_.spawn(runChain());
}

QCoro::Task<void> CommentsThread::runChain() {
    const RunningFlag running(tasks_, chainRunning_);
    while (!chain_.empty()) {
        // Copied and removed before the wait, because deliver() may add to the queue meanwhile.
        // deliverNow() handles a ChatException itself, so one failed item does not stop those
        // behind it.
        const QString next = chain_.front();
        chain_.pop_front();
        co_await deliverNow(next);
    }
}

void CommentsThread::drop(const QString& localId) {
    const auto it = pendingOf(localId);
    if (it == pending_.end()) return;
    pending_.erase(it);
    tell();
}

QCoro::Task<std::optional<CommentUpload>> CommentsThread::uploaded(QString localId) {
    auto it = pendingOf(localId);
    if (it == pending_.end() || !it->file) co_return std::nullopt;
    // A copy, since the iterator may be invalid once the upload has been awaited.
    const OutgoingFile file = *it->file;
    // Already set when an earlier attempt uploaded the file but could not send the comment; the
    // upload is then skipped.
    if (!it->mxc) {
        if (!uses_.media.offered(ChatGroup::media)) {
            drop(localId);
            co_return std::nullopt;
        }
        // The callback is handed to the uploader and may outlive this object, so it carries its
        // own token and checks it before touching any member.
        const CancelToken alive = tasks_.token();
        ProgressCallback progress = [this, alive, localId](double fraction) {
            // The upload may report after the thread went.
            if (alive.cancelled()) return;
            const auto item = pendingOf(localId);
            if (item == pending_.end()) return;
            item->progress = std::clamp(fraction, 0.0, 1.0);
            tell();
        };
        std::optional<QString> mxc;
        // Lets cancelUpload() tell the item going up now, which the uploader must stop, from one
        // still waiting, which can simply be dropped.
        uploading_ = localId;
        try {
            auto sending = tasks_.run(uses_.media->uploadFile(file, localId, std::move(progress)));
            mxc = co_await std::move(sending);
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException& e) {
            uploading_.clear();
            drop(localId);
            if (uses_.failed) uses_.failed(e);
            co_return std::nullopt;
        }
        uploading_.clear();
        // No address without an exception means the upload was cancelled, so the item goes without
        // a failure message.
        if (!mxc) {
            drop(localId);
            co_return std::nullopt;
        }
        it = pendingOf(localId);
        if (it == pending_.end()) co_return std::nullopt;
        it->mxc = mxc;
    }
    CommentUpload upload;
    upload.mxc = *it->mxc;
    upload.kind = it->kind.value_or(CommentMediaKind::file);
    upload.mime = file.mimeType && !file.mimeType->isEmpty() ? *file.mimeType
                                                             : QStringLiteral("application/octet-stream");
    upload.name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    upload.width = file.width;
    upload.height = file.height;
    if (it->duration) upload.durationMs = it->duration->count();
    upload.waveform = it->waveform;
    co_return upload;
}

// Sends one item, uploading its file first if it has one. On success the pending item gives way to
// the real comment; on a failed send it stays, marked failed, for retry().
QCoro::Task<void> CommentsThread::deliverNow(QString localId) {
    auto it = pendingOf(localId);
    if (it == pending_.end()) co_return;
    std::optional<CommentUpload> media;
    if (it->file) {
        media = co_await uploaded(localId);
        if (!media) co_return;
        it = pendingOf(localId);
        if (it == pending_.end()) co_return;
    }
    std::optional<std::int64_t> replyTo;
    // The bridge wants the comment's number, so a quoted message whose id does not parse as a
    // comment is sent as no reply.
    if (it->replyTo)
        if (const auto quoted = commentOfMessageId(it->replyTo->id)) replyTo = quoted->comment;
    const QString text = it->text;
    try {
        auto sending = tasks_.run(uses_.comments->telegramSendComment(chatId_, postId_, text, media, replyTo));
        const TelegramComment made = co_await std::move(sending);
        // The pending row is removed and the real comment added with no tell() in between, so the
        // list never draws both or neither.
        it = pendingOf(localId);
        if (it != pending_.end()) pending_.erase(it);
        // A refresh may have brought it already: counted once.
        if (loaded_.count(made.id) == 0) ++total_;
        loaded_.insert_or_assign(made.id, made);
        // Lets messages() hand the row its old local id, linking it to the pending row it
        // replaces.
        localIds_[made.id] = localId;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        it = pendingOf(localId);
        if (it != pending_.end()) it->failed = true;
        tell();
        // These errors suggest that the right to write has changed, so the group is fetched again
        // for canSend().
        if (e.error() == ChatError::commentsJoin || e.error() == ChatError::commentsForbidden) newer();
        if (uses_.failed) uses_.failed(e);
        co_return;
    }
    tell();
}

bool CommentsThread::isComment(const QString& messageId) const {
    const auto id = commentOfMessageId(messageId);
    return id && loaded_.count(id->comment) > 0;
}

std::optional<CommentMedia> CommentsThread::mediaOf(const QString& messageId) const {
    // Only this discussion's own comments: an id naming another chat finds nothing.
    const auto id = commentOfMessageId(messageId);
    // Until the first page has brought the group, nothing can match.
    if (!id || !group_ || id->chatId != group_->id) return std::nullopt;
    const auto it = loaded_.find(id->comment);
    if (it == loaded_.end()) return std::nullopt;
    return it->second.media;
}

bool CommentsThread::offersReply(const ChatMessage& message) const { return canSend() && isComment(message.id); }

// Unlike a reply, a reaction does not require the right to write.
bool CommentsThread::offersReactions(const ChatMessage& message) const {
    return !reactionsOff_ && isComment(message.id);
}

bool CommentsThread::reply(const ChatMessage& message) {
    if (!offersReply(message)) return false;
    replyTo_ = message;
    tell();
    return true;
}

void CommentsThread::clearReply() {
    if (!replyTo_) return;
    replyTo_.reset();
    tell();
}

void CommentsThread::react(const QString& messageId, const QString& key) {
    const auto id = commentOfMessageId(messageId);
    if (!id || reactionsOff_) return;
    const auto it = loaded_.find(id->comment);
    if (it == loaded_.end()) return;
    // Pressing the key that is already one's own sends none, which takes the reaction back; any
    // other key is sent as it is. The row changes only when the answer comes.
    const bool own = std::any_of(it->second.reactions.begin(), it->second.reactions.end(),
                                 [&](const Reaction& r) { return r.key == key && r.mine; });
    tasks_.spawn(reactNow(id->comment, own ? std::nullopt : std::optional<QString>(key)));
}

QCoro::Task<void> CommentsThread::reactNow(std::int64_t id, std::optional<QString> key) {
    try {
        auto reacting = tasks_.run(uses_.comments->telegramReactComment(chatId_, postId_, id, key));
        std::vector<Reaction> reactions = co_await std::move(reacting);
        // Looked up again after the wait. The answer holds the comment's whole reaction list and
        // replaces the old one.
        const auto it = loaded_.find(id);
        if (it == loaded_.end()) co_return;
        it->second = it->second.withReactions(std::move(reactions));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // A bridge without the route: reactions are off here, silently.
        if (e.error() == ChatError::telegramNoRoute) reactionsOff_ = true;
        else if (uses_.failed) uses_.failed(e);
    }
    tell();
}

QCoro::Task<QString> CommentsThread::findQuoted(QString messageId) {
    const auto id = commentOfMessageId(messageId);
    if (!id) co_return QString();
    int pages = 0;
    // Four looks allow for three loads, so the third page is searched as well. An end result does
    // not stop the loop at once, because that last page may hold the comment.
    for (int round = 0; round < 4; ++round) {
        if (const auto it = loaded_.find(id->comment); it != loaded_.end() && group_)
            co_return commentIdOf(it->second, group_->id);
        // Once the oldest loaded id lies below the wanted one, older pages cannot contain it: with
        // 42 loaded and 50 missing, the search ends.
        if (pages >= 3 || !moreBefore_ || (!loaded_.empty() && loaded_.begin()->first < id->comment)) break;
        auto loading = older();
        const OlderMessages more = co_await std::move(loading);
        if (more == OlderMessages::failed) break;
        ++pages;
    }
    co_return QString();
}

ChatMessage CommentsThread::pendingMessage(const PendingComment& item) const {
    ChatMessage m;
    m.id = item.localId;
    m.localId = item.localId;
    m.senderId = ownUserId_;
    m.text = item.text;
    m.time = item.time;
    m.isMine = true;
    m.status = item.failed ? MessageStatus::error : MessageStatus::sending;
    if (item.file) {
        m.kind = MessageKind::file;
        Attachment attachment;
        attachment.name = item.file->name.isEmpty() ? QFileInfo(item.file->path).fileName() : item.file->name;
        attachment.mimeType = item.file->mimeType;
        m.attachment = std::move(attachment);
        // A failed item shows its error status and no progress.
        if (!item.failed) m.progress = UploadProgress{item.progress, std::nullopt};
    }
    if (item.replyTo) {
        ReplyPreview quote;
        quote.eventId = item.replyTo->id;
        quote.senderName = item.replyTo->senderName;
        quote.senderId = item.replyTo->senderId;
        quote.text = item.replyTo->text;
        quote.kind = item.replyTo->kind;
        m.replyTo = std::move(quote);
    }
    return m;
}

MessageList CommentsThread::messages(const AppLocalizations& l10n, const std::vector<ChatMessagePtr>& post) const {
    MessageList rows;
    // pending_ is in sending order, so it is walked backwards to put the newest first.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        rows.push_back(std::make_shared<const ChatMessage>(pendingMessage(*it)));
    const QString chat = groupId();
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
        const auto local = localIds_.find(it->first);
        rows.push_back(std::make_shared<const ChatMessage>(
            commentMessage(it->second, chat, loaded_, local == localIds_.end() ? QString() : local->second)));
    }
    // The start line and the post belong below the oldest comment, so they wait until there is
    // nothing older to load.
    if (moreBefore_) return rows;
    auto start = std::make_shared<ChatMessage>();
    start->id = kThreadStartId.toString();
    start->asLine = true;
    start->status = MessageStatus::sent;
    // Pending items count as rows too, so the "none" text gives way as soon as a first comment is
    // on its way.
    start->text = l10n.text(rows.empty() ? "commentsNone" : "commentsStarted");
    // The last non-null message of the post gives the start line its time.
    for (const ChatMessagePtr& p : post)
        if (p) start->time = p->time;
    rows.push_back(std::move(start));
    // The album's messages in reverse order: the list reads newest first.
    for (auto it = post.rbegin(); it != post.rend(); ++it)
        if (*it) rows.push_back(*it);
    return rows;
}

QString CommentsThread::title(const AppLocalizations& l10n) const {
    // A count of zero or less gives the plain title without a number.
    if (total_ < 1) return l10n.text("commentsTitle");
    return l10n.commentsCount(total_);
}

} // namespace tolm
