#pragma once
// Makes a member of a managed chat an admin with chosen rights and a custom
// title, edits an admin's rights and title, or dismisses the admin. Serves
// supergroups, forums, channels and own groups (basic groups promote from
// the member menu). The edits are sent on "Done"; the page closes once the
// chat service took them, and stays with the user's choices when refused.
// Element keys: "admin-rights-screen", "admin-save", "admin-member",
// "admin-right-" + the right's wire key, "own-admin-info", "admin-rank",
// "admin-promoted-by", "admin-dismiss", "admin-dismiss-confirm".

#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/telegram_manage/run_manage.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace tolm {

class GroupedScaffold;
class PageRebuild;
class ProviderContainer;
class TelegramGroupOps;

// The admin rights a kind of chat offers, in their order: a channel's
// posting rights, a group's moderation rights (topics in a forum), then
// anonymous and promote where they apply.
std::vector<TelegramAdminRight> telegramAdminRightsOf(TelegramChatKind kind);
// The same without anonymous and promote.
TelegramAdminRights telegramDefaultAdminRights(TelegramChatKind kind);
// The rights the page lists: own groups their five and promote.
std::vector<TelegramAdminRight> adminRightsListed(const TelegramChatInfo& info);
// What the page starts with: the member's own rights, else every own-group
// right but promote, else the kind's defaults.
TelegramAdminRights adminRightsToStart(const TelegramChatInfo& info, const TelegramMember& member);

class TelegramAdminRightsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Sends the rights and the dismissal.
        GroupRef<TelegramGroupOps> telegramGroups;
        ManageUses manage;
    };

    TelegramAdminRightsScreen(Uses uses, QString chatId, TelegramChatInfo info, TelegramMember member,
                              QWidget* parent = nullptr);
    ~TelegramAdminRightsScreen() override;

    // Set to true when the page saved or dismissed; it outlives the page.
    std::shared_ptr<bool> outcome() const { return outcome_; }
    const TelegramAdminRights& rights() const { return rights_; }
    bool busy() const { return busy_; }
    QLineEdit* rankField() const { return rank_; }
    GroupedScaffold* scaffold() const { return scaffold_; }
    // A switch turned (own groups move only promote).
    void setRight(TelegramAdminRight right, bool on);
    void save();
    void dismiss();

private:
    void rebuild();
    void setBusy(bool busy);
    void closeWith(bool changed);
    QCoro::Task<void> saving();
    QCoro::Task<void> dismissing();

    Uses uses_;
    QString chatId_;
    TelegramChatInfo info_;
    TelegramMember member_;
    TelegramAdminRights rights_;
    QString rankText_;
    bool busy_ = false;
    std::shared_ptr<bool> outcome_ = std::make_shared<bool>(false);
    GroupedScaffold* scaffold_ = nullptr;
    QWidget* save_ = nullptr;
    QLineEdit* rank_ = nullptr;
    PageRebuild* rebuild_ = nullptr;
    TaskScope tasks_;
};

// The page's uses as the container holds them.
TelegramAdminRightsScreen::Uses telegramAdminRightsUses(ProviderContainer& container);

} // namespace tolm
