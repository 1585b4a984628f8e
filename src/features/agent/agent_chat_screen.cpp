/*
 * Shows one agent chat and runs its turns one at a time. Text and files either start a turn or
 * join the chat's queue; a started turn goes through ask(), which adds an empty answer, and
 * listen(), whose events fill the last message. onError() and onEnd() close the turn in finish(),
 * and drain() then starts the next queued one. messages_ is the transcript from which showState()
 * builds the rows, turnId_ names the question under way, and stream_ numbers the answers so that
 * late calls can be told apart. History must be loaded before anything is sent or drained.
 */
#include "features/agent/agent_chat_screen.h"

#include "features/agent/agent_messages_view.h"
#include "features/agent/agent_queue_panel.h"
#include "features/agent/agent_texts.h"
#include "features/input/composer_bar.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/chat_wallpaper.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/popup_menu.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/agent_metrics.h"
#include "widgets/theme/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tolm {

namespace {

QColor agentChatHeaderIcon(const Theme& t) { return t.colors.headerIcon; }

// Rethrowing is the way to get at the type behind an exception_ptr. Other exceptions give nullopt,
// so the caller can end the turn without a message; error must not be null.
std::optional<ChatException> agentChatExceptionOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ChatException& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// The returned function holds a share of the stream, so the stream lives at least as long as the
// answer that wraps it.
AgentAnswer agentAnswerOf(std::shared_ptr<AgentEventStream> stream) {
    return [stream](AgentEventStream::OnEvent onEvent, AgentEventStream::OnError onError,
                    AgentEventStream::OnEnd onEnd) {
        return stream->listen(std::move(onEvent), std::move(onError), std::move(onEnd));
    };
}

AgentChatScreen::AgentChatScreen(Uses uses, QString chatId, QString title, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), title_(std::move(title)) {
    setObjectName(QStringLiteral("agent-chat"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The model and the search switch are remembered per chat, so a chat opened again starts with
    // its last choice.
    if (uses_.options) {
        const AgentChatOption option = uses_.options->of(chatId_);
        model_ = option.model;
        search_ = option.search;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scaffold_ = new GroupedScaffold(title_.isEmpty() ? l10n.text("agentChatTitle") : title_, this);
    scaffold_->setObjectName(QStringLiteral("agent-chat-title"));
    scaffold_->setCanGoBack(true);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] {
        if (!PageStack::popPageOf(this)) hide();
    });
    auto* menu = new GlyphButton(Glyph::more_vert, &agentChatHeaderIcon, scaffold_);
    menu->setObjectName(QStringLiteral("agent-chat-menu"));
    menu->setToolTip(l10n.text("agentMore"));
    connect(menu, &QToolButton::clicked, this, [this] { openMenu(); });
    scaffold_->addAction(menu);
    column->addWidget(scaffold_);

    auto* body = new ChatWallpaper(scaffold_);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    auto* area = new QWidget(body);
    // showState() picks the page by number, so the order of adding counts: 0 spinner, 1 retry, 2
    // hint, 3 transcript.
    pages_ = new QStackedLayout(area);
    spinner_ = new BusyRing(area);
    spinner_->setObjectName(QStringLiteral("agent-loading"));
    auto* spinnerPage = new QWidget(area);
    auto* spinnerCentre = new QHBoxLayout(spinnerPage);
    spinnerCentre->addWidget(spinner_, 0, Qt::AlignCenter);
    pages_->addWidget(spinnerPage);
    retry_ = new QPushButton(l10n.text("agentLoadFailed"), area);
    retry_->setObjectName(QStringLiteral("agent-retry"));
    retry_->setFlat(true);
    retry_->setCursor(Qt::PointingHandCursor);
    connect(retry_, &QPushButton::clicked, this, [this] { tasks_.spawn(load()); });
    auto* retryPage = new QWidget(area);
    auto* retryCentre = new QHBoxLayout(retryPage);
    retryCentre->addWidget(retry_, 0, Qt::AlignCenter);
    pages_->addWidget(retryPage);
    hint_ = new QLabel(l10n.text("agentChatHint"), area);
    hint_->setObjectName(QStringLiteral("agent-chat-hint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    pages_->addWidget(hint_);
    view_ = new AgentMessagesView(area);
    view_->loadPicture = uses_.loadPicture;
    pages_->addWidget(view_);
    connect(view_, &AgentMessagesView::sendAgain, this, [this](const QString& id) { sendAgain(id); });
    connect(view_, &AgentMessagesView::openFile, this,
            [this](const QString& id, int index) { tasks_.spawn(openAttachment(id, index)); });
    connect(view_, &AgentMessagesView::linkClicked, this, [this](const QUrl& link) {
        if (uses_.openLink) uses_.openLink(link);
    });
    connect(view_, &AgentMessagesView::nearOldest, this, [this] {
        // The view may report this repeatedly while the user scrolls; the flag keeps the same
        // older page from being fetched and inserted twice.
        if (hasMore_ && !loadingOlder_) tasks_.spawn(loadOlder());
    });
    bodyColumn->addWidget(area, 1);

    AgentQueuePanel::Uses panelUses;
    panelUses.onNow = [this](const AgentQueuedTurn& t) { now(t); };
    panelUses.onEdit = [this](const AgentQueuedTurn& t) { edit(t); };
    panelUses.onRemove = [this](const AgentQueuedTurn& t) { remove(t); };
    panelUses.onRetry = [this](const AgentQueuedTurn& t) { retry(t); };
    panel_ = new AgentQueuePanel(std::move(panelUses), body);
    bodyColumn->addWidget(panel_);

    strip_ = new QWidget(body);
    strip_->setObjectName(QStringLiteral("agent-transcribing"));
    auto* stripRow = new QHBoxLayout(strip_);
    const auto& m = kAgentMetrics;
    stripRow->setContentsMargins(static_cast<int>(m.stripSide), static_cast<int>(m.stripVertical),
                                 static_cast<int>(m.stripSide), static_cast<int>(m.stripVertical));
    stripRow->setSpacing(static_cast<int>(m.stripGap));
    stripRow->addWidget(new BusyRing(static_cast<int>(m.stripSpinner), m.stripSpinnerStroke, std::nullopt, strip_));
    auto* stripText = new QLabel(l10n.text("agentTranscribing"), strip_);
    stripRow->addWidget(stripText, 1);
    strip_->hide();
    bodyColumn->addWidget(strip_);

    // The composer without the chat service's groups: the screen sends.
    ComposerBarUses composerUses;
    composerUses.record = uses_.record;
    composer_ = new ComposerBar(ComposerGroups{}, std::move(composerUses), nullptr, chatId_, body);
    composer_->onSend = [this](QString text, StyleRanges) {
        send(text);
        // The field empties once the text was taken (also into the queue).
        composer_->setText(QString());
    };
    composer_->onAttach = [this] { attach(); };
    composer_->onVoice = [this](VoiceRecording r) { voice(std::move(r)); };
    composer_->onStop = [this] { stop(); };
    bodyColumn->addWidget(composer_);
    scaffold_->setBody(body);

    const Theme& theme = Theme::of(this);
    QPalette hintPalette = hint_->palette();
    hintPalette.setColor(QPalette::WindowText, theme.colors.textSecondary);
    hint_->setPalette(hintPalette);
    stripText->setPalette(hintPalette);

    if (uses_.queueMap) queueWatch_ = uses_.queueMap.listen([this](const AgentQueueMap&) { showQueue(); });
    // A newly remembered address can give a file in the transcript its picture, so the rows are
    // built again.
    if (uses_.mediaMap) mediaWatch_ = uses_.mediaMap.listen([this](const AgentMediaMap&) { showState(); });
    // With nothing loaded yet this selects the spinner; the history is fetched on the first show.
    showState();
}

AgentChatScreen::~AgentChatScreen() {
    // The answer goes on at the service; the screen only stops listening.
    ++stream_;
    // Dropped after stream_ was raised, so a call made while the subscription goes no longer
    // matches the current number.
    answer_ = Subscription();
}

void AgentChatScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loads once: hiding and showing the page again keeps the transcript and any answer under way.
    if (started_) return;
    started_ = true;
    tasks_.spawn(load());
}

QString AgentChatScreen::role() const { return uses_.tab ? uses_.tab().account.role : QString(); }

QString AgentChatScreen::modelEntry() const {
    return agentModelEntry(AppLocalizations::of(this), role(), model_);
}

QString AgentChatScreen::composerText() const { return composer_->text(); }

void AgentChatScreen::setComposerText(const QString& text) { composer_->setText(text); }

QString AgentChatScreen::nextLocalId() { return QStringLiteral("local-%1").arg(++seq_); }

// The pointer goes into the vector and holds just until messages_ grows, shrinks or is replaced;
// use it at once and do not keep it across a co_await.
AgentMessage* AgentChatScreen::messageById(const QString& id) {
    for (AgentMessage& m : messages_)
        if (m.id == id) return &m;
    return nullptr;
}

void AgentChatScreen::showError(const ChatException& e) { showChatError(this, e); }

void AgentChatScreen::showState() {
    // Before the first load: 1 after a failure, else 0. After it: 2 for an empty chat, else 3.
    pages_->setCurrentIndex(!loaded_ ? (loadFailed_ ? 1 : 0) : (messages_.empty() ? 2 : 3));
    std::vector<AgentRowState> rows;
    rows.reserve(messages_.size());
    const AppLocalizations l10n = AppLocalizations::of(this);
    const auto remembered = [this](const QString& name) -> std::optional<QString> {
        return uses_.media ? uses_.media->mediaOf(name) : std::nullopt;
    };
    for (const AgentMessage& m : messages_) {
        AgentRowState r;
        r.message = m;
        if (m.streaming) r.status = agentStatusText(l10n, status_);
        // Needs the turn's entry in pending_, which startFiles() makes and sendText() does not, so
        // a failed question of text alone gets no "send again".
        r.sendAgain = m.failed && !busy() && pending_.count(m.id);
        for (const AgentAttachment& a : m.attachments) r.media.push_back(agentMediaOf(a, remembered));
        rows.push_back(std::move(r));
    }
    view_->setRows(std::move(rows));
    composer_->setStopShown(busy());
    strip_->setVisible(transcribing_);
    const QString title = title_.isEmpty() ? l10n.text("agentChatTitle") : title_;
    if (scaffold_->title() != title) scaffold_->setTitle(title);
    showQueue();
}

void AgentChatScreen::showQueue() {
    panel_->show(uses_.queues ? uses_.queues->of(chatId_) : std::vector<AgentQueuedTurn>{}, sendNowId_);
}

QCoro::Task<void> AgentChatScreen::load() {
    // Loading may be asked for by the first show, the retry button and onEnd(); a second request
    // during a running one is ignored.
    if (!uses_.history || loading_) co_return;
    loading_ = true;
    try {
        AgentHistory history = co_await tasks_.run(uses_.history(chatId_, std::nullopt));
        loading_ = false;
        // Replaces the whole transcript, including questions and answers that so far had local
        // ids.
        messages_ = std::move(history.messages);
        hasMore_ = history.hasMore;
        loaded_ = true;
        loadFailed_ = false;
        if (!history.chat.name.isEmpty()) title_ = history.chat.name;
        view_->scrollToBottom();
        showState();
        // A last message still streaming means the answer is going on at the service. The screen
        // joins it instead of draining, as a queued turn must wait for its end.
        if (!messages_.empty() && messages_.back().streaming && uses_.resume) {
            listen(uses_.resume(chatId_), true);
        } else {
            drain();
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        loading_ = false;
        // Counts just for the page choice before the first load: when a later reload fails,
        // loaded_ stays true and the transcript stays in view.
        loadFailed_ = true;
        showState();
        showError(e);
    }
}

QCoro::Task<void> AgentChatScreen::loadOlder() {
    // The oldest message's id tells the service where the page ends, and front() on an empty
    // vector is undefined.
    if (messages_.empty() || !uses_.history) co_return;
    loadingOlder_ = true;
    try {
        AgentHistory page = co_await tasks_.run(uses_.history(chatId_, messages_.front().id));
        loadingOlder_ = false;
        messages_.insert(messages_.begin(), page.messages.begin(), page.messages.end());
        hasMore_ = page.hasMore;
        showState();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        loadingOlder_ = false;  // paging may be tried again by scrolling
    }
}

void AgentChatScreen::send(const QString& text) {
    if (text.isEmpty() || !loaded_) return;
    // The queue must be empty as well: with one turn waiting and nothing running, new text goes
    // behind it.
    if (!busy() && (!uses_.queues || uses_.queues->of(chatId_).empty())) sendText(text);
    else enqueue(text);
}

// The question appears under a local id before the service has heard of it; ask() then ties the
// turn to that id.
void AgentChatScreen::sendText(const QString& text) {
    const QString id = nextLocalId();
    AgentMessage m;
    m.id = id;
    m.role = AgentRole::user;
    m.text = text;
    m.createdAt = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
    messages_.push_back(std::move(m));
    view_->scrollToBottom();
    ask(id, text);
}

// Adds the empty, streaming answer before anything is sent, because events and failures are
// written to the last message. For a turn with files, upload() calls this once each file has its
// address.
void AgentChatScreen::ask(const QString& id, const QString& text, std::vector<AgentOutgoing> files) {
    turnId_ = id;
    AgentMessage placeholder;
    placeholder.id = nextLocalId();
    placeholder.role = AgentRole::assistant;
    placeholder.createdAt = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
    placeholder.streaming = true;
    messages_.push_back(std::move(placeholder));
    status_.reset();
    AgentTurnOptions options;
    for (const AgentOutgoing& f : files)
        options.uploads.push_back(AgentUpload{f.media.value_or(QString()), f.file.name, f.file.mimeType, f.isImage});
    if (!files.empty()) options.lang = uses_.language;
    options.model = model_;
    options.search = search_;
    if (!uses_.send) {
        // listen() will not run, so the flag is set by hand and the failure takes the same way
        // through onError() and finish() as one during an answer.
        answering_ = true;
        onError(std::make_exception_ptr(ChatException(ChatError::agentUnavailable)));
        return;
    }
    AgentAnswer answer;
    try {
        answer = uses_.send(chatId_, text, options);
    } catch (const ChatException&) {
        answering_ = true;
        onError(std::current_exception());
        return;
    }
    listen(answer, false);
}

// Each answer gets its own number, and an end or an error raises the number again. If this answer
// is 5 and the next has become 6, a late event of 5 no longer matches and is ignored.
void AgentChatScreen::listen(const AgentAnswer& answer, bool resumed) {
    const std::uint64_t stream = ++stream_;
    answering_ = true;
    showState();
    QPointer<AgentChatScreen> self(this);
    // The callbacks may run before this call returns. The turn may then be over and drain() may
    // even have started another, whose subscription is in answer_; that is why the number is
    // compared before answer_ is written.
    Subscription s = answer(
        [self, stream](const AgentEvent& e) {
            if (self && self->stream_ == stream) self->onEvent(e);
        },
        [self, stream](std::exception_ptr error) {
            if (self && self->stream_ == stream) self->onError(error);
        },
        [self, stream, resumed] {
            if (self && self->stream_ == stream) self->onEnd(resumed);
        });
    // An answer that already ended inside listen keeps no subscription.
    if (stream_ == stream && answering_) answer_ = std::move(s);
    else endedAnswer_ = std::move(s);
}

void AgentChatScreen::onEvent(const AgentEvent& event) {
    AgentMessage* last = messages_.empty() ? nullptr : &messages_.back();
    bool tokenOnly = false;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, AgentFilesSaved>) {
                if (uses_.media) uses_.media->remember(e.files);
                // Ties the names under which the service saved the files to the question's
                // attachments, matched by media address.
                if (turnId_)
                    if (AgentMessage* m = messageById(*turnId_))
                        for (AgentAttachment& a : m->attachments)
                            for (const auto& [saved, media] : e.files)
                                if (a.media == media) a.savedName = saved;
            } else if constexpr (std::is_same_v<E, AgentUserSaved>) {
                // The service now has the question, so it can no longer be sent again from here,
                // and accepted_ keeps finish() from returning it to the queue.
                if (turnId_) pending_.erase(*turnId_);
                accepted_ = true;
            } else if constexpr (std::is_same_v<E, AgentStatus>) {
                status_ = e.status;
            } else if constexpr (std::is_same_v<E, AgentToken>) {
                if (last) {
                    last->text += e.content;
                    // The commonest event: only the last row changes.
                    AgentRowState row;
                    row.message = *last;
                    if (last->streaming) row.status = agentStatusText(AppLocalizations::of(this), status_);
                    for (const AgentAttachment& a : last->attachments) row.media.push_back(a.media);
                    // When the view takes the single row, the full rebuild below is skipped;
                    // otherwise showState() draws the token.
                    if (view_->setRow(messages_.size() - 1, std::move(row))) tokenOnly = true;
                }
            } else if constexpr (std::is_same_v<E, AgentRenamed>) {
                title_ = e.name;
            } else if constexpr (std::is_same_v<E, AgentDone>) {
                if (last) {
                    // The final text replaces the collected tokens; an empty one leaves them as
                    // they are.
                    if (!e.content.isEmpty()) last->text = e.content;
                    // Marks the message as complete but does not close the turn: that waits for
                    // onEnd() or onError(), which call finish().
                    last->streaming = false;
                }
            } else if constexpr (std::is_same_v<E, AgentCancelled>) {
                if (last) {
                    last->streaming = false;
                    last->stopped = true;
                }
            } else if constexpr (std::is_same_v<E, AgentFailed>) {
                if (last) {
                    last->streaming = false;
                    last->failed = true;
                }
                const AppLocalizations l10n = AppLocalizations::of(this);
                showSnack(this, l10n.text(e.limitReached ? "agentPointsSpent" : "agentNoAnswer"));
            }
        },
        event);
    if (!tokenOnly) showState();
}

void AgentChatScreen::onError(std::exception_ptr error) {
    const std::optional<ChatException> e = agentChatExceptionOf(error);
    // Moved aside rather than dropped, because this runs inside a call from that very
    // subscription. onEnd() does the same.
    endedAnswer_ = std::move(answer_);
    ++stream_;
    // Comes before drain(), which needs the old turn closed. An error that is no ChatException
    // still marks the answer failed, but shows no message.
    finish(true, e ? std::optional<ChatError>(e->error()) : std::nullopt);
    if (e) showError(*e);
    drain();
}

void AgentChatScreen::onEnd(bool resumed) {
    // Read before finish(), which clears the flag. It is true when the stream ended with no done,
    // cancelled or failed event.
    const bool stillStreaming = !messages_.empty() && messages_.back().streaming;
    endedAnswer_ = std::move(answer_);
    ++stream_;
    // A joined answer that breaks off this way is shown as stopped. One asked from here is looked
    // up again in the history, and load() then resumes it or drains the queue itself.
    finish(false, std::nullopt, stillStreaming && resumed);
    if (stillStreaming && !resumed) tasks_.spawn(load());
    else drain();
}

void AgentChatScreen::finish(bool failed, std::optional<ChatError> error, bool stopped) {
    answering_ = false;
    status_.reset();
    // Taken out first, so the turn no longer counts as under way in the calls below.
    const std::optional<QString> turnId = std::exchange(turnId_, std::nullopt);
    // A queued turn that the service accepted is done with; one that was not goes back to the
    // queue. This comes before the marks below because it removes the question and its empty
    // answer from the transcript.
    if (queued_) {
        if (accepted_) queued_.reset();
        else if (turnId) returnToQueue(*turnId, error);
        else queued_.reset();
    }
    if (!messages_.empty() && messages_.back().streaming) {
        messages_.back().streaming = false;
        messages_.back().failed = failed;
        messages_.back().stopped = stopped;
    }
    // An entry still in pending_ means the question was not saved, so the question itself is
    // marked failed and can offer "send again".
    if (turnId && pending_.count(*turnId))
        if (AgentMessage* m = messageById(*turnId)) m->failed = true;
    showState();
    if (uses_.refreshTab) uses_.refreshTab();
}

// Ends a turn whose uploads did not finish, before ask() has added an answer. A turn sent directly
// stays in the transcript as failed; a queued one returns to the queue.
void AgentChatScreen::failTurn(const QString& id, std::optional<ChatError> error) {
    preparing_ = false;
    turnId_.reset();
    if (AgentMessage* m = messageById(id)) {
        m->failed = true;
        for (AgentAttachment& a : m->attachments) a.progress.reset();
    }
    if (queued_) returnToQueue(id, error);
    showState();
    drain();
}

void AgentChatScreen::enqueue(const QString& text, std::vector<AgentOutgoing> files) {
    if (!uses_.queues) return;
    // Noted before files is moved from, after which its size says nothing.
    const bool hadFiles = !files.empty();
    if (uses_.queues->add(chatId_, text, std::move(files))) {
        showQueue();
        return;
    }
    if (!hadFiles && composer_->text().isEmpty()) {
        composer_->setText(text);
        if (QTextEdit* field = composer_->field()) field->moveCursor(QTextCursor::End);
    }
    showSnack(this, AppLocalizations::of(this).text("agentQueueFull"));
}

// Starts the next waiting turn, if the screen is idle and loaded. It is called after each event
// that may have made room, so calling it once too often does no harm.
void AgentChatScreen::drain() {
    if (busy() || !loaded_ || !uses_.queues) return;
    std::optional<AgentQueuedTurn> turn = uses_.queues->takeNext(chatId_);
    if (sendNowId_) {
        // The "send now" request is over once a turn has been taken, whichever turn that was.
        sendNowId_.reset();
        showQueue();
    }
    if (!turn) return;
    // Kept so that a failed turn can be put back. Both fields must be set before the start,
    // because a refusal thrown at once runs finish() before sendText() returns.
    queued_ = *turn;
    accepted_ = false;
    if (turn->files->empty()) sendText(turn->text);
    else startFiles(turn->text, *turn->files);
}

void AgentChatScreen::returnToQueue(const QString& id, std::optional<ChatError> error) {
    if (!queued_) return;
    const AgentQueuedTurn turn = *std::exchange(queued_, std::nullopt);
    // From here the queue holds the turn; a leftover entry would keep its files under an id no
    // longer in the transcript.
    pending_.erase(id);
    if (uses_.queues) uses_.queues->putBack(chatId_, turn, sendNowId_, error, !sendNowId_.has_value());
    // The question and its answer leave the transcript.
    for (std::size_t i = 0; i < messages_.size(); ++i)
        if (messages_[i].id == id) {
            // A turn that failed while uploading has no answer yet. With the question at 4 and its
            // answer at 5 both are erased; with nothing after 4, or another question there, just
            // the one is.
            const bool answerAfter = i + 1 < messages_.size() && messages_[i + 1].role != AgentRole::user;
            messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(i),
                            messages_.begin() + static_cast<std::ptrdiff_t>(i + (answerAfter ? 2 : 1)));
            break;
        }
    showState();
}

void AgentChatScreen::stop() { tasks_.spawn(stopAnswer()); }

QCoro::Task<void> AgentChatScreen::stopAnswer() {
    // A cancelled upload gives back no address, and upload() then ends the turn through
    // failTurn().
    if (preparing_ && turnId_ && pending_.count(*turnId_)) {
        // Uploads still run: cancelling them ends the turn, the service hears nothing.
        for (const AgentOutgoing& f : *pending_.at(*turnId_).files)
            if (!f.media && uses_.cancelUpload) uses_.cancelUpload(f.uploadId);
        co_return;
    }
    if (!uses_.stop) co_return;
    try {
        // This does not close the turn: its end arrives over the answer's own stream.
        co_await tasks_.run(uses_.stop(chatId_));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // The answer goes on, so the "send now" mark is taken off; the turn keeps its place in the
        // queue.
        sendNowId_.reset();
        showQueue();
        showError(e);
    }
}

// Moves the turn to the front. When another is running, that one is stopped, and the drain() at
// its end takes this turn.
void AgentChatScreen::now(const AgentQueuedTurn& turn) {
    if (!uses_.queues) return;
    uses_.queues->prioritize(chatId_, turn.id);
    if (busy()) {
        sendNowId_ = turn.id;
        showQueue();
        stop();
    } else {
        drain();
    }
}

void AgentChatScreen::retry(const AgentQueuedTurn& turn) {
    if (!uses_.queues) return;
    uses_.queues->retry(chatId_, turn.id);
    drain();
}

void AgentChatScreen::remove(const AgentQueuedTurn& turn) {
    if (!uses_.queues) return;
    uses_.queues->remove(chatId_, turn.id);
    if (sendNowId_ == turn.id) sendNowId_.reset();
    showQueue();
    drain();
}

void AgentChatScreen::edit(const AgentQueuedTurn& turn) { tasks_.spawn(editTurn(turn)); }

// The turn is taken by value because the queue and its panel may change while the dialog is open.
QCoro::Task<void> AgentChatScreen::editTurn(AgentQueuedTurn turn) {
    const std::optional<QString> text = co_await tasks_.run(editQueuedText(this, turn.text));
    if (!text || !uses_.queues) co_return;
    // Clearing the text of a turn without files removes it, as nothing would be left to ask; a
    // turn with files stays and goes without text.
    if (text->isEmpty() && turn.files->empty()) remove(turn);
    else uses_.queues->edit(chatId_, turn.id, *text);
    showQueue();
}

void AgentChatScreen::sendAgain(const QString& id) {
    if (busy()) return;
    // Removes the failed answer below the question if it is empty, so the new attempt does not
    // leave a blank one behind; an answer that already has text stays.
    for (std::size_t i = 0; i + 1 < messages_.size(); ++i)
        if (messages_[i].id == id) {
            const AgentMessage& next = messages_[i + 1];
            if (next.role != AgentRole::user && next.failed && next.text.isEmpty())
                messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(i + 1));
            break;
        }
    showState();
    tasks_.spawn(upload(id));
}

void AgentChatScreen::remember() {
    if (uses_.options) uses_.options->set(chatId_, model_, search_);
}

void AgentChatScreen::toggleSearch() {
    search_ = !search_;
    remember();
}

void AgentChatScreen::openSettings() {
    if (uses_.openSettings) uses_.openSettings(this);
}

void AgentChatScreen::chooseModel() { tasks_.spawn(modelDialog()); }

QCoro::Task<void> AgentChatScreen::modelDialog() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    const std::vector<AgentModel> models = agentModelsOf(role());
    auto* dialog = new ThemedDialog(this);
    dialog->setObjectName(QStringLiteral("agent-model-dialog"));
    dialog->setTitle(l10n.text("agentModel"));
    auto* content = new QWidget(dialog);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    // Has three states: none when the dialog is closed without a choice, an empty string for the
    // automatic row, and otherwise a model's id. Shared, because the rows' handlers write it and
    // the dialog's result function reads it.
    auto chosen = std::make_shared<std::optional<QString>>();
    const auto addRow = [&](const QString& key, const QString& label, const QString& value, bool selected) {
        auto* row = new QRadioButton(label, content);
        row->setObjectName(key);
        row->setChecked(selected);
        row->setFont(theme.text.dialogBody.font());
        // Bound to clicked, not toggled: setChecked() above sends no click, and clicking the row
        // already chosen still closes the dialog.
        connect(row, &QRadioButton::clicked, dialog, [dialog, chosen, value] {
            *chosen = value;
            dialog->accept();
        });
        rows->addWidget(row);
    };
    // The remembered model may be absent from the list for the present role. The automatic row is
    // then checked, but model_ stays as it is until the user picks.
    const bool offered = model_ && std::any_of(models.begin(), models.end(),
                                               [this](const AgentModel& m) { return m.id == *model_; });
    addRow(QStringLiteral("agent-model-auto"),
           l10n.text("agentModelAuto") + QStringLiteral("\n") + l10n.text("agentModelAutoNote"), QString(), !offered);
    for (const AgentModel& m : models)
        addRow(QStringLiteral("agent-model-") + m.id, m.label, m.id, offered && *model_ == m.id);
    if (models.empty()) {
        auto* note = new QLabel(l10n.text("agentModelsPaid"), content);
        note->setObjectName(QStringLiteral("agent-models-paid"));
        note->setWordWrap(true);
        QPalette pal = note->palette();
        pal.setColor(QPalette::WindowText, theme.colors.textSecondary);
        note->setPalette(pal);
        rows->addWidget(note);
    }
    dialog->setContent(content);
    const std::optional<QString> picked =
        co_await tasks_.run(openAndWait(dialog, [chosen](ThemedDialog&) { return *chosen; }, std::optional<QString>{}));
    if (!picked) co_return;
    model_ = picked->isEmpty() ? std::nullopt : std::optional<QString>(*picked);
    remember();
}

void AgentChatScreen::openMenu() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    QWidget* button = scaffold_->findChild<QWidget*>(QStringLiteral("agent-chat-menu"));
    // exec() runs its own event loop, during which the screen may be deleted; after it no member
    // may be touched before self is checked.
    QPointer<AgentChatScreen> self(this);
    // Stays -1 when the menu is closed without a choice, which the switch below passes over.
    int chosen = -1;
    {
        PopupMenuFrame menu(this);
        menu.setObjectName(QStringLiteral("agent-chat-menu-popup"));
        menu.setMinimumWidth(static_cast<int>(kAgentMetrics.menuMinWidth));
        const auto add = [&](const char* key, Glyph glyph, const QString& text, int value) {
            PopupMenuRow* row = menu.addRow(QLatin1String(key), glyph, text);
            connect(row, &QPushButton::clicked, &menu, [&menu, &chosen, value] {
                chosen = value;
                menu.accept();
            });
        };
        add("agent-menu-model", Glyph::smart_toy, modelEntry(), 0);
        add("agent-menu-search", search_ ? Glyph::check_circle : Glyph::radio_button_unchecked,
            l10n.text("agentSearchWeb"), 1);
        add("agent-menu-settings", Glyph::settings, l10n.text("agentSettingsTitle"), 2);
        // A strip one pixel high along the button's lower edge: a button 40 by 40 at (300, 10) on
        // the screen gives (300, 50) with width 40. Without the button, the page's top right
        // corner serves.
        const QRect anchor = button ? QRect(button->mapToGlobal(QPoint(0, button->height())), QSize(button->width(), 1))
                                    : QRect(mapToGlobal(QPoint(width(), 0)), QSize(1, 1));
        menu.placeAt(anchor);
        menu.exec();
    }
    if (!self) return;
    switch (chosen) {
    case 0: chooseModel(); break;
    case 1: toggleSearch(); break;
    case 2: openSettings(); break;
    default: break;
    }
}

} // namespace tolm
