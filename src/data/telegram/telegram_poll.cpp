/*
 * Reads poll results and voter lists from the bridge's JSON and works out the percentages to show.
 * The readers refuse an answer that lacks its key field, but skip single bad entries inside a
 * list. Full voter entries pass through one shared reader, whether they arrive grouped under an
 * option or as a flat page.
 */
#include "data/telegram/telegram_poll.h"

#include "base/json_read.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace tolm {

namespace {

// An id the bridge may send as text or as a whole number; a real is no id
// (a double cannot hold every 20-digit id).
std::optional<QString> idText(const nlohmann::json& object, const char* key) {
    const auto* v = json::member(object, key);
    if (!v) return std::nullopt;
    if (v->is_string()) return json::qstr(v->get_ref<const std::string&>());
    // Tested before the signed case because is_number_integer is also true for unsigned numbers;
    // 10000000000000000000 read as int64 would turn negative.
    if (v->is_number_unsigned()) return QString::number(v->get<std::uint64_t>());
    if (v->is_number_integer()) return QString::number(v->get<std::int64_t>());
    return std::nullopt;
}

} // namespace

std::optional<TelegramVoter> telegramVoterOf(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    TelegramVoter voter;
    voter.peer = idText(value, "peer").value_or(QString());
    // The peer is the one required field; a missing name becomes empty, and an avatar or mxid of
    // the wrong form is left out.
    if (voter.peer.isEmpty()) return std::nullopt;
    voter.name = json::text(value, "name").value_or(QString());
    if (auto avatar = json::text(value, "avatar"); avatar && avatar->startsWith(QLatin1String("mxc://")))
        voter.avatar = avatar;
    if (auto mxid = json::text(value, "mxid"); mxid && mxid->startsWith(QLatin1Char('@'))) voter.mxid = mxid;
    return voter;
}

std::optional<TelegramOptionVoters> TelegramOptionVoters::tryParse(const nlohmann::json& value) {
    const auto option = json::text(value, "option");
    if (!option || option->isEmpty()) return std::nullopt;
    TelegramOptionVoters out;
    out.option = *option;
    if (const auto* list = json::member(value, "voters"); list && list->is_array())
        for (const auto& entry : *list)
            if (auto voter = telegramVoterOf(entry)) out.voters.push_back(std::move(*voter));
    return out;
}

bool PollResults::voted() const {
    return std::any_of(answers.begin(), answers.end(), [](const PollAnswerVotes& a) { return a.chosen; });
}

std::optional<PollResults> PollResults::tryParse(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto eventId = json::text(value, "event_id");
    if (!eventId || eventId->isEmpty()) return std::nullopt;
    PollResults out;
    out.eventId = *eventId;
    if (const auto* list = json::member(value, "answers"); list && list->is_array())
        for (const auto& entry : *list) {
            const auto option = entry.is_object() ? json::text(entry, "option") : std::nullopt;
            if (!option) continue;
            PollAnswerVotes votes;
            votes.option = *option;
            votes.voters = json::count(entry, "voters");
            votes.chosen = json::isTrue(entry, "chosen");
            votes.correct = json::boolean(entry, "correct");
            out.answers.push_back(std::move(votes));
        }
    // Looks at the first three entries only, so one without a name uses up its place and fewer
    // than three voters may result.
    if (const auto* list = json::member(value, "recent"); list && list->is_array())
        for (std::size_t i = 0; i < list->size() && i < 3; ++i) {
            const auto& entry = (*list)[i];
            const auto name = entry.is_object() ? json::text(entry, "name") : std::nullopt;
            if (!name) continue;
            PollVoter voter{*name, std::nullopt};
            if (auto avatar = json::text(entry, "avatar"); avatar && avatar->startsWith(QLatin1String("mxc://")))
                voter.avatar = avatar;
            out.recent.push_back(std::move(voter));
        }
    out.total = json::count(value, "total");
    if (auto solution = json::text(value, "solution"); solution && !solution->trimmed().isEmpty())
        out.solution = solution->trimmed();
    out.closed = json::isTrue(value, "closed");
    return out;
}

std::optional<TelegramVoters> TelegramVoters::tryParse(const nlohmann::json& answer) {
    const auto* list = json::member(answer, "voters");
    if (!list || !list->is_array()) return std::nullopt;
    TelegramVoters out;
    for (const auto& entry : *list) {
        // Each voter names the option it chose; one without is no voter.
        const auto option = json::text(entry, "option");
        if (!option || option->isEmpty()) continue;
        if (auto voter = telegramVoterOf(entry)) out.voters.push_back(std::move(*voter));
    }
    const auto total = json::integer(answer, "total");
    // Without a usable total, the voters read from this page are counted instead, so skipped
    // entries are not included.
    out.total = total && *total >= 0 ? *total : static_cast<std::int64_t>(out.voters.size());
    if (auto next = json::text(answer, "next_offset"); next && !next->isEmpty()) out.nextOffset = next;
    return out;
}

// Cuts each share down to a whole percent, then hands lost points to the largest remainders. Votes
// of 4, 2 and 1 out of 7 give 57, 28 and 14 with remainders 1, 4 and 2; the one missing point goes
// to the second, making 57, 29 and 14.
std::map<QString, int> pollPercents(const std::vector<PollAnswerVotes>& answers, std::int64_t total) {
    std::map<QString, int> percents;
    for (const auto& a : answers) percents[a.option] = 0;
    if (total <= 0) return percents;
    struct Share {
        const QString* option;
        int percent;
        __int128 rest;  // the cut-off fraction, in units of 1/total
    };
    std::vector<Share> shares;
    shares.reserve(answers.size());
    int sum = 0;
    std::set<int> nonZero;
    for (const auto& a : answers) {
        // Clamped so that no option passes 100 percent; the 128-bit type keeps the multiplication
        // by 100 from overflowing with very large counts.
        const __int128 voters = std::clamp<std::int64_t>(a.voters, 0, total);
        const __int128 scaled = voters * 100;
        const int percent = int(scaled / total);
        shares.push_back({&a.option, percent, scaled % total});
        percents[a.option] = percent;
        sum += percent;
        if (percent > 0) nonZero.insert(percent);
    }
    // Non-zero shares that are all equal stay equal: three options with one vote each of 3 show
    // 33, 33 and 33, not 34 for one. If voters chose several options the sum may already pass 100,
    // and nothing is added.
    if (nonZero.size() <= 1 || sum >= 100) return percents;
    std::stable_sort(shares.begin(), shares.end(), [](const Share& x, const Share& y) {
        if (x.rest != y.rest) return x.rest > y.rest;
        // Equal remainders favour the smaller percent, and the stable sort leaves full ties in
        // answer order.
        return x.percent < y.percent;
    });
    int missing = 100 - sum;
    for (const Share& s : shares) {
        if (missing <= 0) break;
        // An option cut to 0 stays at 0, such as one vote in 300, whatever its remainder.
        if (s.percent <= 0) continue;
        ++percents[*s.option];
        --missing;
    }
    return percents;
}

bool offersPollVoters(const TelegramPoll& poll, const std::optional<PollResults>& results) {
    if (!poll.isPublic || !results || results->total < 1) return false;
    // One chosen answer is enough, and so is a closed mark on either the results or the poll
    // itself.
    return results->voted() || results->closed || poll.closed;
}

} // namespace tolm
