#pragma once
// The invite link of a managed Telegram chat or own group: shown without its
// "https://", copied or shared whole, revoked for a new one, and for an own
// group closed. It loads the link itself when first shown; a chat whose
// bridge has no management route is marked unmanaged and the block stays
// empty. The page holds just the block.
// Element keys: "tg-link", "tg-link-value", "tg-link-copy", "tg-link-share",
// "tg-link-revoke", "own-link-close", "tg-link-revoke-confirm",
// "own-link-close-confirm", "tg-link-screen".

#include "base/task_scope.h"
#include "data/chat_service_core.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace tolm {

class GroupedScaffold;
class ProviderContainer;
struct ForwardChoice;

// The link as shown: its first "https://" dropped.
QString telegramShownLink(const QString& link);

class TelegramInviteLink : public QWidget {
    Q_OBJECT
public:
    TelegramInviteLink(ProviderContainer& container, QString chatId, bool channel, QWidget* parent = nullptr);
    ~TelegramInviteLink() override;

    const std::optional<QString>& link() const { return link_; }
    bool busy() const { return busy_; }
    bool own() const { return own_; }

    void copy();
    void share();
    void revoke();
    void closeLink();

    // Picks the chats to share into; the forward box unless a test says.
    std::function<QCoro::Task<std::optional<ForwardChoice>>()> pickTargets;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QCoro::Task<void> loading();
    QCoro::Task<void> sharing();
    QCoro::Task<void> revoking();
    QCoro::Task<void> closing();

    ProviderContainer& container_;
    QString chatId_;
    bool channel_;
    std::shared_ptr<ChatService> service_;
    std::optional<QString> link_;
    bool own_ = false;
    bool busy_ = false;
    bool started_ = false;
    bool gone_ = false;
    QVBoxLayout* column_ = nullptr;
    TaskScope tasks_;
};

class TelegramInviteLinkScreen : public QWidget {
    Q_OBJECT
public:
    TelegramInviteLinkScreen(ProviderContainer& container, QString chatId, bool channel, QWidget* parent = nullptr);

    TelegramInviteLink* block() const { return block_; }

Q_SIGNALS:
    void backRequested();

private:
    GroupedScaffold* scaffold_ = nullptr;
    TelegramInviteLink* block_ = nullptr;
};

} // namespace tolm
