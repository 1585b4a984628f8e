/*
 * Turns the raw coin entries of a rates widget into RateCoin values and their numbers into display
 * text. rateCoinOf is the gate: rateCoinsOf, rateCoinIn and parseRatesWidget in rates.cpp go
 * through it, so they agree on what counts as a coin. Prices, caps and changes pass one number
 * rule, rateNumberOf, where a refused value becomes none and the coin survives. The history
 * functions compute afresh from the RateHistory they are given. Formatting and links depend on
 * their arguments alone, with no state shared between calls.
 */
#include "data/rate_coins.h"

#include "base/json_read.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace tolm {

namespace {

// A surrogate pair advances by two units but counts as one, so the cut never lands inside a pair;
// a lone surrogate counts as one. "a" followed by an emoji, with n = 2, keeps all three units.
QString rateFirstCodePoints(const QString& text, qsizetype n) {
    qsizetype i = 0;
    for (qsizetype taken = 0; i < text.size() && taken < n; ++taken)
        i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    return text.left(i);
}

// The number rule of the rates contents: a JSON number, or a plain decimal
// text; never infinite or NaN; with positive, never below zero.
std::optional<double> rateNumberOf(const nlohmann::json* value, bool positive = false) {
    // Null stands for a missing member, so the callers can pass a lookup result straight in.
    if (!value) return std::nullopt;
    std::optional<double> out;
    if (value->is_number()) {
        out = value->get<double>();
    } else if (value->is_string()) {
        static const QRegularExpression decimal(QStringLiteral("^-?\\d{1,15}(\\.\\d{1,30})?\\z"));
        const QString text = QString::fromStdString(value->get<std::string>());
        if (!decimal.match(text).hasMatch()) return std::nullopt;
        bool ok = false;
        out = text.toDouble(&ok);
        if (!ok) return std::nullopt;
    }
    if (!out || !std::isfinite(*out)) return std::nullopt;
    // Zero passes even with positive set.
    if (positive && *out < 0) return std::nullopt;
    return out;
}

std::optional<double> rateNumberAt(const nlohmann::json& object, const char* key, bool positive = false) {
    return rateNumberOf(json::member(object, key), positive);
}

// Whole numbers written as text or as floats (5.0) are refused, unlike in rateNumberAt.
std::optional<std::int64_t> rateIntegerAt(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = json::member(object, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        // The JSON library keeps large whole numbers unsigned; one above INT64_MAX would turn
        // negative in the conversion below, so it is refused first.
        if (u > std::uint64_t(INT64_MAX)) return std::nullopt;
        return std::int64_t(u);
    }
    return value->get<std::int64_t>();
}

// Digits before the point grouped in threes by sep.
QString rateGrouped(const QString& digits, QChar sep) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: "1234567"
        // breaks at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567". The i > 0 test keeps
        // one from leading "123".
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// The parts are joined without escaping, so the coin must already fit isRateCoinId and
// isRateTicker; a "&" or "#" in either would change the link's meaning.
QUrl quilloLink(const OpenCoin& coin, const char* action) {
    // Both parts match shapes of URI-safe characters only.
    return QUrl(QStringLiteral("vantorquillo://coin/") + coin.ticker + QStringLiteral("?id=") + coin.coin +
                QStringLiteral("&do=") + QLatin1String(action));
}

} // namespace

std::optional<double> rateNumber(const nlohmann::json& value, bool positive) { return rateNumberOf(&value, positive); }

std::optional<RateCoin> rateCoinOf(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto id = json::text(entry, "id");
    const auto symbol = json::text(entry, "symbol");
    const auto name = json::text(entry, "name");
    if (!id || id->isEmpty() || !symbol || symbol->isEmpty() || !name || name->isEmpty()) return std::nullopt;
    RateCoin coin;
    coin.id = *id;
    // The cut comes before the trim, so leading spaces use up part of the 12 code points.
    coin.symbol = rateFirstCodePoints(*symbol, 12).trimmed();
    coin.name = rateFirstCodePoints(*name, 40).trimmed();
    coin.price = rateNumberAt(entry, "price", true);
    coin.cap = rateNumberAt(entry, "cap", true);
    // A rank of 0 or below is left as none; it does not cost the coin.
    if (const auto rank = rateIntegerAt(entry, "rank"); rank && *rank >= 1) coin.rank = rank;
    coin.change24h = rateNumberAt(entry, "change_24h");
    coin.change7d = rateNumberAt(entry, "change_7d");
    coin.change30d = rateNumberAt(entry, "change_30d");
    coin.change1y = rateNumberAt(entry, "change_1y");
    coin.capChange24h = rateNumberAt(entry, "cap_change_24h");
    if (const auto icon = json::text(entry, "icon"); icon && icon->startsWith(QStringLiteral("mxc://"))) coin.icon = icon;
    // A missing or non-text market compares unequal, which leaves the flag false.
    coin.bybit = json::text(entry, "market") == QStringLiteral("bybit");
    return coin;
}

// Refused entries are skipped, so a position in the result need not match the position in
// widget.coins.
std::vector<RateCoin> rateCoinsOf(const RatesWidget& widget) {
    std::vector<RateCoin> coins;
    coins.reserve(widget.coins.size());
    for (const auto& entry : widget.coins)
        if (auto coin = rateCoinOf(entry)) coins.push_back(std::move(*coin));
    return coins;
}

// The first entry with the id decides: if rateCoinOf refuses it, the answer is none and later
// entries are not tried.
std::optional<RateCoin> rateCoinIn(const RatesWidget& widget, const QString& id) {
    for (const auto& entry : widget.coins)
        if (json::text(entry, "id") == id) return rateCoinOf(entry);
    return std::nullopt;
}

// The test is whether a value is present, so a change of exactly 0 percent counts.
bool ratesHavePeriods(const std::vector<RateCoin>& coins) {
    return std::any_of(coins.begin(), coins.end(),
                       [](const RateCoin& c) { return c.change7d || c.change30d || c.change1y; });
}

std::optional<double> rateChangeFor(const RateCoin& coin, RatePeriod period) {
    switch (period) {
    case RatePeriod::day: return coin.change24h;
    case RatePeriod::week: return coin.change7d;
    case RatePeriod::month: return coin.change30d;
    case RatePeriod::year: return coin.change1y;
    }
    // Reached only by a value outside the enum.
    return std::nullopt;
}

// Prices are taken as evenly spaced from fromTs to toTs. With 5 prices between 1000 and 2000,
// price 1 lies at 1000 + 1000 * 1 / 4 = 1250. Fewer than two prices have no spacing, and dividing
// by n - 1 would fail, so fromTs is returned.
std::int64_t rateTimeAt(const RateHistory& history, std::size_t i) {
    const std::size_t n = history.prices.size();
    if (n < 2) return history.fromTs;
    const double span = double(history.toTs - history.fromTs);
    return history.fromTs + std::int64_t(std::round(span * double(i) / double(n - 1)));
}

double rateLow(const RateHistory& history) {
    // An empty history gives 0, as min_element would return an end iterator that must not be read.
    return history.prices.empty() ? 0 : *std::min_element(history.prices.begin(), history.prices.end());
}

double rateHigh(const RateHistory& history) {
    return history.prices.empty() ? 0 : *std::max_element(history.prices.begin(), history.prices.end());
}

// From a first price of 50 to a price of 60 the change is (60 - 50) / 50 * 100 = 20. An index past
// the end gives none.
std::optional<double> rateChangeTo(const RateHistory& history, std::size_t i) {
    const auto& prices = history.prices;
    if (prices.empty() || i >= prices.size() || prices[0] == 0) return std::nullopt;
    return (prices[i] - prices[0]) / prices[0] * 100;
}

std::optional<double> rateChangeOf(const RateHistory& history) {
    // Needed before size() - 1, which would wrap around on an empty list.
    if (history.prices.empty()) return std::nullopt;
    return rateChangeTo(history, history.prices.size() - 1);
}

// Any text after the colon is accepted; isRatesAccount is the check that ties the bot to one
// server.
bool isRatesBotId(const QString& userId) { return userId.startsWith(QStringLiteral("@vantor=rates:")); }

// 1 to 100 characters, the first a letter or digit. buttonCoinOf in rates.cpp holds its own copy
// of this shape and of the ticker's, so a change belongs in both places.
bool isRateCoinId(const QString& id) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,99}\\z"));
    return shape.match(id).hasMatch();
}

bool isRateTicker(const QString& ticker) {
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9]{1,20}\\z"));
    return shape.match(ticker).hasMatch();
}

QUrl quilloViewLink(const OpenCoin& coin) { return quilloLink(coin, "view"); }
QUrl quilloBuyLink(const OpenCoin& coin) { return quilloLink(coin, "buy"); }
bool isQuilloLink(const QUrl& link) { return link.scheme() == QStringLiteral("vantorquillo"); }

QString ratePrice(bool russian, double value) {
    int decimals = 8;
    if (value >= 1 || value == 0) {
        decimals = 2;
    } else if (value >= 0.0001) {
        decimals = 6;
        // From ten cents up, a price in whole cents is shown with 2 decimals: 0.25 gives "$0.25",
        // not "$0.250000". The tolerance is needed because 100 * 0.29 comes out just below 29 in
        // binary.
        if (value >= 0.1 && std::abs(100 * value - std::round(100 * value)) < 1e-9) decimals = 2;
    }
    // QString::number writes a "." whatever the system locale, so the split below can rely on it;
    // the language's own separators are added afterwards.
    const QString fixed = QString::number(value, 'f', decimals);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? fixed : fixed.left(point);
    const QString fraction = point < 0 ? QString() : fixed.mid(point + 1);
    QString out = QStringLiteral("$") + rateGrouped(whole, russian ? QChar(0x00A0) : QChar(u','));
    if (!fraction.isEmpty()) out += (russian ? QChar(u',') : QChar(u'.')) + fraction;
    return out;
}

QString rateChange(double value) { return QString::number(std::abs(value), 'f', 2) + QLatin1Char('%'); }

// The sizes stand in the order of RateUnit, since the index found becomes the unit. The search
// runs from the largest down: 1.5e9 stops at index 3 and gives "1.500", trimmed to "1.5", with
// billion. Anything below 1000 keeps unit one.
RateCapText rateCap(double value) {
    static constexpr std::array<double, 5> sizes{1, 1e3, 1e6, 1e9, 1e12};
    std::size_t unit = 0;
    // The index is unsigned, so the loop ends at 1; a test for i >= 0 would never fail.
    for (std::size_t i = sizes.size() - 1; i >= 1; --i)
        if (value >= sizes[i]) {
            unit = i;
            break;
        }
    QString text = QString::number(value / sizes[unit], 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    // Three decimals guarantee a point, which stops the zero trimming before it reaches whole
    // digits: "100.000" becomes "100." and then "100".
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return {text, RateUnit(unit)};
}

QString rateCapText(bool russian, double value) {
    QString text = rateCap(value).text;
    // The text has no grouping and at most one point, so replacing every point changes just the
    // decimal mark.
    if (russian) text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

} // namespace tolm
