#pragma once
// A value a screen or controller reads and follows without knowing where it
// lives. The composition root makes one from a provider; a test makes one
// from a fixed value or a feed. Empty: the value is not there at all.

#include "base/feed.h"
#include "base/registry/registry.h"

#include <functional>
#include <memory>
#include <utility>

namespace tolm {

template <class V>
class Watched {
public:
    using OnChange = std::function<void(const V&)>;
    using Listen = std::function<Subscription(OnChange)>;

    Watched() = default;
    Watched(std::function<V()> read, Listen listen) : read_(std::move(read)), listen_(std::move(listen)) {}

    // A value that never changes.
    static Watched fixed(V value) {
        return Watched([value = std::move(value)] { return value; }, {});
    }
    // The feed's latest value (fallback before its first one) and its later
    // values: what the feed replays to a new listener is not a change.
    static Watched of(std::shared_ptr<Feed<V>> feed, V fallback = V{}) {
        return Watched([feed, fallback = std::move(fallback)] { return feed->value().value_or(fallback); },
                       [feed](OnChange onChange) {
                           auto replaying = std::make_shared<bool>(true);
                           Subscription s = feed->listen([replaying, onChange = std::move(onChange)](const V& v) {
                               if (!*replaying) onChange(v);
                           });
                           *replaying = false;
                           return s;
                       });
    }

    explicit operator bool() const { return static_cast<bool>(read_); }
    V operator()() const { return read_(); }
    // Calls onChange on each later change; a fixed value never calls it.
    [[nodiscard]] Subscription listen(OnChange onChange) const {
        return listen_ ? listen_(std::move(onChange)) : Subscription();
    }

    // The current value at once, then each later change: what a screen that
    // shows the value from the start does.
    [[nodiscard]] Subscription follow(OnChange onChange) const {
        Subscription s = listen(onChange);
        if (*this) onChange((*this)());
        return s;
    }

private:
    std::function<V()> read_;
    Listen listen_;
};

// What the provider holds in the container, and its changes. Providers are
// long-lived objects, and the container outlives every screen it serves.
template <class V>
Watched<V> watched(ProviderContainer& container, const ProviderOf<V>& provider) {
    return Watched<V>([&container, &provider] { return container.read(provider); },
                      [&container, &provider](typename Watched<V>::OnChange onChange) {
                          return container.listen(provider, std::move(onChange));
                      });
}

template <class V, class R>
Watched<R> watched(ProviderContainer& container, Selection<V, R> selection) {
    return Watched<R>([&container, selection] { return container.read(selection); },
                      [&container, selection](typename Watched<R>::OnChange onChange) {
                          return container.listen(selection, std::move(onChange));
                      });
}

} // namespace tolm
