/*
 * Turns the length of a mute into counts with units and leaves the words to the caller. The label
 * functions cut milliseconds to whole seconds, then test limits and divide by the unit that fits.
 * One period can read differently in each: 365 days are 1 year for the picker, 12 months for the
 * bulletin, and no label as time left.
 */
#include "data/mute_labels.h"

namespace tolm {
namespace {

constexpr long long kMuteMinute = 60;
constexpr long long kMuteHour = 3600;
constexpr long long kMuteDay = 86400;

long long muteSecondsOf(std::chrono::milliseconds period) {
    return std::chrono::duration_cast<std::chrono::seconds>(period).count();
}

} // namespace

MuteLabel mutePickerLabel(std::chrono::milliseconds period) {
    const long long minutes = muteSecondsOf(period) / kMuteMinute;
    if (minutes < 60) return {minutes, MuteUnit::minutes};
    if (minutes < 1440) return {minutes / 60, MuteUnit::hours};
    if (minutes < 10080) return {minutes / 1440, MuteUnit::days};
    if (minutes < 44640) return {minutes / 10080, MuteUnit::weeks};
    // This test has to come before the months: 365 days are 525600 minutes, which the last line
    // would turn into 11 months (525600 / 44640, rounded down).
    if (minutes >= 525600) return {minutes / 525600, MuteUnit::years};
    return {minutes / 44640, MuteUnit::months};
}

std::vector<MuteLabel> muteBulletinLabel(std::chrono::milliseconds period) {
    const long long s = muteSecondsOf(period);
    if (s < kMuteHour) return {{s / kMuteMinute, MuteUnit::minutes}};
    if (s < kMuteDay) return {{s / kMuteHour, MuteUnit::hours}};
    if (s < 7 * kMuteDay) return {{s / kMuteDay, MuteUnit::days}};
    const long long days = s / kMuteDay;
    if (s >= 31 * kMuteDay) return {{days / 30, MuteUnit::months}};
    std::vector<MuteLabel> out{{days / 7, MuteUnit::weeks}};
    if (days % 7) out.push_back({days % 7, MuteUnit::days});
    return out;
}

std::optional<MuteLabel> muteLeftLabel(std::chrono::milliseconds left) {
    const long long s = muteSecondsOf(left);
    if (s < kMuteHour) return MuteLabel{s / kMuteMinute, MuteUnit::minutes};
    // Adding an hour less one second rounds up: 5400 s gives (5400 + 3599) / 3600 = 2 hours. The
    // last hour below a day therefore reads 24 hours, not 1 day.
    if (s < kMuteDay) return MuteLabel{(s + kMuteHour - 1) / kMuteHour, MuteUnit::hours};
    if (s >= 365 * kMuteDay) return std::nullopt;
    return MuteLabel{(s + kMuteDay - 1) / kMuteDay, MuteUnit::days};
}

MuteParts muteButtonParts(std::chrono::milliseconds period) {
    const long long s = muteSecondsOf(period);
    return {s / kMuteDay, (s / kMuteHour) % 24, (s / kMuteMinute) % 60};
}

std::vector<std::chrono::milliseconds> muteWheelPeriods() {
    using namespace std::chrono;
    std::vector<milliseconds> out{minutes(30), hours(1), hours(2), hours(3), hours(8)};
    for (int d : {1, 2, 3, 4, 5, 6, 7, 14, 21, 31, 62, 93, 124, 155, 186, 365}) out.push_back(hours(24 * d));
    return out;
}

} // namespace tolm
