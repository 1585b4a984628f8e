#pragma once
// Links of the app's URL scheme ("com.vantor.chat://...") opened from outside:
// given on the command line of the first start, or handed over by a later
// start of the program to the running one.

#include "base/feed.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tolm {

inline constexpr const char* kAppLinkScheme = "com.vantor.chat";

// True for a text that uses the app's scheme (compared case-insensitively).
bool isAppLink(const QString& text);
// The app links among command-line arguments, in their order.
QStringList appLinksIn(const QStringList& arguments);

class AppLinks {
public:
    virtual ~AppLinks() = default;
    // Delivers each incoming link text. Links that arrived while nobody was
    // listening go to the next listener first, in arrival order.
    [[nodiscard]] virtual Subscription listen(std::function<void(const QString&)> onLink) = 0;
};

class NoAppLinks final : public AppLinks {
public:
    Subscription listen(std::function<void(const QString&)>) override { return {}; }
};

// The desktop implementation: the host program feeds it; links are held
// until someone listens. Any local program may hand links over, so what is
// held is bounded: the newest kMaxPending links of at most kMaxLinkLength.
class QueuedAppLinks final : public AppLinks {
public:
    static constexpr int kMaxPending = 16;
    static constexpr int kMaxLinkLength = 8192;

    Subscription listen(std::function<void(const QString&)> onLink) override;
    void deliver(const QString& link);
    QStringList pending() const { return pending_; }

private:
    EventStream<QString> stream_;
    QStringList pending_;
};

} // namespace tolm
