#pragma once
// Whether story videos play muted: one switch for the whole run (not
// stored), flipped by the page's sound button, turned on by a volume key,
// and muted once at the first viewer of the run when the device's ringer is
// silent. Nothing on this desktop tells the ringer, so NoRingerMode answers.

#include "base/registry/registry.h"
#include "base/task_scope.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tolm {

class RingerMode {
public:
    virtual ~RingerMode() = default;
    // true: silent; false: not; none: cannot tell.
    virtual QCoro::Task<std::optional<bool>> silent() = 0;
};

class NoRingerMode final : public RingerMode {
public:
    QCoro::Task<std::optional<bool>> silent() override;
};

extern const Provider<std::shared_ptr<RingerMode>> ringerModeProvider;

// The state is true while stories play muted.
class StorySound final : public Notifier<bool> {
public:
    explicit StorySound(std::shared_ptr<RingerMode> ringer);

    bool muted() const { return state(); }
    // Asks the ringer once per run; a silent one mutes.
    void check();
    bool asked() const { return asked_; }
    // A volume key: unmutes; nothing when the sound is on.
    void volumeKey();
    void toggle();

private:
    QCoro::Task<void> ask();

    std::shared_ptr<RingerMode> ringer_;
    bool asked_ = false;
    TaskScope tasks_;  // last: cancelled first
};

extern const NotifierProvider<StorySound> storySoundProvider;

} // namespace tolm
