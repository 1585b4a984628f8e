/*
 * Holds a mute flag that starts as false and is changed by toggle, by a volume key or by one
 * question to the ringer.
 */
#include "features/stories/story_sound.h"

namespace tolm {

QCoro::Task<std::optional<bool>> NoRingerMode::silent() { co_return std::nullopt; }

const Provider<std::shared_ptr<RingerMode>> ringerModeProvider(
    QStringLiteral("ringerModeProvider"), [](Ref&) -> std::shared_ptr<RingerMode> {
        return std::make_shared<NoRingerMode>();
    });

StorySound::StorySound(std::shared_ptr<RingerMode> ringer) : Notifier(false), ringer_(std::move(ringer)) {}

void StorySound::check() {
    if (asked_) return;
    // Set before the answer arrives, so calls made during the wait don't ask again; a failed
    // question isn't repeated either.
    asked_ = true;
    if (ringer_) tasks_.spawn(ask());
}

QCoro::Task<void> StorySound::ask() {
    std::optional<bool> silent;
    try {
        auto asking = ringer_->silent();
        silent = co_await tasks_.run(std::move(asking));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        co_return;  // a ringer that cannot answer leaves the sound on
    }
    // Only a definite true changes the state, so a late false or none doesn't undo a toggle made
    // meanwhile.
    if (silent.value_or(false)) setState(true);
}

void StorySound::volumeKey() {
    if (state()) setState(false);
}

void StorySound::toggle() { setState(!state()); }

const NotifierProvider<StorySound> storySoundProvider(QStringLiteral("storySoundProvider"), [](Ref& ref) {
    return std::make_shared<StorySound>(ref.read(ringerModeProvider));
});

} // namespace tolm
