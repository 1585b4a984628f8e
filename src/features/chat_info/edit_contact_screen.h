#pragma once
// The page that saves, changes and deletes the user's private name for
// another user (kept in the user's account data, so it follows the user to
// every device). Done stays off while the first name is blank; a save closes
// the page, a refused one tells why and keeps the typed names.
// Element keys: "edit-contact-screen", "contact-save", "contact-first-name",
// "contact-last-name", "contact-delete".

#include "base/task_scope.h"
#include "data/chat_service_types.h"
#include "data/group_ref.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QToolButton;

namespace tolm {

class ContactOps;
class GroupedScaffold;
class ProviderContainer;

// The shown name split at its first blank: the first word, then the rest.
ContactName splitShownName(const QString& shown);

// Asks, then deletes the saved name; true when it was deleted. A refusal
// is shown from the asking widget and gives false.
QCoro::Task<bool> deleteContact(QWidget* from, GroupRef<ContactOps> contacts, QString userId);

class EditContactScreen : public QWidget {
    Q_OBJECT
public:
    EditContactScreen(GroupRef<ContactOps> contacts, QString userId, ContactName initial, bool saved,
                      QWidget* parent = nullptr);
    ~EditContactScreen() override;

    bool valid() const;
    bool saving() const { return saving_; }
    QCoro::Task<void> save();

    static constexpr int kMaxLength = 64;

private:
    QCoro::Task<void> remove();
    void refresh();
    void close();

    GroupRef<ContactOps> contacts_;
    QString userId_;
    bool saved_;
    bool saving_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    QLineEdit* first_ = nullptr;
    QLineEdit* last_ = nullptr;
    QToolButton* done_ = nullptr;
    TaskScope tasks_;
};

// Pushes the page over from's stack ("edit-contact", the person), or opens it
// as a section where there is none.
void openEditContact(QWidget* from, ProviderContainer& container, GroupRef<ContactOps> contacts,
                     const QString& userId, const ContactName& initial, bool saved);

} // namespace tolm
