#pragma once
// The auto-download setting: one rule for mobile data, one for Wi-Fi.

#include "platform/network_kind.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace tolm {

struct AutoDownloadRule {
    bool enabled = true;
    bool photos = true;
    bool videos = true;
    bool stories = true;
    std::optional<std::int64_t> videoLimit;  // bytes, at least 1

    bool operator==(const AutoDownloadRule&) const = default;

    static AutoDownloadRule fromJson(const nlohmann::json& value);
    nlohmann::ordered_json toJson() const;
};

struct AutoDownload {
    AutoDownloadRule mobile;
    AutoDownloadRule wifi;

    bool operator==(const AutoDownload&) const = default;

    // A non-object gives the default (every flag on, no video limit).
    static AutoDownload fromJson(const nlohmann::json& value);
    nlohmann::ordered_json toJson() const;

    const AutoDownloadRule& rule(NetworkKind kind) const {
        return kind == NetworkKind::wifi ? wifi : mobile;
    }
    // The Wi-Fi rule replaced for wifi, else the mobile rule.
    AutoDownload withRule(NetworkKind kind, const AutoDownloadRule& rule) const;
    // The rule's limit, or 15 MiB on Wi-Fi and 10 MiB otherwise.
    std::int64_t videoLimit(NetworkKind kind) const;
};

// Stories preload in the background on this network: its rule is on and
// takes stories.
inline bool canPreloadStories(const AutoDownload& rules, NetworkKind kind) {
    const AutoDownloadRule& rule = rules.rule(kind);
    return rule.enabled && rule.stories;
}

} // namespace tolm
