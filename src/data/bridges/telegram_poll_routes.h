#pragma once
// The Telegram bridge's poll routes: voters of an answer, a new poll, the
// results of polls on screen, and votes. POST vantor/polls/... with the
// login as "login_id" (the bridge's default login when none). The client
// must outlive each call.

#include "data/bridges/bridge_errors.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/telegram/telegram_poll.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm {

namespace refusals {
// A new poll: a bridge that waited too long for Telegram is botTimeout.
extern const RefusalTable telegramPollCreate;
// Votes: a closed poll, options it does not have, and a bridge without poll
// routes (telegramUnavailable).
extern const RefusalTable telegramVote;
} // namespace refusals

namespace telegram_polls {

// The most event ids one results request carries.
inline constexpr std::size_t kResultsBatch = 20;

// vantor/polls/voters {room_id, event_id, option, offset (when given), limit}.
// None when the bridge has no such route or does not know the chat; an
// answer without a "voters" list is unknown.
QCoro::Task<std::optional<TelegramVoters>> voters(const TelegramBridgeClient& client, QString roomId, QString eventId,
                                                  std::optional<QString> loginId, int limit,
                                                  std::optional<QString> offset, QString option);

// vantor/polls/create {room_id, the poll's own keys, reply_to when given}.
// poll is the poll as its JSON object (question, answers and the flags);
// a poll that is not an object adds nothing. Completes when the bridge took
// it: the poll message arrives through the sync.
QCoro::Task<void> create(const TelegramBridgeClient& client, QString roomId, nlohmann::json poll,
                         std::optional<QString> loginId, std::optional<QString> replyTo);

// vantor/polls/results {room_id, event_ids: the first 20}: the readable
// entries of "polls" ([] without the list). None when the bridge has no poll
// routes (404, 405, 501).
QCoro::Task<std::optional<std::vector<PollResults>>> results(const TelegramBridgeClient& client, QString roomId,
                                                             QStringList eventIds, std::optional<QString> loginId);

// vantor/polls/vote {room_id, event_id, options}; no options take the vote
// back. The poll's new results: the answer itself, else the first readable
// entry of its "polls" (unknown "telegram: not a poll" when neither).
QCoro::Task<PollResults> vote(const TelegramBridgeClient& client, QString roomId, QString eventId,
                              QStringList optionIds, std::optional<QString> loginId);

} // namespace telegram_polls

} // namespace tolm
