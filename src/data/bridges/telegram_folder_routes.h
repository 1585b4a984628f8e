#pragma once
// The Telegram bridge's routes of an account's chat folders: the folder list
// (GET vantor/folders) and bringing over the chats a folder lacks (POST
// vantor/folders/<n>/pull), each for one login ("login_id"; the bridge's
// default login when none). A 404 means the bridge has no such Telegram
// account; other refusals are read by the management table.

#include "data/bridges/bridge_errors.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/telegram/telegram_folders.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace tolm {

namespace refusals {
// 404 (any errcode) is telegramNoAccount, then the management table.
const RefusalTable& telegramFolders();
} // namespace refusals

// Throws what a refusal of a folder route means.
[[noreturn]] void throwFolderFailure(const BridgeRefused& refused);

// The account's folders. An answer that is not an object is unknown
// "telegram: not an object". The client must outlive the call.
QCoro::Task<TelegramFolders> fetchTelegramFolders(const TelegramBridgeClient& client, std::optional<QString> loginId);

// Asks the bridge to bring over the folder's missing chats; how many it
// started to bring. A folder id other than "tg-" and a number fails with
// unknown before anything is sent; an answer that is not an object is
// unknown. The client must outlive the call.
QCoro::Task<TelegramFolderPull> pullTelegramFolder(const TelegramBridgeClient& client, QString folderId,
                                                   std::optional<QString> loginId);

} // namespace tolm
