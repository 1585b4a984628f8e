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
    if (v->is_number_unsigned()) return QString::number(v->get<std::uint64_t>());
    if (v->is_number_integer()) return QString::number(v->get<std::int64_t>());
    return std::nullopt;
}

} // namespace

std::optional<TelegramVoter> telegramVoterOf(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    TelegramVoter voter;
    voter.peer = idText(value, "peer").value_or(QString());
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
        const __int128 voters = std::clamp<std::int64_t>(a.voters, 0, total);
        const __int128 scaled = voters * 100;
        const int percent = int(scaled / total);
        shares.push_back({&a.option, percent, scaled % total});
        percents[a.option] = percent;
        sum += percent;
        if (percent > 0) nonZero.insert(percent);
    }
    if (nonZero.size() <= 1 || sum >= 100) return percents;
    std::stable_sort(shares.begin(), shares.end(), [](const Share& x, const Share& y) {
        if (x.rest != y.rest) return x.rest > y.rest;
        return x.percent < y.percent;
    });
    int missing = 100 - sum;
    for (const Share& s : shares) {
        if (missing <= 0) break;
        if (s.percent <= 0) continue;
        ++percents[*s.option];
        --missing;
    }
    return percents;
}

} // namespace tolm
