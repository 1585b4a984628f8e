/*
 * Fits a page's 9:16 story rectangle, bound by whichever of width and height runs out first.
 */
#include "features/stories/story_box.h"

#include <algorithm>

namespace tolm {

StoryBox StoryBox::of(QSizeF size) {
    const double w = std::min(size.width(), size.height() * 9.0 / 16.0);
    const double h = std::min(size.height(), w * 16.0 / 9.0);
    StoryBox box;
    // At 400 by 800 the story is 711.1 high; the spare 88.9 exceeds 64, so top is 12.4.
    box.bar = size.height() - h > kBar;
    const double left = (size.width() - w) / 2;
    const double top = (size.height() - h - (box.bar ? kBar : 0)) / 2;
    box.rect = QRectF(left, top, w, h);
    return box;
}

} // namespace tolm
