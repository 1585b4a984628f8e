#include "data/rates.h"

#include "base/json_read.h"

#include <array>
#include <cmath>
#include <set>

namespace tolm {

namespace {
constexpr std::array<const char*, 4> kPeriods{"day", "week", "month", "year"};
}

QString ratePeriodName(RatePeriod period) {
    return QString::fromLatin1(kPeriods[std::size_t(period)]);
}

std::optional<RatePeriod> ratePeriodByName(const QString& name) {
    for (std::size_t i = 0; i < kPeriods.size(); ++i)
        if (name == QLatin1String(kPeriods[i])) return RatePeriod(i);
    return std::nullopt;
}

QString rateRangeName(RateRange range) {
    static constexpr std::array<const char*, 5> names{"day", "week", "month", "year", "all"};
    return QString::fromLatin1(names[std::size_t(range)]);
}

bool isRatesAccount(const QString& userId, const QString& serverName) {
    return !serverName.isEmpty() && userId == QStringLiteral("@vantor=rates:") + serverName;
}

std::optional<RatesWidget> parseRatesWidget(const nlohmann::json& content) {
    const nlohmann::json* coins = json::member(content, "coins");
    if (!coins || !coins->is_array()) return std::nullopt;
    RatesWidget widget;
    std::set<QString> ids;
    for (const auto& coin : *coins) {
        if (widget.coins.size() >= 30) break;
        auto id = json::text(coin, "id");
        if (!id || id->isEmpty() || !ids.insert(*id).second) continue;
        widget.coins.push_back(coin);
    }
    widget.updatedTs = json::integer(content, "updated_ts");
    widget.source = json::text(content, "source").value_or(QString());
    return widget;
}

std::optional<RateHistory> parseRateHistory(const nlohmann::json& content) {
    const nlohmann::json* prices = json::member(content, "prices");
    if (!prices || !prices->is_array() || prices->size() < 2 || prices->size() > 520) return std::nullopt;
    RateHistory history;
    for (const auto& price : *prices) {
        auto value = json::number(price);
        if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
        history.prices.push_back(*value);
    }
    auto from = json::integer(content, "from_ts");
    auto to = json::integer(content, "to_ts");
    if (!from || !to || *from <= 0 || *to <= *from) return std::nullopt;
    history.fromTs = *from;
    history.toTs = *to;
    return history;
}

} // namespace tolm
