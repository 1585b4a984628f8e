/*
 * Reads the bundled country list and answers phone-number and search questions over it. Numbers
 * are first reduced to digits, then splitPhone() finds the country through countryForCode(), and
 * formatNational() lays out the remaining digits by that country's pattern. Masking and live
 * grouping of typed input both build on that layout. The functions work on the list they are given
 * and change nothing in it.
 */
#include "data/countries.h"

#include "base/json_read.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace tolm {

namespace {

constexpr QChar kBullet(0x2022);

// Accepts ASCII digits only, unlike QChar::isDigit(), which also takes the digits of other
// scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString text(const json::Json& value) { return QString::fromStdString(value.get<std::string>()); }

// Throws on a missing or non-string field, so one incomplete country fails the whole list.
QString requiredString(const json::Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw std::runtime_error(std::string("country without the string \"") + key + "\"");
    return text(*it);
}

QCoro::Task<Countries> loadCountries() {
    QFile file(countriesAssetPath());
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the country list is missing");
    co_return parseCountries(QString::fromUtf8(file.readAll()));
}

} // namespace

// Any language code other than exactly "ru" gets the English name.
const QString& Country::name(QStringView languageCode) const {
    return languageCode == QLatin1String("ru") ? ru : en;
}

QString Country::toString() const { return QStringLiteral("Country(%1, +%2)").arg(iso, code); }

std::size_t qHash(const Country& country, std::size_t seed) { return ::qHash(country.iso, seed); }

Countries parseCountries(const QString& source) {
    const auto document = json::parse(source.toUtf8());
    if (!document || !document->is_array()) throw std::runtime_error("the country list is not a JSON array");
    Countries countries;
    countries.reserve(document->size());
    for (const json::Json& element : *document) {
        // Elements that are not objects are skipped, while an object with a bad field throws.
        if (!element.is_object()) continue;
        Country c;
        c.iso = requiredString(element, "iso");
        c.code = requiredString(element, "code");
        c.ru = requiredString(element, "ru");
        c.en = requiredString(element, "en");
        // An absent or null pattern leaves the field as it was; any other non-string throws. A
        // "main" that is not a boolean just counts as false.
        if (const auto it = element.find("pattern"); it != element.end() && !it->is_null()) {
            if (!it->is_string()) throw std::runtime_error("country pattern that is not a string");
            c.pattern = text(*it);
        }
        if (const auto it = element.find("main"); it != element.end()) c.main = it->is_boolean() && it->get<bool>();
        countries.push_back(std::move(c));
    }
    return countries;
}

QString countriesAssetPath() { return QStringLiteral(":/assets/countries.json"); }

const FutureProvider<Countries> countriesProvider(QStringLiteral("countriesProvider"),
                                                  [](Ref&) { return loadCountries(); });

QString phoneDigits(QStringView source) {
    QString digits;
    digits.reserve(source.size());
    for (QChar c : source)
        if (isDigit(c)) digits.append(c);
    return digits;
}

// Several countries can share a code. The one marked main wins wherever it stands in the list;
// without one, the first match is taken. The result is a copy.
std::optional<Country> countryForCode(const Countries& countries, QStringView code) {
    if (code.isEmpty()) return std::nullopt;
    const Country* first = nullptr;
    for (const Country& c : countries) {
        if (c.code != code) continue;
        if (c.main) return c;
        if (!first) first = &c;
    }
    if (first) return *first;
    return std::nullopt;
}

std::pair<std::optional<Country>, QString> splitPhone(const Countries& countries, QStringView phone) {
    const QString digits = phoneDigits(phone);
    // Tries the longest prefix first, up to four digits, so a short code cannot hide a longer one:
    // with codes 1 and 1242 in the list, 12425550 splits into 1242 and 5550. When nothing matches,
    // all the digits come back without a country.
    for (qsizetype length = std::min<qsizetype>(4, digits.size()); length >= 1; --length) {
        if (auto country = countryForCode(countries, QStringView(digits).left(length)))
            return {std::move(country), digits.mid(length)};
    }
    return {std::nullopt, digits};
}

// Each X takes the next digit and other characters are copied. Output stops once the digits run
// out, so 12345 in "XXX XX XX" gives "123 45" with no trailing blank. Digits beyond the pattern
// are appended: 1234567 in "XXX XX" gives "123 4567".
QString formatNational(QStringView national, QStringView pattern) {
    QString out;
    qsizetype digit = 0;
    for (QChar slot : pattern) {
        if (digit >= national.size()) break;
        if (slot == QLatin1Char('X')) out.append(national[digit++]);
        else out.append(slot);
    }
    out.append(national.mid(digit));
    return out;
}

// Keeps the last four digits readable and replaces the earlier national ones with bullets. Numbers
// of up to four digits are shown whole.
QString maskedPhone(QStringView phone, const Countries& countries) {
    const QString digits = phoneDigits(phone);
    if (digits.isEmpty()) return {};
    if (digits.size() <= 4) return QLatin1Char('+') + digits;
    const auto [country, national] = splitPhone(countries, digits);
    // With four or fewer national digits the masking below would hide nothing, so the country code
    // is masked as well. Ten digits without a known country become six bullets, a blank and the
    // last four.
    if (!country || national.size() <= 4)
        return QLatin1Char('+') + QString(digits.size() - 4, kBullet) + QLatin1Char(' ') + digits.right(4);
    QString shown = formatNational(national, country->pattern);
    int kept = 0;
    // Walks from the end and passes over separators, so the grouping survives: "123 456" keeps 6,
    // 5, 4 and 3, and only 1 and 2 become bullets.
    for (qsizetype i = shown.size() - 1; i >= 0; --i) {
        if (!isDigit(shown[i])) continue;
        if (kept < 4) ++kept;
        else shown[i] = kBullet;
    }
    return QLatin1Char('+') + country->code + QLatin1Char(' ') + shown;
}

// The list must not be empty, as the fallback is its first element. The reference points into the
// caller's list and is valid only as long as that is.
const Country& defaultCountry(const Countries& countries) {
    const auto ru = std::find_if(countries.begin(), countries.end(),
                                 [](const Country& c) { return c.iso == QLatin1String("RU"); });
    return ru != countries.end() ? *ru : countries.front();
}

Countries sortedCountries(const Countries& countries, QStringView languageCode) {
    Countries sorted = countries;
    // Compares by character code, not by the rules of a locale; countries with equal names keep
    // their list order.
    std::stable_sort(sorted.begin(), sorted.end(), [languageCode](const Country& a, const Country& b) {
        return a.name(languageCode) < b.name(languageCode);
    });
    return sorted;
}

Countries searchCountries(const Countries& countries, QStringView query, QStringView languageCode) {
    const QString q = query.trimmed().toString().toLower();
    Countries sorted = sortedCountries(countries, languageCode);
    if (q.isEmpty()) return sorted;
    const QString digits = phoneDigits(q);
    QString bare;
    for (QChar c : q)
        if (!c.isSpace() && c != QLatin1Char('+')) bare.append(c);
    Countries found;
    // True when the query holds nothing but digits, blanks and plus signs, so "+4 4" searches for
    // codes starting with 44. A query mixing in letters is matched against names instead.
    if (!digits.isEmpty() && bare == digits) {
        for (const Country& c : sorted)
            if (c.code.startsWith(digits)) found.push_back(c);
        return found;
    }
    for (const Country& c : sorted) {
        const QString name = c.name(languageCode).toLower();
        bool match = name.startsWith(q);
        qsizetype start = 0;
        // Words are the runs between white space and hyphens.
        for (qsizetype i = 0; !match && i <= name.size(); ++i) {
            const bool cut = i == name.size() || name[i].isSpace() || name[i] == QLatin1Char('-');
            if (!cut) continue;
            // Adjacent separators leave an empty word, which is skipped.
            if (i > start && QStringView(name).mid(start, i - start).startsWith(q)) match = true;
            start = i + 1;
        }
        if (match) found.push_back(c);
    }
    return found;
}

// Regroups the typed digits and keeps the caret behind the same digit, since separators may appear
// or vanish around it. For "1234" with the caret at 4 and pattern "XXX XX", the text becomes "123
// 4"; four digits stood before the caret, and the fourth now ends at 5.
GroupedEdit groupNational(QStringView raw, int caret, QStringView pattern) {
    GroupedEdit edit;
    edit.text = formatNational(phoneDigits(raw), pattern);
    // A caret outside the text is pulled to its nearest end, which keeps the loop within raw.
    const qsizetype until = std::clamp<qsizetype>(caret, 0, raw.size());
    int before = 0;
    for (qsizetype i = 0; i < until; ++i)
        if (isDigit(raw[i])) ++before;
    if (before == 0) return edit;
    int seen = 0;
    for (qsizetype i = 0; i < edit.text.size(); ++i) {
        if (!isDigit(edit.text[i])) continue;
        if (++seen == before) {
            edit.caret = static_cast<int>(i + 1);
            return edit;
        }
    }
    edit.caret = static_cast<int>(edit.text.size());
    return edit;
}

} // namespace tolm
