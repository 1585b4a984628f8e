// The header's avatar inside the story ring of a Telegram chat with live
// stories: a tap on the ring opens the viewer, not the chat's info; without
// stories the avatar taps through to the info as before.

#include "features/conversation/chat_header.h"

#include "features/stories/story_strip_rig.h"
#include "widgets/theme/theme.h"

#include "support/settle.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

TEST(ChatHeaderStories, TheRingedAvatarOpensTheStoriesAndTheTitleTheInfo) {
    StoryStripRig rig;
    rig.service->ops.strips[std::nullopt] =
        TelegramStories::of({storyPeer(storyPeerJson(5, 0, {1}, QStringLiteral("!tg:hs")))});
    ThemeScope scope{Theme::light(false)};
    auto* header = new ChatHeader(&scope);
    auto* column = new QVBoxLayout(&scope);
    column->addWidget(header);
    header->setStoryRings(chatStoryRingsUsesOf(rig.container));
    header->restyle();
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.resize(390, 120);
    scope.show();
    ChatSummary chat;
    chat.id = QStringLiteral("!tg:hs");
    chat.title = QStringLiteral("Ann");
    chat.isDirect = true;
    chat.network = ChatNetwork::telegram;
    header->showChat(&chat, std::nullopt);
    header->setOffers(false, false, true);
    settle();

    StoryAvatarRing* ring = header->storyRing();
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(ring->ringed());
    EXPECT_EQ(ring, scope.findChild<StoryAvatarRing*>(QStringLiteral("story-avatar-ring-!tg:hs")));
    EXPECT_TRUE(scope.findChild<QWidget*>(QStringLiteral("chat-avatar")));
    QSignalSpy info(header, &ChatHeader::infoClicked);
    QTest::mouseClick(ring, Qt::LeftButton, {}, ring->rect().center());
    EXPECT_EQ(rig.opened->size(), 1u);
    EXPECT_EQ(info.count(), 0);

    // The stories go: the same tap reaches the info.
    rig.strip().take(5);
    EXPECT_FALSE(ring->ringed());
    QWidget* area = scope.findChild<QWidget*>(QStringLiteral("chat-header"));
    QTest::mouseClick(area, Qt::LeftButton, {}, ring->geometry().center());
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(rig.opened->size(), 1u);
}

} // namespace
} // namespace tolm::test
