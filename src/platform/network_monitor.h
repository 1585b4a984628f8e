#pragma once
// Whether the device has a network, and of which kind.

#include "base/feed.h"
#include "platform/network_kind.h"

#include <exception>
#include <functional>
#include <optional>

namespace tolm {

class NetworkMonitor {
public:
    using AvailabilityListener = std::function<void(bool)>;
    using KindListener = std::function<void(NetworkKind)>;
    using ErrorListener = std::function<void(std::exception_ptr)>;

    virtual ~NetworkMonitor() = default;

    // Each call starts one watch for one listener: the current availability
    // first, then every change. A failing first query reaches onError.
    [[nodiscard]] virtual Subscription availability(AvailabilityListener onValue,
                                                    ErrorListener onError = {}) = 0;
    // As availability, for the kind; every reported change is delivered, equal
    // kinds in a row included.
    [[nodiscard]] virtual Subscription kind(KindListener onValue, ErrorListener onError = {}) = 0;
    // The last kind seen, none before any report.
    virtual std::optional<NetworkKind> lastKind() const = 0;
};

// The default: a Wi-Fi network that is always there.
class AssumedNetwork final : public NetworkMonitor {
public:
    [[nodiscard]] Subscription availability(AvailabilityListener onValue,
                                            ErrorListener = {}) override {
        if (onValue) onValue(true);
        return {};
    }
    [[nodiscard]] Subscription kind(KindListener onValue, ErrorListener = {}) override {
        if (onValue) onValue(NetworkKind::wifi);
        return {};
    }
    std::optional<NetworkKind> lastKind() const override { return NetworkKind::wifi; }
};

} // namespace tolm
