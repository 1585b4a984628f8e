#pragma once
// What a story page and the viewer that hosts it say to each other
// (StoryControls), and where the 9:16 story sits in a page (StoryBox), which
// the page, the reply bar and the composer lay out alike.

#include <QRectF>
#include <QString>
#include <QSizeF>

#include <cstdint>
#include <functional>

namespace tolm {

// Keeps a page's story paused while on; reason is one of "menu", "hint",
// "reply", "link", "share", "views". Every on is followed by an off.
using StoryHold = std::function<void(const QString& reason, bool on)>;

struct StoryControls {
    // The page moved to the story at index of its peer.
    std::function<void(std::int64_t peer, int index)> onPosition;
    // A story was shown.
    std::function<void(std::int64_t peer, std::int64_t story)> onSeen;
    // The page ran past its last story (forward) or before its first.
    std::function<void(bool forward)> onPastEnd;
    std::function<void()> onSoundToggle;
    // Empty where the layout has no close button.
    std::function<void()> onClose;
    // The page wants its story kept paused (a menu, sheet, dialog, hint or the
    // reply bar is open on it), or no longer; called only when that turns.
    std::function<void(bool held)> onHold;
};

struct StoryBox {
    static constexpr double kBar = 64;

    QRectF rect;       // the story, in the page's coordinates
    bool bar = false;  // a bar of kBar fits under it

    bool operator==(const StoryBox&) const = default;
    // As large a 9:16 rectangle as fits, centred; raised by half a bar when
    // the spare height takes one.
    static StoryBox of(QSizeF size);
};

} // namespace tolm
