#pragma once
// Making a group of the own network in two steps, and adding one more person
// to a group. Step one picks the people (a people search whose picks show as
// chips above the list, the member count under the title, "Next" always
// active); step two takes the name and the picture and creates the group,
// then opens it. Adding invites the picked person and closes on success;
// present members and the two service accounts are never offered.
// Element keys: "new-group-members", "new-group-count", "new-group-chips",
// "new-group-chip-" + user id, "new-group-next", "new-group",
// "new-group-photo", "new-group-name", "new-group-people",
// "new-group-create", "add-member", "add-member-row".

#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/contacts/people_search.h"
#include "widgets/avatar_source_sheet.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QLineEdit;

namespace tolm {
class GroupFab;
class GroupedScaffold;
class ProviderContainer;
class SectionHeader;

// A picked person as a pill: avatar 24, the name cut at 160, a close button.
class PersonChip : public QWidget {
    Q_OBJECT
public:
    PersonChip(Person person, QWidget* parent = nullptr);
    const Person& person() const { return person_; }
    QAbstractButton* closeButton() const { return close_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void removeRequested(const tolm::Person& person);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Person person_;
    QAbstractButton* close_;
};

// Chips in a wrapping row, 6 apart between chips and between rows.
class ChipFlow : public QWidget {
    Q_OBJECT
public:
    explicit ChipFlow(QWidget* parent = nullptr);
    void setChips(const std::vector<PersonChip*>& chips);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool move);
    std::vector<PersonChip*> chips_;
};

class NewGroupMembersScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        contacts::PeopleSearch::Uses people;
    };

    explicit NewGroupMembersScreen(Uses uses, QWidget* parent = nullptr);
    ~NewGroupMembersScreen() override;

    // Picks the person, or drops them when already picked.
    void toggle(const Person& person);
    const std::vector<Person>& picked() const { return picked_; }
    QString countText() const;
    contacts::PeopleSearch* search() const { return search_; }
    GroupFab* next() const { return next_; }
    ChipFlow* chips() const { return chips_; }

Q_SIGNALS:
    void backRequested();
    // "Next": step two with a copy of the picks.
    void nextRequested(const std::vector<tolm::Person>& people);

private:
    void refresh();

    std::vector<Person> picked_;
    GroupedScaffold* scaffold_ = nullptr;
    QLabel* count_ = nullptr;
    contacts::PeopleSearch* search_ = nullptr;
    ChipFlow* chips_ = nullptr;
    GroupFab* next_ = nullptr;
};

// The photo circle of step two: a camera on the accent colour, else the
// chosen picture.
class GroupPhotoButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GroupPhotoButton(QWidget* parent = nullptr);
    void setPicture(const std::optional<OutgoingFile>& file);
    bool hasPicture() const { return !picture_.isNull(); }
    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

class NewGroupScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameLimit = 64;

    struct Uses {
        // Creates the group.
        GroupRef<GroupOps> groups;
        // Picks the group's photo.
        std::shared_ptr<AvatarPicking> picking;
        // The service's two accounts, whose tiles wear their badge.
        ServiceAccountIds accounts;
    };

    NewGroupScreen(Uses uses, std::vector<Person> members, QWidget* parent = nullptr);
    ~NewGroupScreen() override;

    // Creates the group when the trimmed name is not empty and nothing runs.
    void create();
    void setPhoto(std::optional<OutgoingFile> photo);
    void choosePhoto();
    bool busy() const { return busy_; }
    bool ready() const;
    const std::optional<OutgoingFile>& photo() const { return photo_; }
    QLineEdit* nameField() const { return name_; }
    GroupFab* createButton() const { return create_; }
    const std::vector<Person>& members() const { return members_; }

Q_SIGNALS:
    void backRequested();
    void createdRequested(const QString& roomId, const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QCoro::Task<void> creating(QString name);
    QCoro::Task<void> choosing();

    Uses uses_;
    std::vector<Person> members_;
    std::optional<OutgoingFile> photo_;
    bool busy_ = false;
    bool focused_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    GroupPhotoButton* photoButton_ = nullptr;
    QLineEdit* name_ = nullptr;
    GroupFab* create_ = nullptr;
    TaskScope tasks_;
};

class AddMemberScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Invites the person.
        GroupRef<GroupOps> groups;
        contacts::PeopleSearch::Uses people;
    };

    AddMemberScreen(Uses uses, QString chatId, std::set<QString> memberIds, QWidget* parent = nullptr);
    ~AddMemberScreen() override;

    // Invites the person; ignored while an invitation runs.
    void add(const Person& person);
    bool busy() const { return busy_; }
    contacts::PeopleSearch* search() const { return search_; }

Q_SIGNALS:
    void backRequested();
    // The invitation went through.
    void doneRequested();

private:
    QCoro::Task<void> adding(Person person);

    Uses uses_;
    QString chatId_;
    bool busy_ = false;
    contacts::PeopleSearch* search_ = nullptr;
    TaskScope tasks_;
};

// The "Add member" row of a group's info: a 46 accent badge with the
// person-add icon and the text; a tap runs the action.
class AddMemberRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit AddMemberRow(std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> action_;
};

// The pages' uses as the container holds them.
NewGroupMembersScreen::Uses newGroupMembersUses(ProviderContainer& container);
NewGroupScreen::Uses newGroupUses(ProviderContainer& container);
AddMemberScreen::Uses addMemberUses(ProviderContainer& container);

// Opens step one as a section; its "Next" pushes step two, whose new group
// opens in the pane (desktop) or as the only page over the list (phone).
void openNewGroup(QWidget* from, ProviderContainer& container);
// Opens a chat just made from a creation page: in the pane where the desktop
// shows one, else on top with every page between it and the first one gone.
void openCreatedChat(QWidget* from, ProviderContainer& container, const QString& id, const QString& name);
// Opens the add-member page over from's stack (or as a section).
void openAddMember(QWidget* from, ProviderContainer& container, const QString& chatId,
                   const std::set<QString>& memberIds);

} // namespace tolm
