#pragma once
// History marks, link previews and sponsored messages.

#include "content/link_preview.h"
#include "data/chat_service_core.h"
#include "data/telegram/sponsored.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolm {

#define TOLM_HISTORY_MARK_OPS(OP) \
    OP(fails, markUnread, (QString chatId, bool unread), QCoro::Task<void>) \
    /* False when it was not done. */ \
    OP(fails, clearHistory, (QString chatId, bool forEveryone), QCoro::Task<bool>) \
    OP(empty, linkPreview, (QString url), QCoro::Task<std::optional<LinkPreview>>) \
    OP(empty, watchSponsored, (QString chatId), FeedPtr<std::optional<TelegramSponsored>>) \
    /* Never fail. */ \
    OP(empty, telegramSponsoredSeen, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(empty, telegramSponsoredClick, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(fails, telegramSponsoredReport, (QString chatId, QString eventId, std::optional<QString> option), \
       QCoro::Task<std::optional<SponsoredReport>>) \
    /* The export of a Telegram chat's history on the server, one at a time */ \
    /* per account (accountId: the chat's receiver; "" the bridge's default */ \
    /* login): start it for the chat, read it, stop it. */ \
    OP(fails, telegramExport, (QString chatId, QString accountId), QCoro::Task<TelegramExport>) \
    OP(fails, telegramExportState, (QString accountId), QCoro::Task<TelegramExport>) \
    OP(fails, telegramExportStop, (QString accountId), QCoro::Task<TelegramExport>)

TOLM_CHAT_GROUP_INTERFACE(HistoryMark, TOLM_HISTORY_MARK_OPS)

} // namespace tolm
