/*
 * Checks the lines a SectionCard draws between its rows and the box it draws around them. Rows are
 * added first, then the card is shown off screen, because the lines are read from laid out row
 * geometry. An inset turns the lines on and sets where they start.
 */
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/settings_kit/kit_test_support.h"
#include "widgets/theme/settings_kit_metrics.h"

#include <gtest/gtest.h>

#include <QRect>

#include <optional>
#include <vector>

using namespace tolm;
using tolm::kit_test::showAt;

namespace {

using tolm::kit_test::row;

TEST(SectionCardTest, HairlinesFollowTheInsetAndSkipTheLastRow) {
    struct Case {
        const char* name;
        int rows;
        std::optional<double> inset;
        std::size_t lines;
    };
    const Case cases[] = {
        {"one row", 1, 64.0, 0},
        {"no inset", 3, std::nullopt, 0},
        {"three rows, inset 64", 3, 64.0, 2},
        {"two rows, inset 21", 2, 21.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionCard card(c.inset);
        std::vector<QWidget*> rows;
        for (int i = 0; i < c.rows; ++i) rows.push_back(card.add(row("Row")));
        showAt(card, 400, 50 * c.rows);
        const auto lines = card.hairlines();
        // Must stop the test on a mismatch: the loop below reads *c.inset, which is empty in the
        // "no inset" case, and only a count of 0 keeps it from running.
        ASSERT_EQ(lines.size(), c.lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(lines[i].left(), *c.inset);
            EXPECT_DOUBLE_EQ(lines[i].right(), card.box()->width());
            // On the bottom edge of its row.
            EXPECT_NEAR(lines[i].bottom(), rows[i]->geometry().bottom() + 1, 0.01);
        }
    }
}

TEST(SectionCardTest, LiesTwelveInFromThePageSidesAndHidesNoRowsLine) {
    SectionCard card(21.0);
    card.add(row("One"));
    auto* hidden = card.add(row("Two"));
    card.add(row("Three"));
    // A child hidden explicitly stays hidden when its parent is shown, so the order of hide and
    // showAt is fine.
    hidden->hide();
    showAt(card, 390, 100);
    const int margin = static_cast<int>(kSettingsKitMetrics.cardMargin);
    EXPECT_EQ(card.box()->geometry(), QRect(margin, 0, 390 - 2 * margin, card.box()->height()));
    EXPECT_EQ(card.box()->objectName(), "section-card");
    // The hidden row is no row: one line between the two shown.
    EXPECT_EQ(card.hairlines().size(), 1u);
}

} // namespace
