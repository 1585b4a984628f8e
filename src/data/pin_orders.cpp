#include "data/pin_orders.h"

#include <algorithm>
#include <cmath>

namespace tolm {

std::optional<double> topPinOrder(const std::vector<std::optional<double>>& orders) {
    std::optional<double> smallest;
    for (const auto& o : orders)
        if (o && (!smallest || *o < *smallest)) smallest = *o;
    if (!smallest) return 0.5;
    const double half = *smallest / 2;
    if (half > 1e-9) return half;
    return std::nullopt;
}

namespace {

bool rises(const std::vector<std::optional<double>>& orders, std::size_t skip) {
    std::optional<double> last;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        if (i == skip) continue;
        if (!orders[i] || !std::isfinite(*orders[i])) return false;
        if (last && !(*orders[i] > *last)) return false;
        last = orders[i];
    }
    return true;
}

} // namespace

std::vector<std::pair<QString, double>> pinOrdersFor(const std::vector<QString>& chatIds,
                                                     const std::vector<std::optional<double>>& known) {
    const std::size_t n = std::min(chatIds.size(), known.size());
    std::vector<std::optional<double>> orders(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(n));
    if (rises(orders, n)) return {};
    for (std::size_t i = 0; i < n; ++i) {
        if (!rises(orders, i)) continue;
        const double before = i == 0 ? 0.0 : *orders[i - 1];
        const double after = i + 1 == n ? 1.0 : *orders[i + 1];
        if (after - before > 2e-9) return {{chatIds[i], before + (after - before) / 2}};
        break;
    }
    std::vector<std::pair<QString, double>> out;
    for (std::size_t i = 0; i < n; ++i) {
        const double order = static_cast<double>(i + 1) / static_cast<double>(n + 1);
        if (!orders[i] || *orders[i] != order) out.emplace_back(chatIds[i], order);
    }
    return out;
}

ChatFolders chatFoldersOf(const nlohmann::json& content) {
    ChatFolders out;
    if (!content.is_object()) return out;
    if (auto v = content.find("v"); v != content.end() && v->is_number_integer()) {
        const auto value = v->get<std::int64_t>();
        out.version = static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    }
    if (auto folders = content.find("folders"); folders != content.end() && folders->is_array())
        for (const auto& f : *folders)
            if (f.is_object()) out.folders.push_back(f);
    const auto flag = [&](const char* key) {
        auto it = content.find(key);
        return it != content.end() && it->is_boolean() && it->get<bool>();
    };
    out.keepArchivedUnmuted = flag("keep_archived_unmuted");
    out.keepArchivedInFolders = flag("keep_archived_in_folders");
    return out;
}

nlohmann::json chatFoldersJson(const ChatFolders& folders, const nlohmann::json& stored) {
    nlohmann::json out = stored.is_object() ? stored : nlohmann::json::object();
    const ChatFolders was = chatFoldersOf(out);
    if (folders.version != was.version || !out.contains("v")) out["v"] = folders.version;
    if (folders.folders != was.folders) out["folders"] = folders.folders;
    if (folders.keepArchivedUnmuted != was.keepArchivedUnmuted) out["keep_archived_unmuted"] = folders.keepArchivedUnmuted;
    if (folders.keepArchivedInFolders != was.keepArchivedInFolders)
        out["keep_archived_in_folders"] = folders.keepArchivedInFolders;
    return out;
}

} // namespace tolm
