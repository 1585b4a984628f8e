/*
 * Recognises app links and passes each to the current listeners, or queues it until one
 * subscribes.
 */
#include "platform/app_links.h"

namespace tolm {

bool isAppLink(const QString& text) {
    const QString prefix = QString::fromLatin1(kAppLinkScheme) + QLatin1Char(':');
    // The colon keeps out longer schemes that merely begin alike.
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

QStringList appLinksIn(const QStringList& arguments) {
    QStringList links;
    for (const auto& a : arguments)
        if (isAppLink(a)) links << a;
    return links;
}

Subscription QueuedAppLinks::listen(std::function<void(const QString&)> onLink) {
    auto subscription = stream_.listen(onLink);
    // Emptied before the callbacks run, so a link delivered from within one cannot alter the list
    // being walked.
    const QStringList held = std::exchange(pending_, {});
    for (const auto& link : held) onLink(link);
    return subscription;
}

void QueuedAppLinks::deliver(const QString& link) {
    if (link.size() > kMaxLinkLength) return;
    if (stream_.hasListeners()) {
        stream_.emit(link);
        return;
    }
    pending_ << link;
    while (pending_.size() > kMaxPending) pending_.removeFirst();
}

} // namespace tolm
