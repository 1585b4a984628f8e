// The mute switch of story videos for the run.

#include "features/stories/story_sound.h"

#include "support/run_task.h"
#include "support/settle.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Gives one fixed answer and counts how often it was asked; an empty answer means the ringer's
// mode is not known.
class TellingRinger final : public RingerMode {
public:
    explicit TellingRinger(std::optional<bool> answer) : answer_(answer) {}
    QCoro::Task<std::optional<bool>> silent() override {
        ++asked;
        std::optional<bool> a = answer_;
        co_return a;
    }
    int asked = 0;

private:
    std::optional<bool> answer_;
};

TEST(StorySound, ASilentRingerMutesTheFirstViewerOnly) {
    const struct {
        std::optional<bool> silent;
        bool muted;
    } cases[] = {{true, true}, {false, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        auto ringer = std::make_shared<TellingRinger>(c.silent);
        StorySound sound(ringer);
        EXPECT_FALSE(sound.muted());
        sound.check();
        // check() gets its answer from a task, so the switch is read only after that task has run.
        settle();
        EXPECT_EQ(sound.muted(), c.muted);
        // Unmuted by hand, a later viewer keeps the sound on.
        if (sound.muted()) sound.toggle();
        sound.check();
        settle();
        EXPECT_FALSE(sound.muted());
        // Two checks, one question. With a silent ringer the first check mutes and toggle()
        // unmutes; had the second asked again, it would have muted once more.
        EXPECT_EQ(ringer->asked, 1);
    }
}

TEST(StorySound, AVolumeKeyOnlyUnmutes) {
    StorySound sound(std::make_shared<NoRingerMode>());
    // Pressed while the sound is on it changes nothing; only the press after toggle() has an
    // effect. A plain toggle would fail at the first expectation.
    sound.volumeKey();
    EXPECT_FALSE(sound.muted());
    sound.toggle();
    EXPECT_TRUE(sound.muted());
    sound.volumeKey();
    EXPECT_FALSE(sound.muted());
    sound.volumeKey();
    EXPECT_FALSE(sound.muted());
}

TEST(StorySound, TheSwitchHoldsForTheRun) {
    ProviderContainer container;
    container.notifier(storySoundProvider)->toggle();
    // The provider's value and the notifier behind it must agree after the toggle.
    EXPECT_TRUE(container.read(storySoundProvider));
    EXPECT_TRUE(container.notifier(storySoundProvider)->muted());
}

} // namespace
} // namespace tolm::test
