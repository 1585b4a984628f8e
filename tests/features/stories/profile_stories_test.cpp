// Profile stories: whose stories a chat or a person shows, the strip's
// peer before a fetch, a fetch for a peer the strip lacks (expired stories
// left out, a refusal giving the plain avatar), and the ring's tap.

#include "features/stories/profile_stories.h"

#include "story_strip_rig.h"

#include "support/run_task.h"
#include "support/settle.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// The tests follow profile stories from finding the author to opening the viewer. A chat or person
// is first turned into an author key, and ProfileStoriesRing then takes that author's stories from
// the strip or, if they are not there, fetches them through the service. Stories that are found
// give a ring around a smaller avatar, and otherwise the avatar stays plain at full size.
// ProfileRig builds the ring on the strip's rig, and tests that depend on a fetch settle the event
// loop before they check.
TEST(ProfileStories, AChatsAuthorIsItsPartnerOrItsChannel) {
    // A channel's chat id starts with -100, which is cut off while the sign stays: -1001234
    // becomes -1234. Plain -1234 lacks that prefix and gives no author. The last id has 22 digits,
    // more than a 64-bit integer holds, and gives none either.
    const struct {
        const char* name;
        std::optional<QString> partner;
        std::optional<QString> chatId;
        std::optional<std::int64_t> peer;
    } cases[] = {
        {"Telegram person", QStringLiteral("@telegram=_12345:hs"), QStringLiteral("12345"), 12345},
        {"channel", std::nullopt, QStringLiteral("-1001234"), -1234},
        {"basic group has no stories", std::nullopt, QStringLiteral("-1234"), std::nullopt},
        {"own-network partner", QStringLiteral("@ann:hs"), std::nullopt, std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
        {"too long", std::nullopt, QStringLiteral("-1001234567890123456789"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(storyAuthorOfChat(c.partner, c.chatId), c.peer) << c.name;

    ChatSummary chat;
    chat.network = ChatNetwork::telegram;
    chat.telegramChatId = QStringLiteral("-10077");
    chat.receiver = QStringLiteral("L");
    EXPECT_EQ(chatStoryAuthor(chat), (StoryAuthorKey{-77, QStringLiteral("L")}));
    // The chat keeps its Telegram id here, so the network alone decides that there is no author.
    chat.network = ChatNetwork::whatsapp;
    EXPECT_FALSE(chatStoryAuthor(chat));
    EXPECT_EQ(personStoryAuthor(QStringLiteral("@telegram=_9:hs"), std::nullopt), (StoryAuthorKey{9, std::nullopt}));
    EXPECT_EQ((StoryAuthorKey{9, QStringLiteral("L")}).toString(), QStringLiteral("9 of L"));
}

struct ProfileRig : StoryStripRig {
    // The avatar builder takes the side it is given, so the avatar's width tells whether room was
    // left for a ring: 82 with one, 90 without.
    std::unique_ptr<ProfileStoriesRing> ring(std::optional<StoryAuthorKey> author) {
        return std::make_unique<ProfileStoriesRing>(profileStoriesUsesOf(container), std::move(author), 90,
                                                    [](double side, QWidget* parent) {
                                                        auto* avatar = new QWidget(parent);
                                                        avatar->setFixedSize(int(side), int(side));
                                                        return avatar;
                                                    });
    }
};

TEST(ProfileStories, TheStripsPeerIsShownWithoutAFetch) {
    ProfileRig rig;
    // The strip must hold the peer before the ring is built; otherwise the ring would turn to the
    // service. Stories up to 1 are read, so of 1, 2 and 3 two are unread.
    rig.strip().putPeer(storyPeer(storyPeerJson(5, 1, {1, 2, 3})));
    auto ring = rig.ring(StoryAuthorKey{5, std::nullopt});
    ASSERT_TRUE(ring->ringed());
    EXPECT_FALSE(ring->stories()->fetched);
    EXPECT_TRUE(rig.service->ops.peerAsked.empty());
    EXPECT_EQ(ring->painter().count, 3);
    EXPECT_EQ(ring->painter().unread, 2);
    EXPECT_EQ(ring->avatar()->width(), 82);
    EXPECT_EQ(ring->accessibleName(), QStringLiteral("Open stories"));
    EXPECT_EQ(ring->objectName(), QStringLiteral("profile-stories-ring"));
}

TEST(ProfileStories, APeerOutsideTheStripIsFetchedAndOnlyItsLiveStoriesCount) {
    const struct {
        const char* name;
        std::optional<TelegramStoryPeer> answer;
        std::optional<ChatError> fails;
        // An answer about peer 8 to a question about peer 7 counts as no stories, the same as a
        // refusal.
        int count;  // 0: no ring
    } cases[] = {
        {"live stories", storyPeer(storyPeerJson(7, 0, {1, 2})), std::nullopt, 2},
        {"refused", std::nullopt, ChatError::telegramNoRoute, 0},
        {"another peer's answer", storyPeer(storyPeerJson(8, 0, {1})), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        ProfileRig rig;
        rig.service->ops.profile = c.answer;
        rig.service->ops.peerFails = c.fails;
        auto ring = rig.ring(StoryAuthorKey{7, QStringLiteral("L")});
        settle();
        // A refusal also settles the ring, so a plain avatar after this point is a result and not
        // a wait.
        EXPECT_TRUE(ring->settled()) << c.name;
        ASSERT_EQ(rig.service->ops.peerAsked.size(), 1u) << c.name;
        EXPECT_EQ(rig.service->ops.peerAsked[0], std::make_pair(std::int64_t(7), std::optional<QString>(QStringLiteral("L"))));
        EXPECT_EQ(ring->ringed(), c.count > 0) << c.name;
        if (c.count) {
            EXPECT_EQ(ring->painter().count, c.count) << c.name;
            EXPECT_TRUE(ring->stories()->fetched) << c.name;
        } else {
            EXPECT_EQ(ring->avatar()->width(), 90) << c.name;
            EXPECT_TRUE(ring->objectName().isEmpty()) << c.name;
            // Clicks pass through a plain avatar to what lies beneath it, as though the ring
            // widget were not there.
            EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents)) << c.name;
        }
    }
    // Stories that expired before the answer are left out; none left: no ring.
    TelegramStoryPeer stale = storyPeer(storyPeerJson(7, 0, {1}));
    EXPECT_FALSE(liveFetchedStories(stale, QDateTime(QDate(2026, 1, 3), QTime(0, 0))));
    // The same answer is kept or dropped by the time passed in alone: on the first of January its
    // story is live, two days later it has expired.
    EXPECT_TRUE(liveFetchedStories(stale, QDateTime(QDate(2026, 1, 1), QTime(13, 0))));
}

TEST(ProfileStories, ATapOpensTheAuthorsStoriesAlone) {
    ProfileRig rig;
    rig.service->ops.profile = storyPeer(storyPeerJson(7, 0, {1, 2}));
    auto ring = rig.ring(StoryAuthorKey{7, QStringLiteral("L")});
    // The click below lands at (45, 45), the middle of this size, so the ring needs its size and
    // must be shown first.
    ring->resize(90, 90);
    ring->show();
    // Lets the fetch finish, since there is nothing to open before the stories arrive.
    settle();
    ASSERT_TRUE(ring->ringed());
    QTest::mouseClick(ring.get(), Qt::LeftButton, {}, QPoint(45, 45));
    ASSERT_EQ(rig.opened->size(), 1u);
    EXPECT_EQ(rig.opened->front().account, QStringLiteral("L"));
    ASSERT_EQ(rig.opened->front().peers.size(), 1u);
    EXPECT_EQ(rig.opened->front().peers.front().peer, 7);
    EXPECT_EQ(rig.opened->front().index, 0);
}

TEST(ProfileStories, WithoutAnAuthorTheAvatarStandsAlone) {
    ProfileRig rig;
    int made = 0;
    QWidget* plain = withProfileStoriesRing(profileStoriesUsesOf(rig.container), std::nullopt, 90,
                                            [&](double, QWidget* parent) {
                                                ++made;
                                                return new QWidget(parent);
                                            });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(qobject_cast<ProfileStoriesRing*>(plain), nullptr);
    // It was made without a parent, so nothing else would delete it.
    delete plain;
    EXPECT_TRUE(rig.service->ops.peerAsked.empty());
}

} // namespace
} // namespace tolm::test
