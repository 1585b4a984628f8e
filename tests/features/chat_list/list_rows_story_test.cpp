// Story rings on the chat list's rows: a Telegram chat whose peer has live
// stories is painted ringed, a tap on its avatar opens the viewer on that
// peer while a tap elsewhere opens the chat, and a chat without stories
// opens from its avatar as before.

#include "features/chat_list/list_rows.h"

#include "features/chat_list/chat_rows_view.h"
#include "features/stories/story_strip_rig.h"

#include "support/settle.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using namespace tolm::chatlist;

ChatSummaryPtr storyRowChat(const QString& id, ChatNetwork network) {
    ChatSummary s;
    s.id = id;
    s.title = QStringLiteral("Ann");
    s.isDirect = true;
    s.network = network;
    return std::make_shared<const ChatSummary>(s);
}

TEST(ListRowsStories, ARingedAvatarOpensTheStoriesAndTheRestOfTheRowTheChat) {
    StoryStripRig rig;
    rig.service->ops.strips[std::nullopt] =
        TelegramStories::of({storyPeer(storyPeerJson(5, 0, {1, 2}, QStringLiteral("!tg:hs")))});
    QWidget pages;
    pages.resize(390, 600);
    std::vector<QString> taps;
    ListRows::Uses uses;
    uses.clock = rig.clock;
    uses.onTap = [&](const QString& id) { taps.push_back(id); };
    uses.storyRings = chatStoryRingsUsesOf(rig.container);
    ListRows rows(pages, std::move(uses));
    ChatRowsView* view = rows.current();
    view->resize(390, 600);
    view->show();
    // The same room id on another network has no ring.
    view->setEntries({RowEntry{storyRowChat(QStringLiteral("!tg:hs"), ChatNetwork::telegram)},
                      RowEntry{storyRowChat(QStringLiteral("!own:hs"), ChatNetwork::vantor)}});
    settle();

    auto centreOf = [&](const QString& id, const QString& part) {
        const TileLayout* layout = view->layoutOf(id);
        return layout->rect(part).translated(0, view->rowTop(id).value_or(0)).center().toPoint();
    };
    EXPECT_FALSE(view->extrasOf(*view->entries()[0].chat).story.empty());
    EXPECT_TRUE(view->extrasOf(*view->entries()[1].chat).story.empty());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(QStringLiteral("!tg:hs"), QStringLiteral("avatar")));
    ASSERT_EQ(rig.opened->size(), 1u);
    EXPECT_EQ(rig.opened->front().peers.front().peer, 5);
    EXPECT_TRUE(taps.empty());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(QStringLiteral("!tg:hs"), QStringLiteral("title")));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(QStringLiteral("!own:hs"), QStringLiteral("avatar")));
    EXPECT_EQ(taps, (std::vector<QString>{QStringLiteral("!tg:hs"), QStringLiteral("!own:hs")}));
    EXPECT_EQ(rig.opened->size(), 1u);

    // Hidden from the row: the avatar opens the chat again.
    rig.strip().take(5);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(QStringLiteral("!tg:hs"), QStringLiteral("avatar")));
    EXPECT_EQ(taps.back(), QStringLiteral("!tg:hs"));
    EXPECT_EQ(rig.opened->size(), 1u);
}

} // namespace
} // namespace tolm::test
