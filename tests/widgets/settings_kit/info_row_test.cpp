/*
 * Checks how an InfoRow measures and places its value, caption and side parts, and how its colour
 * and long-press settings can be set and taken back. Most tests build rows on the stack and ask
 * for heights, lines or text starts directly, so no window is needed. Where real geometry or mouse
 * input matters, showAt lays the row out first. Expected sizes are put together from
 * kSettingsKitMetrics and the row's own theme, so they move along when a metric changes.
 */
#include "widgets/settings_kit/info_row.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/settings_kit/kit_test_support.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <optional>

using namespace tolm;
using tolm::kit_test::showAt;

namespace {

TEST(InfoRowTest, GrowsToItsLineLimitPlusPadding) {
    const QString longText = QStringLiteral(
        "This about text runs on and on for a good many words so that it needs several lines in a narrow row, "
        "and then it goes on even further with more words than any six lines at this width can hold at all, "
        "which is the point of the line limit, since it must be cut somewhere with an ellipsis at the end");
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    InfoRow oneLine(longText);
    // Without setMaxLines the limit is one line, so even a text of several lines leaves the row at
    // its plain height.
    EXPECT_EQ(oneLine.heightForWidth(300), m.rowHeight);
    EXPECT_EQ(oneLine.valueLines(300).size(), 1);

    InfoRow six(longText, QStringLiteral("Bio"));
    six.setMaxLines(6);
    const QStringList lines = six.valueLines(300);
    ASSERT_EQ(lines.size(), 6);
    // U+2026 is the ellipsis; its presence shows that the sixth line was cut, not that the text
    // happened to end there.
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    const Theme& theme = Theme::of(&six);
    // Line heights may be fractional, so the parts are summed as doubles and rounded up once;
    // rounding each part on its own could give a taller row.
    const double expected = 6 * theme.text.rowTitle.lineHeight() + m.subtitleGap + theme.text.rowSubtitle.lineHeight() +
                            2 * m.infoRowPadding;
    EXPECT_EQ(six.heightForWidth(300), static_cast<int>(std::ceil(expected)));

    InfoRow shortCaptioned(QStringLiteral("@alice"), QStringLiteral("Username"));
    EXPECT_EQ(shortCaptioned.heightForWidth(300), m.rowHeightWithSubtitle);
}

TEST(InfoRowTest, TextsStartPastTheLeadingSlotWithAPartOrASpace) {
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    InfoRow plain(QStringLiteral("@anna"), QStringLiteral("Username"));
    EXPECT_EQ(plain.textStart(), m.rowStart);
    InfoRow led(QStringLiteral("Telegram"));
    auto* mark = new QWidget;
    mark->setFixedSize(24, 24);
    led.setLeading(mark);
    InfoRow spaced(QStringLiteral("@anna"), QStringLiteral("Username"));
    spaced.setLeadingSpace(true);
    EXPECT_EQ(led.textStart(), m.leadingStart + m.leadingSlot + m.leadingGap);
    // The reserved space must equal a real leading part's slot and gap, or captions would jump
    // sideways between neighbouring rows.
    EXPECT_EQ(spaced.textStart(), led.textStart()) << "a row under a led row lines up with it";
    spaced.setLeadingSpace(false);
    EXPECT_EQ(spaced.textStart(), m.rowStart);
}

// Parts that fix their size and give no size hint (the copy sign, a network
// mark) keep it, centred in the leading slot or 20 from the end.
TEST(InfoRowTest, PartsWithOnlyAFixedSizeKeepIt) {
    const QString value = QStringLiteral("https://vantor.example/a/rather/long/link/that/needs/cutting/somewhere");
    InfoRow r(value, QStringLiteral("Link"));
    auto* lead = new QWidget;
    lead->setFixedSize(24, 24);
    auto* sign = new QWidget;
    sign->setFixedSize(20, 20);
    r.setLeading(lead);
    r.setTrailing(sign);
    showAt(r, 300, 60);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    EXPECT_EQ(lead->size(), QSize(24, 24));
    // Converted to QRectF because QRect::center() works in whole pixels: a 24 wide part at x 20
    // has its centre at 31 there, but at 32 here.
    EXPECT_EQ(QRectF(lead->geometry()).center(), QPointF(m.leadingStart + m.leadingSlot / 2, 30));
    // The vertical place comes from centring: (60 - 20) / 2 = 20.
    EXPECT_EQ(sign->geometry(), QRect(300 - static_cast<int>(m.rowEnd) - 20, 20, 20, 20));
    // The value's room: the row less the slot, the sign, its gap and the end space.
    InfoRow bare(value, QStringLiteral("Link"));
    const double slot = r.textStart() - bare.textStart();
    // The end space is part of both rows' own layout, so only the slot, the sign and its gap are
    // taken off the bare row's width.
    EXPECT_EQ(r.valueLines(300), bare.valueLines(300 - slot - 20 - m.trailingGap));
}

TEST(InfoRowTest, TheValueMayTakeAColourOfItsOwn) {
    InfoRow state(QStringLiteral("Connected"));
    const Theme& theme = Theme::of(&state);
    // With no colour set, the title style's own colour applies, and the theme's general text
    // colour if the style has none.
    EXPECT_EQ(state.valueColor(), theme.text.rowTitle.colorOr(theme.colors.text));
    state.setValueColor(theme.colors.success);
    EXPECT_EQ(state.valueColor(), theme.colors.success);
    state.setValueColor(std::nullopt);
    EXPECT_EQ(state.valueColor(), theme.text.rowTitle.colorOr(theme.colors.text));
}

TEST(InfoRowTest, LongPressIsAttachedOnlyWithAnAction) {
    InfoRow r(QStringLiteral("+7 912 345 67 89"), QStringLiteral("Phone"));
    EXPECT_FALSE(r.hasLongPress());
    int copies = 0;
    r.setOnLongPress([&] { ++copies; });
    EXPECT_TRUE(r.hasLongPress());
    // A mouse press does not count as a long press; without a tap action it does nothing either.
    showAt(r, 300, 60);
    QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(copies, 0);
    r.setOnLongPress({});
    EXPECT_FALSE(r.hasLongPress());
}

} // namespace
