/*
 * Checks the icon and label colours a SheetRow picks from its two flags, and that its height does
 * not depend on them.
 */
#include "widgets/settings_kit/sheet_row.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

TEST(SheetRowTest, DestructiveWinsOverHighlighted) {
    const Theme& theme = Theme::light(false);
    struct Case {
        bool destructive;
        bool highlighted;
        QColor icon;
        QColor label;
    };
    // Danger wins whenever destructive is set, accent comes next, and only a row with neither flag
    // uses the separate menu colours for icon and label.
    const Case cases[] = {
        {false, false, theme.colors.menuIcon, theme.text.menuItem.colorOr(theme.colors.menuText)},
        {false, true, theme.colors.accent, theme.colors.accent},
        {true, false, theme.colors.danger, theme.colors.danger},
        {true, true, theme.colors.danger, theme.colors.danger},
    };
    for (const Case& c : cases) {
        SheetRow r(Glyph::delete_, QStringLiteral("Delete"));
        r.setDestructive(c.destructive);
        r.setHighlighted(c.highlighted);
        EXPECT_EQ(r.iconColor(), c.icon);
        EXPECT_EQ(r.labelColor(), c.label);
        EXPECT_EQ(r.height(), kSettingsKitMetrics.sheetRowHeight);
    }
}

} // namespace
