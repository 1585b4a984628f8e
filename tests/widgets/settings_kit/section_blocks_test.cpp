/*
 * Checks the fixed heights of a section header and a gap, and that a note's height follows from
 * its wrapped text at a given width plus the top and bottom space.
 */
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tolm;

namespace {

TEST(SectionBlocksTest, HeaderGapAndNoteSizes) {
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    SectionHeader header(QStringLiteral("Account"));
    EXPECT_EQ(header.height(), m.headerHeight);
    SectionGap gap;
    EXPECT_EQ(gap.height(), m.gapHeight);
    SectionNote note(QStringLiteral("A short note."));
    const double line = Theme::of(&note).text.sectionNote.lineHeight();
    EXPECT_EQ(note.heightForWidth(390), static_cast<int>(std::ceil(m.noteTop + line + m.noteBottom)));
    note.setText(QStringLiteral("A much longer note that will certainly need more than one line at a narrow width "
                                "such as this one, and maybe even three of them."));
    // For whole numbers, greater than the two-line height less one means at least two lines; the
    // exact count depends on the font.
    EXPECT_GT(note.heightForWidth(200), static_cast<int>(std::ceil(m.noteTop + 2 * line + m.noteBottom)) - 1);
}

} // namespace
