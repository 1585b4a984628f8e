#pragma once
// Tolerant readers for stored JSON: each gives none when the key is missing or
// holds another JSON type, never throws. Integers are told apart from reals.

#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace tolm::json {

using Json = nlohmann::json;

// Parses text; none when it is not JSON (never throws).
std::optional<Json> parse(const QByteArray& text);
std::optional<Json> parse(const QString& text);

inline QString qstr(const std::string& s) { return QString::fromStdString(s); }
inline std::string str(const QString& s) { return s.toStdString(); }

template <class J>
const J* member(const J& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

template <class J>
std::optional<QString> text(const J& object, const char* key) {
    const J* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return qstr(v->template get_ref<const std::string&>());
}

template <class J>
std::optional<bool> boolean(const J& object, const char* key) {
    const J* v = member(object, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->template get<bool>();
}

// A whole number: JSON integers, and reals without a fraction within range.
template <class J>
std::optional<std::int64_t> integer(const J& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.template get<std::uint64_t>();
            if (u > std::uint64_t(INT64_MAX)) return std::nullopt;
            return std::int64_t(u);
        }
        return value.template get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        if (d != d || d < -9.2e18 || d > 9.2e18) return std::nullopt;
        if (double(std::int64_t(d)) != d) return std::nullopt;
        return std::int64_t(d);
    }
    return std::nullopt;
}

template <class J>
std::optional<std::int64_t> integer(const J& object, const char* key) {
    const J* v = member(object, key);
    return v ? integer(*v) : std::nullopt;
}

template <class J>
std::optional<double> number(const J& value) {
    if (!value.is_number()) return std::nullopt;
    return value.template get<double>();
}

template <class J>
std::optional<double> number(const J& object, const char* key) {
    const J* v = member(object, key);
    return v ? number(*v) : std::nullopt;
}

} // namespace tolm::json
