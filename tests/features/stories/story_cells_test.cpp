// Stories named by messages: each still and info asked once however often
// rows ask, whatever screen asks, a gone story known without a load when
// marked expired, and a tap opening the viewer on the story's peer alone —
// or saying why not.

#include "features/stories/story_cells.h"

#include "story_ops_rig.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace tolm::test {
namespace {

StoryRef refOf(std::int64_t peer, std::int64_t id, bool expired = false) {
    StoryRef r;
    r.peer = peer;
    r.id = id;
    r.expired = expired;
    return r;
}

TelegramStoryPeer peerWith(std::int64_t peer, std::vector<std::int64_t> ids) {
    TelegramStoryPeer p;
    p.peer = peer;
    p.name = QStringLiteral("Ann");
    for (auto id : ids) p.stories.push_back(pinnedStoryOf(id));
    return p;
}

// Rows ask for a key again and again while it loads; the reader of the
// lookups lands every outcome once and tells of each.
void settleStoryLoads() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(StoryLoads, EachKeyIsAskedOnceWhateverTheOutcome) {
    StoryServiceRig bridge;
    bridge.ops().thumbs[1] = QByteArray("still");
    bridge.ops().thumbErrors[2] = ChatError::storyGone;
    bridge.ops().thumbErrors[3] = ChatError::network;
    StoryLoads loads(&bridge.container());
    for (int round = 0; round < 3; ++round) {
        for (std::int64_t id : {1, 2, 3}) loads.thumb({9, id, QStringLiteral("5")});
        settleStoryLoads();
    }
    EXPECT_EQ(bridge.ops().count("thumb"), 3);
    EXPECT_EQ(loads.thumb({9, 1, QStringLiteral("5")})->value, QByteArray("still"));
    EXPECT_TRUE(loads.thumb({9, 2, QStringLiteral("5")})->gone);
    EXPECT_FALSE(loads.thumb({9, 3, QStringLiteral("5")})->gone);
    EXPECT_FALSE(loads.thumb({9, 3, QStringLiteral("5")})->value);
    // Another account is another key.
    loads.thumb({9, 1, std::nullopt});
    settleStoryLoads();
    EXPECT_EQ(bridge.ops().count("thumb"), 4);
    // Another screen's reader finds the outcomes kept.
    StoryLoads other(&bridge.container());
    EXPECT_EQ(other.thumb({9, 1, QStringLiteral("5")})->value, QByteArray("still"));
    EXPECT_EQ(bridge.ops().count("thumb"), 4);
}

TEST(StoryLoads, ALoadThatLandsLaterIsToldOnce) {
    StoryServiceRig bridge;
    bridge.ops().thumbs[1] = QByteArray("still");
    StoryLoads loads(&bridge.container());
    int changes = 0;
    loads.changed = [&changes] { ++changes; };
    const auto first = loads.thumb({9, 1, std::nullopt});
    settleStoryLoads();
    // Either it landed at once, or it was told when it did.
    EXPECT_EQ(changes, first ? 0 : 1);
    ASSERT_TRUE(loads.thumb({9, 1, std::nullopt}));
    settleStoryLoads();
    EXPECT_EQ(changes, first ? 0 : 1);
}

TEST(StoryLoads, WithoutLookupsEveryStoryIsAFailedLoad) {
    StoryLoads loads(nullptr);
    const auto thumb = loads.thumb({9, 1, std::nullopt});
    ASSERT_TRUE(thumb);
    EXPECT_FALSE(thumb->value);
    EXPECT_FALSE(thumb->gone);
}

TEST(StoryCells, GoneIsKnownFromTheMarkOrTheStillsLoad) {
    StoryServiceRig bridge;
    bridge.ops().thumbErrors[2] = ChatError::storyGone;
    StoryLoads loads(&bridge.container());
    EXPECT_TRUE(storyGone(loads, refOf(9, 1, true), std::nullopt));
    EXPECT_EQ(bridge.ops().count("thumb"), 0);  // no load for a marked one
    storyGone(loads, refOf(9, 2), std::nullopt);
    settleStoryLoads();
    EXPECT_TRUE(storyGone(loads, refOf(9, 2), std::nullopt));
}

struct OpenRig {
    StoryServiceRig bridge;
    std::unique_ptr<StoryLoads> loads = std::make_unique<StoryLoads>(&bridge.container());
    std::vector<StoryViewerOpen> opened;
    std::vector<QString> snacks;
    std::vector<ChatError> failures;
    QWidget from;

    StoryOpenUses uses() {
        return {[this](QWidget*, StoryViewerOpen open) { opened.push_back(std::move(open)); },
                [this](QWidget*, QString text) { snacks.push_back(text); },
                [this](QWidget*, ChatError e) { failures.push_back(e); }};
    }
    void open(StoryLoadKey key) { run(openStoryOfMessage(QPointer<QWidget>(&from), *loads, uses(), key)); }
};

TEST(OpenStoryOfMessage, OpensThePeerAloneAtTheStory) {
    OpenRig rig;
    rig.bridge.ops().stories[7] = peerWith(9, {5, 7});
    rig.open({9, 7, QStringLiteral("5")});
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_TRUE(rig.opened[0].alone);
    EXPECT_FALSE(rig.opened[0].own);
    EXPECT_EQ(rig.opened[0].account, QStringLiteral("5"));
    EXPECT_EQ(rig.opened[0].index, 0);
    EXPECT_EQ(rig.opened[0].position, 1);
    ASSERT_EQ(rig.opened[0].peers.size(), 1u);
    EXPECT_EQ(rig.opened[0].peers[0].peer, 9);
    // Opened again: the info is not asked twice.
    rig.open({9, 7, QStringLiteral("5")});
    EXPECT_EQ(rig.opened.size(), 2u);
    EXPECT_EQ(rig.bridge.ops().count("story"), 1);
}

TEST(OpenStoryOfMessage, SaysWhyNot) {
    struct Case {
        ChatError error;
        std::size_t snacks, failures;
    };
    for (const Case c : {Case{ChatError::storyGone, 1, 0}, Case{ChatError::network, 0, 1}}) {
        OpenRig rig;
        rig.bridge.ops().storyErrors[7] = c.error;
        rig.open({9, 7, std::nullopt});
        EXPECT_TRUE(rig.opened.empty());
        ASSERT_EQ(rig.snacks.size(), c.snacks);
        if (c.snacks) { EXPECT_EQ(rig.snacks[0], QStringLiteral("This story is no longer available")); }
        ASSERT_EQ(rig.failures.size(), c.failures);
        if (c.failures) { EXPECT_EQ(rig.failures[0], ChatError::telegramUnavailable); }
    }
}

TEST(OpenStoryOfMessage, NothingShowsOnceTheChatIsGone) {
    OpenRig rig;
    rig.bridge.ops().stories[7] = peerWith(9, {7});
    auto* from = new QWidget;
    QPointer<QWidget> guard(from);
    delete from;
    run(openStoryOfMessage(guard, *rig.loads, rig.uses(), {9, 7, std::nullopt}));
    EXPECT_TRUE(rig.opened.empty());
    EXPECT_TRUE(rig.snacks.empty());
}

} // namespace
} // namespace tolm::test
