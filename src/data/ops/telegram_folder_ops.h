#pragma once
// The Telegram folders of one account ("" the bridge's default login),
// and asking the bridge to bring over the chats a folder lacks (the id
// must be "tg-" and a number).

#include "data/chat_service_core.h"
#include "data/telegram/telegram_folders.h"

#include <QCoroTask>
#include <QString>

namespace tolm {

#define TOLM_TELEGRAM_FOLDER_OPS(OP) \
    OP(fails, telegramFolders, (QString account), QCoro::Task<TelegramFolders>) \
    OP(fails, telegramPullFolder, (QString folderId, QString account), QCoro::Task<TelegramFolderPull>)

TOLM_CHAT_GROUP_INTERFACE(TelegramFolder, TOLM_TELEGRAM_FOLDER_OPS)

} // namespace tolm
