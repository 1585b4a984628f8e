// Where the story sits in its page, and when a bar fits under it.

#include "features/stories/story_box.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

TEST(StoryBox, TheLargestNineBySixteenCentredAndRaisedWhenABarFits) {
    const struct {
        QSizeF page;
        QRectF rect;
        bool bar;
    } cases[] = {
        {{1000, 800}, {275, 0, 450, 800}, false},
        {{450, 860}, {0, 30, 450, 800}, false},  // spare 60
        {{450, 870}, {0, 3, 450, 800}, true},    // spare 70
        {{450, 864}, {0, 32, 450, 800}, false},  // spare exactly 64
        {{0, 0}, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        const StoryBox box = StoryBox::of(c.page);
        EXPECT_EQ(box.rect, c.rect) << c.page.width() << "x" << c.page.height();
        EXPECT_EQ(box.bar, c.bar) << c.page.width() << "x" << c.page.height();
    }
}

} // namespace
} // namespace tolm::test
