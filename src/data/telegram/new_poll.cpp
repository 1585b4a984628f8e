/*
 * Judges a poll as it was typed and turns it into the bridge's request. Blank answer fields are
 * dropped by written(), and both ready() and toJson() work on that shortened list. toJson() checks
 * no limits itself, so ready() has to hold before its result is sent.
 */
#include "data/telegram/new_poll.h"

namespace tolm {

int NewPoll::codePoints(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two UTF-16 units but counts once, so a letter
        // followed by such an emoji has size 3 and gives 2.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++count;
    }
    return count;
}

std::vector<std::pair<int, QString>> NewPoll::written() const {
    std::vector<std::pair<int, QString>> out;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const QString trimmed = answers[i].trimmed();
        if (!trimmed.isEmpty()) out.emplace_back(int(i), trimmed);
    }
    return out;
}

// Shifts the mark past blank fields: with answers "A", "", "B" and correct 2, written() holds
// positions 0 and 2, so the result is 1.
std::optional<int> NewPoll::correctWritten() const {
    if (!correct) return std::nullopt;
    const auto filled = written();
    for (std::size_t i = 0; i < filled.size(); ++i)
        if (filled[i].first == *correct) return int(i);
    return std::nullopt;
}

bool NewPoll::ready() const {
    const QString q = question.trimmed();
    if (q.isEmpty() || codePoints(q) > kQuestionLimit) return false;
    const auto filled = written();
    if (filled.size() < kLeastAnswers || filled.size() > kMostAnswers) return false;
    for (const auto& [at, text] : filled)
        if (codePoints(text) > kAnswerLimit) return false;
    if (codePoints(explanation.trimmed()) > kExplanationLimit) return false;
    return !quiz || correctWritten().has_value();
}

nlohmann::ordered_json NewPoll::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["question"] = question.trimmed().toStdString();
    nlohmann::ordered_json texts = nlohmann::ordered_json::array();
    for (const auto& [at, text] : written()) texts.push_back(text.toStdString());
    out["answers"] = std::move(texts);
    out["anonymous"] = anonymous;
    // The multiple flag may stay set while quiz is on, and a quiz has one correct answer here, so
    // it is sent as false.
    out["multiple"] = multiple && !quiz;
    out["quiz"] = quiz;
    if (quiz) {
        if (const auto index = correctWritten()) out["correct"] = *index;
        const QString solution = explanation.trimmed();
        if (!solution.isEmpty()) out["solution"] = solution.toStdString();
    }
    return out;
}

} // namespace tolm
