// The mention panel: its height by layout, the keys of its rows, keeping the
// selected row in view, and a click picking the row under it.

#include "features/input/mention_panel.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::mention_panel_cases {
namespace {

// Numbers from 0, so the entry at index 1 has the id "@u1:hs"; n = 0 gives an empty list.
std::vector<MentionCandidate> people(int n) {
    std::vector<MentionCandidate> out;
    for (int i = 0; i < n; ++i)
        out.push_back({QStringLiteral("@u%1:hs").arg(i), QStringLiteral("User %1").arg(i), QStringLiteral("u%1").arg(i), std::nullopt});
    return out;
}

TEST(MentionPanel, HeightsAndKeys) {
    struct Case {
        bool desktop;
        std::size_t count;
        int height;
    };
    // Rows are 40 high on the desktop and 36 otherwise. Long lists stop at a half row: 4.5 * 40 =
    // 180 and 3.5 * 36 = 126. Shorter ones take their full height, as in 2 * 36 = 72, and no
    // candidates give 0.
    const std::vector<Case> cases = {{false, 2, 72}, {true, 10, 180}, {false, 10, 126}, {true, 1, 40}, {true, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(MentionPanel::panelHeight(c.desktop, c.count), c.height);
    EXPECT_EQ(MentionPanel::keyOf({QStringLiteral("*"), QStringLiteral("everyone"), std::nullopt, std::nullopt}),
              QStringLiteral("mention-everyone"));
    EXPECT_EQ(MentionPanel::keyOf(people(1)[0]), QStringLiteral("mention-@u0:hs"));
}

TEST(MentionPanel, TheSelectedRowStaysInViewAndAClickPicks) {
    MentionPanel panel(true);
    // The height of 10 is only a start; setCandidates has to replace it with 180 for ten rows.
    panel.resize(300, 10);
    panel.setCandidates(people(10), QStringLiteral("U"), 0);
    const int row = MentionPanel::rowHeight(true);
    EXPECT_EQ(panel.height(), int(std::lround(4.5 * row))) << "four rows and a half";
    panel.setCandidates(people(10), QStringLiteral("U"), 6);
    // Row 6 ends at 7 * 40 = 280, so a panel of 180 must scroll by 100 to show it whole.
    EXPECT_EQ(panel.scrollOffset(), 7 * row - panel.height()) << "row 6's bottom at the panel's bottom";
    panel.setCandidates(people(10), QStringLiteral("U"), 0);
    EXPECT_EQ(panel.scrollOffset(), 0);

    std::optional<QString> picked;
    panel.onPick = [&](const MentionCandidate& c) { picked = c.userId; };
    panel.show();
    // With the offset back at 0, y = 40 + 20 = 60 is the middle of row 1. At the earlier offset of
    // 100 the same point would lie in row 4.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(50, row + row / 2));
    EXPECT_EQ(picked, QStringLiteral("@u1:hs"));
    EXPECT_FALSE(panel.grab().isNull());
}

} // namespace
} // namespace tolm::test::mention_panel_cases
