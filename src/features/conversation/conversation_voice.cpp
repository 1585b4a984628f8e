/*
 * Turns the feeds of playback, speed and transcripts into one VoiceStates snapshot for the bubble
 * list, and turns taps and drags in the list into calls on the playback controller, the
 * transcriptions and the settings. Feeds, the spinner's timer and drags lead to push(), which
 * rebuilds the snapshot whole and then decides whether the spinner must run. Taps come in through
 * tap() and drags of a seek bar through an event filter on the list's viewport; on a seek bar both
 * end in seekTo(). Asynchronous calls go through guarded() in tasks_, which shows their failures
 * over the list.
 */
#include "features/conversation/conversation_voice.h"

#include "data/chat_exception.h"
#include "data/settings_controller.h"
#include "features/chat/bubble_list_view.h"
#include "features/media/voice_playback.h"
#include "features/media/voice_transcriptions.h"
#include "l10n/app_localizations.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

bubble::VoiceRowState rowStateOf(const VoicePlayback& playback) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    bubble::VoiceRowState out;
    out.playing = playback.playing;
    out.loading = playback.loading;
    out.progress = playback.progress;
    out.position = duration_cast<milliseconds>(playback.position);
    if (playback.duration) out.duration = duration_cast<milliseconds>(*playback.duration);
    return out;
}

} // namespace

ConversationVoice::ConversationVoice(bubble::BubbleListView& list, Uses uses, QString chatId,
                                     std::function<const MessageList*()> messages, std::shared_ptr<Clock> clock,
                                     QObject* parent)
    : QObject(parent), list_(list), uses_(std::move(uses)), chatId_(std::move(chatId)), clock_(std::move(clock)) {
    controller_ = uses_.playback;
    lending_ = controller_->watchChat(chatId_, std::move(messages));
    playbackSub_ = uses_.playing.listen([this](const std::optional<VoicePlayback>&) { push(); });
    speedSub_ = uses_.voiceSpeed.listen([this](const double&) { push(); });
    transcriptions_ = uses_.transcriptions;
    transcriptSub_ = uses_.transcripts.listen([this](const std::map<QString, TranscriptState>&) {
        push();
        // A transcript under a round video changes its row's height.
        list_.transcriptsChanged();
    });
    push();
    list_.viewport()->installEventFilter(this);
}

ConversationVoice::~ConversationVoice() {
    list_.viewport()->removeEventFilter(this);
    // Replaces the lookups pushed earlier, so that the rows stop showing a playback that is no
    // longer followed here. list_ is a plain reference, so the list has to outlive this object.
    list_.setVoiceStates({});
    // The note that plays goes on, no longer for the ear.
    uses_.sound->leftChat();
}

// Starts from empty states each time, so nothing of an earlier playback lingers: when the playback
// belongs to another chat, states.of stays unset and no row here gets a playing state.
void ConversationVoice::push() {
    const std::optional<VoicePlayback> playback = uses_.playing();
    bubble::VoiceStates states;
    if (playback && playback->chatId == chatId_) {
        const QString id = playback->eventId;
        const bubble::VoiceRowState row = rowStateOf(*playback);
        // Holds copies of the id and the row state, so the list may ask at any time and gets the
        // same answer until the next push.
        states.of = [id, row](const QString& eventId) -> std::optional<bubble::VoiceRowState> {
            if (eventId != id) return std::nullopt;
            return row;
        };
    }
    states.voiceSpeed = uses_.voiceSpeed();
    // The fraction of the running second: at 250 ms past it the spin is 0.25, one full turn each
    // second.
    states.spin = double(clock_->now().time().msec()) / 1000.0;
    states.transcribe = transcribing_;
    // This lookup shares ownership of the transcriptions and reads the entry when asked, unlike
    // the copied playback state above.
    if (transcribing_)
        states.transcripts = [notes = transcriptions_](const QString& eventId) { return notes->entry(eventId); };
    // The running outline goes round once in 7.2 s.
    states.transcribeSpin = double(clock_->now().toMSecsSinceEpoch() % 7200) / 7200.0;
    // A press that has not moved sideways has no value yet, so the bar keeps showing the playback.
    if (drag_ && drag_->value) {
        states.draggedId = drag_->eventId;
        states.dragged = drag_->value;
    }
    list_.setVoiceStates(std::move(states));
    spinWhileLoading();
}

void ConversationVoice::setTranscribing(bool transcribing) {
    if (transcribing == transcribing_) return;
    transcribing_ = transcribing;
    // The states go first: the list then hears of the change with the new flag already in hand.
    push();
    list_.transcriptsChanged();
}

void ConversationVoice::spinWhileLoading() {
    const std::optional<VoicePlayback> playback = uses_.playing();
    bool loading = playback && playback->loading && playback->chatId == chatId_;
    // A transcript being fetched turns its button's outline.
    if (transcribing_ && !loading)
        for (const auto& [id, state] : transcriptions_->state())
            if (state.loading) {
                loading = true;
                break;
            }
    if (!loading) {
        spinner_.reset();
        return;
    }
    // The loading arc turns while the file is on its way.
    if (!spinner_ || !spinner_->isActive())
        spinner_ = clock_->startTimer(std::chrono::milliseconds(50), [this] { push(); }, true);
}

// Awaits the action within tasks_ and turns its failure into a message. NoSoundOutputFailure is
// caught ahead of ChatException to get its own words; other exceptions pass on.
QCoro::Task<void> ConversationVoice::guarded(QCoro::Task<void> action) {
    try {
        co_await tasks_.run(std::move(action));
    } catch (const NoSoundOutputFailure& e) {
        // The reason is the user's to mend, so it is told, not the general failure.
        showFailure(list_.window(), AppLocalizations::of(&list_).text("voiceNoSoundOutput"), e.toString());
    } catch (const ChatException& e) {
        showChatError(list_.window(), e);
    }
}

// The result says whether the tap was of a kind handled here, not whether anything happened: a
// note still being sent swallows its tap and returns true.
bool ConversationVoice::tap(const bubble::RowTarget& target, const ChatMessagePtr& message) {
    if (!message) return false;
    const bool music = message->kind == MessageKind::audio;
    switch (target.scope) {
    case bubble::RowScope::voice:
        if (message->kind != MessageKind::voice && !music) return false;
        // A note still being sent has no file to play yet.
        if (message->status == MessageStatus::sending || message->status == MessageStatus::failed ||
            message->status == MessageStatus::error)
            return true;
        tasks_.spawn(guarded(controller_->toggle(chatId_, message->id, music)));
        return true;
    case bubble::RowScope::speed: {
        uses_.settings->setVoiceSpeed(nextSpeed(uses_.voiceSpeed()));
        return true;
    }
    case bubble::RowScope::seek:
        seekTo(message->id, message->attachment ? message->attachment->duration : std::nullopt, target.fraction);
        return true;
    case bubble::RowScope::transcribe:
        // Only a delivered message carries the button; a failure shows its snack.
        if (!transcribing_ || (message->status != MessageStatus::sent && message->status != MessageStatus::read))
            return true;
        tasks_.spawn(guarded(transcriptions_->toggle(chatId_, message->id)));
        return true;
    default: return false;
    }
}

// Seeks only in the track that is current and loaded; for another row the call does nothing. The
// player's own length wins over the attachment's, and without a positive length the fraction has
// no meaning.
void ConversationVoice::seekTo(const QString& eventId, std::optional<std::chrono::milliseconds> attachmentLength,
                               double fraction) {
    const std::optional<VoicePlayback> playback = uses_.playing();
    if (!playback || playback->eventId != eventId || playback->loading) return;
    std::optional<std::chrono::microseconds> length = playback->duration;
    if (!length && attachmentLength) length = *attachmentLength;
    if (!length || length->count() <= 0) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*length).count();
    // A length of 90500 ms at fraction 0.25 gives 22625 ms; the clamp keeps a fraction outside
    // 0..1 within the track.
    const auto at = std::chrono::milliseconds(std::llround(double(ms) * std::clamp(fraction, 0.0, 1.0)));
    tasks_.spawn(guarded(controller_->seek(eventId, at)));
}

void ConversationVoice::cancelDrag() {
    const bool shown = drag_ && drag_->value;
    drag_.reset();
    if (shown) push();
}

// The list sees the press as usual (a press that stays put is a tap that
// seeks); once the finger moves sideways the bar follows it, and the
// release seeks there. The list stops treating the press as a tap as soon
// as it moves that far.
bool ConversationVoice::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_.viewport()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Runs before the button check, so a press of another button also ends a drag.
        cancelDrag();
        if (mouse->button() != Qt::LeftButton) break;
        const auto target = list_.targetAt(mouse->position());
        if (!target || target->second.scope != bubble::RowScope::seek) break;
        const bubble::MessageRow* row = list_.messageRowAt(target->first);
        if (!row || row->message().id != target->second.eventId) break;
        const QRectF bar = row->layout().rect(target->second.part);
        SeekDrag drag;
        drag.eventId = target->second.eventId;
        drag.attachmentLength = row->message().attachment ? row->message().attachment->duration : std::nullopt;
        drag.barLeft = bar.left();
        drag.barWidth = bar.width();
        drag.pressedAt = mouse->position();
        // Without a length there is nothing to drag along.
        const std::optional<VoicePlayback> playback = uses_.playing();
        const bool length = (playback && playback->duration && playback->duration->count() > 0) ||
                            (drag.attachmentLength && drag.attachmentLength->count() > 0);
        if (length) drag_ = std::move(drag);
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!drag_ || !(mouse->buttons() & Qt::LeftButton)) break;
        const QPointF moved = mouse->position() - drag_->pressedAt;
        // With a start distance of 10, a move of (12, 4) starts the drag and (12, 15) does not.
        // Once a value is set the test is skipped, so the finger may go back or stray up and down.
        if (!drag_->value && (std::abs(moved.x()) <= QApplication::startDragDistance() ||
                              std::abs(moved.x()) <= std::abs(moved.y())))
            break;
        drag_->value = bubble::seekFraction(mouse->position().x() - drag_->barLeft, drag_->barWidth);
        push();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!drag_ || mouse->button() != Qt::LeftButton) break;
        // Taken out before the push, so that the pushed states no longer carry the dragged value
        // and the bar returns to the playback.
        SeekDrag drag = std::move(*drag_);
        drag_.reset();
        if (!drag.value) break;  // a tap: the list seeks there
        push();
        seekTo(drag.eventId, drag.attachmentLength, *drag.value);
        break;
    }
    case QEvent::Hide:
    case QEvent::UngrabMouse:
        // No release is to be expected after these, so the drag ends without a seek.
        cancelDrag();
        break;
    default: break;
    }
    // Events are watched, not swallowed: the list still gets them.
    return QObject::eventFilter(watched, event);
}

} // namespace tolm
