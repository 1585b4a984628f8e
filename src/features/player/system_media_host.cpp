/*
 * Passes playback changes on to the system media controls and carries their commands back to the
 * playback controller. Changes go through tell, which compares the new entry with the one last
 * shown and drops ordinary progress. A missing playback is only noted there; checkEnd decides a
 * turn later whether the controls are cleared. Commands and a sign-out both end in act, a
 * coroutine held by tasks_.
 */
#include "features/player/system_media_host.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/passcode/passcode_controller.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "l10n/app_localizations.h"

#include <QTimer>
#include <QWidget>


namespace tolm {

using std::chrono::microseconds;

SystemMediaHost::Uses systemMediaHostUses(ProviderContainer& container) {
    SystemMediaHost::Uses uses;
    uses.media = container.read(systemMediaProvider);
    uses.clock = container.read(clockProvider);
    uses.musicSpeed = watched(container, select(playModesProvider, [](const PlayModes& m) { return m.musicSpeed; }));
    uses.voiceSpeed = watched(container, select(settingsProvider, [](const AppSettings& s) { return s.voiceSpeed; }));
    uses.locked = watched(container, select(passcodeProvider, [](const PasscodeState& s) { return s.locked; }));
    // This lambda and the controller one below hold the container by reference, so it has to
    // outlive the host.
    uses.hides = [&container] { return container.notifier(passcodeProvider)->hides(); };
    uses.loggedIn = watched(container, loggedInProvider);
    // Without a chat service that fetches media nothing can play: the
    // playback is not made (its files come through the service's media).
    const std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    if (service && service->offers(ChatGroup::media)) {
        uses.playback = watched(container, voicePlaybackProvider);
        uses.controller = [&container] { return container.notifier(voicePlaybackProvider); };
    }
    return uses;
}

SystemMediaHost::SystemMediaHost(Uses uses, QWidget* view)
    : QObject(view), uses_(std::move(uses)), view_(view) {
    setObjectName(QStringLiteral("system-media-host"));
    if (!uses_.media) uses_.media = std::make_shared<NoSystemMedia>();
    if (!uses_.clock) uses_.clock = SystemClock::shared();
    commands_ = uses_.media->commands().listen([this](const MediaCommand& c) { command(c); });
    if (uses_.playback)
        subscriptions_.push_back(
            uses_.playback.follow([this](const std::optional<VoicePlayback>& playback) { tell(playback, false); }));
    // A new speed is told at once, whatever the position.
    subscriptions_.push_back(uses_.musicSpeed.listen([this](const double&) { tellAgain(true); }));
    subscriptions_.push_back(uses_.voiceSpeed.listen([this](const double&) { tellAgain(true); }));
    // Locking hides the names at once, unlocking shows them.
    subscriptions_.push_back(uses_.locked.listen([this](const bool&) { tellAgain(false); }));
    subscriptions_.push_back(uses_.loggedIn.listen([this](const AsyncValue<bool>& state) { signedIn(state); }));
}

SystemMediaHost::~SystemMediaHost() {
    // The callbacks stop first, so none can show a new entry after the clear.
    commands_.cancel();
    subscriptions_.clear();
    if (shown_) uses_.media->clear();
}

std::optional<VoicePlayback> SystemMediaHost::current() const {
    if (!uses_.playback) return std::nullopt;
    return uses_.playback();
}

NowPlaying SystemMediaHost::nowPlayingOf(const VoicePlayback& playback) const {
    const AppLocalizations texts = AppLocalizations::of(view_);
    const bool hidden = uses_.hides && uses_.hides();
    NowPlaying entry;
    // Hidden, the entry says only what kind of playback it is; the artist stays unset, so neither
    // sender nor title leaves the app.
    if (hidden) {
        entry.title = texts.text(playback.music ? "systemMediaMusic" : "systemMediaVoice");
    } else if (playback.music) {
        entry.title = playback.title;
        entry.artist = playback.sender;
    } else {
        entry.title = playback.sender;
        entry.artist = texts.text("systemMediaVoice");
    }
    // A playback still loading is told as not playing, because its position does not move yet.
    entry.playing = playback.playing && !playback.loading;
    entry.position = playback.position;
    entry.duration = playback.duration;
    const Watched<double>& speed = playback.music ? uses_.musicSpeed : uses_.voiceSpeed;
    entry.speed = speed ? speed() : 1.0;
    entry.skips = playback.music;
    return entry;
}

void SystemMediaHost::tellAgain(bool forced) { tell(current(), forced); }

// Shows the playback's entry if it differs from the last one. A forced call skips the comparison.
void SystemMediaHost::tell(const std::optional<VoicePlayback>& playback, bool forced) {
    if (!playback) {
        // Cleared only if nothing took the place by the end of this turn.
        if (!endCheck_) {
            // One check is queued at a time, however many empty states arrive in this turn.
            endCheck_ = true;
            QTimer::singleShot(0, this, [this] { checkEnd(); });
        }
        return;
    }
    NowPlaying next = nowPlayingOf(*playback);
    if (!forced && shown_) {
        const NowPlaying& was = *shown_;
        // With the old position put in, equality means that nothing but the position differs.
        // Shown at 10 s with speed 1, the entry is expected at 14 s four seconds later: a playback
        // at 15 s has drifted 1 s and is dropped, one at 16 s reaches kDrift and is told.
        if (next.withPosition(was.position) == was) {
            const microseconds expected =
                was.positionAfter(std::chrono::milliseconds(shownAt_.msecsTo(uses_.clock->now())));
            const microseconds drift = next.position > expected ? next.position - expected : expected - next.position;
            if (drift < kDrift) return;
        }
    }
    shown_ = std::move(next);
    // Taken together with the entry, since the next drift is measured from this moment.
    shownAt_ = uses_.clock->now();
    uses_.media->show(*shown_);
}

void SystemMediaHost::checkEnd() {
    // Reset before the early return, or a later end would queue no check.
    endCheck_ = false;
    if (!shown_ || current()) return;
    shown_.reset();
    uses_.media->clear();
}

// Stops the playback on a sign-out. A state that holds no value yet is not taken for one.
void SystemMediaHost::signedIn(const AsyncValue<bool>& state) {
    // Signed out, or loading or failed after a signed-out state.
    if (!state.value() || *state.value()) return;
    if (!current() || !uses_.controller) return;
    if (auto controller = uses_.controller())
        tasks_.spawn(act(std::move(controller), *current(), MediaCommand::of(MediaCommand::Kind::stop)));
}

void SystemMediaHost::command(const MediaCommand& command) {
    // A copy: act works with the playback as it was when the command came, even if it changes
    // during a wait.
    const std::optional<VoicePlayback> playback = current();
    if (!playback || !uses_.controller) return;
    if (auto controller = uses_.controller()) tasks_.spawn(act(std::move(controller), *playback, command));
}

QCoro::Task<void> SystemMediaHost::act(std::shared_ptr<VoicePlaybackController> controller, VoicePlayback playback,
                                       MediaCommand command) {
    using Kind = MediaCommand::Kind;
    const auto toggle = [&] { return controller->toggle(playback.chatId, playback.eventId, playback.music); };
    try {
        switch (command.kind) {
        case Kind::play:
            // The controller is only asked to toggle, so play and pause test the state first; a
            // play command during playback would otherwise pause it.
            if (!playback.playing) co_await tasks_.run(toggle());
            break;
        case Kind::pause:
            if (playback.playing) co_await tasks_.run(toggle());
            break;
        case Kind::playPause: co_await tasks_.run(toggle()); break;
        case Kind::stop: co_await tasks_.run(controller->stop()); break;
        case Kind::next: co_await tasks_.run(controller->next()); break;
        case Kind::previous: co_await tasks_.run(controller->previous()); break;
        case Kind::seekBy: {
            // Clamped at the start: 5 s with a step of -10 s gives 0. Near the end of a 180 s
            // file, 175 s plus 10 s gives 185 s, so music moves to the next track and a voice note
            // seeks to 180 s.
            microseconds target = std::max(playback.position + command.position, microseconds(0));
            // Past the end a track goes on to the next one; a voice note ends.
            if (playback.duration && target >= *playback.duration) {
                if (playback.music) {
                    co_await tasks_.run(controller->next());
                    break;
                }
                target = *playback.duration;
            }
            co_await tasks_.run(controller->seek(playback.eventId, target));
            break;
        }
        case Kind::seekTo:
            // A place outside the file is not a place to go.
            if (command.position < microseconds(0) || (playback.duration && command.position > *playback.duration))
                break;
            co_await tasks_.run(controller->seek(playback.eventId, command.position));
            break;
        }
    } catch (const ChatException&) {
        // The system controls have nowhere to show a failure.
    }
}

} // namespace tolm
