#pragma once
// Measures of the message rows that are the same in every look and brightness.

namespace tolm {

struct MessageRowMetrics {
    // The space a message row keeps above and below its bubble, by where it
    // stands in its run of one sender's messages.
    double gapTopFirst = 3;     // the first of its run
    double gapTopJoined = 1;    // joined to the one above
    double gapBelowJoined = 1;  // the next of its run follows
    double gapBelowLone = 3;    // first and last of its run at once
    double gapBelowLast = 4;    // the last of a longer run
};

inline constexpr MessageRowMetrics kMessageRowMetrics{};

} // namespace tolm
