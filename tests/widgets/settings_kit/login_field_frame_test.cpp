/*
 * Runs loginFieldDecoration over the four mixes of focus and refusal and compares the whole look:
 * border width, border colour and label colour.
 */
#include "widgets/settings_kit/login_field_frame.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::accounts;

namespace {

TEST(LoginFieldDecorationTest, BorderAndLabelColours) {
    const Theme& t = Theme::light(false);
    struct Case {
        bool focused;
        bool refused;
        LoginFieldLook look;
    };
    // Focus alone decides the width, 1 or 2; refusal decides the colour first, so a focused
    // refused field is thick and in danger colour.
    const Case cases[] = {
        {false, false, {1, t.colors.outline, t.colors.textSecondary}},
        {true, false, {2, t.colors.accent, t.colors.accent}},
        {false, true, {1, t.colors.danger, t.colors.danger}},
        {true, true, {2, t.colors.danger, t.colors.danger}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.focused << c.refused);
        EXPECT_EQ(loginFieldDecoration(t, c.focused, c.refused), c.look);
    }
}

} // namespace
