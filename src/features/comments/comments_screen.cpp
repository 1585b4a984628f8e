/*
 * Builds and runs the page that shows the comments under one channel post. The constructor lays
 * out the widgets, creates the CommentsThread that holds the discussion, then hooks up pictures,
 * sounds, view counts and the channel's feed. User actions go to the thread; its `changed`
 * callback leads back to redraw(), which works out from the thread's state what is visible and
 * what the list holds. Work that waits runs as coroutines in tasks_, so it ends with the page.
 * Teardown order matters, because the list, its helpers and the app's playback borrow from one
 * another. openPostComments gathers the services from the container and puts the page on screen.
 */
#include "features/comments/comments_screen.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/chat_service.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/chat/message_list.h"
#include "features/conversation/conversation_chrome.h"
#include "features/conversation/conversation_page.h"
#include "features/conversation/conversation_player.h"
#include "features/conversation/message_actions.h"
#include "features/conversation/message_menu.h"
#include "features/conversation/post_counters.h"
#include "features/conversation/visible_rows_watch.h"
#include "features/input/record_controller.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"
#include "features/media/message_pictures.h"
#include "features/media/viewer_opener.h"
#include "features/player/player_uses.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/panels.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/comments_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace tolm {

namespace {

// `closed` leaves the switch and shares the last return, so a value outside the listed cases also
// reads as closed and the function has a text for whatever it is given.
QString whyNotText(const AppLocalizations& l10n, CommentsBlock block) {
    switch (block) {
    case CommentsBlock::join: return l10n.text("commentsJoinGroup");
    case CommentsBlock::banned: return l10n.text("commentsBanned");
    case CommentsBlock::closed: break;
    }
    return l10n.text("commentsClosed");
}

} // namespace

// The order of the body matters: the widgets come first, then thread_, then whatever calls
// redraw(), since redraw() uses both without a null check. The button lambdas connected before
// thread_ exists are fine, because they read it when clicked. postId is copied to the thread, not
// moved, as the fallback for shownIds_ needs it too.
CommentsScreen::CommentsScreen(Uses uses, QString chatId, QString postId, std::int64_t knownTotal,
                               QStringList shownIds, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), shownIds_(std::move(shownIds)) {
    setObjectName(QStringLiteral("comments-screen"));
    // An empty list means the post is a single message. From here on shownIds_ has at least one
    // id, and both postRows() and the views watch rely on it to know which rows are the post's.
    if (shownIds_.isEmpty()) shownIds_ << postId;
    const auto& pm = kCommentsPage;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(pm.barSide), int(pm.barSide), int(pm.whyNotSide), int(pm.whyNotBottom));
    column->setSpacing(int(pm.barGap));
    auto* header = new QHBoxLayout;
    header->setSpacing(int(pm.barGap));
    back_ = chromeIconButton(this, "comments-back", Glyph::arrow_back);
    connect(back_, &QPushButton::clicked, this, [this] { leave(); });
    header->addWidget(back_);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("comments-title"));
    // The Ignored policy keeps a long title from setting the page's minimum width; the label takes
    // what the back button leaves.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    title_->setFixedHeight(int(pm.titleHeight));
    title_->setContentsMargins(int(pm.titlePad), 0, int(pm.titlePad), 0);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(int(pm.titleText));
    title_->setFont(titleFont);
    header->addWidget(title_, 1);
    column->addLayout(header);

    list_ = new MessageListView(this);
    list_->setObjectName(QStringLiteral("comments-list"));
    list_->setClock(uses_.clock);
    list_->setInGroup(true);  // reactions and senders as in a group
    list_->setConnected(true);
    list_->setListInsets(8, 8);
    // The list, the loading ring and the failure label each get stretch 1 in the same column.
    // redraw() shows exactly one of the three, so the one shown fills the space between header and
    // input.
    column->addWidget(list_, 1);
    loadingRing_ = new BusyRing(int(pm.spinner), pm.spinnerStroke, std::nullopt, this);
    loadingRing_->setObjectName(QStringLiteral("comments-loading"));
    column->addWidget(loadingRing_, 1, Qt::AlignCenter);
    failed_ = new QLabel(this);
    failed_->setObjectName(QStringLiteral("comments-failed"));
    failed_->setAlignment(Qt::AlignCenter);
    failed_->setWordWrap(true);
    column->addWidget(failed_, 1, Qt::AlignCenter);

    // The bottom element: the composer, or why the user cannot write.
    input_ = new QWidget(this);
    input_->setObjectName(QStringLiteral("comments-input"));
    auto* bottom = new QVBoxLayout(input_);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(4);
    replyStrip_ = new QWidget(input_);
    replyStrip_->setObjectName(QStringLiteral("comments-reply"));
    auto* strip = new QHBoxLayout(replyStrip_);
    strip->setContentsMargins(int(pm.whyNotPad), 0, 0, 0);
    replyText_ = new QLabel(replyStrip_);
    replyText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    strip->addWidget(replyText_, 1);
    QPushButton* closeReply = chromeIconButton(replyStrip_, "comments-reply-close", Glyph::close);
    connect(closeReply, &QPushButton::clicked, this, [this] { thread_->clearReply(); });
    strip->addWidget(closeReply);
    bottom->addWidget(replyStrip_);
    auto* row = new QHBoxLayout;
    row->setSpacing(int(pm.barGap));
    attach_ = chromeIconButton(input_, "comments-attach", Glyph::attach_file);
    connect(attach_, &QPushButton::clicked, this, [this] { tasks_.spawn(attach()); });
    row->addWidget(attach_);
    field_ = new QLineEdit(input_);
    field_->setObjectName(QStringLiteral("comments-field"));
    field_->setFixedHeight(int(pm.inputHeight));
    field_->setFrame(false);
    field_->setTextMargins(int(pm.whyNotPad), 0, int(pm.whyNotPad), 0);
    connect(field_, &QLineEdit::returnPressed, this, [this] { sendField(); });
    row->addWidget(field_, 1);
    voice_ = chromeIconButton(input_, "comments-voice", Glyph::mic);
    // Press and release spawn separate tasks, so a release can run while the start is still
    // waiting. voiceHeld_ and recording_ are how the two tell each other what happened.
    connect(voice_, &QPushButton::pressed, this, [this] { tasks_.spawn(startVoice()); });
    connect(voice_, &QPushButton::released, this, [this] { tasks_.spawn(stopVoice()); });
    row->addWidget(voice_);
    send_ = chromeIconButton(input_, "comments-send", Glyph::send);
    connect(send_, &QPushButton::clicked, this, [this] { sendField(); });
    row->addWidget(send_);
    bottom->addLayout(row);
    whyNot_ = new QLabel(input_);
    whyNot_->setObjectName(QStringLiteral("comments-why-not"));
    whyNot_->setAlignment(Qt::AlignCenter);
    whyNot_->setWordWrap(true);
    whyNot_->setFixedHeight(int(pm.whyNotReasonHeight));
    whyNot_->setContentsMargins(int(pm.whyNotPad), 0, int(pm.whyNotPad), 0);
    bottom->addWidget(whyNot_);
    join_ = chromeFlatButton(input_, "comments-join", QString());
    join_->setFixedHeight(int(pm.whyNotJoinHeight));
    connect(join_, &QPushButton::clicked, this, [this] { thread_->join(); });
    bottom->addWidget(join_);
    joining_ = new BusyRing(int(pm.joiningSpinner), pm.joiningStroke, std::nullopt, input_);
    joining_->setObjectName(QStringLiteral("comments-joining"));
    bottom->addWidget(joining_, 0, Qt::AlignCenter);
    column->addWidget(input_);

    CommentsThread::Uses threadUses;
    threadUses.comments = uses_.comments;
    threadUses.media = uses_.media;
    threadUses.probe = uses_.probe;
    threadUses.clock = uses_.clock;
    // Being visible is not enough to count as looking: the page's window must also be the active
    // one, so a page left open behind another window does not count.
    threadUses.looking = [this] { return isVisible() && window()->isActiveWindow(); };
    threadUses.changed = [this] { redraw(); };
    threadUses.failed = [this](const ChatException& e) {
        if (isVisible()) showChatError(this, e);
    };
    thread_ = std::make_unique<CommentsThread>(std::move(threadUses), chatId_, postId, knownTotal);

    // A comment is no Matrix event: its picture, file and sound come from its own mxc.
    if (uses_.media.offered(ChatGroup::media))
        commentMedia_ = std::make_shared<CommentsMediaService>(
            uses_.media, [this](const QString& id) { return thread_->mediaOf(id); });
    // Without a media service or a thumbnail cache pictures_ stays null and the list gets no
    // picture source. The destructor copes with that, since deleting a null pointer does nothing.
    if (commentMedia_ && uses_.thumbnails) {
        pictures_ = new MessagePictures(commentMedia_->ops(), *uses_.thumbnails, chatId_,
                                        [this] { return uses_.mediaPolicy ? uses_.mediaPolicy() : MediaPolicy{}; }, this);
        // These functions hold a bare pointer to the loader, so the list must be given empty ones
        // before the loader is deleted; the destructor does this first.
        list_->setPictures([pictures = pictures_](const QString& id, QSize size) { return pictures->picture(id, size); },
                           [pictures = pictures_](const QString& id) { pictures->release(id); });
        connect(pictures_, &MessagePictures::changed, list_, [this] { list_->viewport()->update(); });
        list_->setPictureShapes([pictures = pictures_](const QString& id) { return pictures->shapeOf(id); });
        connect(pictures_, &MessagePictures::shapeKnown, list_, [this] { list_->pictureShapeKnown(); });
    }
    if (commentMedia_ && uses_.voice.playback) {
        // The app's playback has the comments' sounds from their mxc, while the page lives.
        const std::shared_ptr<CommentsMediaService> media = commentMedia_;
        // Both functions hold the media service by shared pointer and not the page, so a fetch
        // that is still running when the page closes touches no dead widget. The first says
        // whether an id belongs to these comments, the second fetches its sound.
        voiceLend_ = uses_.voice.playback->lendFetch(
            [media](const QString& id) { return media->ops().answers(id); },
            [media](QString chat, QString id, std::function<void(double)> progress) {
                return fetchThroughDownloads(CommentsMediaService::downloads(media), std::move(chat), std::move(id),
                                             std::move(progress));
            });
        // The helper gets the address of rows_, not a copy, so it sees the rows that redraw() last
        // put there.
        voicePlay_ = new ConversationVoice(*list_, uses_.voice, chatId_, [this] { return &rows_; }, uses_.clock, this);
        if (uses_.player.playback)
            player_ = std::make_unique<ConversationPlayer>(uses_.player, uses_.playerShown, chatId_, *list_, *this);
    }
    if (uses_.groups) {
        details_ = uses_.groups->watchChatDetails(chatId_);
        if (details_)
            detailsSub_ = details_->listen([this](const std::optional<ChatDetails>& details) {
                // Details may come without a user id; then the id known so far is kept and nothing
                // is drawn. With an id, the thread and the list must both have it before the
                // redraw.
                if (!details || details->ownUserId.isEmpty()) return;
                thread_->setOwnUserId(details->ownUserId);
                list_->setReactionPeople(true, details->ownUserId);
                redraw();
            });
    }

    MessageListCallbacks callbacks;
    callbacks.loadOlder = [this] { return thread_->older(); };
    list_->setCallbacks(std::move(callbacks));
    connect(list_, &bubble::BubbleListView::menuRequested, this, [this](int at, const QPainterPath& outline) {
        // The row number may no longer match a message, so the result is tested before it is used.
        if (const ChatMessagePtr m = list_->messageAt(at)) openMenu(*m, outline);
    });
    connect(list_, &MessageListView::doubleClicked, this, [this](const QString& id) {
        // The signal carries an id, so the message is looked up in rows_, where an entry may be
        // null. The field takes the focus only if the thread accepted the reply.
        for (const ChatMessagePtr& m : rows_)
            if (m && m->id == id) {
                if (thread_->reply(*m)) field_->setFocus();
                return;
            }
    });
    connect(list_, &bubble::BubbleListView::tapped, this, [this](int at, const bubble::RowTarget& target) {
        const ChatMessagePtr m = list_->messageAt(at);
        if (!m) return;
        // Voice controls get the tap first, and a tap they take goes no further. Below, the order
        // of the branches decides: a filled quote or reaction target wins over the row's status,
        // so a tap on a failed row reaches retry() only when no earlier branch took it.
        if (voicePlay_ && voicePlay_->tap(target, m)) return;
        if (target.scope == bubble::RowScope::reply && !target.value.isEmpty()) tasks_.spawn(showQuoted(target.value));
        else if (target.scope == bubble::RowScope::reaction && !target.value.isEmpty())
            thread_->react(m->id, target.value);
        else if (target.scope == bubble::RowScope::file && m->status == MessageStatus::sending)
            thread_->cancelUpload(m->localId);  // the ring of a file on its way up
        else if (target.scope == bubble::RowScope::file && isDelivered(*m))
            openFile(m);
        else if (target.scope == bubble::RowScope::media && isDelivered(*m))
            openViewer(m);
        else if (target.scope == bubble::RowScope::status || m->status == MessageStatus::error)
            thread_->retry(m->localId);
    });

    if (uses_.comments) {
        // The post's views, asked as the channel asks them while it is on screen.
        auto comments = uses_.comments;
        const QString channel = chatId_;
        // The request function holds its own copies of the service reference and the channel id,
        // so it does not depend on the page's members.
        views_ = std::make_unique<PostCountersController>(
            uses_.clock, VisibleRowsWatch::listInView(*list_), [comments, channel](std::vector<QString> ids) {
                return comments->telegramPostCounters(channel, std::move(ids));
            });
        viewsChanged_ = views_->listen([this] { showViews(); });
        viewsWatch_ = std::make_unique<VisibleRowsWatch>(
            *list_, VisibleRowsWatch::Uses{.active = [this] { return views_ != nullptr; },
                                           .pick = [this](const bubble::MessageRow& shown, std::set<QString>& into) {
                                               // One row can hold several messages, as an album
                                               // does, so each item is tested. Ids outside
                                               // shownIds_ are passed over: the comments in the
                                               // same list are never asked for views.
                                               for (const ChatMessage& item : shown.items())
                                                   if (shownIds_.contains(item.id)) into.insert(item.id);
                                           },
                                           .show = [this](const QString& id) { views_->show(id); },
                                           .hide = [this](const QString& id) { views_->hide(id); },
                                           .back = [this] { views_->resume(); }});
        showViews();
    }
    if (uses_.timeline) {
        feed_ = uses_.timeline->watchMessages(chatId_);
        if (feed_)
            feedSub_ = feed_->listen([this](const MessageList& messages) {
                // Taken before channel_ is replaced, or there would be nothing to compare with.
                // The vectors compare pointers: if three other posts arrive, both hold the same
                // objects and the page is not redrawn; an edited post comes as a new object and
                // is.
                const std::vector<ChatMessagePtr> before = postRows();
                channel_ = messages;
                // The channel changes with every sync; only a change of the
                // post's own rows (new objects) is drawn again.
                if (postRows() != before) redraw();
            });
    }
    // Draws the state before loading, so the page is not bare while it waits. start() comes last
    // because its answers arrive through redraw(), which needs the members set up above.
    redraw();
    thread_->start();
}

// Qt deletes child widgets in the base destructor, after this class's members are gone. Helpers
// that are children but borrow from members or from the list are therefore deleted here by hand,
// while both still stand.
CommentsScreen::~CommentsScreen() {
    // The list's pictures go before the loaders they borrow; a viewer or a
    // download that outlives the page finds no comments any more.
    list_->setPictures({}, {});
    delete pictures_;
    pictures_ = nullptr;
    if (commentMedia_) commentMedia_->ops().forget();
    // viewer_ is a QPointer, so a viewer that has already been destroyed reads as null. Closing
    // may run the `closed` handler, which uses list_; that is still alive at this point.
    if (viewer_) viewer_->close();
    // The voice rows and the bar borrow the list: they go while it stands.
    delete voicePlay_;
    voicePlay_ = nullptr;
    player_.reset();
    // A recording the page leaves is ended by the recorders, unseen.
    if (recording_ && recorders_) recorders_->dropVoice();
    // The watch calls into views_, so it goes first. The list's views function holds a bare
    // pointer to the same controller and is replaced before the members are destroyed.
    viewsWatch_.reset();
    if (views_) list_->setPostViews({});
}

// Called once at the start and again after each change of the counters, which hands the list a new
// function. A post without counters and counters without a view number both come out as no value,
// so the list need not tell them apart.
void CommentsScreen::showViews() {
    PostCountersController* views = views_.get();
    if (!views) return;
    list_->setPostViews([views](const QString& eventId) -> std::optional<std::int64_t> {
        const std::optional<PostCounters> counters = views->of(eventId);
        return counters ? counters->views : std::nullopt;
    });
}

// The result follows shownIds_, not the channel: with ids a, b and a channel holding b, x, a it is
// a, b. An id the channel does not hold is left out, so the result may be shorter than shownIds_
// or empty.
std::vector<ChatMessagePtr> CommentsScreen::postRows() const {
    std::vector<ChatMessagePtr> rows;
    for (const QString& id : shownIds_)
        for (const ChatMessagePtr& m : channel_)
            if (m && m->id == id) {
                rows.push_back(m);
                break;
            }
    return rows;
}

// Sets everything from the thread's present state and keeps almost nothing between calls, so it
// can be called at any time after construction and as often as needed. A new piece of state
// belongs here and not in the handler that causes it.
void CommentsScreen::redraw() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const CommentsThread& t = *thread_;
    title_->setText(t.title(l10n));
    const bool loading = t.loading();
    // Loading wins over an older error, so a new attempt shows the ring and not the last failure.
    const bool failed = !loading && t.loadError().has_value();
    loadingRing_->setVisible(loading);
    failed_->setVisible(failed);
    if (failed) failed_->setText(chatErrorText(l10n, t.loadError()->error(), t.loadError()->retryAfter()));
    list_->setVisible(!loading && !failed);
    // Before the first page, and after a failed one, nothing stands at the bottom.
    input_->setVisible(t.group().has_value() && !failed);
    const bool writes = t.canSend();
    // A missing group or a group without a block reads as closed. That does no harm when the user
    // may write, because the label with the reason is hidden then.
    const CommentsBlock block = t.group() && t.group()->block ? *t.group()->block : CommentsBlock::closed;
    field_->setVisible(writes);
    send_->setVisible(writes);
    attach_->setVisible(writes && uses_.media.offered(ChatGroup::media));
    voice_->setVisible(writes && uses_.media.offered(ChatGroup::media) && uses_.recorders);
    replyStrip_->setVisible(writes && t.replyTarget().has_value());
    if (t.replyTarget())
        replyText_->setText(t.replyTarget()->senderName + QStringLiteral(": ") + t.replyTarget()->text);
    field_->setPlaceholderText(l10n.text("inputHintDesktop"));
    // The bottom has four faces: the field when the user may write, the join button, the ring
    // while joining, or the reason as text. The conditions exclude one another, so a banned user,
    // for example, gets the text and no button.
    const bool joinBar = !writes && block == CommentsBlock::join;
    join_->setVisible(joinBar && !t.joining());
    join_->setText(whyNotText(l10n, CommentsBlock::join));
    joining_->setVisible(joinBar && t.joining());
    whyNot_->setVisible(!writes && !joinBar);
    whyNot_->setText(whyNotText(l10n, block));
    // While loading or after a failure rows_ keeps its last content; the list is hidden then, so
    // the old rows are not seen.
    if (!loading && !failed) {
        rows_ = t.messages(l10n, postRows());
        list_->setMessages(rows_, RowChanges::everything(rows_.size()),
                           uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime());
        // The user's own new comment is shown where it lands, at the bottom.
        if (t.pending().size() > pendingShown_) list_->scrollToBottom();
        // Updated on a fall as well as a rise. Going from 1 to 2 pending scrolls down; when one is
        // done and the count falls to 1, only the mark drops, so the next comment rises to 2 and
        // scrolls again.
        pendingShown_ = t.pending().size();
    }
    update();
}

// Finding may load older pages, so it is awaited. An empty answer means the quoted comment was not
// found, and the list stays where it is.
QCoro::Task<void> CommentsScreen::showQuoted(QString messageId) {
    auto finding = tasks_.run(thread_->findQuoted(messageId));
    const QString row = co_await std::move(finding);
    if (row.isEmpty()) co_return;
    auto showing = tasks_.run(list_->showMessage(row));
    const bool shown = co_await std::move(showing);
    static_cast<void>(shown);  // a row that is gone meanwhile stays unshown
}

// Enter and the send button both end here. The checks come before clear(), so text typed while
// sending is not possible stays in the field; a text of spaces alone is not sent.
void CommentsScreen::sendField() {
    const QString text = field_->text().trimmed();
    if (text.isEmpty() || !thread_->canSend()) return;
    field_->clear();
    thread_->send(text);
}

QCoro::Task<void> CommentsScreen::attach() {
    if (!thread_->canSend() || !uses_.media.offered(ChatGroup::media)) co_return;
    QList<QUrl> picked;
    if (uses_.pickFiles) {
        auto picking = tasks_.run(uses_.pickFiles());
        picked = co_await std::move(picking);
    } else {
        // The dialog gives an empty list when it is cancelled, and the loop below then does
        // nothing.
        picked = QFileDialog::getOpenFileUrls(this);
    }
    for (const QUrl& url : picked) {
        // The thread sends from a path on disk, so addresses that are not local files are skipped
        // and the rest still go.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // No width from the picker: a picture chosen here goes as a file.
        auto sending = tasks_.run(thread_->sendPath(path, QFileInfo(path).fileName(), std::nullopt));
        co_await std::move(sending);
    }
}

// voiceHeld_ is set before the first wait so that an early release is not lost. If the button is
// let go while the recorder starts, stopVoice() clears the flag and returns, as recording_ is
// still false; once started, this method sees the cleared flag and calls stopVoice() itself.
QCoro::Task<void> CommentsScreen::startVoice() {
    voiceHeld_ = true;
    if (recording_ || !uses_.recorders || !thread_->canSend()) co_return;
    // Fetched at the first recording and then kept, so that start, stop and the destructor deal
    // with the same recorders.
    if (!recorders_) recorders_ = uses_.recorders();
    if (!recorders_) co_return;
    VoiceStart answer = VoiceStart::denied;
    try {
        auto starting = tasks_.run(recorders_->voice().start());
        answer = co_await std::move(starting);
    } catch (const TaskCancelled&) {
        // Cancellation is passed on and not taken for a refusal, which would go on to show the
        // microphone notice on a page that is closing.
        throw;
    } catch (const std::exception&) {
        answer = VoiceStart::denied;  // as the composer takes it
    }
    if (answer != VoiceStart::started) {
        // As the chat's composer tells it: hold again once allowed, else no microphone.
        const AppLocalizations l10n = AppLocalizations::of(this);
        showSnack(this, l10n.text(answer == VoiceStart::granted ? "recordHoldVoice" : "recordNoMicrophone"));
        co_return;
    }
    recording_ = true;
    // Let go while the recorder started: the note ends now.
    if (!voiceHeld_) co_await stopVoice();
}

QCoro::Task<void> CommentsScreen::stopVoice() {
    voiceHeld_ = false;
    if (!recording_ || !recorders_) co_return;
    // Cleared before the wait, so a second call while the recorder is stopping returns at once and
    // the same note is not sent twice.
    recording_ = false;
    std::optional<VoiceRecording> recording;
    try {
        auto stopping = tasks_.run(recorders_->voice().stop());
        recording = co_await std::move(stopping);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception&) {
        co_return;  // no file came; as the composer takes it
    }
    // A note shorter than kShortest is thrown away, one of exactly that length is sent. An empty
    // result has nothing to discard.
    if (!recording || recording->duration < RecordController::kShortest) {
        if (recording) {
            auto discarding = tasks_.run(recorders_->voice().discard(*recording));
            co_await std::move(discarding);
        }
        co_return;
    }
    thread_->sendVoice(*recording);
}

void CommentsScreen::openFile(const ChatMessagePtr& message) {
    if (!message || message->kind != MessageKind::file || !commentMedia_ || !uses_.files) return;
    // Fresh opening uses are made for each tap, and their media is swapped for the comments' own,
    // since the chat's media does not know these ids. The download gets a QPointer because the
    // page may close before it ends.
    FileOpeningUses files = uses_.files();
    files.media = CommentsMediaService::mediaRef(commentMedia_);
    tasks_.spawn(downloadAndOpen(QPointer<QWidget>(this), std::move(files), chatId_, message, {},
                                 Theme::of(this).desktop));
}

void CommentsScreen::openViewer(const ChatMessagePtr& message) {
    // A viewer that is still open blocks a second one, so a quick double tap opens one viewer. The
    // `closed` handler below clears viewer_ and makes the next tap work.
    if (!message || viewer_ || !uses_.viewers || !commentMedia_ || !window()) return;
    if (message->kind != MessageKind::image && message->kind != MessageKind::video && message->kind != MessageKind::gif)
        return;
    // The comment alone: the discussion is no chat the viewer could page through.
    ImageViewerUses viewerUses = uses_.viewers->viewerUses();
    viewerUses.groups = ViewerGroups{};
    viewerUses.groups.media = CommentsMediaService::mediaRef(commentMedia_);
    ImageViewerOpen open = ImageViewerOpen::at(chatId_, message);
    open.alone = true;
    if (uses_.thumbnails) open.preview = uses_.thumbnails->get(message->id);
    viewer_ = new ImageViewerScreen(std::move(viewerUses), std::move(open), window());
    connect(viewer_, &ImageViewerScreen::closed, this, [this] {
        viewer_ = nullptr;
        list_->setFocus(Qt::OtherFocusReason);
    });
}

// On a page stack, the stack takes the page away. Otherwise the page hides at once and is deleted
// later: this runs inside the click of its own back button, which a direct delete would destroy in
// the middle of its signal.
void CommentsScreen::leave() {
    if (PageStack::popPageOf(this)) return;
    hide();
    deleteLater();
}

const QStringList& CommentsScreen::menuReactions() {
    static const QStringList list = [] {
        QStringList out;
        for (const QString& e : quickReactions({})) out << e;
        return out;
    }();
    return list;
}

void CommentsScreen::openMenu(const ChatMessage& message, const QPainterPath& outline) {
    const bool reply = thread_->offersReply(message);
    const bool reactions = thread_->offersReactions(message);
    const bool copy = !message.text.isEmpty();
    if (!reply && !reactions && !copy) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* menu = new PopupMenuFrame(this);
    menu->setObjectName(QStringLiteral("comment-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(int(kCommentsPage.menuMinWidth));
    // Copied because the choice comes later, when a redraw may have replaced the row the reference
    // points to.
    const ChatMessage target = message;
    const auto choose = [this, menu, target](const QString& choice) {
        // A widget with WA_DeleteOnClose is deleted through the event loop and not inside close(),
        // so the call to menuChosen() after it still has its captured values.
        menu->close();
        menuChosen(target, choice);
    };
    if (reactions) {
        auto* row = new QWidget(menu);
        row->setObjectName(QStringLiteral("comment-reactions"));
        row->setFixedHeight(int(kCommentsPage.reactionsRow));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(int(kCommentsPage.reactionsEnds), 0, int(kCommentsPage.reactionsEnds), 0);
        line->setSpacing(0);
        for (const QString& emoji : menuReactions()) {
            auto* button = new QPushButton(emoji, row);
            button->setObjectName(QStringLiteral("comment-react-") + emoji);
            button->setFlat(true);
            QFont font = button->font();
            font.setPixelSize(int(kCommentsPage.reactionEmoji));
            button->setFont(font);
            // The space is counted on both sides: an emoji of 24 with a space of 6 would give a
            // button of 36. The sum is cut to a whole number once, at the end.
            const int side = int(kCommentsPage.reactionEmoji + 2 * kCommentsPage.reactionSpace);
            button->setFixedSize(side, side);
            connect(button, &QPushButton::clicked, menu, [choose, emoji] { choose(emoji); });
            line->addWidget(button);
        }
        menu->layout()->addWidget(row);
    }
    if (reply)
        connect(menu->addRow(QStringLiteral("comment-menu-reply"), Glyph::reply, l10n.text("msgActionReply")),
                &QPushButton::clicked, menu, [choose] { choose(QStringLiteral("reply")); });
    if (copy)
        connect(menu->addRow(QStringLiteral("comment-menu-copy"), Glyph::content_copy, l10n.text("msgActionCopy")),
                &QPushButton::clicked, menu, [choose] { choose(QStringLiteral("copy")); });
    // At the pointer, else the centre of the bubble.
    QPoint at = QCursor::pos();
    // A menu can be asked for while the pointer is outside the page; then the centre of the bubble
    // is used. The outline is in the viewport's coordinates, hence the mapping from there.
    if (!rect().contains(mapFromGlobal(at)))
        at = list_->viewport()->mapToGlobal(outline.boundingRect().center().toPoint());
    menu->placeAt(QRect(at, QSize(1, 1)));
    menu->show();
}

// Anything that is neither of the two words nor empty is taken as an emoji and sent as a reaction,
// so a new menu entry needs its own branch before the last one.
void CommentsScreen::menuChosen(const ChatMessage& message, const QString& choice) {
    if (choice == u"reply") {
        if (thread_->reply(message)) field_->setFocus();
    } else if (choice == u"copy") {
        QApplication::clipboard()->setText(message.text);
    } else if (!choice.isEmpty()) {
        thread_->react(message.id, choice);
    }
}

void CommentsScreen::keyPressEvent(QKeyEvent* event) {
    // Escape is used up only while a reply is open, so the next press goes on to the base class
    // and whatever handles it there.
    if (event->key() == Qt::Key_Escape && thread_->replyTarget()) {
        thread_->clearReply();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CommentsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The page's translated texts are set in redraw(), so running it again is enough to change the
    // language.
    if (event->type() == QEvent::LocaleChange) redraw();
}

void CommentsScreen::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.colors.chatBackground);
    const auto& pm = kCommentsPage;
    // The panels are painted by the page, behind its children. title_, back_ and input_ are laid
    // out directly on the page, so their geometry is already in its coordinates. Half the title's
    // height as radius gives round ends: 20 for a height of 40.
    paintGlassPanel(p, QRectF(title_->geometry()), pm.titleHeight / 2, theme.colors.inputBar, theme, false);
    paintGlassPanel(p, QRectF(back_->geometry()), pm.backSide / 2, theme.colors.inputBar, theme, false);
    if (input_->isVisible()) {
        const QRectF bar = QRectF(input_->geometry());
        paintGlassPanel(p, bar, pm.whyNotRadius, theme.colors.inputBar, theme, false);
    }
}

void openPostComments(QWidget* from, ProviderContainer& container, const Section& section) {
    // The values are the post's id, the known number of comments, then the ids shown: p1, 12, p1,
    // p2 is a post of two messages with 12 comments. With just two values the shown list is empty
    // and the page falls back to the post's id. A count that is not a number becomes 0.
    if (section.values.size() < 2) return;
    const QString postId = section.values.at(0);
    const std::int64_t count = section.values.at(1).toLongLong();
    const QStringList shown = section.values.mid(2);
    CommentsScreen::Uses uses;
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    // Without a service these references stay empty, and the page leaves out the parts that test
    // for them.
    if (service) {
        uses.comments = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
        uses.timeline = groupRef<TimelineOps>(service, &ChatService::timeline);
        uses.media = groupRef<MediaOps>(service, &ChatService::media);
        uses.groups = groupRef<GroupOps>(service, &ChatService::groups);
    }
    uses.thumbnails = container.read(thumbnailCacheProvider);
    uses.mediaPolicy = watched(container, mediaPolicyProvider);
    uses.voice.playback = container.notifier(voicePlaybackProvider);
    uses.voice.playing = watched(container, voicePlaybackProvider);
    uses.voice.voiceSpeed =
        watched(container, select(settingsProvider, [](const AppSettings& s) { return s.voiceSpeed; }));
    uses.voice.settings = container.notifier(settingsProvider);
    uses.voice.sound = container.notifier(soundOwnerProvider);
    uses.player = playerUsesOf(container, {});
    uses.playerShown = watched(container, playerBarShownProvider);
    // The function keeps a pointer to the container and reads it when a file is tapped, so the
    // container must outlive the page.
    ProviderContainer* const c = &container;
    uses.files = [c] { return fileOpeningUsesOf(*c); };
    uses.viewers = container.read(viewerOpenerProvider);
    uses.probe = container.read(mediaProbeProvider);
    uses.recorders = recordUsesOf(container).recorders;
    uses.clock = container.read(clockProvider);
    const QString chatId = section.id;
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(new CommentsScreen(uses, chatId, postId, count, shown), QStringLiteral("comments"), postId);
        return;
    }
    // No page stack was found, so the section opener builds the page. The function holds copies,
    // since it may run after this call has returned.
    openSection(from, container, [uses, chatId, postId, count, shown](QWidget* parent) -> QWidget* {
        return new CommentsScreen(uses, chatId, postId, count, shown, parent);
    });
}

} // namespace tolm
