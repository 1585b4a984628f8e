// Stories named by messages: each still and info asked once however often
// rows ask, a gone story known without a load when marked expired, and a
// tap opening the viewer on the story's peer alone — or saying why not.

#include "features/stories/story_cells.h"

#include "story_ops_rig.h"
#include "support/run_task.h"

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

TEST(StoryCellLoads, EachKeyIsAskedOnceWhateverTheOutcome) {
    StoryServiceRig bridge;
    bridge.ops().thumbs[1] = QByteArray("still");
    bridge.ops().thumbErrors[2] = ChatError::storyGone;
    bridge.ops().thumbErrors[3] = ChatError::network;
    StoryCellLoads loads(bridge.group());
    int changes = 0;
    loads.changed = [&changes] { ++changes; };
    for (int round = 0; round < 3; ++round)
        for (std::int64_t id : {1, 2, 3}) loads.askThumb({9, id, QStringLiteral("5")});
    EXPECT_EQ(bridge.ops().count("thumb"), 3);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(loads.thumb({9, 1, QStringLiteral("5")})->value, QByteArray("still"));
    EXPECT_TRUE(loads.thumb({9, 2, QStringLiteral("5")})->gone);
    EXPECT_FALSE(loads.thumb({9, 3, QStringLiteral("5")})->gone);
    EXPECT_FALSE(loads.thumb({9, 3, QStringLiteral("5")})->value);
    // Another account is another key.
    loads.askThumb({9, 1, std::nullopt});
    EXPECT_EQ(bridge.ops().count("thumb"), 4);
}

TEST(StoryCellLoads, GoneIsKnownFromTheMarkOrTheStillsLoad) {
    StoryServiceRig bridge;
    bridge.ops().thumbErrors[2] = ChatError::storyGone;
    StoryCellLoads loads(bridge.group());
    EXPECT_TRUE(storyGone(loads, refOf(9, 1, true), std::nullopt));
    EXPECT_EQ(bridge.ops().count("thumb"), 0);  // no load for a marked one
    EXPECT_FALSE(storyGone(loads, refOf(9, 2), std::nullopt));  // not asked yet
    loads.askThumb({9, 2, std::nullopt});
    EXPECT_TRUE(storyGone(loads, refOf(9, 2), std::nullopt));
}

struct OpenRig {
    StoryServiceRig bridge;
    std::unique_ptr<StoryCellLoads> loads = std::make_unique<StoryCellLoads>(bridge.group());
    std::vector<StoryViewerOpen> opened;
    std::vector<QString> snacks;
    std::vector<ChatError> failures;
    QWidget from;

    StoryOpenUses uses() {
        return {[this](QWidget*, StoryViewerOpen open) { opened.push_back(std::move(open)); },
                [this](QWidget*, QString text) { snacks.push_back(text); },
                [this](QWidget*, ChatError e) { failures.push_back(e); }};
    }
    void open(MessageStoryKey key) { run(openStoryOfMessage(QPointer<QWidget>(&from), *loads, uses(), key)); }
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
