#pragma once
// A poll the user is composing for a Telegram chat: whether it may be sent,
// and its part of the bridge's poll-creation request. Limits count code
// points of the trimmed texts.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tolm {

struct NewPoll {
    QString question;              // as typed
    std::vector<QString> answers;  // every answer field as typed, blank ones too
    bool anonymous = true;
    bool multiple = false;
    bool quiz = false;
    std::optional<int> correct;  // a position among all answer fields
    QString explanation;         // the quiz's, as typed

    static constexpr int kQuestionLimit = 255;
    static constexpr int kAnswerLimit = 100;
    static constexpr int kExplanationLimit = 200;
    static constexpr std::size_t kLeastAnswers = 2;
    static constexpr std::size_t kMostAnswers = 12;

    bool operator==(const NewPoll&) const = default;

    // The count the limits take: a pair counts once, a lone surrogate as one.
    static int codePoints(const QString& text);

    bool ready() const;
    // {question, answers, anonymous, multiple, quiz, correct?, solution?}
    // in that order; "correct" indexes "answers".
    nlohmann::ordered_json toJson() const;

    // The answers not blank: each field's position and its trimmed text.
    std::vector<std::pair<int, QString>> written() const;
    // The position among the written answers of the one marked correct;
    // none when nothing is marked or the mark is on a blank field.
    std::optional<int> correctWritten() const;
};

} // namespace tolm
