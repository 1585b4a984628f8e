#pragma once
// The countries of the phone login pages with their calling codes and
// national number patterns, read once from the packaged list
// (":/assets/countries.json"), and the pure routines every phone number
// screen uses: digits of a text, the country of a calling code, a number
// taken apart into country and national digits, the national digits grouped
// by a pattern, a number masked for display, and the picker's search.

#include "base/registry/registry.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

struct Country {
    QString iso;      // two letters, upper case, as the list writes it
    QString code;     // calling code, digits only, without "+"
    QString ru;       // name in Russian
    QString en;       // name in English
    QString pattern;  // "X" per digit slot, other characters literal; empty: none
    bool main = false;  // wins among the countries sharing its calling code

    // The Russian name for exactly "ru", else the English one.
    const QString& name(QStringView languageCode) const;
    // "Country(RU, +7)".
    QString toString() const;

    // Countries are the same country when their iso codes are.
    friend bool operator==(const Country& a, const Country& b) { return a.iso == b.iso; }
};

std::size_t qHash(const Country& country, std::size_t seed = 0);

using Countries = std::vector<Country>;

// The list's text read into countries in its order. Throws
// std::runtime_error when the text is not a JSON array or an object in it
// lacks "iso", "code", "ru" or "en" as a string or has a "pattern" that is
// neither a string nor null; elements that are not objects are skipped.
Countries parseCountries(const QString& text);

// The packaged list, read on first use and kept for the run; consumers use
// an empty list while it loads or when it failed.
extern const FutureProvider<Countries> countriesProvider;
// Where the packaged list is read from.
QString countriesAssetPath();

// The text with every character but 0-9 removed.
QString phoneDigits(QStringView text);

// The main country of the calling code, else the first with it; none for
// an empty or unknown code.
std::optional<Country> countryForCode(const Countries& countries, QStringView code);

// The longest known calling code at the start of the number's digits (4
// down to 1) with the digits after it; none and all the digits when no
// prefix is a calling code.
std::pair<std::optional<Country>, QString> splitPhone(const Countries& countries, QStringView phone);

// The national digits written into the pattern's slots; literal characters
// only while digits remain, digits beyond the slots appended.
QString formatNational(QStringView national, QStringView pattern);

// The number for display with only its last four digits shown; the bullet
// is U+2022.
QString maskedPhone(QStringView phone, const Countries& countries);

// RU when the list has it, else the list's first country. The list must not
// be empty.
const Country& defaultCountry(const Countries& countries);

// A copy sorted by name in the language (code-unit order).
Countries sortedCountries(const Countries& countries, QStringView languageCode);

// The picker's search: every country (sorted by name) for an empty query;
// the countries whose code starts with the query's digits when it holds
// only digits, spaces and "+"; else those with a name word, or the whole
// name, starting with the query.
Countries searchCountries(const Countries& countries, QStringView query, QStringView languageCode);

// One edit of the national-number field: the digits of the new text
// formatted by the pattern, and the caret placed after as many digits as
// stood before it in the raw text.
struct GroupedEdit {
    QString text;
    int caret = 0;
    bool operator==(const GroupedEdit&) const = default;
};
GroupedEdit groupNational(QStringView raw, int caret, QStringView pattern);

} // namespace tolm
