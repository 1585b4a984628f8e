// The pairing code's boxes: how many, where the dash cell stands, how wide
// they grow, what a tap copies and that an expired code copies nothing.

#include "features/accounts/whatsapp_code_boxes.h"
#include "widgets/theme/accounts_metrics.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace whatsapp_code_boxes {

using accounts::codeBoxesLayout;
using accounts::WhatsAppCodeBoxes;

// The dash never counts as a character, so "ABCD-EFGH" and "ABCDEFGH" must give the same eight
// boxes.
TEST(WhatsAppCodeBoxes, LayoutByCodeAndWidth) {
    struct Case {
        const char* code;
        double width;
        int boxes;
        // The number of characters in front of the dash cell, rounded down: seven characters give
        // 3.
        int half;
        double box;
    };
    // At width 300 a box is (300 - 44) / 8 = 32, and that also holds for seven characters and for
    // none. At 200 the same sum gives 19.5, so the minimum applies; at 1200 it gives 144.5, so the
    // maximum does.
    const std::vector<Case> cases = {
        {"ABCD-EFGH", 300, 8, 4, (300.0 - 44) / 8},
        {"ABCDEFGH", 300, 8, 4, (300.0 - 44) / 8},
        {"ABC-DEFG", 300, 7, 3, (300.0 - 44) / 8},  // odd: the first group is the shorter
        {"ABCD-EFGH", 200, 8, 4, kAccountsMetrics.codeBoxes.minBox},  // narrow: the minimum holds
        {"ABCD-EFGH", 1200, 8, 4, kAccountsMetrics.codeBoxes.maxBox},  // wide: stops growing
        {"", 300, 0, 0, (300.0 - 44) / 8},
    };
    for (const Case& c : cases) {
        const auto l = codeBoxesLayout(QString::fromLatin1(c.code), c.width);
        EXPECT_EQ(l.characters.size(), c.boxes) << c.code << " " << c.width;
        EXPECT_EQ(l.half, c.half) << c.code;
        EXPECT_DOUBLE_EQ(l.box, c.box) << c.code << " " << c.width;
    }
}

TEST(WhatsAppCodeBoxes, TheDashCellStandsInFrontOfTheSecondGroup) {
    WhatsAppCodeBoxes boxes;
    boxes.resize(500, 60);
    boxes.setCode(QStringLiteral("ABC-DEFG"), false);
    const auto rects = boxes.boxRects();
    ASSERT_EQ(rects.size(), 7u);
    const double w = rects[0].width();
    const CodeBoxesMetrics& m = kAccountsMetrics.codeBoxes;
    EXPECT_DOUBLE_EQ(rects[0].height(), m.heightScale * w);
    // Seven characters have a half of 3, so the dash cell lies in front of the box at index 3 and
    // the other five gaps are plain.
    for (std::size_t i = 1; i < rects.size(); ++i) {
        const double gap = rects[i].left() - rects[i - 1].right();
        EXPECT_DOUBLE_EQ(gap, i == 3 ? m.dashCell : m.gap) << i;
    }
    // Centred in the row.
    EXPECT_NEAR(rects.front().left(), 500 - rects.back().right(), 1e-9);
    // Box names count characters and skip the dash, so "D" is box 3 and there is no box 7.
    for (int i = 0; i < 7; ++i) {
        auto* box = boxes.findChild<QWidget*>(QStringLiteral("whatsapp-code-box-%1").arg(i));
        ASSERT_TRUE(box) << i;
        EXPECT_EQ(box->property("character").toString(), QString(QStringLiteral("ABCDEFG")[i]));
    }
    EXPECT_FALSE(boxes.findChild<QWidget*>(QStringLiteral("whatsapp-code-box-7")));
}

TEST(WhatsAppCodeBoxes, ATapCopiesTheCodeAsGivenUnlessExpired) {
    WhatsAppCodeBoxes boxes;
    boxes.resize(400, 60);
    std::vector<QString> copied;
    boxes.setOnCopy([&](const QString& code) { copied.push_back(code); });
    boxes.setCode(QStringLiteral("ABCD-EFGH"), false);
    EXPECT_EQ(boxes.accessibleName(), QStringLiteral("ABCD-EFGH"));
    // The point is in the middle of the widget, between the two groups of four, so a tap need not
    // hit a box to copy.
    QTest::mouseClick(&boxes, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(copied, std::vector<QString>{QStringLiteral("ABCD-EFGH")});
    // Only the expired flag changes, so the count staying at one is due to expiry and not to a
    // different code.
    boxes.setCode(QStringLiteral("ABCD-EFGH"), true);
    QTest::mouseClick(&boxes, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(copied.size(), 1u);
}

} // namespace whatsapp_code_boxes
} // namespace tolm::test
