/*
 * Reads and writes the set of verified user ids as JSON text; reading skips what it cannot use
 * instead of failing.
 */
#include "data/directory.h"

#include "base/json_read.h"

namespace tolm {

std::set<QString> decodeVerified(const std::optional<QString>& text) {
    std::set<QString> ids;
    if (!text) return ids;
    const auto doc = json::parse(*text);
    if (!doc || !doc->is_array()) return ids;
    for (const auto& e : *doc)
        if (e.is_string()) ids.insert(json::qstr(e.get<std::string>()));
    return ids;
}

QString encodeVerified(const std::set<QString>& ids) {
    auto list = nlohmann::json::array();
    // std::set iterates in ascending order, so equal sets give identical text.
    for (const auto& id : ids) list.push_back(id.toStdString());
    return QString::fromStdString(list.dump());
}

} // namespace tolm
