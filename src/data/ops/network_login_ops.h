#pragma once
// Connecting an account of a bridged network and ending it. A login runs
// step by step: start (reconnect: the id of an ended login to take up
// again), then each step's answer, until a step of kind done; cancel drops
// a login under way. Refusals come as ChatException of the network's kinds.

#include "data/bridge_logins.h"
#include "data/chat_service_core.h"
#include "data/telegram/telegram_sticker_sets.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tolm {

#define TOLM_NETWORK_LOGIN_OPS(OP) \
    OP(fails, telegramStart, (std::optional<QString> reconnectId), QCoro::Task<TelegramStep>) \
    OP(fails, telegramSubmit, (TelegramStep step, QString value), QCoro::Task<TelegramStep>) \
    OP(fails, telegramCancel, (TelegramStep step), QCoro::Task<void>) \
    OP(fails, telegramDisconnect, (QString loginId), QCoro::Task<void>) \
    OP(fails, whatsappStart, (std::optional<QString> reconnectId), QCoro::Task<WhatsAppStep>) \
    OP(fails, whatsappSubmitPhone, (WhatsAppStep step, QString phone), QCoro::Task<WhatsAppStep>) \
    /* The next step once the code was entered on the phone; none: the */ \
    /* bridge is still waiting (ask again). */ \
    OP(fails, whatsappWaitForCode, (WhatsAppStep step), QCoro::Task<std::optional<WhatsAppStep>>) \
    OP(fails, whatsappCancel, (WhatsAppStep step), QCoro::Task<void>) \
    OP(fails, whatsappDisconnect, (QString loginId), QCoro::Task<void>) \
    OP(fails, instagramStart, (std::optional<QString> reconnectId), QCoro::Task<InstagramStep>) \
    OP(fails, instagramSubmit, (InstagramStep step, InstagramSession session), QCoro::Task<InstagramStep>) \
    OP(fails, instagramCancel, (InstagramStep step), QCoro::Task<void>) \
    OP(fails, instagramDisconnect, (QString loginId), QCoro::Task<void>) \
    /* The loopback proxy for the web login; the caller closes it. */ \
    OP(fails, instagramProxy, (), QCoro::Task<std::unique_ptr<InstagramProxy>>) \
    /* Hands the bridge a fresh login token, for a login made without double puppeting. */ \
    OP(fails, whatsappEnsureBridgeDevice, (), QCoro::Task<void>) \
    OP(fails, instagramEnsureBridgeDevice, (), QCoro::Task<void>) \
    /* The sticker sets of a linked Telegram account (none: the bridge's */ \
    /* default one); an account the bridge does not know: telegramNoAccount. */ \
    OP(fails, telegramStickerSets, (std::optional<QString> account), QCoro::Task<TelegramStickerSets>) \
    /* Telegram's emoji groups; empty where the bridge has no such route. */ \
    OP(fails, telegramEmojiGroups, (), QCoro::Task<std::vector<EmojiGroup>>)

TOLM_CHAT_GROUP_INTERFACE(NetworkLogin, TOLM_NETWORK_LOGIN_OPS)

} // namespace tolm
