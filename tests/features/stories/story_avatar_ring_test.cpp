// Rings on chats' avatars: which chats have a story peer (in the strip the
// story folders choose for the chat's account), what a tap opens, and a
// chat whose stories expired or that is not a Telegram chat staying plain.

#include "features/stories/story_avatar_ring.h"

#include "story_strip_rig.h"

#include "support/run_task.h"
#include "support/settle.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

ChatSummary telegramChat(const QString& id, std::optional<QString> login = std::nullopt) {
    ChatSummary chat;
    chat.id = id;
    chat.title = QStringLiteral("Ann");
    chat.network = ChatNetwork::telegram;
    chat.receiver = std::move(login);
    return chat;
}

struct RingRig : StoryStripRig {
    explicit RingRig(FolderAccounts folders = {std::nullopt, QStringLiteral("L2")}) : StoryStripRig(std::move(folders)) {
        // What the bridge answers when the rings first ask: the default strip
        // with Ann's chat (two stories, one read) and a peer without a chat,
        // and the second login's strip.
        service->ops.strips[std::nullopt] = TelegramStories::of(
            {storyPeer(storyPeerJson(5, 11, {11, 12}, QStringLiteral("!ann:hs"))), storyPeer(storyPeerJson(6, 0, {1}))});
        service->ops.strips[QStringLiteral("L2")] =
            TelegramStories::of({storyPeer(storyPeerJson(8, 0, {3}, QStringLiteral("!bo:hs")))});
    }
    ChatStoryRings rings{chatStoryRingsUsesOf(container)};
};

TEST(StoryAvatarRing, AChatFindsItsPeerInItsAccountsStripThenTheDefaultOne) {
    RingRig rig;
    const struct {
        const char* name;
        ChatSummary chat;
        std::optional<std::int64_t> peer;
        std::optional<QString> account;
    } cases[] = {
        {"default strip", telegramChat(QStringLiteral("!ann:hs")), 5, std::nullopt},
        {"own login without a strip of its own", telegramChat(QStringLiteral("!ann:hs"), QStringLiteral("L9")), 5,
         std::nullopt},
        {"own login's strip", telegramChat(QStringLiteral("!bo:hs"), QStringLiteral("L2")), 8, QStringLiteral("L2")},
        {"another login's peer is not this chat's", telegramChat(QStringLiteral("!bo:hs")), std::nullopt, std::nullopt},
        {"no peer names the chat", telegramChat(QStringLiteral("!none:hs")), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = rig.rings.peerOf(c.chat);
        ASSERT_EQ(found.has_value(), c.peer.has_value()) << c.name;
        if (!found) continue;
        EXPECT_EQ(found->peer.peer, *c.peer) << c.name;
        EXPECT_EQ(found->account, c.account) << c.name;
    }
    // Without a folder that carries stories no chat has a story peer; with
    // account folders only, a chat of another account uses the first one's.
    RingRig bare(StoryStripRig::FolderAccounts{});
    EXPECT_FALSE(bare.rings.peerOf(telegramChat(QStringLiteral("!ann:hs"))));
    RingRig accounts(StoryStripRig::FolderAccounts{QStringLiteral("L2")});
    const auto viaFirst = accounts.rings.peerOf(telegramChat(QStringLiteral("!bo:hs"), QStringLiteral("L9")));
    ASSERT_TRUE(viaFirst);
    EXPECT_EQ(viaFirst->account, QStringLiteral("L2"));
    // Another network's chat never looks at a strip, even with the same room.
    ChatSummary own = telegramChat(QStringLiteral("!ann:hs"));
    own.network = ChatNetwork::vantor;
    EXPECT_FALSE(rig.rings.peerOf(own));
}

TEST(StoryAvatarRing, ExpiredStoriesLeaveTheAvatarPlainAndAStripChangeIsTold) {
    RingRig rig;
    int told = 0;
    rig.rings.setChanged([&] { ++told; });
    const ChatSummary ann = telegramChat(QStringLiteral("!ann:hs"));
    ASSERT_TRUE(rig.rings.peerOf(ann));
    EXPECT_EQ(storyArcs(rig.rings.peerOf(ann)->peer), (std::vector<StoryArc>{StoryArc::read, StoryArc::unread}));

    rig.strip().read(5, 12);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(storyArcs(rig.rings.peerOf(ann)->peer), (std::vector<StoryArc>{StoryArc::read, StoryArc::read}));

    // The day passes: the stories expire, and the ring goes without a strip change.
    rig.clock->advance(24h);
    EXPECT_FALSE(rig.rings.peerOf(ann));
}

TEST(StoryAvatarRing, ATapOpensTheViewerOnThatPeerAlone) {
    RingRig rig;
    int made = 0;
    StoryAvatarRing ring(chatStoryRingsUsesOf(rig.container), 48, [&](int side, QWidget* parent) {
        ++made;
        auto* avatar = new QWidget(parent);
        avatar->setFixedSize(side, side);
        return avatar;
    });
    ring.setChat(telegramChat(QStringLiteral("!bo:hs"), QStringLiteral("L2")));
    ring.show();
    ASSERT_TRUE(ring.ringed());
    EXPECT_EQ(ring.objectName(), QStringLiteral("story-avatar-ring-!bo:hs"));
    EXPECT_EQ(ring.accessibleName(), QStringLiteral("Open stories"));
    EXPECT_EQ(ring.avatar()->width(), 42);  // shrunk inside the ring

    QTest::mouseClick(&ring, Qt::LeftButton, {}, QPoint(24, 24));
    ASSERT_EQ(rig.opened->size(), 1u);
    const StoryViewerOpen& open = rig.opened->front();
    EXPECT_EQ(open.account, QStringLiteral("L2"));
    ASSERT_EQ(open.peers.size(), 1u);
    EXPECT_EQ(open.peers.front().peer, 8);
    EXPECT_EQ(open.index, 0);
    EXPECT_FALSE(open.position);  // the viewer starts at the first unread story

    // The stories are hidden away: the avatar grows back and taps go through to the header.
    rig.strip(QStringLiteral("L2")).take(8);
    EXPECT_FALSE(ring.ringed());
    EXPECT_EQ(ring.avatar()->width(), 48);
    EXPECT_TRUE(ring.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(ring.accessibleName().isEmpty());
    EXPECT_TRUE(ring.objectName().isEmpty());
    QTest::mouseClick(&ring, Qt::LeftButton, {}, QPoint(24, 24));
    EXPECT_EQ(rig.opened->size(), 1u);
    EXPECT_EQ(made, 2);
}

TEST(StoryAvatarRing, WithoutAContainerNoChatIsRinged) {
    ChatStoryRings rings({});
    EXPECT_FALSE(rings.peerOf(telegramChat(QStringLiteral("!ann:hs"))));
    EXPECT_FALSE(rings.open(nullptr, telegramChat(QStringLiteral("!ann:hs"))));
}

TEST(StoryAvatarRing, TheRingsColoursFollowTheTheme) {
    const QRectF square(0, 0, 40, 40);
    const auto light = chatRingPainter({StoryArc::unread}, square, false, Qt::white);
    const auto dark = chatRingPainter({StoryArc::unread}, square, true, QColor(0x1E, 0x26, 0x32));
    EXPECT_EQ(light.unreadColours, (std::vector<QColor>{QColor(0xFF2C9EFCu), QColor(0xFF2FC183u)}));
    EXPECT_EQ(dark.unreadColours, (std::vector<QColor>{QColor(0xFF4AED55u), QColor(0xFF4DC3FFu)}));
    EXPECT_EQ(light.closeFriendsColours, (std::vector<QColor>{QColor(0xFF81CE2Du), QColor(0xFF18BD36u)}));
    EXPECT_EQ(light.readColour, StoryColors::read(Qt::white));
    EXPECT_EQ(light.distance, 0);
}

} // namespace
} // namespace tolm::test
