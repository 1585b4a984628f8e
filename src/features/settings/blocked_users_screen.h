#pragma once
// The blocked people of the account (its ignore list): blocking someone
// found by search, unblocking a listed person; and the app's one way to
// block and unblock with a question and a note of the outcome, which the
// chat info of a person uses too. The list follows the chat service's
// blocked set, so it changes only once the server took the change.
// Element keys: "blocked-users", "blocked-add", "blocked-<id>",
// "blocked-empty", "blocked-unblock", "block-picker", "block-search",
// "block-pick-<id>".

#include "base/registry/watched.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/settings/account_page.h"

#include <QPointer>

#include <map>
#include <set>

class QLineEdit;

namespace tolm {

class BlockingOps;
class DirectoryOps;
class MediaOps;
class ProfileOps;

// Asks, then blocks: true when the user was blocked; false when declined or
// refused (the refusal shown at context while it is shown).
QCoro::Task<bool> blockUser(QPointer<QWidget> context, GroupRef<BlockingOps> blocking, QString userId, QString name);
// Unblocks without asking and tells the outcome.
QCoro::Task<void> unblockUser(QPointer<QWidget> context, GroupRef<BlockingOps> blocking, QString userId);

// A person's row: 58 high, the 46-px avatar, the name and the id under it.
class PersonLine : public QWidget {
    Q_OBJECT
public:
    PersonLine(const QString& userId, const QString& name, std::optional<QString> avatar, GroupRef<MediaOps> media,
               QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    const QString& name() const { return name_; }
    QSize sizeHint() const override { return {300, 58}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString userId_;
    QString name_;
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// The picker's part: the directory to search and the avatars' pictures.
struct BlockPickerUses {
    GroupRef<DirectoryOps> directory;
    GroupRef<MediaOps> media;
};

struct BlockedUsersUses {
    GroupRef<BlockingOps> blocking;
    GroupRef<ProfileOps> profile;
    BlockPickerUses picker;
    // The app's own accounts, never offered to block.
    Watched<ServiceAccountIds> accounts;
    AccountSectionOpener elsewhere;
};

BlockedUsersUses blockedUsersUsesOf(ProviderContainer& container);

class BlockedUsersScreen : public AccountPage {
    Q_OBJECT
public:
    explicit BlockedUsersScreen(BlockedUsersUses uses, QWidget* parent = nullptr);
    ~BlockedUsersScreen() override;

    // None while the set loads.
    const std::optional<std::set<QString>>& blocked() const { return blocked_; }

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    void add();
    QCoro::Task<void> picked(Person person);
    QCoro::Task<void> offerUnblock(QString userId);
    QCoro::Task<void> loadProfile(QString userId);

    BlockedUsersUses uses_;
    std::optional<std::set<QString>> blocked_;
    std::map<QString, UserProfile> profiles_;
    std::set<QString> asked_;
    FeedPtr<std::set<QString>> feed_;
    Subscription watch_;
};

// The page that picks a person to block: the people of the directory whose
// name, user name or id holds the typed text, and a typed Matrix id as it
// stands; never those hidden.
class BlockPicker : public AccountPage {
    Q_OBJECT
public:
    BlockPicker(BlockPickerUses uses, std::set<QString> hidden, std::function<void(Person)> onPicked,
                QWidget* parent = nullptr);
    ~BlockPicker() override;

    // The people offered for the text typed now.
    std::vector<Person> offered() const;
    void setQuery(const QString& query);

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    QCoro::Task<void> loadPeople();

    BlockPickerUses uses_;
    std::set<QString> hidden_;
    std::function<void(Person)> onPicked_;
    std::vector<Person> people_;
    QString query_;
    QLineEdit* field_ = nullptr;
};

// People of list whose name, user name or id holds query (case aside),
// not hidden; a query that is a whole Matrix id and not listed comes first.
std::vector<Person> matchingPeople(const std::vector<Person>& list, const QString& query,
                                   const std::set<QString>& hidden);

void openBlockedUsers(QWidget* from, ProviderContainer& container);

} // namespace tolm
