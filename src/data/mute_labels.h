#pragma once
// The counted labels of mute periods, before they become words: the wheel's
// label of a period, the notice's labels, the time left of a mute, and the
// days, hours and minutes of a remembered period.

#include <chrono>
#include <optional>
#include <vector>

namespace tolm {

enum class MuteUnit { minutes, hours, days, weeks, months, years };

struct MuteLabel {
    long long count = 0;
    MuteUnit unit = MuteUnit::minutes;
    bool operator==(const MuteLabel&) const = default;
};

struct MuteParts {
    long long days = 0;
    long long hours = 0;
    long long minutes = 0;
    bool operator==(const MuteParts&) const = default;
};

// Minutes under an hour, hours under a day, days under a week, whole weeks
// under 31 days, whole years from 365 days on, else months of 31 days.
MuteLabel mutePickerLabel(std::chrono::milliseconds period);
// Minutes under an hour, hours under a day, days under a week; from 31 days
// on days / 30 as months; else whole weeks and the days left when any.
std::vector<MuteLabel> muteBulletinLabel(std::chrono::milliseconds period);
// Minutes (down) under an hour, hours (up) under a day, days (up); none
// from 365 days on.
std::optional<MuteLabel> muteLeftLabel(std::chrono::milliseconds left);
MuteParts muteButtonParts(std::chrono::milliseconds period);

// The wheel's periods, first chosen at open.
std::vector<std::chrono::milliseconds> muteWheelPeriods();

} // namespace tolm
