// The painted chat rows: taps, secondary clicks, the desktop press-and-hold
// preview on the fake clock (only with a preview to open), dragging pinned rows into a new order, rows
// kept by id across new lists, and only the rows in view measured.

#include "features/chat_list/chat_rows_view.h"

#include "support/fake_clock.h"
#include "widgets/animation_ticker.h"
#include "widgets/badges.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme_scale.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tolm::test::painted_rows {

using namespace tolm::chatlist;
using namespace std::chrono_literals;

QString q(const char* s) { return QString::fromUtf8(s); }

ChatSummaryPtr rowChat(const QString& id, bool forum = false) {
    ChatSummary s;
    s.id = id;
    s.title = id;
    s.isDirect = true;
    s.isForum = forum;
    return std::make_shared<const ChatSummary>(s);
}

std::vector<RowEntry> rowsOf(int count, int pinnedCount = 0, bool handles = false) {
    std::vector<RowEntry> out;
    for (int i = 0; i < count; ++i) {
        RowEntry e;
        e.chat = rowChat(q("c") + QString::number(i));
        e.pinned = i < pinnedCount;
        e.handle = handles && e.pinned;
        e.pinIndex = e.pinned ? i : -1;
        out.push_back(e);
    }
    return out;
}

// What the preview action was asked to open.
struct Previews {
    std::vector<QString> ids;
    std::size_t size() const { return ids.size(); }
    ChatRowsView::PreviewAction action() {
        return [this](const QString& id, QPoint) { ids.push_back(id); };
    }
};

struct RowsFixture {
    explicit RowsFixture(bool desktop) : scope(Theme::light(desktop)) {
        view = new ChatRowsView(&scope);
        view->setClock(clock);
        view->setTicker(ticker);
        scope.resize(400, 600);
        view->resize(400, 600);
        scope.show();
    }
    QPoint rowPoint(int index, double x = 200) const {
        return QPoint(static_cast<int>(x), static_cast<int>(view->rowHeight() * index + view->rowHeight() / 2));
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<AnimationTicker> ticker = std::make_shared<AnimationTicker>(clock);
    ThemeScope scope;
    ChatRowsView* view = nullptr;
};

TEST(ChatRowsMoves, PinOrderAfterAMove) {
    const std::vector<QString> ids{q("a"), q("b"), q("c"), q("d")};
    const struct {
        int from, to;
        std::vector<QString> want;
    } cases[] = {
        {2, 0, {q("c"), q("a"), q("b"), q("d")}},  // the third of four to the top
        {0, 3, {q("b"), q("c"), q("d"), q("a")}},
        {1, 2, {q("a"), q("c"), q("b"), q("d")}},
        {1, 1, ids},
        {-1, 2, ids},
        {0, 4, ids},
    };
    for (const auto& c : cases) EXPECT_EQ(movedPins(ids, c.from, c.to), c.want) << c.from << "->" << c.to;
}

// Pulling the list down past its top: a press that moves down at the top
// (no tap then), or a touchpad scrolling up there; the release or the end
// of the scroll ends the pull. Away from the top a scroll just scrolls.
TEST(ChatRowsView, ADragOrTouchpadScrollPastTheTopIsAPull) {
    RowsFixture f(false);
    f.view->setEntries(rowsOf(30));
    f.view->setPullable([] { return true; });
    QSignalSpy pulls(f.view, &ChatRowsView::pulledPastTop);
    QSignalSpy ends(f.view, &ChatRowsView::pullEnded);
    QSignalSpy taps(f.view, &ChatRowsView::tapped);
    QWidget* viewport = f.view->viewport();
    const QPoint from = f.rowPoint(1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, 5));
    EXPECT_EQ(pulls.size(), 0) << "a small move is no pull yet";
    QTest::mouseMove(viewport, from + QPoint(0, 20));
    QTest::mouseMove(viewport, from + QPoint(0, 50));
    QTest::mouseMove(viewport, from + QPoint(0, 40));  // back up adds nothing
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, 40));
    ASSERT_EQ(pulls.size(), 2);
    EXPECT_DOUBLE_EQ(pulls.at(0).at(0).toDouble() + pulls.at(1).at(0).toDouble(), 50);
    EXPECT_EQ(ends.size(), 1);
    EXPECT_EQ(taps.size(), 0) << "a pull is no tap";

    const auto wheel = [&](QPoint pixels, Qt::ScrollPhase phase) {
        QWheelEvent event(QPointF(from), QPointF(viewport->mapToGlobal(from)), pixels, pixels * 2, Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    wheel(QPoint(0, 30), Qt::ScrollUpdate);
    ASSERT_EQ(pulls.size(), 3);
    EXPECT_DOUBLE_EQ(pulls.at(2).at(0).toDouble(), 30);
    EXPECT_EQ(f.view->verticalScrollBar()->value(), 0);
    wheel(QPoint(), Qt::ScrollEnd);
    EXPECT_EQ(ends.size(), 2);

    f.view->verticalScrollBar()->setValue(200);
    wheel(QPoint(0, 30), Qt::ScrollUpdate);
    EXPECT_EQ(pulls.size(), 3) << "away from the top the list scrolls";
}

// With nothing to reveal, a press that wanders down at the top stays a tap
// and a touchpad's scroll there is no pull.
TEST(ChatRowsView, NothingToRevealMeansNoPull) {
    RowsFixture f(false);
    f.view->setEntries(rowsOf(30));
    f.view->setPullable([] { return false; });
    QSignalSpy pulls(f.view, &ChatRowsView::pulledPastTop);
    QSignalSpy taps(f.view, &ChatRowsView::tapped);
    QWidget* viewport = f.view->viewport();
    const QPoint from = f.rowPoint(1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, 10));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, 10));
    EXPECT_EQ(pulls.size(), 0);
    EXPECT_EQ(taps.size(), 1) << "a shaky click still opens its row";
    QWheelEvent event(QPointF(from), QPointF(viewport->mapToGlobal(from)), QPoint(0, 30), QPoint(0, 60), Qt::NoButton,
                      Qt::NoModifier, Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(viewport, &event);
    EXPECT_EQ(pulls.size(), 0);
}

TEST(ChatRowsView, TapsAndSecondaryClicksReportTheirRow) {
    RowsFixture f(true);
    auto entries = rowsOf(5);
    entries[3].menu = false;
    f.view->setEntries(entries);
    QSignalSpy taps(f.view, &ChatRowsView::tapped);
    QSignalSpy menus(f.view, &ChatRowsView::longPressed);

    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(2));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.at(0).at(0).toString(), q("c2"));

    QTest::mouseClick(f.view->viewport(), Qt::RightButton, {}, f.rowPoint(1));
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.at(0).at(0).toString(), q("c1"));
    EXPECT_EQ(taps.size(), 1);

    // A row without a menu opens none.
    QTest::mouseClick(f.view->viewport(), Qt::RightButton, {}, f.rowPoint(3));
    EXPECT_EQ(menus.size(), 1);
    // Below the last row nothing is hit.
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(8));
    EXPECT_EQ(taps.size(), 1);
}

TEST(ChatRowsView, ALeadBeforeTheRowsScrollsWithThem) {
    RowsFixture f(true);
    f.view->setEntries(rowsOf(3));  // far shorter than the view
    const double h = f.view->rowHeight();
    QScrollBar* bar = f.view->verticalScrollBar();
    f.view->setLead(89);
    EXPECT_EQ(*f.view->rowTop(q("c0")), 89);
    EXPECT_EQ(bar->maximum(), 0) << "a plain lead does not make a short list scroll";
    QSignalSpy taps(f.view, &ChatRowsView::tapped);
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(200, 40));
    EXPECT_TRUE(taps.isEmpty()) << "the lead holds no row";
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(200, static_cast<int>(89 + h * 1.5)));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.at(0).at(0).toString(), q("c1"));

    // A lead that scrolls away does so over a short list too.
    f.view->setLead(89, true);
    EXPECT_EQ(bar->maximum(), 89);
    bar->setValue(89);
    EXPECT_EQ(*f.view->rowTop(q("c0")), 0);
}

TEST(ChatRowsView, DesktopHoldOnTheAvatarOpensThePreviewAndSwallowsTheTap) {
    struct Case {
        const char* name;
        double x;
        bool forum;
        Qt::KeyboardModifiers modifiers;
        std::chrono::milliseconds hold;
        bool preview;
    };
    const Case cases[] = {
        {"a one-second hold on the avatar", 30, false, {}, 1000ms, true},
        {"released before the second", 30, false, {}, 999ms, false},
        {"outside the avatar zone", 68, false, {}, 2000ms, false},
        {"Alt-press anywhere, at once", 300, false, Qt::AltModifier, 0ms, true},
        {"never on a forum", 30, true, {}, 2000ms, false},
        {"never on a forum with Alt", 300, true, Qt::AltModifier, 0ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowsFixture f(true);
        auto entries = rowsOf(3);
        entries[1].chat = rowChat(q("c1"), c.forum);
        f.view->setEntries(entries);
        Previews previews;
        f.view->setPreviewAction(previews.action());
        QSignalSpy taps(f.view, &ChatRowsView::tapped);
        QTest::mousePress(f.view->viewport(), Qt::LeftButton, c.modifiers, f.rowPoint(1, c.x));
        f.clock->advance(c.hold);
        QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, c.modifiers, f.rowPoint(1, c.x));
        EXPECT_EQ(previews.size(), c.preview ? 1 : 0);
        EXPECT_EQ(taps.size(), c.preview ? 0 : 1);
    }
}

// Until a page gives a preview to open, neither gesture exists: Alt and a
// long hold on the avatar are plain taps, and no hold timer runs.
TEST(ChatRowsView, WithoutAPreviewTheGesturesAreTaps) {
    RowsFixture f(true);
    f.view->setEntries(rowsOf(3));
    // The rows in view told first: the timer left is the hold's alone.
    f.clock->advance(2 * ChatRowsView::kViewSettle);
    QSignalSpy taps(f.view, &ChatRowsView::tapped);
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, Qt::AltModifier, f.rowPoint(0, 200));
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, Qt::AltModifier, f.rowPoint(0, 200));
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(1, 30));
    EXPECT_EQ(f.clock->pendingTimers(), 0u);
    f.clock->advance(2s);
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(1, 30));
    ASSERT_EQ(taps.size(), 2);
    EXPECT_EQ(taps.at(0).at(0).toString(), q("c0"));
    EXPECT_EQ(taps.at(1).at(0).toString(), q("c1"));
}

TEST(ChatRowsView, MovingOutOfTheAvatarZoneCancelsTheHold) {
    RowsFixture f(true);
    f.view->setEntries(rowsOf(3));
    Previews previews;
    f.view->setPreviewAction(previews.action());
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(0, 20));
    QTest::mouseMove(f.view->viewport(), f.rowPoint(0, 80));
    f.clock->advance(2s);
    EXPECT_EQ(previews.size(), 0);
}

TEST(ChatRowsView, PhoneHasNoPressAndHoldPreview) {
    RowsFixture f(false);
    f.view->setEntries(rowsOf(3));
    Previews previews;
    f.view->setPreviewAction(previews.action());
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, Qt::AltModifier, f.rowPoint(0, 20));
    f.clock->advance(2s);
    EXPECT_EQ(previews.size(), 0);
    EXPECT_EQ(f.clock->pendingTimers(), 0u);
}

TEST(ChatRowsView, HeldPinnedRowDragsIntoANewOrder) {
    RowsFixture f(false);
    f.view->setEntries(rowsOf(6, 4, true));
    QSignalSpy orders(f.view, &ChatRowsView::reordered);
    QSignalSpy taps(f.view, &ChatRowsView::tapped);
    QSignalSpy menus(f.view, &ChatRowsView::longPressed);

    // The third pinned row, held and dropped on the first.
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(2));
    f.clock->advance(ChatRowsView::kDragHold);
    ASSERT_TRUE(f.view->dragging());
    QTest::mouseMove(f.view->viewport(), f.rowPoint(0));
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(0));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.at(0).at(0).value<std::vector<QString>>(),
              (std::vector<QString>{q("c2"), q("c0"), q("c1"), q("c3")}));
    EXPECT_EQ(taps.size(), 0);

    // Dropped far below the pinned rows, it lands last among them.
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(0));
    f.clock->advance(ChatRowsView::kDragHold);
    QTest::mouseMove(f.view->viewport(), f.rowPoint(5));
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(5));
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders.at(1).at(0).value<std::vector<QString>>(),
              (std::vector<QString>{q("c1"), q("c2"), q("c3"), q("c0")}));

    // A quick tap on a handle row is a tap, and a secondary click opens no
    // menu (the hold drags instead).
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(1));
    EXPECT_EQ(taps.size(), 1);
    QTest::mouseClick(f.view->viewport(), Qt::RightButton, {}, f.rowPoint(1));
    EXPECT_EQ(menus.size(), 0);
    EXPECT_EQ(orders.size(), 2);
}

TEST(ChatRowsView, RowsWithoutHandleNeverDrag) {
    RowsFixture f(false);
    f.view->setEntries(rowsOf(4, 1, true));  // one pinned row has a handle but nowhere to go
    QSignalSpy orders(f.view, &ChatRowsView::reordered);
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(2));
    f.clock->advance(1s);
    EXPECT_FALSE(f.view->dragging());
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(2));
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(0));
    f.clock->advance(1s);
    QTest::mouseMove(f.view->viewport(), f.rowPoint(3));
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(3));
    EXPECT_EQ(orders.size(), 0);
}

// The rows in view are told once scrolling settles, not on every step, and
// only when they changed.
TEST(ChatRowsView, TellsTheRowsInViewOnceScrollingSettles) {
    RowsFixture f(true);
    QSignalSpy told(f.view, &ChatRowsView::rowsInViewChanged);
    const auto ids = [](int from, int to) {
        std::vector<QString> out;
        for (int i = from; i <= to; ++i) out.push_back(q("c") + QString::number(i));
        return out;
    };
    const auto last = [&] { return told.last().at(0).value<std::vector<QString>>(); };
    const int h = static_cast<int>(f.view->rowHeight());
    const int shown = 600 / h;  // the last row in view at the top, partly
    f.view->setEntries(rowsOf(300));
    f.clock->advance(2 * ChatRowsView::kViewSettle);
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(last(), ids(0, shown));

    // A scroll step every 50 ms: nothing is told while it goes on.
    for (int step = 1; step <= 20; ++step) {
        f.view->verticalScrollBar()->setValue(step * h * 5);
        f.clock->advance(50ms);
    }
    EXPECT_EQ(told.count(), 1);
    f.clock->advance(2 * ChatRowsView::kViewSettle);
    ASSERT_EQ(told.count(), 2);
    EXPECT_EQ(last(), ids(100, 100 + shown));
    EXPECT_EQ(f.view->rowsInView(), last());

    // Half a row further: one more row reaches into the view.
    f.view->verticalScrollBar()->setValue(100 * h + h / 2);
    f.clock->advance(2 * ChatRowsView::kViewSettle);
    ASSERT_EQ(told.count(), 3);
    EXPECT_EQ(last(), ids(100, 101 + shown));

    // The same rows again, or a change inside a row: nothing new to tell.
    auto entries = f.view->entries();
    ChatSummary changed = *entries[101].chat;
    changed.unreadCount = 3;
    entries[101].chat = std::make_shared<const ChatSummary>(changed);
    f.view->setEntries(entries);
    f.clock->advance(2 * ChatRowsView::kViewSettle);
    EXPECT_EQ(told.count(), 3);
    // A row coming in at the top of the list moves the rows in view.
    entries.insert(entries.begin(), rowsOf(301).back());
    f.view->setEntries(entries);
    f.clock->advance(2 * ChatRowsView::kViewSettle);
    ASSERT_EQ(told.count(), 4);
    EXPECT_EQ(last().front(), q("c99"));
}

TEST(ChatRowsView, KeepsRowsByIdAndMeasuresOnlyWhatIsInView) {
    RowsFixture f(true);
    f.view->setEntries(rowsOf(1000));
    (void)f.view->viewport()->grab();
    const std::size_t inView = f.view->measuredRows();
    EXPECT_GE(inView, 600u / 62u);
    EXPECT_LE(inView, 600u / 62u + 2u);

    // Scrolled far away: the first rows drop their text layouts.
    f.view->verticalScrollBar()->setValue(62 * 500);
    (void)f.view->viewport()->grab();
    const TileLayout* far = f.view->layoutOf(q("c500"));
    ASSERT_NE(far, nullptr);
    EXPECT_LE(f.view->measuredRows(), 3 * inView + 4);

    // A new list with the same row objects keeps their layouts; a changed
    // row is measured again.
    auto entries = f.view->entries();
    ChatSummary changed = *entries[500].chat;
    changed.unreadCount = 9;
    entries[500].chat = std::make_shared<const ChatSummary>(changed);
    f.view->setEntries(entries);
    EXPECT_TRUE(f.view->layoutOf(q("c500"))->has(q("chat-unread")));
    EXPECT_EQ(f.view->rowTop(q("c500")), 0.0);
}

// A change of interface scale grows the rows, their avatars and the scroll
// range at once, and a tap still finds its row.
TEST(ChatRowsView, RowsAndAvatarsFollowAChangeOfScale) {
    RowsFixture f(true);
    auto entries = rowsOf(40);
    ChatSummary unread = *entries[0].chat;
    unread.unreadCount = 3;
    entries[0].chat = std::make_shared<const ChatSummary>(unread);
    f.view->setEntries(entries);
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        f.scope.setTheme(scaledTheme(Theme::light(true), k));
        (void)f.view->viewport()->grab();
        EXPECT_DOUBLE_EQ(f.view->rowHeight(), kChatListMetrics.desktopRow.height * k);
        EXPECT_EQ(f.view->verticalScrollBar()->maximum(),
                  static_cast<int>(std::ceil(40 * kChatListMetrics.desktopRow.height * k)) - f.view->viewport()->height());
        const TileLayout* first = f.view->layoutOf(q("c0"));
        ASSERT_NE(first, nullptr);
        EXPECT_DOUBLE_EQ(first->rect(q("avatar")).width(), kChatListMetrics.desktopRow.avatar * k);
        EXPECT_DOUBLE_EQ(first->rect(q("chat-unread")).height(), BadgeSize::desktop.height * k);
        EXPECT_LE(first->rect(q("preview")).bottom(), first->height);
        QSignalSpy taps(f.view, &ChatRowsView::tapped);
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, f.rowPoint(7));
        ASSERT_EQ(taps.size(), 1);
        EXPECT_EQ(taps.at(0).at(0).toString(), q("c7"));
    }
}

// The regions the view's viewport painted.
struct Paints : QObject {
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// A new list in which one chat changed in place repaints that row only; a
// list with nothing changed repaints nothing; a row that moves repaints the
// rows between its old and new places.
TEST(ChatRowsView, ANewListRepaintsOnlyTheRowsThatChanged) {
    RowsFixture f(true);
    std::vector<RowEntry> rows = rowsOf(8);
    f.view->setEntries(rows);
    QApplication::processEvents();
    Paints paints;
    f.view->viewport()->installEventFilter(&paints);
    const int h = static_cast<int>(f.view->rowHeight());
    const int w = f.view->viewport()->width();

    f.view->setEntries(rows);
    f.view->setShowDraft(true);
    f.view->setHighlight(QString());
    f.view->setLocalizations(AppLocalizations::of(f.view));
    QApplication::processEvents();
    EXPECT_TRUE(paints.regions.empty());

    ChatSummary newer = *rows[2].chat;
    newer.title = q("new title");
    rows[2].chat = std::make_shared<const ChatSummary>(newer);
    f.view->setEntries(rows);
    QApplication::processEvents();
    ASSERT_EQ(paints.regions.size(), 1u);
    EXPECT_TRUE(paints.regions[0].boundingRect().contains(QRect(0, 2 * h + 1, w, h - 2)));
    EXPECT_FALSE(paints.regions[0].intersects(QRect(0, 0, w, 2 * h - 1)));
    EXPECT_FALSE(paints.regions[0].intersects(QRect(0, 3 * h + 2, w, 5 * h)));

    // The fifth chat goes to the top: the first five rows change.
    paints.regions.clear();
    std::rotate(rows.begin(), rows.begin() + 4, rows.begin() + 5);
    f.view->setEntries(rows);
    QApplication::processEvents();
    ASSERT_EQ(paints.regions.size(), 1u);
    EXPECT_TRUE(paints.regions[0].boundingRect().contains(QRect(0, 0, w, 5 * h - 1)));
    EXPECT_FALSE(paints.regions[0].intersects(QRect(0, 5 * h + 2, w, 3 * h)));

    // One more row: every row below it moves.
    paints.regions.clear();
    rows.insert(rows.begin(), rowsOf(9).back());
    f.view->setEntries(rows);
    QApplication::processEvents();
    ASSERT_EQ(paints.regions.size(), 1u);
    EXPECT_TRUE(paints.regions[0].boundingRect().contains(QRect(0, 0, w, 9 * h - 1)));
}

// A list left alone over midnight repaints as the day turns, so a row's
// "23:00" becomes yesterday's time without any new message.
TEST(ChatRowsView, AListLeftAloneRepaintsWhenTheDayTurns) {
    RowsFixture f(true);
    f.clock->setNow(QDateTime(QDate(2026, 1, 1), QTime(23, 59, 0)));
    f.view->setClock(f.clock);
    std::vector<RowEntry> rows = rowsOf(3);
    ChatSummary late = *rows[0].chat;
    late.lastActivity = QDateTime(QDate(2026, 1, 1), QTime(23, 0));
    rows[0].chat = std::make_shared<const ChatSummary>(late);
    f.view->setEntries(rows);
    QApplication::processEvents();
    const double before = f.view->layoutOf(q("c0"))->rect(q("time")).width();
    Paints paints;
    f.view->viewport()->installEventFilter(&paints);

    f.clock->advance(30s);
    QApplication::processEvents();
    EXPECT_TRUE(paints.regions.empty());

    f.clock->advance(60s);
    QApplication::processEvents();
    ASSERT_FALSE(paints.regions.empty());
    EXPECT_NE(f.view->layoutOf(q("c0"))->rect(q("time")).width(), before);

    // And again the next night.
    paints.regions.clear();
    f.clock->advance(24h);
    QApplication::processEvents();
    EXPECT_FALSE(paints.regions.empty());
}

TEST(ChatRowsView, HoverFollowsThePointerAndClearsOnLeave) {
    RowsFixture f(true);
    f.view->setEntries(rowsOf(3));
    QSignalSpy hovers(f.view, &ChatRowsView::hoveredChanged);
    QTest::mouseMove(f.view->viewport(), f.rowPoint(1));
    EXPECT_EQ(f.view->hovered(), std::optional<QString>(q("c1")));
    QTest::mouseMove(f.view->viewport(), f.rowPoint(2));
    EXPECT_EQ(f.view->hovered(), std::optional<QString>(q("c2")));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.view->viewport(), &leave);
    EXPECT_FALSE(f.view->hovered().has_value());
    // A list without the hovered chat drops it too.
    QTest::mouseMove(f.view->viewport(), f.rowPoint(0));
    f.view->setEntries(rowsOf(0));
    EXPECT_FALSE(f.view->hovered().has_value());
    EXPECT_GE(hovers.size(), 4);
}

TEST(ChatRowsView, SectionedRowsGivenAgainUnchangedKeepADrag) {
    RowsFixture f(false);
    std::vector<RowEntry> entries = rowsOf(6, 3, true);
    const std::vector<SectionHead> heads{
        SectionHead{q("vantor"), q("Tolm"), ChatNetwork::vantor, false, 0, false, false, 0},
        SectionHead{q("telegram"), q("Telegram"), ChatNetwork::telegram, false, 0, false, false, 4}};
    f.view->setSectioned(entries, heads);
    const auto top = f.view->rowTop(q("c1"));
    ASSERT_TRUE(top.has_value());
    QTest::mousePress(f.view->viewport(), Qt::LeftButton, {},
                      QPoint(200, static_cast<int>(*top + f.view->rowHeight() / 2)));
    f.clock->advance(ChatRowsView::kDragHold);
    ASSERT_TRUE(f.view->dragging());

    // A rebuild that changed nothing (a sync elsewhere) must not break off
    // the drag.
    f.view->setSectioned(entries, heads);
    EXPECT_TRUE(f.view->dragging());

    // A changed row still comes through.
    ChatSummary changed = *entries[5].chat;
    changed.unreadCount = 3;
    entries[5].chat = std::make_shared<const ChatSummary>(changed);
    f.view->setSectioned(entries, heads);
    EXPECT_EQ(f.view->entries()[5].chat->unreadCount, 3);
    QTest::mouseRelease(f.view->viewport(), Qt::LeftButton);
}

} // namespace tolm::test::painted_rows

namespace tolm::test::row_swipes {

using namespace tolm::chatlist;
using namespace std::chrono_literals;

TEST(ChatRowsSwipe, ReleasedPastTheThresholdRunsTheAction) {
    const struct {
        const char* name;
        RowSwipe swipe;
        double share;  // of the width, toward the start edge
        bool runs;
        double restingShare;  // where the row settles
    } cases[] = {
        {"archive past 0.45 leaves the row aside", RowSwipe::archive, 0.5, true, -1},
        {"read past 0.45 springs back", RowSwipe::read, 0.5, true, 0},
        {"released before 0.45", RowSwipe::archive, 0.4, false, 0},
        {"toward the end edge", RowSwipe::archive, -0.6, false, 0},
        {"a row without a swipe", RowSwipe::none, 0.8, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        painted_rows::RowsFixture f(false);
        auto entries = painted_rows::rowsOf(3);
        for (auto& e : entries) e.swipe = c.swipe;
        f.view->setEntries(entries);
        QSignalSpy swipes(f.view, &ChatRowsView::swiped);
        const double w = f.view->viewport()->width();
        const QPoint start = f.rowPoint(1, w - 20);
        const QPoint end(static_cast<int>(start.x() - c.share * w), start.y());
        QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(f.view->viewport(), QPoint(start.x() - (c.share > 0 ? 15 : -15), start.y()));
        QTest::mouseMove(f.view->viewport(), end);
        if (c.share > 0 && c.swipe != RowSwipe::none) {
            EXPECT_NEAR(f.view->swipeOffset(painted_rows::q("c1")), -c.share * w, 1.5);
        }
        QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, end);
        f.clock->advance(300ms);
        EXPECT_EQ(swipes.size(), c.runs ? 1 : 0);
        if (c.runs) {
            EXPECT_EQ(swipes.at(0).at(1).value<RowSwipe>(), c.swipe);
        }
        EXPECT_NEAR(f.view->swipeOffset(painted_rows::q("c1")), c.restingShare * w, 1e-6);
    }
}

} // namespace tolm::test::row_swipes
