// The account page's "Stories" section: shown only while own stories are
// enabled, rows left out while what they open is not there, and the
// story-notifications switch asked again after every change.

#include "features/accounts/telegram_stories_rows.h"

#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"

#include "widgets/panels.h"

#include "support/not_built.h"
#include "support/settle.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tolm::test {
namespace {

// Stands in for the bridge's mute setting. An empty argument only reads the value and a set one
// stores it first, so one list of calls shows reads and writes in order. The rig hands it to the
// rows through a service, and because it never suspends, tests can check results without turning
// the event loop.
class MutedOps final : public NotBuiltTelegramStory {
public:
    QCoro::Task<std::optional<bool>> telegramStoriesMutedAll(std::optional<bool> muted) override {
        // Recorded before the refusal below, so a refused call still counts as asked.
        calls.push_back(muted);
        if (fails) throw ChatException(*fails, QStringLiteral("refused"));
        if (muted) value = *muted;
        std::optional<bool> v = value;
        co_return v;
    }
    // Empty means the mute state is unknown, which leaves the notification switch out of the
    // section.
    std::optional<bool> value;
    // Stays in force until a test clears it, so once set it refuses reads as well as changes.
    std::optional<ChatError> fails;
    std::vector<std::optional<bool>> calls;
};

class MutedService final : public NotBuiltChatService {
public:
    MutedService() {
        Answers answers = notBuiltGroups();
        // The service keeps a pointer to its own member, so a copy would still point at the first
        // object's ops; the rig holds it by shared pointer.
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    MutedOps ops;
};

// The callbacks made here capture the rig's address, so a test declares the rig before the rows
// and the rows are destroyed first.
struct RowsRig {
    std::shared_ptr<MutedService> service = std::make_shared<MutedService>();
    std::shared_ptr<Feed<bool>> enabled = std::make_shared<Feed<bool>>(false);
    std::vector<Section> opened;
    int friends = 0;
    QWidget page;

    // Each flag set to false leaves its callbacks unset, which is how a test says that the screen
    // behind a row is not there.
    TelegramStoriesRows::Uses uses(bool sections = true, bool closeFriends = true) {
        TelegramStoriesRows::Uses u;
        u.enabled = Watched<bool>::of(enabled, false);
        if (sections) {
            u.openSection = [this](QWidget*, const Section& s) { opened.push_back(s); };
            u.ownStories = true;
        }
        if (closeFriends) u.editCloseFriends = [this](QWidget*) { ++friends; };
        u.stories = groupRef(std::static_pointer_cast<ChatService>(service), &ChatService::telegramStories);
        return u;
    }
};

// A missing block gives null just like a missing row, so a test that expects an absent row first
// asserts that the block exists.
template <class W = QWidget>
W* rowsChild(QWidget* block, const char* key) {
    return block ? block->findChild<W*>(QString::fromLatin1(key)) : nullptr;
}

TEST(TelegramStoriesRows, TheSectionShowsOnlyWhileOwnStoriesAreEnabled) {
    RowsRig rig;
    rig.service->ops.value = false;
    TelegramStoriesRows rows(rig.uses());
    int changed = 0;
    rows.onChanged = [&] { ++changed; };
    EXPECT_EQ(rows.block(&rig.page), nullptr);
    EXPECT_TRUE(rig.service->ops.calls.empty());  // not asked while hidden

    rig.enabled->emit(true);
    // Only a lower bound: the enabling and the answer about muting may each report a change.
    EXPECT_GE(changed, 1);
    QWidget* block = rows.block(&rig.page);
    ASSERT_NE(block, nullptr);
    for (const char* key : {"telegram-my-stories", "telegram-stories-archive", "telegram-close-friends",
                            "telegram-stories-notify"})
        EXPECT_NE(rowsChild(block, key), nullptr) << key;

    // The rows open what they name.
    for (const char* key : {"telegram-stories-archive", "telegram-my-stories", "telegram-close-friends"})
        QTest::mouseClick(rowsChild(block, key), Qt::LeftButton);
    // Two sections from three clicks, since the close-friends row goes to its own callback. The
    // archive was clicked first, so it is the entry made with true.
    ASSERT_EQ(rig.opened.size(), 2u);
    EXPECT_EQ(rig.opened[0], ownStoriesSection(true));
    EXPECT_EQ(rig.opened[1], ownStoriesSection(false));
    EXPECT_EQ(rig.opened[0].kind, SectionKind::ownStories);
    EXPECT_EQ(rig.friends, 1);

    rig.enabled->emit(false);
    EXPECT_EQ(rows.block(&rig.page), nullptr);
}

TEST(TelegramStoriesRows, RowsWhoseScreenIsNotThereAreLeftOut) {
    const struct {
        const char* name;
        bool sections;
        bool closeFriends;
        std::optional<bool> muted;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {"no own-stories screen", false, true, false, {"telegram-close-friends", "telegram-stories-notify"},
         {"telegram-my-stories", "telegram-stories-archive"}},
        {"no close-friends sheet", true, false, std::nullopt, {"telegram-my-stories"},
         {"telegram-close-friends", "telegram-stories-notify"}},
    };
    // In the second case the mute value is empty, so the switch is missing for want of an answer,
    // while the close-friends row is missing for want of a callback.
    for (const auto& c : cases) {
        RowsRig rig;
        rig.enabled->emit(true);
        rig.service->ops.value = c.muted;
        TelegramStoriesRows rows(rig.uses(c.sections, c.closeFriends));
        QWidget* block = rows.block(&rig.page);
        ASSERT_NE(block, nullptr) << c.name;
        for (const char* key : c.present) EXPECT_NE(rowsChild(block, key), nullptr) << c.name << " " << key;
        for (const char* key : c.absent) EXPECT_EQ(rowsChild(block, key), nullptr) << c.name << " " << key;
    }
    // Nothing to offer at all: no section, not even its header.
    RowsRig rig;
    rig.enabled->emit(true);
    // No callbacks and no known mute value take away all four rows, so the block itself is null
    // even though stories are enabled.
    TelegramStoriesRows rows(rig.uses(false, false));
    EXPECT_EQ(rows.block(&rig.page), nullptr);
}

TEST(TelegramStoriesRows, TheSwitchSetsTheFlagAndShowsTheBridgesValueAgain) {
    RowsRig rig;
    rig.enabled->emit(true);
    rig.service->ops.value = true;  // muted
    TelegramStoriesRows rows(rig.uses());
    ASSERT_EQ(rows.mutedAll(), std::optional<bool>(true));
    auto* toggle = rowsChild<SwitchRow>(rows.block(&rig.page), "telegram-stories-notify");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->value());  // the opposite of muted

    rows.setNotify(true);
    // The three entries are the read at construction, the change (notify true is sent as muted
    // false) and the read that follows it.
    EXPECT_EQ(rig.service->ops.calls,
              (std::vector<std::optional<bool>>{std::nullopt, std::optional<bool>(false), std::nullopt}));
    EXPECT_EQ(rows.mutedAll(), std::optional<bool>(false));

    // A refused change still asks again; an unknown value hides the switch.
    rig.service->ops.fails = ChatError::network;
    rows.setNotify(false);
    EXPECT_EQ(rows.mutedAll(), std::nullopt);
    EXPECT_EQ(rowsChild(rows.block(&rig.page), "telegram-stories-notify"), nullptr);
}

} // namespace
} // namespace tolm::test
