#pragma once
// The votes and voters of a Telegram poll a message carries.

#include "base/feed.h"
#include "data/message_poll.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

// One voter of a public poll, as the bridge lists them.
struct TelegramVoter {
    QString peer;                   // never empty
    QString name;                   // empty when the bridge gave none
    std::optional<QString> avatar;  // mxc address only
    std::optional<QString> mxid;    // begins with "@"

    bool operator==(const TelegramVoter&) const = default;
};

// The voters of one answer: {"option": id, "voters": [{peer, name, avatar,
// mxid}, ...]}. None without a non-empty option text; voters without a peer
// are skipped. A numeric peer becomes its digits.
struct TelegramOptionVoters {
    QString option;
    std::vector<TelegramVoter> voters;

    bool operator==(const TelegramOptionVoters&) const = default;
    static std::optional<TelegramOptionVoters> tryParse(const nlohmann::json& value);
};
std::optional<TelegramVoter> telegramVoterOf(const nlohmann::json& value);

// The votes an answer received.
struct PollAnswerVotes {
    QString option;
    std::int64_t voters = 0;
    bool chosen = false;                         // the user picked it
    std::optional<bool> correct = std::nullopt;  // quizzes only; none: not told

    bool operator==(const PollAnswerVotes&) const = default;
};

// One of a poll's recent voters, as its results carry them.
struct PollVoter {
    QString name;
    std::optional<QString> avatar;  // mxc address only

    bool operator==(const PollVoter&) const = default;
};

// A poll's results as the bridge reports them (the event never changes when
// people vote).
struct PollResults {
    QString eventId;  // the poll message's event
    std::int64_t total = 0;
    bool closed = false;
    std::vector<PollAnswerVotes> answers;  // in the bridge's order
    std::optional<QString> solution;       // a quiz's explanation, trimmed
    std::vector<PollVoter> recent;         // at most 3

    bool operator==(const PollResults&) const = default;
    bool voted() const;
    // One entry of the bridge's "polls" list, or a vote's answer: none unless
    // an object with a non-empty "event_id". answers [{option, voters,
    // chosen, correct}] (entries without a text option skipped; voters below
    // 1 read as 0), recent (of the first 3, those with a text name), total
    // (below 1 reads as 0), solution (blank: none), closed (exactly true).
    static std::optional<PollResults> tryParse(const nlohmann::json& value);
};

// One page of a poll answer's voters.
struct TelegramVoters {
    std::int64_t total = 0;  // the answer's non-negative "total", else the page's count
    std::vector<TelegramVoter> voters;
    std::optional<QString> nextOffset;  // a non-empty "next_offset"

    bool operator==(const TelegramVoters&) const = default;
    // None unless an object holding a "voters" list; a voter without a peer
    // or a text "option" is skipped.
    static std::optional<TelegramVoters> tryParse(const nlohmann::json& answer);
};

// Whole percents per option id. A total of 0 or less leaves every answer at
// 0; otherwise each gets its share rounded down and, only when the non-zero
// percents are not all equal, the points missing to 100 go one each to the
// answers above 0 with the largest cut-off fractions (ties: the smaller
// percent first).
std::map<QString, int> pollPercents(const std::vector<PollAnswerVotes>& answers, std::int64_t total);

// Whether the voters of a poll can be listed: a public poll whose results
// count a voter, once the user voted or the poll (by results or event) closed.
bool offersPollVoters(const TelegramPoll& poll, const std::optional<PollResults>& results);

// The chats whose bridge has shown it cannot make polls there; it starts
// empty and only grows. Watchers hear a new set each time a chat is added.
class TelegramPollsOff {
public:
    TelegramPollsOff() : feed_(std::set<QString>{}) {}
    const std::set<QString>& value() const { return *feed_.value(); }
    bool has(const QString& chatId) const { return value().count(chatId) > 0; }
    // Puts the chat in (a new set for the watchers); nothing when it is there.
    void add(const QString& chatId) {
        if (has(chatId)) return;
        std::set<QString> next = value();
        next.insert(chatId);
        feed_.emit(next);
    }
    Feed<std::set<QString>>& feed() { return feed_; }

private:
    Feed<std::set<QString>> feed_;
};

} // namespace tolm
