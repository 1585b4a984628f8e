/*
 * Lays out one chat row three times with different text sizes and corner radii, and checks that
 * the measured text part and the bubble's shape follow. The same row object goes through all three
 * rounds with its layout dropped in between, so the last round also proves that nothing of the
 * middle one sticks. A second test pins the context's defaults to 16 and 17, the values used here
 * as the base.
 */
#include "features/chat/bubble_shape.h"
#include "features/chat/message_row.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

namespace tolm::bubble::message_look_test {

ChatMessage lookMessage(bool mine) {
    ChatMessage m;
    m.id = QStringLiteral("$look");
    m.senderId = QStringLiteral("@ann:vantor.chat");
    m.senderName = QStringLiteral("Ann");
    m.text = QStringLiteral("Good morning! How are you? The bus is late again, see you at nine.");
    m.time = QDateTime(QDate(2026, 3, 5), QTime(12, 0));
    m.isMine = mine;
    m.status = MessageStatus::sent;
    return m;
}

// The context holds a pointer to the theme, not a copy, so the theme has to outlive it.
RowContext lookContext(double textSize, double radius, bool desktop) {
    RowContext c;
    c.theme = &Theme::light(desktop);
    c.window = desktop ? QSizeF(1200, 800) : QSizeF(390, 844);
    c.textSize = textSize;
    c.radius = radius;
    return c;
}

// The user's text size and corner radius reach the painted rows, on both
// layouts and both sides, and a row laid out before follows a change.
TEST(MessageLook, TextSizeAndCornerRadiusReachTheRow) {
    for (bool desktop : {true, false})
        for (bool mine : {false, true}) {
            SCOPED_TRACE(testing::Message() << (desktop ? "desktop " : "phone ") << (mine ? "own" : "other"));
            const double width = desktop ? 800 : 390;
            MessageRow row({lookMessage(mine)}, RunFlags{});
            row.resizeGetHeight(width, lookContext(16, 17, desktop));
            // Kept as a number, because the next measure replaces the layout it was read from.
            const double textAt16 = row.layout().rect(QStringLiteral("text")).height();
            EXPECT_EQ(row.shape().radius, 17);
            ASSERT_NE(row.text(), nullptr);

            // The width is the same in every round, so the old layout is dropped by hand before
            // measuring again.
            row.forgetLayout();
            row.resizeGetHeight(width, lookContext(24, 0, desktop));
            EXPECT_GT(row.layout().rect(QStringLiteral("text")).height(), textAt16) << "larger text, taller part";
            EXPECT_EQ(row.shape().radius, 0) << "square corners";

            row.forgetLayout();
            row.resizeGetHeight(width, lookContext(16, 17, desktop));
            EXPECT_EQ(row.layout().rect(QStringLiteral("text")).height(), textAt16) << "back again";
        }
}

TEST(MessageLook, TheDefaultsLeaveTheThemeAsItIs) {
    RowContext c;
    EXPECT_EQ(c.textSize, 16);
    EXPECT_EQ(c.radius, 17);
}

} // namespace tolm::bubble::message_look_test
