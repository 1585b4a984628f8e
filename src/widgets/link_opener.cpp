/*
 * Decides whether a link needs the user's consent, then passes it to an opener, by default the
 * desktop's own handler.
 */
#include "widgets/link_opener.h"

#include "content/link_launch.h"

#include <QDesktopServices>

namespace tolm {

bool ExternalLinkOpener::open(const QUrl& link) {
    // Without a scheme there is nothing to pick a handler by, so a relative link fails here and
    // the desktop is not called.
    if (!link.isValid() || link.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(link);
}

const Provider<std::shared_ptr<LinkOpener>> linkOpenerProvider(
    QStringLiteral("linkOpenerProvider"),
    [](Ref&) -> std::shared_ptr<LinkOpener> { return std::make_shared<ExternalLinkOpener>(); });

LinkLaunchResult launchLink(LinkOpener& opener, const QUrl& link, const ConfirmLink& confirm, bool askAnyway) {
    if (askAnyway || linkLaunchOf(link) == LinkLaunch::ask) {
        if (!confirm || !confirm(link)) return LinkLaunchResult::declined;
    }
    return opener.open(link) ? LinkLaunchResult::opened : LinkLaunchResult::failed;
}

} // namespace tolm
