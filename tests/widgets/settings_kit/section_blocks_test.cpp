#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tolm;

namespace {

TEST(SectionBlocksTest, HeaderGapAndNoteSizes) {
    SectionHeader header(QStringLiteral("Account"));
    EXPECT_EQ(header.height(), 47);
    SectionGap gap;
    EXPECT_EQ(gap.height(), 12);
    SectionNote note(QStringLiteral("A short note."));
    const double line = Theme::of(&note).text.sectionNote.lineHeight();
    EXPECT_EQ(note.heightForWidth(390), static_cast<int>(std::ceil(10 + line + 16)));
    note.setText(QStringLiteral("A much longer note that will certainly need more than one line at a narrow width "
                                "such as this one, and maybe even three of them."));
    EXPECT_GT(note.heightForWidth(200), static_cast<int>(std::ceil(10 + 2 * line + 16)) - 1);
}

} // namespace
