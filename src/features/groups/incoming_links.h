#pragma once
// Own-group join links opened from outside. The app's links reach the hand-
// over point for the whole run; only "com.vantor.chat" links that carry a
// token of the exact form pass (web links and sign-in callbacks do not). A
// link that comes while nobody listens waits, the newest replacing any
// earlier one, until the signed-in home takes it.

#include "base/feed.h"
#include "base/registry/registry.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class AppLinks;

class IncomingLinks {
public:
    virtual ~IncomingLinks() = default;

    // Over the app's links; chatHost: the host of the web form.
    static std::shared_ptr<IncomingLinks> from(std::shared_ptr<AppLinks> links, QString chatHost);

    // Each group link from now on (none replayed).
    [[nodiscard]] Subscription listen(std::function<void(const QUrl&)> onLink);
    // The waiting link, which is cleared.
    std::optional<QUrl> takeWaiting();
    // One incoming link text.
    void add(const QString& link);
    bool hasListener() const { return stream_.hasListeners(); }

private:
    QString chatHost_;
    EventStream<QUrl> stream_;
    std::optional<QUrl> waiting_;
    Subscription source_;
};

// Links over an empty stream: nothing ever arrives.
class NoIncomingLinks final : public IncomingLinks {};

extern const Provider<std::shared_ptr<IncomingLinks>> incomingLinksProvider;

} // namespace tolm
