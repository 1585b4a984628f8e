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
#include "data/group_ref.h"
#include "features/telegram_manage/run_manage.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace tolm {

class ChatListOps;
class GroupedScaffold;
class OwnGroupOps;
class ProviderContainer;
class TelegramGroupOps;
class TimelineOps;
struct ForwardChoice;

// The link as shown: its first "https://" dropped.
QString telegramShownLink(const QString& link);

class TelegramInviteLink : public QWidget {
    Q_OBJECT
public:
    using PickTargets = std::function<QCoro::Task<std::optional<ForwardChoice>>()>;

    struct Uses {
        // Where a share goes: the saved messages of a pick without a chat.
        GroupRef<ChatListOps> chatList;
        // Sends the shared link.
        GroupRef<TimelineOps> timeline;
        // Reads, renews the link and tells whether the group is own.
        GroupRef<TelegramGroupOps> telegramGroups;
        // Closes an own group's link.
        GroupRef<OwnGroupOps> ownGroups;
        ManageUses manage;
        // The forward box over the block, to pick the chats to share into.
        std::function<QCoro::Task<std::optional<ForwardChoice>>(QWidget* over)> forwardBox;
    };

    TelegramInviteLink(Uses uses, QString chatId, bool channel, QWidget* parent = nullptr);
    ~TelegramInviteLink() override;

    const std::optional<QString>& link() const { return link_; }
    bool busy() const { return busy_; }
    bool own() const { return own_; }

    void copy();
    void share();
    void revoke();
    void closeLink();

    // Picks the chats to share into; the forward box unless a test says.
    PickTargets pickTargets;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QCoro::Task<void> loading();
    QCoro::Task<void> sharing();
    QCoro::Task<void> revoking();
    QCoro::Task<void> closing();

    Uses uses_;
    QString chatId_;
    bool channel_;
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
    TelegramInviteLinkScreen(TelegramInviteLink::Uses uses, QString chatId, bool channel, QWidget* parent = nullptr);

    TelegramInviteLink* block() const { return block_; }

Q_SIGNALS:
    void backRequested();

private:
    GroupedScaffold* scaffold_ = nullptr;
    TelegramInviteLink* block_ = nullptr;
};

// The block's uses as the container holds them.
TelegramInviteLink::Uses telegramInviteLinkUses(ProviderContainer& container);

} // namespace tolm
