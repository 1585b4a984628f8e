/*
 * Sends links from another source on to its own listeners, but only while the lock is off and
 * someone listens. A link that arrives at any other time joins a queue, which is emptied in
 * arrival order once listening or unlocking makes both conditions true.
 */
#include "features/passcode/held_app_links.h"

#include "base/registry/registry.h"
#include "data/passcode/passcode_controller.h"

namespace tolm {

HeldAppLinks::HeldAppLinks(std::shared_ptr<AppLinks> inner, bool locked)
    : inner_(std::move(inner)), locked_(locked) {}

HeldAppLinks::~HeldAppLinks() { innerSubscription_.cancel(); }

Subscription HeldAppLinks::listen(std::function<void(const QString&)> onLink) {
    auto subscription = stream_.listen(std::move(onLink));
    // The inner links keep what came before anyone listened; take it now.
    if (inner_ && !listening_) {
        listening_ = true;
        innerSubscription_ = inner_->listen([this](const QString& link) { arrived(link); });
    }
    flush();
    return subscription;
}

void HeldAppLinks::arrived(const QString& link) {
    if (!locked_ && stream_.hasListeners()) {
        stream_.emit(link);
        return;
    }
    // Beyond kMaxHeld the oldest links are dropped, so the newest survive.
    held_ << link;
    while (held_.size() > kMaxHeld) held_.removeFirst();
}

void HeldAppLinks::setLocked(bool locked) {
    locked_ = locked;
    flush();
}

void HeldAppLinks::flush() {
    if (locked_ || !stream_.hasListeners()) return;
    // Emptied before the first emit, so a listener that calls back into this object cannot have
    // the same links sent twice.
    const QStringList links = std::exchange(held_, {});
    for (const QString& link : links) stream_.emit(link);
}

std::shared_ptr<AppLinks> heldWhileLocked(Ref& ref, std::shared_ptr<AppLinks> inner) {
    auto held = std::make_shared<HeldAppLinks>(std::move(inner), ref.read(passcodeProvider).locked);
    ref.listen(passcodeProvider, std::function<void(const PasscodeState&)>(
                                     [weak = std::weak_ptr<HeldAppLinks>(held)](const PasscodeState& s) {
                                         if (auto h = weak.lock()) h->setLocked(s.locked);
                                     }));
    return held;
}

} // namespace tolm
