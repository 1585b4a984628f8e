/*
 * Checks the row frame shared by SettingsRow, ChoiceTile and SwitchRow: the row's height, where
 * the title begins and ends, and what leading and trailing parts take from it. Tests set the
 * parts, show the row at a known size and then read frameLayout(), comparing it with
 * kSettingsKitMetrics. The interaction tests click at a point inside the row and count callbacks,
 * since a row reports a tap through its action.
 */
#include "widgets/settings_kit/icon_square.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/panels.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/settings_kit/kit_test_support.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <cmath>
#include <optional>

using namespace tolm;
using tolm::kit_test::showAt;

namespace {

TEST(SettingsRowTest, HeightDependsOnlyOnWhetherASubtitleIsGiven) {
    SettingsRow plain(QStringLiteral("Title"));
    // A null QString still counts as a given subtitle; only std::nullopt means none. A caller
    // whose text arrives later can thus keep the row from changing height.
    SettingsRow empty(QStringLiteral("Title"), QString());
    SettingsRow full(QStringLiteral("Title"), QStringLiteral("Subtitle"));
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    EXPECT_EQ(plain.height(), m.rowHeight);
    EXPECT_EQ(empty.height(), m.rowHeightWithSubtitle);
    EXPECT_EQ(full.height(), m.rowHeightWithSubtitle);
    full.setSubtitle(std::nullopt);
    EXPECT_EQ(full.height(), m.rowHeight);
}

TEST(SettingsRowTest, ALongValueTakesNoMoreThan160AndTheTitleTheRest) {
    SettingsRow r(QStringLiteral("Language"));
    r.setValue(QStringLiteral("A very long current value that would never fit at the end of the row"));
    showAt(r, 400, 50);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    const RowFrameLayout l = r.frameLayout();
    // The trailing part is cut to the limit and set against the end; the title then runs from its
    // start to one gap before it.
    EXPECT_DOUBLE_EQ(l.trailing.width(), m.valueMaxWidth);
    EXPECT_DOUBLE_EQ(l.trailing.right(), 400 - m.rowEnd);
    EXPECT_DOUBLE_EQ(l.title.left(), m.rowStart);
    EXPECT_DOUBLE_EQ(l.title.right(), l.trailing.left() - m.trailingGap);
    EXPECT_EQ(r.valueLabel()->geometry().width(), m.valueMaxWidth);

    SettingsRow shortValue(QStringLiteral("Language"));
    shortValue.setValue(QStringLiteral("En"));
    showAt(shortValue, 400, 50);
    // The limit is an upper bound, not a reserved column: a short value takes only the little room
    // it needs.
    EXPECT_LT(shortValue.frameLayout().trailing.width(), 40);
    EXPECT_EQ(shortValue.value(), std::optional<QString>(QStringLiteral("En")));
}

TEST(SettingsRowTest, ALeadingPartSitsInThe28PxSlot) {
    SettingsRow r(QStringLiteral("Notifications"));
    r.setLeading(new IconSquare(Glyph::settings, 2));
    showAt(r, 400, 50);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    const RowFrameLayout l = r.frameLayout();
    EXPECT_EQ(l.leadingSlot, QRectF(m.leadingStart, 0, m.leadingSlot, m.rowHeight));
    EXPECT_DOUBLE_EQ(l.title.left(), l.leadingSlot.right() + m.leadingGap);
    // The tile is centred in the slot.
    EXPECT_EQ(QRectF(r.leading()->geometry()).center(), l.leadingSlot.center());
    EXPECT_EQ(r.leading()->width(), m.iconSquare);
}

TEST(SettingsRowTest, ARowWithoutAnActionDoesNotReact) {
    SettingsRow r(QStringLiteral("Title"));
    showAt(r, 300, 50);
    // Press and release are sent apart so that isDown() can be read in between; a full click would
    // already have let go.
    QTest::mousePress(&r, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_FALSE(r.isDown());
    QTest::mouseRelease(&r, Qt::LeftButton, {}, QPoint(30, 25));

    int taps = 0;
    r.setOnTap([&] { ++taps; });
    QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(taps, 1);
    // The Return key runs the same action as a click, so the row can be used from the keyboard.
    QTest::keyClick(&r, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    // An empty action makes the row inert again; the count must stay at 2.
    r.setOnTap({});
    QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(taps, 2);
}

TEST(ChoiceTileTest, TheCheckMarkShrinksTheTitleBy36AndKeepsItsPlace) {
    ChoiceTile tile(QStringLiteral("System"), false);
    tile.setCheckKey(QStringLiteral("theme-system-check"));
    showAt(tile, 400, 50);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    const RowFrameLayout before = tile.frameLayout();
    // The check mark widget does not exist under its key until the tile is selected.
    EXPECT_EQ(tile.findChild<QWidget*>(QStringLiteral("theme-system-check")), nullptr);
    EXPECT_DOUBLE_EQ(before.title.right(), 400 - m.rowEnd);

    tile.setSelected(true);
    const RowFrameLayout after = tile.frameLayout();
    QWidget* check = tile.findChild<QWidget*>(QStringLiteral("theme-system-check"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->width(), m.rowGlyph);
    EXPECT_EQ(check->height(), m.rowGlyph);
    // The cast is unchecked and relies on the widget found under the check key being a RowGlyph.
    EXPECT_EQ(static_cast<RowGlyph*>(check)->color(), Theme::of(&tile).colors.accent);
    EXPECT_DOUBLE_EQ(after.title.left(), before.title.left());
    EXPECT_DOUBLE_EQ(after.title.top(), before.title.top());
    // Only the right edge moves, by the mark and the gap before it, so the title does not shift
    // when the choice changes.
    EXPECT_DOUBLE_EQ(before.title.width() - after.title.width(), m.rowGlyph + m.trailingGap);
    EXPECT_TRUE(tile.isChecked());

    // A tap asks the owner; the tile does not change itself.
    int taps = 0;
    tile.setOnTap([&] { ++taps; });
    tile.setSelected(false);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(tile.selected());
    // Both the tile's own state and the button's checked state are read: a click that toggled the
    // button by itself would put the two at odds.
    EXPECT_FALSE(tile.isChecked());
}

TEST(SwitchRowFrameTest, TheSwitchRowUsesTheSharedFrame) {
    SwitchRow plain(QStringLiteral("Sound"), std::nullopt, true);
    SwitchRow sub(QStringLiteral("Sound"), QStringLiteral("In chats"), true);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    EXPECT_EQ(plain.sizeHint().height(), m.rowHeight);
    EXPECT_EQ(sub.sizeHint().height(), m.rowHeightWithSubtitle);
    showAt(plain, 400, 50);
    // right() + 1 is the switch's true right edge; the expected edge is rounded because the end
    // space need not be whole.
    EXPECT_EQ(plain.switchWidget()->geometry().right() + 1, static_cast<int>(std::round(400 - m.switchEnd)));
    EXPECT_DOUBLE_EQ(plain.frameLayout().title.left(), m.rowStart);
    // The painter draws nothing, as only the room an icon takes matters here; it is set after
    // showing, so the frame must follow at once.
    plain.setIcon([](QPainter&, const QRectF&, const QColor&) {}, 1);
    EXPECT_DOUBLE_EQ(plain.frameLayout().title.left(), m.leadingStart + m.leadingSlot + m.leadingGap);
}

} // namespace
