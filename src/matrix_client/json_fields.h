#pragma once
// Tolerant readers for fields of server answers: a missing or mistyped field
// gives none (or the fallback), never an exception.

#include "base/narrow.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm::mx::fields {

inline const nlohmann::json* at(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

inline std::optional<QString> text(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = at(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

inline QString textOr(const nlohmann::json& object, const char* key, const QString& fallback = {}) {
    return text(object, key).value_or(fallback);
}

// Integers only (a real or a text is not a count of anything).
inline std::optional<qint64> integer(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = at(object, key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return std::nullopt;
    return v->get<qint64>();
}

// Any JSON number held within To's range (a real loses its fraction): server
// values may be far wider than the field that keeps them.
template <std::integral To>
std::optional<To> clamped(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return clampedTo<To>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return clampedTo<To>(v.get<std::int64_t>());
    if (v.is_number_float()) return clampedTo<To>(v.get<double>());
    return std::nullopt;
}

inline std::optional<bool> boolean(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = at(object, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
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
