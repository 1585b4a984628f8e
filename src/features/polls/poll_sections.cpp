/*
 * Packs what the poll pages need into a Section's id, values and flag, and reads it back. A new
 * poll carries the replied message in values; a voters page carries the event id and two JSON
 * texts, the poll and then its results. Writer and reader of each pair must agree on this order
 * and on the keys.
 */
#include "features/polls/poll_sections.h"

#include <nlohmann/json.hpp>

namespace tolm {

using Json = nlohmann::json;

Section newPollSection(const QString& roomId, const std::optional<QString>& replyTo) {
    return Section{SectionKind::newPoll, roomId, replyTo ? QStringList{*replyTo} : QStringList(), replyTo.has_value()};
}

// The flag off, no values or an empty first value all mean no reply. The section's kind is not
// looked at, so the caller must know it.
std::optional<QString> newPollReplyOf(const Section& section) {
    if (!section.flag || section.values.isEmpty() || section.values.first().isEmpty()) return std::nullopt;
    return section.values.first();
}

Json pollContentJson(const TelegramPoll& poll) {
    Json answers = Json::array();
    for (const TelegramPollAnswer& a : poll.answers)
        answers.push_back({{"option", a.option.toStdString()}, {"text", a.text.toStdString()}});
    Json body = {{"id", poll.id.toStdString()}, {"question", poll.question.toStdString()},
                 {"answers", std::move(answers)}, {"multiple", poll.multiple}, {"quiz", poll.quiz},
                 {"public", poll.isPublic}, {"closed", poll.closed}};
    // Whole seconds since the epoch: a fraction is lost on the way. A poll without a closing date
    // gets no key.
    if (poll.closeDate) body["close_date"] = poll.closeDate->toSecsSinceEpoch();
    return Json{{"com.vantor.tg_poll", std::move(body)}};
}

Json pollResultsJson(const PollResults& r) {
    Json answers = Json::array();
    for (const PollAnswerVotes& a : r.answers) {
        Json entry = {{"option", a.option.toStdString()}, {"voters", a.voters}, {"chosen", a.chosen}};
        // An unset mark leaves the key out, which keeps it apart from false.
        if (a.correct) entry["correct"] = *a.correct;
        answers.push_back(std::move(entry));
    }
    Json recent = Json::array();
    for (const PollVoter& v : r.recent) {
        Json voter = {{"name", v.name.toStdString()}};
        if (v.avatar) voter["avatar"] = v.avatar->toStdString();
        recent.push_back(std::move(voter));
    }
    Json out = {{"event_id", r.eventId.toStdString()}, {"total", r.total}, {"closed", r.closed},
                {"answers", std::move(answers)}, {"recent", std::move(recent)}};
    if (r.solution) out["solution"] = r.solution->toStdString();
    return out;
}

Section pollVotersSection(const PollVotersOpen& open) {
    return Section{SectionKind::pollVoters,
                   open.roomId,
                   {open.eventId, QString::fromStdString(pollContentJson(open.poll).dump()),
                    QString::fromStdString(pollResultsJson(open.results).dump())},
                   false};
}

std::optional<PollVotersOpen> pollVotersOf(const Section& section) {
    // The size is checked first, since values[0] to values[2] are read below.
    if (section.kind != SectionKind::pollVoters || section.values.size() < 3 || section.id.isEmpty()) return std::nullopt;
    // With exceptions off, a broken text gives a discarded value instead of a throw, and the
    // readers below decide.
    const Json poll = Json::parse(section.values[1].toStdString(), nullptr, false);
    const Json results = Json::parse(section.values[2].toStdString(), nullptr, false);
    auto readPoll = TelegramPoll::of(poll);
    auto readResults = PollResults::tryParse(results);
    if (!readPoll || !readResults) return std::nullopt;
    return PollVotersOpen{section.id, section.values[0], std::move(*readPoll), std::move(*readResults)};
}

} // namespace tolm
