#pragma once
// The Telegram folders of an account under its folder tab: the sub-tabs with
// their counters and kept order, the chats of a sub-tab, the account the
// chat list's tab stands for (telegramTabProvider), the folders of each
// account as the bridge last gave them (telegramFoldersProvider), and the
// pull row that asks the bridge for a folder's missing chats.

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/bridges/bridge_status.h"
#include "data/folder_rules.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_folders.h"
#include "features/chat_list/chat_list_model.h"
#include "l10n/app_localizations.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QPushButton;

namespace tolm {
class ChatService;
}

namespace tolm::chatlist {

inline const QString kTelegramAllTab = QStringLiteral("tg-all");

// A folder id of the bridge: "tg-" and a number.
bool isTelegramFolderId(const QString& id);
// The account's folders as app folders, in the bridge's order; entries
// without a usable "tg-<n>" id are left out. The title is the name.
std::vector<ChatFolder> telegramFolderList(const TelegramFolders& folders);
std::optional<ChatFolder> telegramFolderById(const TelegramFolders& folders, const QString& id);
// The same in a list telegramFolderList made (read once per rebuild).
std::optional<ChatFolder> telegramFolderById(const std::vector<ChatFolder>& list, const QString& id);
// Chats of the folder not brought over yet (0 when unknown).
int missingIn(const TelegramFolders& folders, const QString& id);
// Saved chats are contacts, groups are groups, a direct chat is a contact
// when the account lists it among its contacts.
ChatKindOf telegramKindOf(const TelegramFolders& folders);
// The account a Telegram network folder stands for ("" for the preset,
// which means the bridge's default login); none for other folders.
std::optional<QString> telegramAccountOf(const ChatFolder& folder);
// The chats of the folder's bridge account and those of no account; all
// chats when the folder has no account.
std::vector<ChatSummaryPtr> ofAccount(const std::vector<ChatSummaryPtr>& chats, const ChatFolder& folder);
// A Telegram folder's chats among the Telegram chats of the account.
TabChats telegramFolderChats(const std::vector<ChatSummaryPtr>& accountChats, const TelegramFolders& folders,
                     const ChatFolder& telegramFolder);
// One sub-tab per Telegram folder and "All Chats" at the folders' place,
// arranged by the order (none or empty: as they come).
std::vector<FolderTab> telegramTabs(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                                    const ChatFolder& folder, const TelegramFolders& folders, const ChatKindOf& kind,
                                    const std::optional<std::vector<QString>>& order);
// The same with the folders' list telegramFolderList made of them.
std::vector<FolderTab> telegramTabs(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                                    const ChatFolder& folder, const TelegramFolders& folders,
                                    const std::vector<ChatFolder>& list, const ChatKindOf& kind,
                                    const std::optional<std::vector<QString>>& order);

using tolm::loginFor;
// Creating Telegram groups and channels is offered for the account: the
// management routes are not off for every chat ("*" in manageOff) and the
// bridge has a login for it. No status yet offers nothing.
bool offersTelegramChats(const std::set<QString>& manageOff, const std::optional<BridgeStatus>& status,
                         const QString& account);

// The Telegram account that the chat list's selected tab stands for.
struct TelegramTab {
    QString account;
    // The bridge's login of the account (a chat's receiver), when it names one.
    std::optional<QString> loginId;
    // Tabs are the same when their accounts are.
    bool operator==(const TelegramTab& other) const { return account == other.account; }
};

class TelegramTabNotifier : public Notifier<std::optional<TelegramTab>> {
public:
    TelegramTabNotifier() = default;
    void show(std::optional<TelegramTab> tab) {
        if (state() != tab) setState(std::move(tab));
    }
};
extern const NotifierProvider<TelegramTabNotifier> telegramTabProvider;

// The Telegram folders of each account, fetched from the chat service. A
// refresh asks again when told to or when the last ask is a minute old; an
// account the bridge does not know gets no folders; other failures keep
// what was there.
class TelegramFoldersHub {
public:
    static constexpr std::chrono::seconds kAgain{60};

    TelegramFoldersHub(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock);
    ~TelegramFoldersHub();

    const TelegramFolders& of(const QString& account) const;
    // The account whose folders changed.
    EventStream<QString>& changes() { return changes_; }
    void refresh(const QString& account, bool now = false);
    QCoro::Task<void> refreshed(QString account, bool now);
    // The app came to the front: every account asked before is asked again,
    // each at most once a minute.
    void resumed();

private:
    std::shared_ptr<ChatService> service_;
    std::shared_ptr<Clock> clock_;
    std::map<QString, TelegramFolders> folders_;
    std::map<QString, QDateTime> askedAt_;
    EventStream<QString> changes_;
    TaskScope tasks_;
};
extern const Provider<std::shared_ptr<TelegramFoldersHub>> telegramFoldersProvider;

// The row over a Telegram sub-tab whose folder misses chats: the count and
// "Bring in", then the note while the bridge brings them, with checks of the
// folders at 8, 20 and 45 s and the note gone at 50 s.
class TelegramPullRow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kChecks[] = {std::chrono::seconds(8), std::chrono::seconds(20),
                                                       std::chrono::seconds(45)};
    static constexpr std::chrono::seconds kPendingEnd{50};

    TelegramPullRow(GroupRef<TelegramFolderOps> folderLists, std::shared_ptr<TelegramFoldersHub> hub,
                    std::shared_ptr<Clock> clock, QWidget* parent = nullptr);
    ~TelegramPullRow() override;

    // Another folder or account forgets the checks, busy and pending.
    void setTarget(const QString& folderId, int missing, const QString& account);
    void pull();
    bool busy() const { return busy_; }
    bool pending() const { return pending_; }
    std::size_t timers() const { return timers_.size(); }
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void show_();
    QCoro::Task<void> pulling(QString folderId, QString account, int generation);

    GroupRef<TelegramFolderOps> folderLists_;
    std::shared_ptr<TelegramFoldersHub> hub_;
    std::shared_ptr<Clock> clock_;
    QString folderId_;
    QString account_;
    int missing_ = 0;
    bool busy_ = false;
    bool pending_ = false;
    int generation_ = 0;
    std::vector<std::unique_ptr<TimerHandle>> timers_;
    QLabel* label_ = nullptr;
    QPushButton* button_ = nullptr;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
