// The poll operations of the Telegram group contract: they reach the bridge
// for portals only, under the portal's own login.
#include "data/bridges/telegram_poll_routes.h"
#include "data/matrix/core.h"
#include "data/matrix/own_groups.h"
#include "data/matrix/telegram_portal.h"

namespace tolm::matrix_service {

namespace {

// Keeps the order and any duplicates; an empty vector gives an empty list.
QStringList pollIdList(const std::vector<QString>& ids) {
    QStringList out;
    for (const QString& id : ids) out << id;
    return out;
}

} // namespace

QCoro::Task<std::optional<std::vector<PollResults>>> OwnGroups::telegramPollResults(QString chatId,
                                                                                   std::vector<QString> eventIds) {
    auto portal = telegramPortalOf(core, *client_, chatId);
    // No value means that the chat is no portal, which a caller must keep apart from an empty list
    // of results.
    if (!portal) co_return std::nullopt;
    auto call = telegram_polls::results(core.telegram(), portal->roomId, pollIdList(eventIds), portal->login);
    std::optional<std::vector<PollResults>> results = co_await core.tasks().run(std::move(call));
    co_return results;
}

// Unlike the two reading calls, a vote in a chat without a portal throws: it could not be counted,
// and an empty answer would hide that. The results returned are the bridge's answer to the vote.
QCoro::Task<PollResults> OwnGroups::telegramVote(QString chatId, QString eventId, std::vector<QString> options) {
    auto portal = telegramPortalOf(core, *client_, chatId);
    if (!portal) throw ChatException(ChatError::telegramNoRoute, QStringLiteral("telegram: not a Telegram chat"));
    auto call = telegram_polls::vote(core.telegram(), portal->roomId, eventId, pollIdList(options), portal->login);
    PollResults results = co_await core.tasks().run(std::move(call));
    co_return results;
}

QCoro::Task<std::optional<TelegramVoters>> OwnGroups::telegramPollVoters(QString chatId, QString eventId,
                                                                         QString option, int limit,
                                                                         std::optional<QString> offset) {
    // The portal is looked up for each page, so the login used is the one the portal has now.
    auto portal = telegramPortalOf(core, *client_, chatId);
    if (!portal) co_return std::nullopt;
    // The offset goes to the bridge as it came, and absent when the caller gave none. The chosen
    // option follows it as the last argument, and the limit is not clamped here.
    auto call = telegram_polls::voters(core.telegram(), portal->roomId, eventId, portal->login, limit,
                                       std::move(offset), option);
    std::optional<TelegramVoters> page = co_await core.tasks().run(std::move(call));
    co_return page;
}

} // namespace tolm::matrix_service
