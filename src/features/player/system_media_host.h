#pragma once
// Mirrors the app's one voice or music playback to the system media controls
// (the now-playing entry, media keys, sound menus) and turns their commands
// back into playback actions; it also stops the playback when the user is
// signed out. The root gate keeps one for its whole life.
//
// An entry is handed over only on a real change: a new text, state, length,
// speed or kind, a change of the voice or music speed or of the lock (which
// hides the names), or a running playback's position that drifted 2 s or
// more from where the shown entry should be by now. A playback that ends and
// another that starts in the same event-loop turn never blank the controls.

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "features/media/voice_playback.h"
#include "platform/system_media.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tolm {

class ProviderContainer;

class SystemMediaHost : public QObject {
    Q_OBJECT
public:
    // How far a running playback may stray from the shown entry's course
    // before the controls are told its position.
    static constexpr std::chrono::seconds kDrift{2};

    struct Uses {
        std::shared_ptr<SystemMedia> media;
        std::shared_ptr<Clock> clock;
        // Empty: no playback can exist (no chat service), nothing is mirrored.
        Watched<std::optional<VoicePlayback>> playback;
        Watched<double> musicSpeed;
        Watched<double> voiceSpeed;
        // The lock's locked state; a change tells the playback again.
        Watched<bool> locked;
        // Whether private content is hidden now (locked or about to lock).
        std::function<bool()> hides;
        Watched<AsyncValue<bool>> loggedIn;
        // The playback's actions as they are now; none: commands do nothing.
        std::function<std::shared_ptr<VoicePlaybackController>()> controller;
    };

    // The texts come from the view's language; the host lives with it.
    SystemMediaHost(Uses uses, QWidget* view);
    ~SystemMediaHost() override;

    // The entry handed over last, or none.
    const std::optional<NowPlaying>& shown() const { return shown_; }
    // The entry for a playback: names by its kind, hidden while the lock
    // hides content, with its kind's speed.
    NowPlaying nowPlayingOf(const VoicePlayback& playback) const;

private:
    void tell(const std::optional<VoicePlayback>& playback, bool forced);
    void tellAgain(bool forced);
    void checkEnd();
    void signedIn(const AsyncValue<bool>& state);
    void command(const MediaCommand& command);
    QCoro::Task<void> act(std::shared_ptr<VoicePlaybackController> controller, VoicePlayback playback,
                          MediaCommand command);
    std::optional<VoicePlayback> current() const;

    Uses uses_;
    QWidget* view_;
    std::optional<NowPlaying> shown_;
    QDateTime shownAt_;  // the stopwatch of the shown entry
    bool endCheck_ = false;
    Subscription commands_;
    std::vector<Subscription> subscriptions_;
    TaskScope tasks_;  // last: cancelled first
};

// The host's uses as the container holds them.
SystemMediaHost::Uses systemMediaHostUses(ProviderContainer& container);

} // namespace tolm
