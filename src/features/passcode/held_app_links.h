#pragma once
// App links that wait while the passcode lock is on: a link handed over by
// another start of the program (or the desktop's link handler) reaches no
// listener until the app is unlocked, then the held ones come in order.

#include "platform/app_links.h"

#include <QStringList>

#include <memory>

namespace tolm {

class HeldAppLinks final : public AppLinks {
public:
    static constexpr int kMaxHeld = QueuedAppLinks::kMaxPending;

    explicit HeldAppLinks(std::shared_ptr<AppLinks> inner, bool locked = false);
    ~HeldAppLinks() override;

    Subscription listen(std::function<void(const QString&)> onLink) override;
    void setLocked(bool locked);
    bool locked() const { return locked_; }
    QStringList held() const { return held_; }

private:
    void arrived(const QString& link);
    void flush();

    std::shared_ptr<AppLinks> inner_;
    Subscription innerSubscription_;
    EventStream<QString> stream_;
    QStringList held_;
    bool locked_;
    bool listening_ = false;
};

class Ref;
// inner held while the passcode lock of ref's container is on.
std::shared_ptr<AppLinks> heldWhileLocked(Ref& ref, std::shared_ptr<AppLinks> inner);

} // namespace tolm
