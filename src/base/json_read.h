#pragma once
// The one set of tolerant readers for JSON from outside (server answers,
// stored records, files): each gives none when the key is missing, holds
// another JSON type or a number out of range, and never throws. Integers are
// told apart from reals; every number is narrowed through a checked
// conversion, never cast.

#include "base/narrow.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

class QByteArray;

namespace tolm::json {

using Json = nlohmann::json;

// The deepest nesting read from outside. Real documents never come near it;
// trees are copied and written recursively, so deeper ones are refused
// before a tree is made.
inline constexpr std::size_t kMaxDepth = 160;
// The deepest nesting of one event (below and with its own object).
inline constexpr std::size_t kMaxEventDepth = 128;

// True when no container in text nests deeper than maxDepth. Strings are
// skipped; text need not be well-formed.
bool withinDepth(std::string_view text, std::size_t maxDepth = kMaxDepth);

// Parses text; none when it is not JSON or nests deeper than maxDepth
// (never throws).
std::optional<Json> parse(std::string_view text, std::size_t maxDepth = kMaxDepth);
std::optional<Json> parse(const QByteArray& text, std::size_t maxDepth = kMaxDepth);
std::optional<Json> parse(const QString& text);

inline QString qstr(const std::string& s) { return QString::fromStdString(s); }
inline std::string str(const QString& s) { return s.toStdString(); }

// Sets each top-level key of `extra` on `into`; anything but an object adds nothing.
inline void mergeKeys(Json& into, const Json& extra) {
    if (!extra.is_object()) return;
    for (auto it = extra.begin(); it != extra.end(); ++it) into[it.key()] = it.value();
}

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

// A flag that counts only when it is exactly true.
template <class J>
bool isTrue(const J& object, const char* key) {
    return boolean(object, key).value_or(false);
}

// A real as To, its fraction dropped; none when it is not finite or out of
// To's range.
template <std::integral To>
std::optional<To> checkedReal(double d) {
    // 2^63 is exact as a double; anything at or past it does not fit.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
    return checkedTo<To>(static_cast<std::int64_t>(d));
}

// Any JSON number as To, its fraction dropped; none when it is out of To's
// range (1e300, 2^70) or no number.
template <std::integral To, class J>
std::optional<To> checked(const J& value) {
    if (value.is_number_unsigned()) return checkedTo<To>(value.template get<std::uint64_t>());
    if (value.is_number_integer()) return checkedTo<To>(value.template get<std::int64_t>());
    if (value.is_number_float()) return checkedReal<To>(value.template get<double>());
    return std::nullopt;
}

// Any JSON number held within To's range (a real loses its fraction): server
// values may be far wider than the field that keeps them.
template <std::integral To, class J>
std::optional<To> clamped(const J& value) {
    if (value.is_number_unsigned()) return clampedTo<To>(value.template get<std::uint64_t>());
    if (value.is_number_integer()) return clampedTo<To>(value.template get<std::int64_t>());
    if (value.is_number_float()) return clampedTo<To>(value.template get<double>());
    return std::nullopt;
}

// The text of one JSON number ("12", "-0", "1.5e3") as To, its fraction
// dropped; none when it is out of To's range or no number.
template <std::integral To>
std::optional<To> checkedNumber(std::string_view token) {
    const char* end = token.data() + token.size();
    if (token.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t v = 0;
        const auto [p, ec] = std::from_chars(token.data(), end, v);
        if (ec != std::errc() || p != end) return std::nullopt;
        return checkedTo<To>(v);
    }
    double d = 0;
    const auto [p, ec] = std::from_chars(token.data(), end, d);
    if (ec != std::errc() || p != end) return std::nullopt;
    return checkedReal<To>(d);
}

// A whole number: JSON integers, and reals without a fraction within range.
template <class J>
std::optional<std::int64_t> integer(const J& value) {
    if (value.is_number_integer()) return checked<std::int64_t>(value);
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        if (std::trunc(d) != d) return std::nullopt;
        return checkedReal<std::int64_t>(d);
    }
    return std::nullopt;
}

template <class J>
std::optional<std::int64_t> integer(const J& object, const char* key) {
    const J* v = member(object, key);
    return v ? integer(*v) : std::nullopt;
}

// A count: a whole number of 1 or more, else 0.
template <class J>
std::int64_t count(const J& object, const char* key) {
    const auto n = integer(object, key);
    return n && *n >= 1 ? *n : 0;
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
