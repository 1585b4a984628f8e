#include "data/rates.h"

#include <array>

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

} // namespace tolm
