#pragma once
// Connecting and ending the accounts of the bridged networks: the login
// steps of the Telegram, WhatsApp and Instagram bridges, each inside the
// bridge's guard (a ChatException passes, any other failure is network).
// The bridge makes its device on the user's account with a fresh Matrix
// login token asked of the home server for each attempt.
//
// After a login reaches its done step, or after a disconnect, the bridge
// status changed: the screen that ran it asks the network's
// BridgeController (data/bridges/bridge_providers.h) to refresh().

#include "base/task_scope.h"
#include "data/matrix/part.h"
#include "data/ops/network_login_ops.h"
#include "data/service_auth.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace tolm::matrix_service {

class ChatList;

class NetworkLogins final : public Part, public NetworkLoginOps {
public:
    // The chat list hears of a login made or ended here at once.
    NetworkLogins(Core& shared, std::shared_ptr<mx::Client> client, ChatList& chatList);
    ~NetworkLogins() override;

    QCoro::Task<TelegramStep> telegramStart(std::optional<QString> reconnectId) override;
    QCoro::Task<TelegramStep> telegramSubmit(TelegramStep step, QString value) override;
    QCoro::Task<void> telegramCancel(TelegramStep step) override;
    QCoro::Task<void> telegramDisconnect(QString loginId) override;
    QCoro::Task<WhatsAppStep> whatsappStart(std::optional<QString> reconnectId) override;
    QCoro::Task<WhatsAppStep> whatsappSubmitPhone(WhatsAppStep step, QString phone) override;
    QCoro::Task<std::optional<WhatsAppStep>> whatsappWaitForCode(WhatsAppStep step) override;
    QCoro::Task<void> whatsappCancel(WhatsAppStep step) override;
    QCoro::Task<void> whatsappDisconnect(QString loginId) override;
    QCoro::Task<void> whatsappEnsureBridgeDevice() override;
    QCoro::Task<InstagramStep> instagramStart(std::optional<QString> reconnectId) override;
    QCoro::Task<InstagramStep> instagramSubmit(InstagramStep step, InstagramSession session) override;
    QCoro::Task<void> instagramCancel(InstagramStep step) override;
    QCoro::Task<void> instagramDisconnect(QString loginId) override;
    QCoro::Task<void> instagramEnsureBridgeDevice() override;
    // Fails with instagramUnavailable until a proxy maker is given.
    QCoro::Task<std::unique_ptr<InstagramProxy>> instagramProxy() override;
    QCoro::Task<TelegramStickerSets> telegramStickerSets(std::optional<QString> account) override;
    QCoro::Task<std::vector<EmojiGroup>> telegramEmojiGroups() override;

    // What the loopback proxy of the Instagram web login is made with: the
    // byte tunnel's address on the chat host and the user's credentials.
    struct TunnelAccess {
        QUrl base;  // <chat host>/api/instagram/tunnel/v1; empty without a chat host
        AccessTokenSource token;
        UserIdSource userId;
    };
    using ProxyMaker = std::function<QCoro::Task<std::unique_ptr<InstagramProxy>>(TunnelAccess)>;
    // The hook the tunnel's proxy is put in place with.
    void setProxyMaker(ProxyMaker maker) { proxyMaker_ = std::move(maker); }

private:
    // The action inside the service's guard, ended quietly with the part.
    template <class T, class Action>
    QCoro::Task<T> run(Action action);

    ChatList& chatList_;
    ProxyMaker proxyMaker_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm::matrix_service
