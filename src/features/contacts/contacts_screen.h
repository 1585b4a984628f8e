#pragma once
// The contacts: the people the user can write to, and the people search for
// others; a tap opens the direct chat with that person. It is the phone
// home's contacts tab and, on the desktop, the section the chat list opens
// with Ctrl+J. Element keys: "contacts-screen" (and those of PeopleSearch).

#include "base/task_scope.h"
#include "data/models.h"
#include "features/contacts/people_search.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace tolm {
class ChatService;
class GroupedScaffold;
class ProviderContainer;
} // namespace tolm

namespace tolm::contacts {

// Finds or makes the direct chat with person and opens it: in the desktop
// pane when one is mounted, else as a page over from's page (replacing it
// when replace is set). A refusal is shown as a snack; false then.
QCoro::Task<bool> openDirectChat(QWidget* from, ProviderContainer& container, Person person, bool replace = true);

class ContactsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        PeopleSearch::Uses people;
        // Opens the person's direct chat over from (see openDirectChat).
        std::function<QCoro::Task<bool>(QWidget* from, Person person)> openDirect;
    };

    // A section (not a tab) gets a back arrow.
    ContactsScreen(Uses uses, bool section = false, QWidget* parent = nullptr);
    ~ContactsScreen() override;

    // Opens the person's chat; ignored while one is being opened.
    void open(const Person& person);
    bool busy() const { return busy_; }
    PeopleSearch* search() const { return search_; }
    GroupedScaffold* scaffold() const { return scaffold_; }

Q_SIGNALS:
    void backRequested();

private:
    QCoro::Task<void> opening(Person person);

    Uses uses_;
    GroupedScaffold* scaffold_ = nullptr;
    PeopleSearch* search_ = nullptr;
    bool busy_ = false;
    TaskScope tasks_;
};

// The screen's uses as the container holds them.
ContactsScreen::Uses contactsUses(ProviderContainer& container);

// Opens the contacts as a section (the desktop's Ctrl+J).
void openContacts(QWidget* from, ProviderContainer& container);

} // namespace tolm::contacts
