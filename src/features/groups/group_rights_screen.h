#pragma once
// Who may do what in a group of the own network, read from its power levels
// through the chat service: what ordinary members may do (send, add people,
// pin, change the group's profile; the switches move only for a user whose
// level may change the power levels, and the edits go on "Done"), what the
// user may do, and the members with their roles and levels. A member's menu
// offers only what the user's level allows (make or dismiss an admin,
// remove); the server's refusal is shown as it comes, and the list is read
// again after every change.
// Element keys: "group-rights", "rights-done", "rights-member-" + right
// ("send", "invite", "pin", "info"), "rights-mine", "rights-members",
// "rights-member-row-" + user id, "member-promote", "member-remove",
// "rights-invite-link" (the invite-link page, where the user may link) and
// "add-member-row" (the add-member page, where the user may invite; the list
// is read again when the page shows again).

#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/own_levels.h"
#include "data/telegram/telegram_chat_info.h"
#include "widgets/panels.h"

#include <QPointer>
#include <QWidget>

#include <map>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class GroupedScaffold;
class GroupedList;
class ProviderContainer;
struct Section;

// What the user may do to one member of an own group: nothing to oneself or
// a creator; else only to a member of a known level below the user's own,
// make or dismiss an admin with the promote right, remove with the ban right.
struct OwnMemberOffer {
    bool promote = false;
    bool remove = false;

    bool operator==(const OwnMemberOffer&) const = default;
    bool any() const { return promote || remove; }
};
OwnMemberOffer ownMemberOffer(const TelegramChatInfo& info, const TelegramMember& member, bool self);

// The admin rights a new admin is asked for: what an admin of the group's
// admin level holds, without the right to name admins.
TelegramAdminRights plainAdminRights();

class GroupRightsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Who the user is.
        GroupRef<ProfileOps> profile;
        // The room as the last sync has it.
        GroupRef<GroupOps> groups;
        // The group's rights and members, read and changed.
        GroupRef<TelegramGroupOps> telegramGroups;
        // Opens the invite-link page over from.
        std::function<void(QWidget* from, const Section& section)> openSection;
        // Opens the add-member page of the group beside the people in it.
        std::function<void(QWidget* from, const QString& chatId, const std::set<QString>& memberIds)> addMember;
    };

    GroupRightsScreen(Uses uses, QString chatId, QWidget* parent = nullptr);
    ~GroupRightsScreen() override;

    // Reads the group and its members again.
    void reload();
    // The held edit of one member right (only while the user may edit).
    void setMemberRight(TelegramMemberRight right, bool granted);
    // Sends the held edits.
    void done();
    // Runs a member action; the list is read again when it went through.
    void promote(const TelegramMember& member);
    void remove(const TelegramMember& member);
    // The member's menu at the row.
    void openMemberMenu(const TelegramMember& member, QWidget* row);

    const std::optional<TelegramChatInfo>& info() const { return info_; }
    const std::vector<TelegramMember>& members() const { return members_; }
    const TelegramMemberRights& edited() const { return edited_; }
    SwitchRow* switchOf(TelegramMemberRight right) const {
        const auto it = switches_.find(right);
        return it == switches_.end() ? nullptr : it->second.data();
    }
    bool busy() const { return busy_; }
    bool editable() const;
    OwnMemberOffer offerFor(const TelegramMember& member) const;
    GroupedScaffold* scaffold() const { return scaffold_; }

Q_SIGNALS:
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void setBusy(bool busy);
    QCoro::Task<void> loading();
    QCoro::Task<void> saving(TelegramMemberRights rights);
    QCoro::Task<void> acting(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> confirmRemove(TelegramMember member);

    Uses uses_;
    QString chatId_;
    QString ownId_;
    std::optional<TelegramChatInfo> info_;
    std::vector<TelegramMember> members_;
    TelegramMemberRights edited_;
    bool busy_ = false;
    bool loaded_ = false;
    bool hiddenOnce_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    QWidget* doneButton_ = nullptr;
    std::map<TelegramMemberRight, QPointer<SwitchRow>> switches_;
    FeedPtr<UserProfile> ownProfile_;
    Subscription ownWatch_;
    // The room as the last sync has it: a change (a level, a member) reads
    // the page again, at once or once the running read ends.
    FeedPtr<std::optional<ChatDetails>> details_;
    Subscription detailsWatch_;
    bool stale_ = false;
    TaskScope tasks_;
};

// The page's uses as the container holds them.
GroupRightsScreen::Uses groupRightsUses(ProviderContainer& container);

// Opens the rights page of an own group over from's stack (or as a section).
void openGroupRights(QWidget* from, ProviderContainer& container, const QString& chatId);

} // namespace tolm
