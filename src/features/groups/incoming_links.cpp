/*
 * Lets only group-join links through from the app's link source, then hands each to the current
 * listeners or keeps the newest until takeWaiting() empties the slot. Nothing is replayed, so a
 * consumer that starts late must call takeWaiting() as well as listen().
 */
#include "features/groups/incoming_links.h"

#include "data/own_group_links.h"
#include "platform/app_links.h"

#include <utility>

namespace tolm {

std::shared_ptr<IncomingLinks> IncomingLinks::from(std::shared_ptr<AppLinks> links, QString chatHost) {
    auto made = std::make_shared<IncomingLinks>();
    made->chatHost_ = std::move(chatHost);
    if (links) {
        // A weak pointer, so a link that comes after the last owner let go is dropped.
        std::weak_ptr<IncomingLinks> weak = made;
        made->source_ = links->listen([weak](const QString& link) {
            if (auto self = weak.lock()) self->add(link);
        });
    }
    return made;
}

Subscription IncomingLinks::listen(std::function<void(const QUrl&)> onLink) {
    return stream_.listen(std::move(onLink));
}

std::optional<QUrl> IncomingLinks::takeWaiting() { return std::exchange(waiting_, std::nullopt); }

void IncomingLinks::add(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (url.scheme().toLower() != QLatin1String(kAppLinkScheme)) return;
    if (!groupLinkToken(url, chatHost_)) return;
    if (!stream_.hasListeners()) {
        waiting_ = url;
        return;
    }
    stream_.emit(url);
}

const Provider<std::shared_ptr<IncomingLinks>> incomingLinksProvider(
    QStringLiteral("incomingLinksProvider"),
    [](Ref&) -> std::shared_ptr<IncomingLinks> { return std::make_shared<NoIncomingLinks>(); });

} // namespace tolm
