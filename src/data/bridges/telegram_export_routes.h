#pragma once
// The export of a Telegram chat's history on the server, one per account:
// POST vantor/export {room_id} starts it, GET vantor/export reads it, DELETE
// vantor/export stops it, each with the account as "login_id". Each answers
// the export's state. The client must outlive each call.

#include "data/bridges/bridge_errors.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/telegram/sponsored.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace tolm {

namespace refusals {
// Another export running (409), no room on the server (507), not allowed
// (403), no such account (404); otherwise the bridge's general table.
extern const RefusalTable telegramExport;
} // namespace refusals

namespace telegram_export {

QCoro::Task<TelegramExport> start(const TelegramBridgeClient& client, QString roomId, std::optional<QString> loginId);
QCoro::Task<TelegramExport> state(const TelegramBridgeClient& client, std::optional<QString> loginId);
QCoro::Task<TelegramExport> stop(const TelegramBridgeClient& client, std::optional<QString> loginId);

} // namespace telegram_export

} // namespace tolm
