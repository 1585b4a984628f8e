#pragma once
// The rates bot's data carried by messages and settings.

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <vector>

#include <optional>

namespace tolm {

// The period whose change the rates panel shows; stored by value name.
enum class RatePeriod { day, week, month, year };

QString ratePeriodName(RatePeriod period);
std::optional<RatePeriod> ratePeriodByName(const QString& name);

// A coin that a button, the coin menu or the coin sheet refers to.
struct OpenCoin {
    QString coin;
    QString ticker;
    bool bybit = false;
    std::optional<QString> name;

    bool operator==(const OpenCoin&) const = default;
};

// One button under a bot message; exactly one of send, open and url is set.
struct MessageButton {
    QString text;
    std::optional<QString> send;
    std::optional<OpenCoin> open;
    std::optional<QString> url;

    bool operator==(const MessageButton&) const = default;
};

// The chart ranges of a coin's history.
enum class RateRange { day, week, month, year, all };

// The rates bot's widget of a chat ("com.vantor.widget.rates"). The coin rows
// are kept as delivered; the rates panels read them.
// Its members are made in rates.cpp, so that the coins' JSON type is needed
// only where the coins are read.
struct RatesWidget {
    std::vector<nlohmann::json> coins;  // at most 30, unique ids
    std::optional<std::int64_t> updatedTs;
    QString source;

    RatesWidget();
    RatesWidget(const RatesWidget&);
    RatesWidget(RatesWidget&&) noexcept;
    RatesWidget& operator=(const RatesWidget&);
    RatesWidget& operator=(RatesWidget&&) noexcept;
    ~RatesWidget();
    bool operator==(const RatesWidget&) const;
};

// A coin's price history over one range.
struct RateHistory {
    std::vector<double> prices;  // 2 to 520 positive numbers
    std::int64_t fromTs = 0;     // ms since the epoch
    std::int64_t toTs = 0;

    bool operator==(const RateHistory&) const = default;
};

// The name a range goes by in a history question ("range"); the rates bot
// answers to the same names.
QString rateRangeName(RateRange range);

// The rates bot of the server: "@vantor=rates:" and the server name.
bool isRatesAccount(const QString& userId, const QString& serverName);

// The rates of a "com.vantor.widget.rates" content: none without a coins
// list; coins that are not maps or repeat an id are left out, at most 30 kept.
std::optional<RatesWidget> parseRatesWidget(const nlohmann::json& content);
// A history answer: none unless every price is a positive number, there are
// 2 to 520 of them and 0 < from_ts < to_ts.
std::optional<RateHistory> parseRateHistory(const nlohmann::json& content);

// The rates bot's buttons under a message ("com.vantor.buttons"): only from
// the rates account of the own server (serverName: "" when unknown, then
// none); at most 8 rows of at most 4 buttons, invalid buttons and rows left
// out without counting.
std::vector<std::vector<MessageButton>> messageButtonsOf(const QString& sender, const QString& serverName,
                                                         const nlohmann::json& content);

} // namespace tolm
