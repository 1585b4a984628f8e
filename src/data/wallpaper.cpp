#include "data/wallpaper.h"

#include "base/json_read.h"

#include <QRegularExpression>

namespace tolm {

bool Wallpaper::isPhotoName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+\\.[A-Za-z0-9]+\\z"));
    return pattern.match(name).hasMatch();
}

Wallpaper Wallpaper::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) return {};
    if (auto photo = json::text(value, "photo"); photo && isPhotoName(*photo))
        return Wallpaper{{}, false, *photo, json::boolean(value, "blurred").value_or(false)};
    const auto* list = json::member(value, "colors");
    if (!list || !list->is_array() || list->empty() || list->size() > 4) return {};
    Wallpaper w;
    for (const auto& c : *list) {
        if (!c.is_number_integer()) return {};
        w.colors.push_back(std::uint32_t(c.get<std::int64_t>()));
    }
    const auto* pattern = json::member(value, "pattern");
    w.pattern = !(pattern && pattern->is_boolean() && !pattern->get<bool>());
    return w;
}

nlohmann::ordered_json Wallpaper::toJson() const {
    if (isVantor()) return nullptr;
    if (photo) return {{"photo", photo->toStdString()}, {"blurred", blurred}};
    auto list = nlohmann::ordered_json::array();
    for (auto c : colors) list.push_back(std::int64_t(c));
    return {{"colors", list}, {"pattern", pattern}};
}

} // namespace tolm
