#include "features/conversation/conversation_voice.h"

#include "data/chat_exception.h"
#include "data/settings_controller.h"
#include "features/chat/bubble_list_view.h"
#include "features/media/voice_playback.h"
#include "widgets/snack_bar.h"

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

ConversationVoice::ConversationVoice(bubble::BubbleListView& list, ProviderContainer& container, QString chatId,
                                     std::function<const MessageList*()> messages, std::shared_ptr<Clock> clock,
                                     QObject* parent)
    : QObject(parent), list_(list), container_(container), chatId_(std::move(chatId)), clock_(std::move(clock)) {
    controller_ = container_.notifier(voicePlaybackProvider);
    lending_ = controller_->watchChat(chatId_, std::move(messages));
    playbackSub_ = container_.listen(
        voicePlaybackProvider, std::function<void(const std::optional<VoicePlayback>&)>(
                                   [this](const std::optional<VoicePlayback>&) { push(); }));
    speedSub_ = container_.listen(select(settingsProvider, [](const AppSettings& s) { return s.voiceSpeed; }),
                                  std::function<void(const double&)>([this](const double&) { push(); }));
    push();
}

ConversationVoice::~ConversationVoice() {
    list_.setVoiceStates({});
    // The note that plays goes on, no longer for the ear.
    container_.notifier(soundOwnerProvider)->leftChat();
}

void ConversationVoice::push() {
    const std::optional<VoicePlayback> playback = container_.read(voicePlaybackProvider);
    bubble::VoiceStates states;
    if (playback && playback->chatId == chatId_) {
        const QString id = playback->eventId;
        const bubble::VoiceRowState row = rowStateOf(*playback);
        states.of = [id, row](const QString& eventId) -> std::optional<bubble::VoiceRowState> {
            if (eventId != id) return std::nullopt;
            return row;
        };
    }
    states.voiceSpeed = container_.read(settingsProvider).voiceSpeed;
    states.spin = double(clock_->now().time().msec()) / 1000.0;
    list_.setVoiceStates(std::move(states));
    spinWhileLoading();
}

void ConversationVoice::spinWhileLoading() {
    const std::optional<VoicePlayback> playback = container_.read(voicePlaybackProvider);
    const bool loading = playback && playback->loading && playback->chatId == chatId_;
    if (!loading) {
        spinner_.reset();
        return;
    }
    // The loading arc turns while the file is on its way.
    if (!spinner_ || !spinner_->isActive())
        spinner_ = clock_->startTimer(std::chrono::milliseconds(50), [this] { push(); }, true);
}

QCoro::Task<void> ConversationVoice::guarded(QCoro::Task<void> action) {
    try {
        co_await tasks_.run(std::move(action));
    } catch (const ChatException& e) {
        showChatError(list_.window(), e);
    }
}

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
        auto settings = container_.notifier(settingsProvider);
        settings->setVoiceSpeed(nextSpeed(container_.read(settingsProvider).voiceSpeed));
        return true;
    }
    case bubble::RowScope::seek: {
        const std::optional<VoicePlayback> playback = container_.read(voicePlaybackProvider);
        if (!playback || playback->eventId != message->id || playback->loading) return true;
        std::optional<std::chrono::microseconds> length = playback->duration;
        if (!length && message->attachment && message->attachment->duration) length = *message->attachment->duration;
        if (!length || length->count() <= 0) return true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*length).count();
        const auto at = std::chrono::milliseconds(std::llround(double(ms) * std::clamp(target.fraction, 0.0, 1.0)));
        tasks_.spawn(guarded(controller_->seek(message->id, at)));
        return true;
    }
    default: return false;
    }
}

} // namespace tolm
