#pragma once
// Whether the desktop draws windows through a compositing manager. Without
// one (a bare X server), the see-through parts of a window show as black, so
// rounded pop-ups are cut to their shape instead.

namespace tolm {

// True where see-through windows are drawn as such: Wayland, macOS and
// Windows always; on X11 while a compositing manager owns the screen's
// _NET_WM_CM_Sn selection. False offscreen and without a GUI application.
bool windowsCanBeSeeThrough();

} // namespace tolm
