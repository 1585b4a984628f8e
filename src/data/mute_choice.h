#pragma once
// How the user silences one chat: for a period, for ever, or not at all.

#include <chrono>

namespace tolm {

struct MuteChoice {
    enum class Kind { forPeriod, forever, unmute };
    Kind kind = Kind::forever;
    std::chrono::milliseconds period{0};
    // A period picked by hand becomes the newest remembered mute period.
    bool remember = false;
    bool operator==(const MuteChoice&) const = default;
};

} // namespace tolm
