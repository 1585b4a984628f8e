// The folders screen's painted rows: a long press anywhere on a row lifts it
// like its handle does, a move before the hold keeps it a tap, and the
// handle and menu button tell their texts.

#include "features/chat_list/folders_screen.h"

#include "support/fake_clock.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::folder_rows {

using namespace tolm::chatlist;

// Drives a three-row FolderRowsList with synthetic mouse events and checks what it emits through
// signal spies. Positions come from the list's own rowRect, handleRect and menuRect, so the
// presses follow the layout. The hold is timed by a fake clock rather than real waiting: a case
// presses, may move, advances the clock, and only then looks at dragging() and releases. The scale
// test never advances its clock, so there a drag by the handle has to start without a hold.
QString q(const char* s) { return QString::fromUtf8(s); }

struct RowsFixture {
    RowsFixture() {
        list.setClock(clock);
        std::vector<FolderRowsList::Row> rows;
        for (const char* id : {"f1", "f2", "f3"}) {
            ChatFolder f;
            f.id = q(id);
            f.name = q(id);
            rows.push_back({f, q(id), QString()});
        }
        list.setRows(std::move(rows));
        // Has to follow setRows: the height comes from sizeHint, which grows with the number of
        // rows.
        list.resize(400, list.sizeHint().height());
        list.show();
    }
    // The fixture keeps its own reference so a test can advance the time the list sees. Declared
    // before list, so it is built first and destroyed last.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    FolderRowsList list;
};

// Reads the platform's press-and-hold interval at run time, so the cases stay right whatever the
// style hints say.
std::chrono::milliseconds holdTime() {
    return std::chrono::milliseconds(QGuiApplication::styleHints()->mousePressAndHoldInterval());
}

// The rows, their handle and menu button grow with the interface scale and
// follow a change of it; a drag two rows down lands two rows down.
TEST(FolderRowsList, TheRowsFollowTheInterfaceScale) {
    ThemeScope scope(Theme::light(false));
    // Owned by scope as its Qt parent, so it is never deleted by hand.
    auto* list = new FolderRowsList(&scope);
    list->setClock(std::make_shared<FakeClock>());
    std::vector<FolderRowsList::Row> rows;
    for (const char* id : {"f1", "f2", "f3"}) {
        ChatFolder f;
        f.id = q(id);
        f.name = q(id);
        rows.push_back({f, q(id), QString()});
    }
    list->setRows(std::move(rows));
    scope.resize(400, 600);
    // Gives the widgets their shown state and layout without putting a window on the screen.
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    // The closing 1.0 comes after 1.5 to prove that the rows shrink back as well as grow.
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(false), k));
        list->resize(400, list->sizeHint().height());
        // Rounds to the nearest pixel as the expected sizes need: at 1.25 the 40 px menu button
        // becomes 50 px.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        EXPECT_EQ(list->height(), 3 * px(kChatListMetrics.folders.rowHeight));
        EXPECT_EQ(list->rowRect(1), QRect(0, px(kChatListMetrics.folders.rowHeight), list->width(), px(kChatListMetrics.folders.rowHeight)));
        EXPECT_EQ(list->menuRect(1).size(), QSize(px(40), px(40)));
        EXPECT_TRUE(list->rowRect(1).contains(list->menuRect(1)));
        // Made anew on each pass, so the count of one below belongs to this scale alone.
        QSignalSpy moved(list, &FolderRowsList::moved);
        const QPoint at = list->handleRect(0).center();
        QTest::mousePress(list, Qt::LeftButton, {}, at);
        // The travel scales with the rows: 120 px at 1.0, 150 px at 1.25, 180 px at 1.5. A fixed
        // distance would land on another row as the scale changes.
        const QPoint to = at + QPoint(0, 2 * px(60));
        QTest::mouseMove(list, to);
        QTest::mouseRelease(list, Qt::LeftButton, {}, to);
        ASSERT_EQ(moved.count(), 1);
        EXPECT_EQ(moved[0][1].value<std::size_t>(), 2u);
    }
}

TEST(FolderRowsList, ALongPressAnywhereOnTheRowStartsItsDrag) {
    using namespace std::chrono_literals;
    enum class Where { middle, menu };
    const struct {
        const char* name;
        Where where;
        std::chrono::milliseconds held;
        int moveBefore;  // pixels moved before the hold ends
        bool drags;
    } cases[] = {
        {"held in the middle", Where::middle, holdTime(), 0, true},
        {"held on the menu button", Where::menu, holdTime(), 0, true},
        {"let go too soon", Where::middle, holdTime() - 1ms, 0, false},
        {"moved before the hold", Where::middle, holdTime(), 20, false},
    };
    for (const auto& c : cases) {
        // A fresh list and clock for each case, so no half-finished press or elapsed time leaks
        // into the next one.
        RowsFixture f;
        QSignalSpy moved(&f.list, &FolderRowsList::moved);
        QSignalSpy tapped(&f.list, &FolderRowsList::tapped);
        QSignalSpy menu(&f.list, &FolderRowsList::menuRequested);
        const QPoint at = c.where == Where::menu ? f.list.menuRect(0).center() : f.list.rowRect(0).center();
        QTest::mousePress(&f.list, Qt::LeftButton, {}, at);
        // The move must come before the clock advances. The 20 px are enough to give up the hold,
        // so the full hold time that follows lifts nothing.
        if (c.moveBefore) QTest::mouseMove(&f.list, at + QPoint(0, c.moveBefore));
        f.clock->advance(c.held);
        // Checked while the button is still down, since it is the hold itself that lifts the row,
        // before any drop.
        EXPECT_EQ(f.list.dragging().has_value(), c.drags) << c.name;
        if (!c.drags) {
            QTest::mouseRelease(&f.list, Qt::LeftButton, {}, at + QPoint(0, c.moveBefore));
            EXPECT_EQ(moved.count(), 0) << c.name;
            // The sum accepts either signal, as a tap on the row and one on the menu button are
            // told apart, but exactly one of them must fire.
            EXPECT_EQ(tapped.count() + menu.count(), 1) << c.name << ": still a tap";
            continue;
        }
        // Dropped below the third row: the first goes last, and nothing is tapped.
        const QPoint to = at + QPoint(0, 130);
        QTest::mouseMove(&f.list, to);
        QTest::mouseRelease(&f.list, Qt::LeftButton, {}, to);
        ASSERT_EQ(moved.count(), 1) << c.name;
        // The first argument is the row's old index and the second its new one, so 0 and 2 mean
        // the first of three rows became the last.
        EXPECT_EQ(moved[0][0].value<std::size_t>(), 0u) << c.name;
        EXPECT_EQ(moved[0][1].value<std::size_t>(), 2u) << c.name;
        EXPECT_EQ(tapped.count() + menu.count(), 0) << c.name;
    }
}

TEST(FolderRowsList, HandleAndMenuButtonTellTheirTexts) {
    RowsFixture f;
    EXPECT_EQ(f.list.controlText(f.list.handleRect(1).center()), q("Reorder"));
    EXPECT_EQ(f.list.controlText(f.list.menuRect(1).center()), q("More"));
    // The middle of a row lies on neither control and gives an empty text, as does a point far
    // below the last row. Qt compares a null QString equal to an empty one, so either passes.
    EXPECT_EQ(f.list.controlText(f.list.rowRect(1).center()), QString());
    EXPECT_EQ(f.list.controlText(QPoint(10, 1000)), QString());
}

} // namespace tolm::test::folder_rows
