#pragma once
// A poll's results from its answers' votes (options "0", "1", ... in order),
// with the answers the user chose and, for a quiz, which are right.

#include "data/telegram/telegram_poll.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm::test {

inline PollResults pollResultsOf(const QString& eventId, const std::vector<std::int64_t>& votes,
                                 const std::vector<bool>& chosen = {},
                                 const std::vector<std::optional<bool>>& correct = {}) {
    PollResults r;
    r.eventId = eventId;
    for (std::size_t i = 0; i < votes.size(); ++i) {
        PollAnswerVotes a;
        a.option = QString::number(i);
        a.voters = votes[i];
        a.chosen = i < chosen.size() && chosen[i];
        a.correct = i < correct.size() ? correct[i] : std::nullopt;
        r.total += votes[i];
        r.answers.push_back(a);
    }
    return r;
}

} // namespace tolm::test
