#pragma once
// The privacy page: the blocked users, the passcode lock, who sees the last
// seen time and who may add the user to groups; and the two single-choice
// pages. The group choice lives on the server: a tap asks the server, and
// the check mark moves only when the chat service tells the stored choice,
// so a refused change leaves the earlier one shown with the refusal.
// Element keys: "privacy", "privacy-blocked", "privacy-passcode",
// "privacy-last-seen", "privacy-groups", "last-seen", "last-seen-everybody",
// "last-seen-nobody", "group-invites", "group-invites-<value>" (check marks
// keyed "chosen").

#include "base/registry/watched.h"
#include "data/chat_service_types.h"
#include "data/group_ref.h"
#include "features/settings/account_page.h"

#include <set>

namespace tolm {

class AppLocalizations;
class BlockingOps;
class PrivacyOps;
class SettingsController;

// "Everybody", "My Contacts", "Nobody".
QString groupInvitesName(const AppLocalizations& l10n, GroupInvites value);
// "everybody", "contacts", "nobody".
QString groupInvitesKey(GroupInvites value);

// Follows the server's group-invite choice (none while it loads or failed).
class GroupInvitesWatch {
public:
    GroupInvitesWatch(const GroupRef<PrivacyOps>& privacy, std::function<void()> changed);
    const std::optional<GroupInvites>& value() const { return value_; }

private:
    std::optional<GroupInvites> value_;
    FeedPtr<GroupInvites> feed_;
    Subscription watch_;
};

// The summary reads the blocked set and the group choice, follows the
// last-seen switch and the passcode, and opens the pages under it.
struct PrivacyUses {
    GroupRef<BlockingOps> blocking;
    GroupRef<PrivacyOps> privacy;
    Watched<bool> showOnline;
    Watched<bool> passcodeSet;
    std::function<void(QWidget* from)> openBlocked;
    std::function<void(QWidget* from)> openPasscode;
    std::function<void(QWidget* from)> openLastSeen;
    std::function<void(QWidget* from)> openGroupInvites;
};

struct LastSeenUses {
    Watched<bool> showOnline;
    std::shared_ptr<SettingsController> control;
};

PrivacyUses privacyUsesOf(ProviderContainer& container);
LastSeenUses lastSeenUsesOf(ProviderContainer& container);
GroupRef<PrivacyOps> privacyGroupOf(ProviderContainer& container);

class PrivacyScreen : public AccountPage {
    Q_OBJECT
public:
    explicit PrivacyScreen(PrivacyUses uses, QWidget* parent = nullptr);
    ~PrivacyScreen() override;

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    PrivacyUses uses_;
    std::optional<std::set<QString>> blocked_;
    FeedPtr<std::set<QString>> blockedFeed_;
    Subscription blockedWatch_;
    GroupInvitesWatch invites_;
    Subscription settingsWatch_;
    Subscription passcodeWatch_;
};

class LastSeenScreen : public AccountPage {
    Q_OBJECT
public:
    explicit LastSeenScreen(LastSeenUses uses, QWidget* parent = nullptr);
    ~LastSeenScreen() override;

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    LastSeenUses uses_;
    Subscription settingsWatch_;
};

class GroupInvitesScreen : public AccountPage {
    Q_OBJECT
public:
    explicit GroupInvitesScreen(GroupRef<PrivacyOps> privacy, QWidget* parent = nullptr);
    ~GroupInvitesScreen() override;

    // The choice shown (none while it loads).
    const std::optional<GroupInvites>& shown() const { return shown_; }
    void choose(GroupInvites value);

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    QCoro::Task<void> write(GroupInvites value);

    GroupRef<PrivacyOps> privacy_;
    GroupInvitesWatch invites_;
    std::optional<GroupInvites> shown_;
};

void openPrivacy(QWidget* from, ProviderContainer& container);
void openLastSeen(QWidget* from, ProviderContainer& container);
void openGroupInvites(QWidget* from, ProviderContainer& container);

} // namespace tolm
