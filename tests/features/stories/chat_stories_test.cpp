// The stories a chat's messages name: the rows learn a story is gone from
// its still's load (and hear of it after the list's pass, not within it),
// stills are decoded off the UI thread at the size drawn, and a tap on a
// story opens the viewer on that story alone under the chat's account.

#include "features/conversation/chat_stories.h"

#include "story_ops_rig.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace tolm::test {
namespace {

QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

StoryRef refOf(std::int64_t id, StoryMedia media = StoryMedia::photo) {
    StoryRef r;
    r.peer = 9;
    r.id = id;
    r.name = QStringLiteral("Ann");
    r.media = media;
    return r;
}

struct ChatStoriesRig {
    StoryServiceRig bridge;
    int changed = 0;
    std::vector<StoryViewerOpen> opened;
    std::vector<QString> snacks;
    std::unique_ptr<ChatStories> stories;

    ChatStoriesRig() {
        ChatStories::Uses uses;
        uses.container = &bridge.container();
        uses.account = [] { return std::optional<QString>(QStringLiteral("5")); };
        uses.changed = [this] { ++changed; };
        uses.opener = [this](QWidget*, StoryViewerOpen open) { opened.push_back(std::move(open)); };
        uses.snack = [this](QWidget*, QString text) { snacks.push_back(text); };
        stories = std::make_unique<ChatStories>(std::move(uses));
    }
};

// Until the still is drawn at that size, or the turns run out.
std::optional<QImage> settledStill(ChatStories& stories, const StoryRef& ref, QSize pixels) {
    for (int i = 0; i < 20; ++i) {
        auto still = stories.still(ref, pixels);
        if (still && still->size() == pixels) return still;
        stories.stills().awaitDecoder();
        QCoreApplication::processEvents();
    }
    return stories.still(ref, pixels);
}

TEST(ChatStories, AStoryIsGoneOnceItsStillSaysSoAndTheRowsHearAfterTheirPass) {
    ChatStoriesRig rig;
    rig.bridge.ops().thumbErrors[4] = ChatError::storyGone;
    rig.stories->state(refOf(4));
    EXPECT_EQ(rig.changed, 0);  // the rows hear of it after this pass
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_LE(rig.changed, 1);
    EXPECT_TRUE(rig.stories->state(refOf(4)).gone);
    StoryRef marked = refOf(5);
    marked.expired = true;
    EXPECT_TRUE(rig.stories->state(marked).gone);
    EXPECT_EQ(rig.bridge.ops().count("thumb"), 1);  // a marked one is never asked
}

TEST(ChatStories, StillsAreDecodedOffTheUiThreadAtTheSizeDrawn) {
    ChatStoriesRig rig;
    rig.bridge.ops().thumbs[1] = pngOf({90, 160});
    rig.bridge.ops().thumbs[2] = pngOf({90, 160});
    const auto first = settledStill(*rig.stories, refOf(1), {45, 80});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(45, 80));
    QCoreApplication::processEvents();
    EXPECT_GE(rig.changed, 1);  // the rows heard the still is ready
    // Another size is made anew; the first stands in meanwhile.
    const auto standIn = rig.stories->still(refOf(1), {30, 30});
    ASSERT_TRUE(standIn);
    EXPECT_EQ(standIn->size(), QSize(45, 80));
    EXPECT_EQ(settledStill(*rig.stories, refOf(1), {30, 30})->size(), QSize(30, 30));
    // A still is asked once whatever its sizes.
    settledStill(*rig.stories, refOf(2), {30, 30});
    EXPECT_EQ(rig.bridge.ops().count("thumb"), 2);
}

TEST(ChatStories, ABrokenStillIsNoStill) {
    ChatStoriesRig rig;
    rig.bridge.ops().thumbs[3] = QByteArray("not a picture");
    EXPECT_FALSE(settledStill(*rig.stories, refOf(3), {30, 30}));
    EXPECT_FALSE(rig.stories->stills().decoding(messageStoryKey(refOf(3), QStringLiteral("5")), {30, 30}));
}

TEST(ChatStories, ATapOnAStoryOpensTheViewerOnItAlone) {
    ChatStoriesRig rig;
    TelegramStoryPeer peer;
    peer.peer = 9;
    peer.stories = {pinnedStoryOf(4)};
    rig.bridge.ops().stories[4] = peer;
    ChatMessage m;
    m.id = QStringLiteral("$m");
    m.story = refOf(4);
    QWidget chat;
    bubble::RowTarget target;
    target.scope = bubble::RowScope::story;
    target.part = QStringLiteral("story-picture");
    EXPECT_TRUE(rig.stories->tap(&chat, target, m));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_TRUE(rig.opened[0].alone);
    EXPECT_EQ(rig.opened[0].account, QStringLiteral("5"));
    ASSERT_EQ(rig.opened[0].peers.size(), 1u);
    EXPECT_EQ(rig.opened[0].peers[0].peer, 9);

    // A reply's story is the replied one.
    ChatMessage reply;
    reply.repliedStory = refOf(6);
    rig.bridge.ops().storyErrors[6] = ChatError::storyGone;
    target.part = QStringLiteral("story-reply");
    EXPECT_TRUE(rig.stories->tap(&chat, target, reply));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(rig.snacks, std::vector<QString>{QStringLiteral("This story is no longer available")});

    bubble::RowTarget other;
    other.scope = bubble::RowScope::media;
    EXPECT_FALSE(rig.stories->tap(&chat, other, m));
}

} // namespace
} // namespace tolm::test
