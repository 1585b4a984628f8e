#include "data/hidden_pins.h"

#include "base/json_read.h"

namespace tolm {

std::map<QString, QString> decodeHiddenPins(const std::optional<QString>& text) {
    std::map<QString, QString> pins;
    if (!text) return pins;
    const auto doc = json::parse(*text);
    if (!doc || !doc->is_object()) return pins;
    for (auto it = doc->begin(); it != doc->end(); ++it)
        if (it.value().is_string())
            pins.emplace(json::qstr(it.key()), json::qstr(it.value().get<std::string>()));
    return pins;
}

QString encodeHiddenPins(const std::map<QString, QString>& pins) {
    auto doc = nlohmann::json::object();
    for (const auto& [chat, event] : pins) doc[chat.toStdString()] = event.toStdString();
    return QString::fromStdString(doc.dump());
}

} // namespace tolm
