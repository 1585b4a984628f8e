// The main list divided by network on the chat list: section headers in the
// painted list, rows placed under them, folding a section from its header
// stored in the folder set, and the folded header's counter.

#include "features/chat_list/network_sections.h"

#include "data/providers.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/chat_list_screen.h"
#include "support/fake_clock.h"
#include "support/fake_folder_ops.h"
#include "widgets/power_saving.h"
#include "widgets/provider_scope.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test::network_sections {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

// The id doubles as the title, and the chats share one lastActivity, so no chat counts as newer
// than another.
ChatSummaryPtr chat(const char* id, ChatNetwork network, std::int64_t unread = 0, bool muted = false) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.isDirect = true;
    s.network = network;
    s.unreadCount = unread;
    s.isMuted = muted;
    s.lastActivity = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
    return std::make_shared<const ChatSummary>(s);
}

using Rows = test::FakeChatRows;
using Service = test::ChatListService;

// The tests feed chats through rows and the folder set through folderOps; the service joins both,
// the scope hands it to the screen, and results are read from the screen's rows view. Members are
// initialised in the order declared, so rows and folderOps must stand before service, and service
// and clock before scope. With the fake clock in the scope, a test moves an animation on by
// calling advance.
class NetworkSectionsTest : public ::testing::Test {
protected:
    ChatListScreen& make(bool divide) {
        ChatFolders set;
        set.divideMainByNetwork = divide;
        set.showTelegramOnMain = true;
        // The set is stored before the screen is built, so its first list is already divided or
        // not as the test asked.
        folderOps.store(set);
        screen = new ChatListScreen(chatListUsesOf(scope.container()), {});
        scope.setChild(screen);
        // The tests click and hit-test at real coordinates, such as x = 100, so the screen needs a
        // size and has to be shown.
        scope.resize(400, 700);
        scope.show();
        return *screen;
    }
    std::vector<QString> rowIds() const {
        std::vector<QString> out;
        for (const RowEntry& e : screen->rows()->entries()) out.push_back(e.chat->id);
        return out;
    }

    Rows rows;
    FakeFolderOps folderOps;
    std::shared_ptr<Service> service = std::make_shared<Service>(rows, folderOps);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    ChatListScreen* screen = nullptr;
};

TEST_F(NetworkSectionsTest, HeadersStandBeforeTheirSectionsRows) {
    // The networks are interleaved on purpose: t1, v1, t2, v2 must be gathered into two sections,
    // with vantor first although a telegram chat leads the feed.
    rows.feed->emit({chat("t1", ChatNetwork::telegram, 2, true), chat("v1", ChatNetwork::vantor),
                     chat("t2", ChatNetwork::telegram, 1, true), chat("v2", ChatNetwork::vantor)});
    auto& s = make(true);
    ChatRowsView* view = s.rows();
    ASSERT_EQ(view->sections().size(), 2u);
    EXPECT_EQ(view->sections()[0].id, q("vantor"));
    EXPECT_EQ(view->sections()[0].title, q("Tolm"));
    EXPECT_EQ(view->sections()[1].id, q("telegram"));
    // start is an index into the entries, where headers do not count: two vantor rows take 0 and
    // 1, so telegram starts at 2.
    EXPECT_EQ(view->sections()[1].start, 2u);
    EXPECT_EQ(rowIds().size(), 4u);
    // Each header pushes the rows under it down by its height.
    const double h = view->rowHeight(), head = view->sectionHeight();
    // If a row were 70 high and a header 30, the first row would start at 30 and the third at 2 *
    // 70 + 2 * 30 = 200.
    EXPECT_DOUBLE_EQ(*view->rowTop(rowIds()[0]), head);
    EXPECT_DOUBLE_EQ(*view->rowTop(rowIds()[2]), 2 * h + 2 * head);
    // A point on a header belongs to no row, while one pixel below the first header is already row
    // 0.
    EXPECT_FALSE(view->rowAt(QPointF(100, head / 2)).has_value());
    EXPECT_EQ(view->rowAt(QPointF(100, head + 1)), std::optional<std::size_t>(0));
    EXPECT_EQ(view->rowAt(QPointF(100, 2 * h + 2 * head + 1)), std::optional<std::size_t>(2));
}

TEST_F(NetworkSectionsTest, TappingAHeaderFoldsTheSectionAndStoresIt) {
    rows.feed->emit({chat("t1", ChatNetwork::telegram, 2, true), chat("v1", ChatNetwork::vantor),
                     chat("t2", ChatNetwork::telegram, 1, true)});
    auto& s = make(true);
    const auto rect = s.rows()->sectionRect(q("telegram"));
    ASSERT_TRUE(rect.has_value());
    // The click goes to the viewport because a scroll area takes its mouse input there, and
    // sectionRect is used in the same coordinates.
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, rect->center().toPoint());
    QCoreApplication::processEvents();
    ASSERT_TRUE(folderOps.document.has_value());
    EXPECT_EQ((*folderOps.document)["main_sections_folded"], nlohmann::json::array({"telegram"}));
    EXPECT_EQ(rowIds(), std::vector<QString>{q("v1")});
    // The folded section keeps its header at index 1 although its rows have left the entries.
    const SectionHead& folded = s.rows()->sections()[1];
    EXPECT_TRUE(folded.folded);
    // The counter counts unread chats, not messages: t1 has 2 unread and t2 has 1, which makes 2
    // chats and not 3.
    EXPECT_EQ(folded.unread, 2);
    EXPECT_TRUE(folded.onlyMuted);
    // The chevron turns a quarter over 200 ms.
    EXPECT_LT(s.rows()->sectionTurn(q("telegram")), 1);
    clock->advance(std::chrono::milliseconds(100));
    const double half = s.rows()->sectionTurn(q("telegram"));
    EXPECT_GT(half, 0.5);  // eased out: past half way at half time
    EXPECT_LT(half, 1);
    // This brings the time to 250 ms, past the 200 ms of the turn, so the value must rest at
    // exactly 1 and not overshoot.
    clock->advance(std::chrono::milliseconds(150));
    EXPECT_DOUBLE_EQ(s.rows()->sectionTurn(q("telegram")), 1);
    EXPECT_DOUBLE_EQ(s.rows()->sectionTurn(q("vantor")), 0);
    // Tapped again, it opens.
    s.toggleSection(q("telegram"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rowIds().size(), 3u);
}

TEST_F(NetworkSectionsTest, FoldedRowsCloseAndOpenWithTheChevron) {
    rows.feed->emit({chat("v1", ChatNetwork::vantor), chat("v2", ChatNetwork::vantor),
                     chat("t1", ChatNetwork::telegram)});
    auto& s = make(true);
    ChatRowsView* view = s.rows();
    const double h = view->rowHeight(), head = view->sectionHeight();
    // A missing header gives an empty rect with top 0, which fails the checks below because they
    // expect at least one header's height.
    const auto telegramTop = [&] { return view->sectionRect(q("telegram")).value_or(QRectF()).top(); };
    const double openTop = telegramTop();
    // Above the telegram header stand the vantor header and its two rows.
    EXPECT_DOUBLE_EQ(openTop, head + 2 * h);

    s.toggleSection(q("vantor"));
    QCoreApplication::processEvents();
    // The rows are gone from the list but still drawn while they close.
    EXPECT_EQ(rowIds(), std::vector<QString>{q("t1")});
    EXPECT_DOUBLE_EQ(view->sectionRowsHeight(q("vantor")), 2 * h);
    clock->advance(std::chrono::milliseconds(100));
    const double half = view->sectionRowsHeight(q("vantor"));
    EXPECT_GT(half, 0);
    EXPECT_LT(half, h);  // eased out: more than half closed at half time
    // The lower section follows the closing rows frame by frame, so its header sits at whatever
    // height is left of them.
    EXPECT_DOUBLE_EQ(telegramTop(), head + half);
    // The closing rows take no taps.
    EXPECT_FALSE(view->rowAt(QPointF(100, head + 1)).has_value());
    clock->advance(std::chrono::milliseconds(150));
    EXPECT_DOUBLE_EQ(view->sectionRowsHeight(q("vantor")), 0);
    EXPECT_DOUBLE_EQ(telegramTop(), head);
    // With vantor closed, two headers stand above t1, and t1 is now index 0 because the folded
    // rows are no longer entries.
    EXPECT_EQ(view->rowAt(QPointF(100, 2 * head + 1)), std::optional<std::size_t>(0));

    s.toggleSection(q("vantor"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rowIds().size(), 3u);
    // Opening runs the other way round: the three entries are back at once, but the drawn height
    // still starts from 0.
    EXPECT_DOUBLE_EQ(view->sectionRowsHeight(q("vantor")), 0);
    EXPECT_EQ(view->rowAt(QPointF(100, 2 * head + 1)), std::optional<std::size_t>(2));  // t1, not yet pushed down
    clock->advance(std::chrono::milliseconds(100));
    // The opening is eased out too, so at half time more than one of the two rows' height is
    // showing.
    EXPECT_GT(view->sectionRowsHeight(q("vantor")), h);
    EXPECT_LT(view->sectionRowsHeight(q("vantor")), 2 * h);
    clock->advance(std::chrono::milliseconds(150));
    EXPECT_DOUBLE_EQ(view->sectionRowsHeight(q("vantor")), 2 * h);
    EXPECT_DOUBLE_EQ(telegramTop(), openTop);
    EXPECT_EQ(view->rowAt(QPointF(100, head + h + 1)), std::optional<std::size_t>(1));
}

// The view is driven directly, with no screen or service. No clock is advanced either, so the
// values read right after setSectioned must already be the final ones.
TEST(NetworkSectionRows, WithChatMotionOffTheyFoldAtOnce) {
    PowerSavingScope scope(PowerSaving{true, true, false});
    auto* view = new ChatRowsView(&scope);
    scope.resize(400, 600);
    view->resize(400, 600);
    std::vector<RowEntry> entries;
    for (const char* id : {"v1", "t1", "t2"}) {
        RowEntry e;
        // The first letter of the id picks the network: v1 is vantor, t1 and t2 are telegram.
        e.chat = chat(id, id[0] == 'v' ? ChatNetwork::vantor : ChatNetwork::telegram);
        entries.push_back(e);
    }
    // The last value of a head is the index of its section's first row: 0 for vantor and, after
    // its single row, 1 for telegram.
    const auto heads = [](bool folded) {
        SectionHead v{q("vantor"), q("Tolm"), ChatNetwork::vantor, false, 0, false, false, 0};
        SectionHead t{q("telegram"), q("Telegram"), ChatNetwork::telegram, folded, 0, false, false, 1};
        return std::vector<SectionHead>{v, t};
    };
    view->setSectioned(entries, heads(false));
    EXPECT_DOUBLE_EQ(view->sectionRowsHeight(q("telegram")), 2 * view->rowHeight());
    // Folding takes two things from the caller: the section's rows are left out of the entries and
    // its head is marked folded.
    view->setSectioned({entries[0]}, heads(true));
    EXPECT_DOUBLE_EQ(view->sectionRowsHeight(q("telegram")), 0);
    EXPECT_DOUBLE_EQ(view->sectionTurn(q("telegram")), 1);
    view->setSectioned(entries, heads(false));
    EXPECT_DOUBLE_EQ(view->sectionRowsHeight(q("telegram")), 2 * view->rowHeight());
    EXPECT_DOUBLE_EQ(view->sectionTurn(q("telegram")), 0);
}

TEST_F(NetworkSectionsTest, HeadersDoNotFoldWhileChatsAreSelected) {
    rows.feed->emit({chat("v1", ChatNetwork::vantor), chat("t1", ChatNetwork::telegram)});
    auto& s = make(true);
    s.toggleSelected(q("v1"));
    const auto rect = s.rows()->sectionRect(q("telegram"));
    ASSERT_TRUE(rect.has_value());
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, rect->center().toPoint());
    QCoreApplication::processEvents();
    // The count is still 0 although make() stored a set, so store() is not counted as a write and
    // a single write by the tap would show.
    EXPECT_EQ(folderOps.writes, 0);
    EXPECT_FALSE(s.rows()->sections()[1].folded);
}

TEST_F(NetworkSectionsTest, OneSectionOrTheSettingOffDrawsNoHeaders) {
    rows.feed->emit({chat("v1", ChatNetwork::vantor), chat("v2", ChatNetwork::vantor)});
    auto& s = make(true);
    EXPECT_TRUE(s.rows()->sections().empty());
    // A new feed reaches the same screen without a rebuild: a second network brings the headers
    // in.
    rows.feed->emit({chat("v1", ChatNetwork::vantor), chat("t1", ChatNetwork::telegram)});
    EXPECT_EQ(s.rows()->sections().size(), 2u);
    // divideMainByNetwork is left at its default here, which the check below relies on being off.
    ChatFolders off;
    off.showTelegramOnMain = true;
    folderOps.store(off);
    EXPECT_TRUE(s.rows()->sections().empty());
}

TEST(TolmSign, DrawsTheDiscAndTheFigureInsideTheBox) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the alpha check outside the disc
    // would mean nothing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintTolmSign(p, QRectF(0, 0, 48, 48), QColor(Qt::blue), QColor(Qt::white));
    p.end();
    // The centre is (24, 24) and the radius at most 24, while (1, 1) lies about 32.5 away from it.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);        // outside the disc
    // This point is 16 below the centre, inside the disc, but below the figure, whose box ends at
    // 24 + 12.48 = 36.48.
    EXPECT_EQ(image.pixelColor(24, 40).rgb(), QColor(Qt::blue).rgb());
    // The first dot sits at (180, 177) of the 760 grid, 0.52 of the side.
    const double unit = 48 * 0.52 / 760, origin = 24 - 48 * 0.52 / 2;
    // With unit = 24.96 / 760, about 0.0328, and origin = 11.52, the dot lands near (17.4, 17.3),
    // which is pixel (17, 17).
    EXPECT_EQ(image.pixelColor(int(origin + 180 * unit), int(origin + 177 * unit)).rgb(), QColor(Qt::white).rgb());
}

} // namespace tolm::test::network_sections
