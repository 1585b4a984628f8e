#pragma once
// Hash containers keyed by text that keep each key's hash code in its node:
// a probe compares codes before texts and never hashes a stored key again.
// Maps of thousands of rooms are read for every row of every list build.

#include <QHash>
#include <QString>

#include <unordered_map>
#include <unordered_set>

namespace tolm {

struct TextHash {
    // Deliberately not noexcept: the standard library stores the codes of
    // hashes that may throw, and recomputes the others on every probe.
    std::size_t operator()(const QString& text) const { return qHash(text, std::size_t(0)); }
};

template <class Value>
using TextMap = std::unordered_map<QString, Value, TextHash>;
using TextSet = std::unordered_set<QString, TextHash>;

} // namespace tolm
