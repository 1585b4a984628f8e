/*
 * Checks what the rates bot sends, as widgets, price histories and message buttons, and turns it
 * into the types the screens use. Each parser takes untyped JSON and returns a value within its
 * limits, or none. They differ in strictness: a bad button or coin is dropped and its neighbours
 * stay, while one bad price refuses a whole history. Coins are judged by rateCoinOf but stored as
 * raw JSON, so rate_coins.cpp reads them again later. Buttons are read solely for the rates
 * account of the given server.
 */
#include "data/rates.h"

#include "base/json_read.h"
#include "data/rate_coins.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QUrl>

#include <array>
#include <cmath>
#include <set>

namespace tolm {

RatesWidget::RatesWidget() = default;
RatesWidget::RatesWidget(const RatesWidget&) = default;
RatesWidget::RatesWidget(RatesWidget&&) noexcept = default;
RatesWidget& RatesWidget::operator=(const RatesWidget&) = default;
RatesWidget& RatesWidget::operator=(RatesWidget&&) noexcept = default;
RatesWidget::~RatesWidget() = default;
bool RatesWidget::operator==(const RatesWidget&) const = default;

namespace {
// In the order of RatePeriod: both name functions below convert between index and enum value, so
// reordering one side alone would change the meaning of stored names.
constexpr std::array<const char*, 4> kPeriods{"day", "week", "month", "year"};

// A low surrogate right after a high one adds nothing, so an emoji of two units counts once and
// the length limits below do not depend on the encoding.
qsizetype codePoints(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) ++n;
    return n;
}

// The first n code points of a text.
QString firstCodePoints(const QString& text, qsizetype n) {
    qsizetype i = 0;
    for (qsizetype taken = 0; i < text.size() && taken < n; ++taken)
        i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    return text.left(i);
}

// Finds the control characters up to U+001F and U+007F; with lineBreaks also the Unicode line and
// paragraph separators, which would break a one-line label.
bool holdsControl(const QString& text, bool lineBreaks) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || u == 0x7F) return true;
        if (lineBreaks && (u == 0x2028 || u == 0x2029)) return true;
    }
    return false;
}

std::optional<OpenCoin> buttonCoinOf(const nlohmann::json& open) {
    if (!open.is_object()) return std::nullopt;
    static const QRegularExpression coinShape(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,99}\\z"));
    static const QRegularExpression tickerShape(QStringLiteral("^[A-Z0-9]{1,20}\\z"));
    const auto coin = json::text(open, "coin");
    const auto ticker = json::text(open, "ticker");
    const nlohmann::json* bybit = json::member(open, "bybit");
    // The id, the ticker and a real boolean are all required; a missing "bybit" is not read as
    // false.
    if (!coin || !coinShape.match(*coin).hasMatch() || !ticker || !tickerShape.match(*ticker).hasMatch() || !bybit ||
        !bybit->is_boolean())
        return std::nullopt;
    OpenCoin out{*coin, *ticker, bybit->get<bool>(), std::nullopt};
    // The name is optional, so an unusable one is left out and the button stays. Controls are
    // looked for before trimming, which means that even a trailing line break drops the name.
    if (const auto name = json::text(open, "name"); name && !holdsControl(*name, true)) {
        const QString trimmed = name->trimmed();
        if (!trimmed.isEmpty() && codePoints(trimmed) <= 80) out.name = trimmed;
    }
    return out;
}

bool buttonLinkFits(const QString& url) {
    // Counted in UTF-16 units, unlike the code point limits for labels, names and commands.
    if (url.size() > 300) return false;
    if (!url.startsWith(QStringLiteral("https://")) && !url.startsWith(QStringLiteral("vantorquillo://"))) return false;
    for (const QChar c : url)
        if (c.isSpace()) return false;
    if (holdsControl(url, false)) return false;
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty();
}

std::optional<MessageButton> messageButtonOf(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto text = json::text(entry, "text");
    // A line break anywhere refuses the button, even past the 32 code points that are kept.
    if (!text || text->contains(QLatin1Char('\n'))) return std::nullopt;
    const QString label = firstCodePoints(*text, 32).trimmed();
    if (label.isEmpty()) return std::nullopt;
    const bool send = entry.contains("send"), open = entry.contains("open"), url = entry.contains("url");
    // Presence of the key counts, not its value: an entry with a valid "send" and "url": null has
    // two actions and is refused.
    if (int(send) + int(open) + int(url) != 1) return std::nullopt;
    MessageButton button{label, std::nullopt, std::nullopt, std::nullopt};
    if (send) {
        const auto command = json::text(entry, "send");
        if (!command) return std::nullopt;
        const QString trimmed = command->trimmed();
        // A label that is too long is shortened, but a command over 64 code points is refused,
        // since a cut command would say something else. Trimming first forgives a line break at
        // the ends.
        if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('\n')) || codePoints(trimmed) > 64) return std::nullopt;
        button.send = trimmed;
    } else if (open) {
        button.open = buttonCoinOf(entry.at("open"));
        if (!button.open) return std::nullopt;
    } else {
        const auto link = json::text(entry, "url");
        if (!link || !buttonLinkFits(*link)) return std::nullopt;
        button.url = *link;
    }
    return button;
}
} // namespace

QString ratePeriodName(RatePeriod period) {
    return QString::fromLatin1(kPeriods[std::size_t(period)]);
}

std::optional<RatePeriod> ratePeriodByName(const QString& name) {
    for (std::size_t i = 0; i < kPeriods.size(); ++i)
        if (name == QLatin1String(kPeriods[i])) return RatePeriod(i);
    return std::nullopt;
}

QString rateRangeName(RateRange range) {
    // In the order of RateRange, whose value is the index.
    static constexpr std::array<const char*, 5> names{"day", "week", "month", "year", "all"};
    return QString::fromLatin1(names[std::size_t(range)]);
}

bool isRatesAccount(const QString& userId, const QString& serverName) {
    // Without the empty check, the bare id "@vantor=rates:" would pass while the server name is
    // unknown.
    return !serverName.isEmpty() && userId == QStringLiteral("@vantor=rates:") + serverName;
}

std::vector<std::vector<MessageButton>> messageButtonsOf(const QString& sender, const QString& serverName,
                                                         const nlohmann::json& content) {
    std::vector<std::vector<MessageButton>> rows;
    const nlohmann::json* all = json::member(content, "com.vantor.buttons");
    if (!isRatesAccount(sender, serverName) || !all || !all->is_array()) return rows;
    for (const auto& row : *all) {
        // The limit counts rows kept, so rows that were dropped do not use up a place.
        if (rows.size() >= 8) break;
        if (!row.is_array()) continue;
        std::vector<MessageButton> kept;
        for (const auto& entry : row) {
            // Likewise for buttons: of six entries with the first two invalid, the other four are
            // kept.
            if (kept.size() >= 4) break;
            if (auto button = messageButtonOf(entry)) kept.push_back(std::move(*button));
        }
        // A row left without buttons is dropped, so callers get no empty rows.
        if (!kept.empty()) rows.push_back(std::move(kept));
    }
    return rows;
}

// A missing or non-list "coins" gives none, but a list without a usable coin gives a widget with
// no coins.
std::optional<RatesWidget> parseRatesWidget(const nlohmann::json& content) {
    const nlohmann::json* coins = json::member(content, "coins");
    if (!coins || !coins->is_array()) return std::nullopt;
    RatesWidget widget;
    std::set<QString> ids;
    for (const auto& entry : *coins) {
        if (widget.coins.size() >= 30) break;
        // Entries without an id, a symbol and a name do not count.
        const auto coin = rateCoinOf(entry);
        // The id is recorded only once the entry is accepted. A broken entry therefore does not
        // block a later valid one with the same id; among valid ones the first wins.
        if (!coin || !ids.insert(coin->id).second) continue;
        widget.coins.push_back(entry);
    }
    // Only a JSON integer above 0 dates the rates.
    if (const nlohmann::json* stamp = json::member(content, "updated_ts"); stamp && stamp->is_number_integer())
        if (const auto at = json::integer(*stamp); at && *at > 0) widget.updatedTs = at;
    if (const auto source = json::text(content, "source")) widget.source = firstCodePoints(*source, 40).trimmed();
    return widget;
}

std::optional<RateHistory> parseRateHistory(const nlohmann::json& content) {
    const nlohmann::json* prices = json::member(content, "prices");
    // At least two prices are needed for rateTimeAt to spread them over the span.
    if (!prices || !prices->is_array() || prices->size() < 2 || prices->size() > 520) return std::nullopt;
    const nlohmann::json* fromJson = json::member(content, "from_ts");
    const nlohmann::json* toJson = json::member(content, "to_ts");
    // Texts and floats are turned away here, before json::integer reads the stamps.
    if (!fromJson || !toJson || !fromJson->is_number_integer() || !toJson->is_number_integer()) return std::nullopt;
    const auto from = json::integer(*fromJson);
    const auto to = json::integer(*toJson);
    // The end must be later than the start, which keeps the span in rateTimeAt above zero.
    if (!from || !to || *from <= 0 || *to <= *from) return std::nullopt;
    RateHistory history;
    history.prices.reserve(prices->size());
    // One price the number rule (zero or more) refuses spoils the whole answer.
    for (const auto& price : *prices) {
        // A price of 0 is accepted, which is why rateChangeTo has to guard against a first price
        // of 0.
        const auto value = rateNumber(price, true);
        if (!value) return std::nullopt;
        history.prices.push_back(*value);
    }
    history.fromTs = *from;
    history.toTs = *to;
    return history;
}

} // namespace tolm
