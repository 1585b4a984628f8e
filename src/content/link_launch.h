#pragma once
// Which tapped links may go straight to the system opener. Web, mail and
// telephone links and the app's own links open at once; any other scheme
// (file, javascript, custom handlers of other programs) can start something
// the user did not expect, so it is shown to the user first.

#include <QUrl>

namespace tolm {

// The app's own link scheme (the same as the platform's app-link scheme).
inline constexpr const char* kOwnLinkScheme = "com.vantor.chat";

enum class LinkLaunch {
    open,  // hand to the system opener without asking
    ask,   // show the address and open only once the user confirms
};

LinkLaunch linkLaunchOf(const QUrl& link);

} // namespace tolm
