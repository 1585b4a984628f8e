// The chat list's row pages on their own, over recording Uses and a chat
// list that records what it is told: both pages made, the phone's without a
// scroll bar, the rows' gestures passed on, the scroll direction and the
// end of the shown page, and only the shown page's rows in view told.

#include "features/chat_list/list_rows.h"

#include "features/chat_list/chat_rows_view.h"
#include "support/fake_clock.h"
#include "support/fake_folder_ops.h"

#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace tolm::test::list_rows {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

// Keeps each report as a list of its own, so a test sees how many reports came as well as which
// ids they held.
struct ToldRows : FakeChatRows {
    std::vector<std::vector<QString>> inView;
    void chatsInView(std::vector<QString> ids) override { inView.push_back(std::move(ids)); }
};

class ListRowsTest : public ::testing::Test {
protected:
    // Builds the pages with callbacks that write to the fixture. Another call replaces the rows,
    // so a reference from an earlier call must not be used after it.
    ListRows& make(bool desktop) {
        ListRows::Uses uses;
        uses.desktop = desktop;
        uses.clock = std::make_shared<FakeClock>();
        uses.chatList = groupRef(service, &ChatService::chatList);
        uses.media = groupRef(service, &ChatService::media);
        // The gestures write a word and an id into one log, so a single comparison checks which
        // callback ran, for which row and in what order.
        uses.onTap = [this](const QString& id) { log.push_back(q("tap ") + id); };
        uses.onPreview = [this](const QString& id, QPoint) { log.push_back(q("preview ") + id); };
        uses.onLongPress = [this](const QString& id) { log.push_back(q("press ") + id); };
        // Leaving the rows is reported as no id, which is logged as a dash.
        uses.onHover = [this](const std::optional<QString>& id) { log.push_back(q("hover ") + id.value_or(q("-"))); };
        // Logs the first id of the new order, which is enough for the one-row order used here.
        uses.onReorder = [this](const std::vector<QString>& ids) { log.push_back(q("order ") + ids.front()); };
        uses.onSwipe = [this](const QString& id, RowSwipe) { log.push_back(q("swipe ") + id); };
        uses.onSection = [this](const QString& id) { log.push_back(q("section ") + id); };
        uses.onScrolled = [this](std::optional<bool> start) { scrolls.push_back(start); };
        uses.onEnd = [this] { ++ends; };
        rows = std::make_unique<ListRows>(pages, std::move(uses));
        return *rows;
    }
    ToldRows chatRows;
    FakeFolderOps folderOps;
    // Built over the two fakes declared before it, which therefore outlive it. What the pages
    // report through the service ends up in chatRows, where the tests read it.
    std::shared_ptr<ChatService> service = std::make_shared<ChatListService>(chatRows, folderOps);
    QWidget pages;
    std::unique_ptr<ListRows> rows;
    std::vector<QString> log;
    std::vector<std::optional<bool>> scrolls;
    int ends = 0;
};

TEST_F(ListRowsTest, BothPagesAreMadeAndOnlyTheDesktopsScrollsByABar) {
    auto& phone = make(false);
    ASSERT_NE(phone.current(), nullptr);
    ASSERT_NE(phone.target(), nullptr);
    EXPECT_NE(phone.current(), phone.target());
    // Asked relative to the parent, because pages itself is never shown here and isVisible() would
    // be false for both views.
    EXPECT_FALSE(phone.target()->isVisibleTo(&pages)) << "the slide's page waits hidden";
    EXPECT_EQ(phone.current()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(make(true).current()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST_F(ListRowsTest, TheRowsGesturesReachTheScreen) {
    auto& r = make(false);
    // The signals are raised by hand on both views, since either page must pass its gestures on.
    // The log has to hold the same six entries twice, first from the shown page and then from the
    // waiting one.
    for (ChatRowsView* view : {r.current(), r.target()}) {
        Q_EMIT view->tapped(q("a"));
        Q_EMIT view->longPressed(q("b"), QPoint());
        Q_EMIT view->hoveredChanged(q("c"));
        Q_EMIT view->reordered({q("d")});
        Q_EMIT view->swiped(q("e"), RowSwipe::read);
        Q_EMIT view->sectionTapped(q("f"));
    }
    const std::vector<QString> once = {q("tap a"),   q("press b"),   q("hover c"),
                                       q("order d"), q("swipe e"), q("section f")};
    std::vector<QString> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(log, twice);
}

TEST_F(ListRowsTest, OnlyTheShownPageTellsItsRowsInView) {
    auto& r = make(false);
    // The waiting page reports first and must leave no trace: the list expected below holds the
    // shown page's report alone.
    Q_EMIT r.target()->rowsInViewChanged({q("t")});
    Q_EMIT r.current()->rowsInViewChanged({q("a"), q("b")});
    EXPECT_EQ(chatRows.inView, (std::vector<std::vector<QString>>{{q("a"), q("b")}}));
}

TEST_F(ListRowsTest, ScrollingTellsItsDirectionAndTheShownPagesEnd) {
    auto& r = make(false);
    QScrollBar* bar = r.current()->verticalScrollBar();
    // The range is set by hand because there are no rows to scroll. The value stays at 0, so this
    // step reports no scrolling.
    bar->setRange(0, 500);
    bar->setValue(200);
    bar->setValue(100);
    bar->setValue(500);
    bar->setValue(0);
    // True means towards the start. From 0 the bar goes to 200 (false), back to 100 (true), on to
    // 500 (false) and back to 0 (true). Of these stops only 500 is the range's end, so the end is
    // told once.
    EXPECT_EQ(scrolls, (std::vector<std::optional<bool>>{false, true, false, true}));
    EXPECT_EQ(ends, 1) << "only at the end";
    QScrollBar* other = r.target()->verticalScrollBar();
    other->setRange(0, 100);
    other->setValue(100);
    EXPECT_EQ(ends, 1) << "the slide's page has no end to reach";
    // The waiting page's move is still passed on as a fifth scroll report; what it does not do is
    // count as reaching the end.
    EXPECT_EQ(scrolls.size(), 5u);
}

// The optional function changes the summary before it is frozen as const. An empty one is skipped,
// as calling it would throw.
ChatSummaryPtr summary(const char* id, std::function<void(ChatSummary&)> set = {}) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    if (set) set(s);
    return std::make_shared<const ChatSummary>(s);
}

TEST(ChatOpeningTest, ARowOpensItsChatAForumsTopicOrAFoundMessage) {
    const QDateTime noon(QDate(2026, 1, 1), QTime(12, 0));
    const auto forum = [](ChatSummary& s) { s.isForum = true; };
    // Returns a setter that places a topic some minutes after noon. The inner function captures by
    // value, because it runs after the outer call has returned.
    const auto topicAt = [noon](int minutes, bool general = false) {
        return [noon, minutes, general](ChatSummary& s) {
            s.forumId = q("forum");
            s.isGeneralTopic = general;
            s.lastActivity = noon.addSecs(minutes * 60);
        };
    };
    // The general topic is the older one, at minute 1 against minute 30, so choosing it shows that
    // being general outweighs being newest.
    const std::vector<ChatSummaryPtr> withGeneral = {summary("plain"), summary("forum", forum),
                                                     summary("t-new", topicAt(30)), summary("t-gen", topicAt(1, true))};
    // The newer topic stands last, so picking the first topic in the list would give "t-old" and
    // fail.
    const std::vector<ChatSummaryPtr> noGeneral = {summary("forum", forum), summary("t-old", topicAt(1)),
                                                   summary("t-new", topicAt(30))};
    // Maps a found row's key to its chat and message. The second entry names a chat that is in
    // neither list, so although the row is known there is nothing to open.
    const FoundRows found = {{q("found-plain-$m"), {q("plain"), q("$m")}}, {q("found-gone-$m"), {q("gone"), q("$m")}}};
    using K = ChatOpening::Kind;
    struct Case {
        const char* name;
        const char* row;
        const std::vector<ChatSummaryPtr>* chats;
        // Decides what a tap on a forum's row gives: the forum itself when true, otherwise one of
        // its topics.
        bool forumOpens;
        // Holds the kind, the chat to open, the chat whose row stands for it and the message. For
        // a forum's topic the two ids differ, as in "t-gen" under "forum". No value means that the
        // tap opens nothing.
        std::optional<ChatOpening> opens;
    };
    const Case cases[] = {
        {"a chat", "plain", &withGeneral, false, ChatOpening{K::chat, q("plain"), q("plain"), {}}},
        {"a forum shown by its owner", "forum", &withGeneral, true, ChatOpening{K::forum, q("forum"), q("forum"), {}}},
        {"a forum's general topic", "forum", &withGeneral, false, ChatOpening{K::chat, q("t-gen"), q("forum"), {}}},
        {"else its newest topic", "forum", &noGeneral, false, ChatOpening{K::chat, q("t-new"), q("forum"), {}}},
        {"a found message", "found-plain-$m", &withGeneral, false,
         ChatOpening{K::found, q("plain"), q("plain"), q("$m")}},
        {"a found message of a chat gone", "found-gone-$m", &withGeneral, false, std::nullopt},
        {"a chat gone", "gone", &withGeneral, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openingOf(q(c.row), *c.chats, found, c.forumOpens, AppLocalizationsEn()), c.opens);
    }
}

} // namespace tolm::test::list_rows
