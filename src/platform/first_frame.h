#pragma once
// A one-time callback after the window's first drawn frame.

#include <functional>

class QWidget;

namespace tolm {

// Calls done once, right after the window has painted for the first time
// (the window is painted only once it is shown). Nothing happens when the
// window goes away first.
void whenFirstFrameDrawn(QWidget* window, std::function<void()> done);

} // namespace tolm
