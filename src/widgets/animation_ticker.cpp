#include "widgets/animation_ticker.h"

#include "data/providers.h"
#include "widgets/provider_scope.h"

#include <vector>

namespace tolm {

AnimationTicker::AnimationTicker(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

AnimationTicker::~AnimationTicker() = default;

Subscription AnimationTicker::listen(FrameListener onFrame) {
    const std::uint64_t id = nextId_++;
    (*listeners_)[id] = Entry{std::make_shared<FrameListener>(std::move(onFrame)), clock_->now()};
    if (!timer_) timer_ = clock_->startTimer(kFrame, [this] { frame(); }, true);
    // The handle may outlive the ticker: it only reaches the listener list.
    std::weak_ptr<Listeners> weak = listeners_;
    return Subscription([this, weak, id] {
        auto listeners = weak.lock();
        if (!listeners) return;
        listeners->erase(id);
        stopWhenIdle();
    });
}

void AnimationTicker::frame() {
    const QDateTime now = clock_->now();
    // Listeners added during this frame wait for the next one; those
    // dropped meanwhile are skipped.
    std::vector<std::uint64_t> ids;
    ids.reserve(listeners_->size());
    for (const auto& [id, entry] : *listeners_) ids.push_back(id);
    for (std::uint64_t id : ids) {
        auto it = listeners_->find(id);
        if (it == listeners_->end()) continue;
        const double elapsed = static_cast<double>(std::max<qint64>(0, it->second.last.msecsTo(now)));
        it->second.last = now;
        // Held here, so a listener that drops its own handle finishes its call.
        const std::shared_ptr<FrameListener> call = it->second.onFrame;
        (*call)(elapsed);
    }
}

void AnimationTicker::stopWhenIdle() {
    if (listeners_->empty()) timer_.reset();
}

std::shared_ptr<AnimationTicker> AnimationTicker::system() {
    // Kept for the whole run: widgets may drop their handles during exit.
    static const auto* ticker =
        new std::shared_ptr<AnimationTicker>(std::make_shared<AnimationTicker>(SystemClock::shared()));
    return *ticker;
}

AnimationTicker& AnimationTicker::of(const QWidget* widget) {
    if (ProviderContainer* container = ProviderScope::containerOf(widget))
        if (auto ticker = container->read(animationTickerProvider)) return *ticker;
    return *system();
}

const Provider<std::shared_ptr<AnimationTicker>> animationTickerProvider(
    QStringLiteral("animationTickerProvider"),
    [](Ref& ref) { return std::make_shared<AnimationTicker>(ref.watch(clockProvider)); });

} // namespace tolm
