#pragma once
// Names the JSON library and reaches no include of it: the header check
// must refuse it rather than lend it the library from a precompiled header.
#include <QString>

inline QString eventType(const nlohmann::json& event) {
    return QString::fromStdString(event.value("type", std::string()));
}
