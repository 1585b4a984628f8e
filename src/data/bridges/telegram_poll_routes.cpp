/*
 * Serves polls through the bridge: lists voters, creates polls, fetches results and casts votes.
 * voters, create and vote give postReading a failure function, while results catches the raw
 * refusal to tell a missing route from other errors. voters and results answer none when the route
 * is missing, but vote turns that into an error. Results are parsed by PollResults::tryParse in
 * both results and vote.
 */
#include "data/bridges/telegram_poll_routes.h"

#include "base/json_read.h"

#include <algorithm>

namespace tolm {

namespace refusals {

// Only 504 has a meaning of its own here; other statuses are read by the management table.
const RefusalTable telegramPollCreate{
    "telegram poll create",
    {{.from = 504, .to = 504, .kind = ChatError::botTimeout}},
    &telegramManage,
};

// The 403 and 400 rows apply only with their errcodes: a 403 with VANTOR.POLL_CLOSED is
// pollClosed, while a 403 with another errcode is left to telegramManage.
const RefusalTable telegramVote{
    "telegram vote",
    {
        {.from = 403, .to = 403, .code = CodeTest::is, .text = "VANTOR.POLL_CLOSED", .kind = ChatError::pollClosed},
        {.from = 400, .to = 400, .code = CodeTest::is, .text = "VANTOR.POLL_OPTIONS", .kind = ChatError::pollOptions},
        {.missing = MissingRoute::anyNotFound, .kind = ChatError::telegramUnavailable},
    },
    &telegramManage,
};

} // namespace refusals

namespace telegram_polls {

using Json = nlohmann::json;

namespace {

void createFailure(const BridgeRefused& refused) {
    throwRefusal(refused, refusals::telegramPollCreate, kTelegramBridge);
}

void voteFailure(const BridgeRefused& refused) {
    throwRefusal(refused, refusals::telegramVote, kTelegramBridge);
}

// Keeps the first ids in their order and drops the rest without an error: with a limit of 20, a
// list of 25 gives the first 20.
Json idList(const QStringList& ids, std::size_t most) {
    Json out = Json::array();
    for (const QString& id : ids) {
        if (out.size() >= most) break;
        out.push_back(id.toStdString());
    }
    return out;
}

void needObject(const Json& answer) {
    if (!answer.is_object()) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not an object"));
}

} // namespace

QCoro::Task<std::optional<TelegramVoters>> voters(const TelegramBridgeClient& client, QString roomId, QString eventId,
                                                  std::optional<QString> loginId, int limit,
                                                  std::optional<QString> offset, QString option) {
    Json body = {{"room_id", roomId.toStdString()}, {"event_id", eventId.toStdString()},
                 {"option", option.toStdString()}};
    if (offset) body["offset"] = offset->toStdString();
    // A negative limit is sent as 0, so -5 becomes 0; there is no upper bound here.
    body["limit"] = std::max(limit, 0);
    Json answer;
    try {
        auto call = client.postReading({QStringLiteral("polls"), QStringLiteral("voters")}, std::move(loginId),
                                       std::move(body), throwManageFailure);
        answer = co_await std::move(call);
    } catch (const ChatException& e) {
        // Other errors pass through unchanged; only telegramNoRoute means that voters cannot be
        // listed at all.
        if (e.error() != ChatError::telegramNoRoute) throw;
        co_return std::nullopt;
    }
    auto page = TelegramVoters::tryParse(answer);
    if (!page) throw ChatException(ChatError::unknown, QStringLiteral("telegram: no voters"));
    co_return page;
}

QCoro::Task<void> create(const TelegramBridgeClient& client, QString roomId, Json poll,
                         std::optional<QString> loginId, std::optional<QString> replyTo) {
    Json body = {{"room_id", roomId.toStdString()}};
    // Brings in the poll's own keys, which may include room_id or reply_to, so the caller's values
    // must be written after this step.
    json::mergeKeys(body, poll);
    // The chat and the reply are the caller's, whatever the poll holds.
    body["room_id"] = roomId.toStdString();
    // Without a reply the key is removed, so a poll object that holds its own reply_to does not
    // become a reply. Erasing a key that is absent does nothing.
    if (replyTo) body["reply_to"] = replyTo->toStdString();
    else body.erase("reply_to");
    auto call = client.postReading({QStringLiteral("polls"), QStringLiteral("create")}, std::move(loginId),
                                   std::move(body), createFailure);
    co_await std::move(call);
}

QCoro::Task<std::optional<std::vector<PollResults>>> results(const TelegramBridgeClient& client, QString roomId,
                                                             QStringList eventIds, std::optional<QString> loginId) {
    Json answer;
    std::optional<BridgeRefused> refused;
    try {
        auto call = client.post({QStringLiteral("polls"), QStringLiteral("results")}, std::move(loginId),
                                Json{{"room_id", roomId.toStdString()}, {"event_ids", idList(eventIds, kResultsBatch)}});
        answer = co_await std::move(call);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    if (refused) {
        // Has to be tested on the raw refusal, before throwManageFailure turns it into a
        // ChatException.
        if (isMissingRoute(*refused, MissingRoute::anyNotFound)) co_return std::nullopt;
        throwManageFailure(*refused);
    }
    needObject(answer);
    std::vector<PollResults> out;
    // Entries that cannot be parsed are skipped, so the list may be shorter than eventIds and must
    // not be matched to it by position. An empty list means that the bridge answered without
    // readable polls, which differs from none.
    if (const auto* polls = json::member(answer, "polls"); polls && polls->is_array())
        for (const auto& entry : *polls)
            if (auto r = PollResults::tryParse(entry)) out.push_back(std::move(*r));
    co_return out;
}

QCoro::Task<PollResults> vote(const TelegramBridgeClient& client, QString roomId, QString eventId,
                              QStringList optionIds, std::optional<QString> loginId) {
    // Not cut to a limit as idList does, since a dropped id would change the vote. Starting from
    // an array makes an empty choice [], the form that takes the vote back.
    Json options = Json::array();
    for (const QString& id : optionIds) options.push_back(id.toStdString());
    auto call = client.postReading({QStringLiteral("polls"), QStringLiteral("vote")}, std::move(loginId),
                                   Json{{"room_id", roomId.toStdString()}, {"event_id", eventId.toStdString()},
                                        {"options", std::move(options)}},
                                   voteFailure);
    const Json answer = co_await std::move(call);
    needObject(answer);
    // The answer itself is tried first; "polls" is searched only when the top level is not a
    // readable poll.
    if (auto own = PollResults::tryParse(answer)) co_return std::move(*own);
    if (const auto* polls = json::member(answer, "polls"); polls && polls->is_array())
        for (const auto& entry : *polls)
            if (auto r = PollResults::tryParse(entry)) co_return std::move(*r);
    throw ChatException(ChatError::unknown, QStringLiteral("telegram: not a poll"));
}

} // namespace telegram_polls

} // namespace tolm
