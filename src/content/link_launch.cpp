/*
 * Sorts a link by its scheme alone against a fixed list; an invalid link, or one with a missing or
 * unlisted scheme, is left to the user.
 */
#include "content/link_launch.h"

#include <QLatin1StringView>

namespace tolm {

LinkLaunch linkLaunchOf(const QUrl& link) {
    if (!link.isValid()) return LinkLaunch::ask;
    const QString scheme = link.scheme().toLower();
    static constexpr QLatin1StringView kDirect[] = {
        QLatin1StringView("http"), QLatin1StringView("https"), QLatin1StringView("mailto"),
        QLatin1StringView("tel"), QLatin1StringView(kOwnLinkScheme)};
    for (auto allowed : kDirect)
        if (scheme == allowed) return LinkLaunch::open;
    return LinkLaunch::ask;
}

} // namespace tolm
