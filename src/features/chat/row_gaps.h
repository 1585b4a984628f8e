#pragma once
// The vertical space around a message row, from its place in its run.

#include "widgets/theme/message_row_metrics.h"

namespace tolm::bubble {

struct RowGaps {
    double top = 0;
    double bottom = 0;
    bool operator==(const RowGaps&) const = default;
};

// A lone message keeps the most room on both sides; rows of one run stand
// close together, and the run's last row leaves a little more below it.
constexpr RowGaps bubbleRowGaps(bool firstOfRun, bool lastOfRun,
                                const MessageRowMetrics& m = kMessageRowMetrics) {
    RowGaps gaps;
    gaps.top = firstOfRun ? m.gapTopFirst : m.gapTopJoined;
    gaps.bottom = !lastOfRun ? m.gapBelowJoined : firstOfRun ? m.gapBelowLone : m.gapBelowLast;
    return gaps;
}

} // namespace tolm::bubble
