#include "data/auto_download.h"

#include "base/json_read.h"

namespace tolm {

AutoDownloadRule AutoDownloadRule::fromJson(const nlohmann::json& value) {
    AutoDownloadRule rule;
    if (!value.is_object()) return rule;
    rule.enabled = json::boolean(value, "enabled").value_or(true);
    rule.photos = json::boolean(value, "photos").value_or(true);
    rule.videos = json::boolean(value, "videos").value_or(true);
    rule.stories = json::boolean(value, "stories").value_or(true);
    if (auto limit = json::integer(value, "videoLimit"); limit && *limit >= 1)
        rule.videoLimit = *limit;
    return rule;
}

nlohmann::ordered_json AutoDownloadRule::toJson() const {
    nlohmann::ordered_json out{
        {"enabled", enabled}, {"photos", photos}, {"videos", videos}, {"stories", stories}};
    if (videoLimit) out["videoLimit"] = *videoLimit;
    return out;
}

AutoDownload AutoDownload::fromJson(const nlohmann::json& value) {
    AutoDownload out;
    if (!value.is_object()) return out;
    if (const auto* m = json::member(value, "mobile")) out.mobile = AutoDownloadRule::fromJson(*m);
    if (const auto* w = json::member(value, "wifi")) out.wifi = AutoDownloadRule::fromJson(*w);
    return out;
}

nlohmann::ordered_json AutoDownload::toJson() const {
    return {{"mobile", mobile.toJson()}, {"wifi", wifi.toJson()}};
}

AutoDownload AutoDownload::withRule(NetworkKind kind, const AutoDownloadRule& rule) const {
    AutoDownload copy = *this;
    (kind == NetworkKind::wifi ? copy.wifi : copy.mobile) = rule;
    return copy;
}

std::int64_t AutoDownload::videoLimit(NetworkKind kind) const {
    const auto& r = rule(kind);
    if (r.videoLimit) return *r.videoLimit;
    return kind == NetworkKind::wifi ? 15 * 1024 * 1024 : 10 * 1024 * 1024;
}

} // namespace tolm
