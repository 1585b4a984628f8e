#pragma once
// The system this build runs on. Every desktop shares the desktop layout and
// the window and tray rules; what names or uses a system's own facility (the
// Mac's Dock, menu bar and Command key) follows the kind.

#include <QtGlobal>

namespace tolm {

enum class PlatformKind { mac, windows, linuxDesktop };

#if defined(Q_OS_MACOS)
inline constexpr PlatformKind platformKind = PlatformKind::mac;
#elif defined(Q_OS_WIN)
inline constexpr PlatformKind platformKind = PlatformKind::windows;
#else
inline constexpr PlatformKind platformKind = PlatformKind::linuxDesktop;
#endif

// Platform flags: this build runs the desktop layout; the Mac's own
// conventions only on a Mac.
inline constexpr bool platformIsDesktop = true;                           // desktopProvider
inline constexpr bool platformIsMac = platformKind == PlatformKind::mac;  // macProvider

} // namespace tolm
