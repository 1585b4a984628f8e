#pragma once
// Tolerant readers for fields of server answers: a missing or mistyped field
// gives none (or the fallback), never an exception. They are the readers of
// base/json_read.h under the names the client layer uses.

#include "base/json_read.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm::mx::fields {

inline const nlohmann::json* at(const nlohmann::json& object, const char* key) {
    return ::tolm::json::member(object, key);
}

inline std::optional<QString> text(const nlohmann::json& object, const char* key) {
    return ::tolm::json::text(object, key);
}

inline QString textOr(const nlohmann::json& object, const char* key, const QString& fallback = {}) {
    return text(object, key).value_or(fallback);
}

// Integers only (a real or a text is not a count of anything).
inline std::optional<qint64> integer(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = at(object, key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    return ::tolm::json::checked<qint64>(*v);
}

using ::tolm::json::checked;
using ::tolm::json::clamped;

inline std::optional<bool> boolean(const nlohmann::json& object, const char* key) {
    return ::tolm::json::boolean(object, key);
}

// The object at key, or an empty object.
inline nlohmann::json object(const nlohmann::json& in, const char* key) {
    const nlohmann::json* v = at(in, key);
    return v && v->is_object() ? *v : nlohmann::json::object();
}

// The objects of the array at key; other items are left out.
inline std::vector<nlohmann::json> objects(const nlohmann::json& in, const char* key) {
    std::vector<nlohmann::json> out;
    const nlohmann::json* v = at(in, key);
    if (!v || !v->is_array())
        return out;
    for (const auto& item : *v)
        if (item.is_object())
            out.push_back(item);
    return out;
}

// The texts of the array at key; other items are left out.
inline std::vector<QString> texts(const nlohmann::json& in, const char* key) {
    std::vector<QString> out;
    const nlohmann::json* v = at(in, key);
    if (!v || !v->is_array())
        return out;
    for (const auto& item : *v)
        if (item.is_string())
            out.push_back(QString::fromStdString(item.get<std::string>()));
    return out;
}

inline std::string str(const QString& s) { return s.toStdString(); }

} // namespace tolm::mx::fields
