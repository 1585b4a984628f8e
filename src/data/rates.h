#pragma once
// The rates bot's data carried by messages and settings.

#include <QString>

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

} // namespace tolm
