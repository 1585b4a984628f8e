#pragma once
// Hash containers keyed by text that keep each key's hash code in its node:
// a probe compares codes before texts and never hashes a stored key again.
// Maps of thousands of rooms are read for every row of every list build.

#include <QHash>
#include <QString>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace tolm {

struct TextHash {
    // Deliberately not noexcept: the standard library stores the codes of
    // hashes that may throw, and recomputes the others on every probe.
    // Eight bytes a step with a multiply-xorshift mix: keys are short (ids,
    // event types) and a list build hashes them hundreds of thousands of
    // times, where qHash's general-purpose hash cost several times more.
    std::size_t operator()(const QString& text) const {
        const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
        std::size_t n = std::size_t(text.size()) * sizeof(QChar);
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
        auto mix = [&h](std::uint64_t v) {
            h = (h ^ v) * 0xbf58476d1ce4e5b9ull;
            h ^= h >> 31;
        };
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            mix(v);
        }
        if (n) {
            std::uint64_t v = 0;
            std::memcpy(&v, p, n);
            mix(v);
        }
        h *= 0x94d049bb133111ebull;
        return std::size_t(h ^ (h >> 32));
    }
};

// Equal codes mostly mean equal keys: compared inline, where QString's
// operator== calls into the library for every probe that finds its key.
struct TextEqual {
    bool operator()(const QString& a, const QString& b) const {
        return a.size() == b.size()
            && std::memcmp(a.constData(), b.constData(), std::size_t(a.size()) * sizeof(QChar)) == 0;
    }
};

template <class Value>
using TextMap = std::unordered_map<QString, Value, TextHash, TextEqual>;
using TextSet = std::unordered_set<QString, TextHash, TextEqual>;

} // namespace tolm
