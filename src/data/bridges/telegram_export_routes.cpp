/*
 * Starts, reads and stops a history export through one route, with the HTTP method choosing the
 * action. start, state and stop are plain functions that pass the client's task to read, the
 * coroutine that awaits it, translates refusals and parses the state. An answer is therefore
 * handled the same way whichever action asked for it.
 */
#include "data/bridges/telegram_export_routes.h"

#include "data/telegram/sponsored_reader.h"

namespace tolm {

namespace refusals {

// These rows look at the status alone, whatever the errcode; a status not listed goes on to the
// general table.
const RefusalTable telegramExport{
    "telegram export",
    {
        {.from = 409, .to = 409, .kind = ChatError::telegramExportBusy},
        {.from = 507, .to = 507, .kind = ChatError::telegramExportNoSpace},
        {.from = 403, .to = 403, .kind = ChatError::notAllowed},
        {.from = 404, .to = 404, .kind = ChatError::telegramNoAccount},
    },
    &telegram,
};

} // namespace refusals

namespace telegram_export {

using Json = nlohmann::json;

namespace {

const QStringList kRoute = {QStringLiteral("export")};

// The same reading for all three methods: a refusal by the export table, an
// answer that is not an object unknown.
QCoro::Task<TelegramExport> read(QCoro::Task<Json> call) {
    // The task is held by value in this coroutine's frame, so it outlives the function that made
    // it.
    Json answer;
    std::optional<BridgeRefused> refused;
    try {
        answer = co_await std::move(call);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    if (refused) throwRefusal(*refused, refusals::telegramExport, QStringLiteral("telegram"));
    auto got = telegramExportOf(answer);
    if (!got) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not an object"));
    co_return std::move(*got);
}

} // namespace

QCoro::Task<TelegramExport> start(const TelegramBridgeClient& client, QString roomId, std::optional<QString> loginId) {
    return read(client.post(kRoute, std::move(loginId), Json{{"room_id", roomId.toStdString()}}));
}

QCoro::Task<TelegramExport> state(const TelegramBridgeClient& client, std::optional<QString> loginId) {
    return read(client.get(kRoute, std::move(loginId)));
}

QCoro::Task<TelegramExport> stop(const TelegramBridgeClient& client, std::optional<QString> loginId) {
    return read(client.remove(kRoute, std::move(loginId)));
}

} // namespace telegram_export

} // namespace tolm
