#pragma once
// Choosing a contact to share into a chat: the people of the own network
// (unless the chat is a Telegram chat) and the phone book where the platform
// has one; a chosen person is confirmed on a sheet and handed back as a
// SharedContact. This desktop build has no phone book: NoPhoneBook answers
// that access is denied and lists nobody.
// Element keys: "contact-picker", "contact-search", "contact-rows" (rows are
// rectangles: "contact-person-<Matrix id>"), "contacts-access",
// "contacts-allow", "contacts-settings", "contact-share-sheet",
// "contact-share-send".

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "content/shared_contact.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/telegram/telegram_contacts.h"

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {
class ChatService;
class GroupedScaffold;
class SearchPill;
} // namespace tolm

namespace tolm::contacts {

enum class PhoneBookAccess { granted, denied, blocked };

struct PhoneContact {
    QString id;
    QString name;
    std::vector<QString> phones;
    bool operator==(const PhoneContact&) const = default;
};

class PhoneBook {
public:
    virtual ~PhoneBook() = default;
    virtual QCoro::Task<PhoneBookAccess> access() = 0;
    virtual QCoro::Task<std::vector<PhoneContact>> list() = 0;
    virtual QCoro::Task<void> openSettings() = 0;
};

// The desktop's phone book: none.
class NoPhoneBook final : public PhoneBook {
public:
    QCoro::Task<PhoneBookAccess> access() override;
    QCoro::Task<std::vector<PhoneContact>> list() override;
    QCoro::Task<void> openSettings() override;
};

extern const Provider<std::shared_ptr<PhoneBook>> phoneBookProvider;
// Set once a Telegram bridge has shown it cannot send contacts.
extern const Provider<std::shared_ptr<TelegramContactsOff>> telegramContactsOffProvider;

// Runs of white space become one blank; the first word, then the rest.
std::pair<QString, QString> splitContactName(const QString& text);
// The card a confirmed person is sent as: names cut to 64 UTF-16 units
// (never inside a pair), the display name when there is no first name.
SharedContact sharedContactOf(const QString& firstName, const QString& lastName, const QString& name,
                              const std::optional<QString>& mxid);

// The people of the picker: the contacts without bridge ghosts, those whose
// name (or else username) holds the lower-case filter.
std::vector<Person> pickablePeople(const std::vector<Person>& contacts, const QString& filter,
                                   const std::function<bool(const QString&)>& isGhost);

// The confirmation: avatar, name and "Share Contact".
class ContactShareSheet : public QDialog {
    Q_OBJECT
public:
    ContactShareSheet(QString id, QString name, QString firstName, QString lastName, std::optional<QString> mxid,
                      QWidget* parent = nullptr);
    const std::optional<SharedContact>& sent() const { return sent_; }
    void send();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString id_, name_, first_, last_;
    std::optional<QString> mxid_;
    std::optional<SharedContact> sent_;
};

// The painted list: the "People on Tolm" caption and one row per person.
class ContactRows : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ContactRows(QWidget* parent = nullptr);
    void setPeople(std::vector<Person> people);
    const std::vector<Person>& people() const { return people_; }
    QRectF rowRect(std::size_t row) const;
    // "contact-person-<Matrix id>" per row, in order.
    std::vector<QString> rowKeys() const;

Q_SIGNALS:
    void personTapped(const tolm::Person& person);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateScroll();
    std::vector<Person> people_;
};

class ContactPickerScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // The direct chats whose partners are offered.
        GroupRef<ChatListOps> chatList;
        // Who the user is.
        GroupRef<ProfileOps> profile;
        // Everybody the directory knows.
        GroupRef<DirectoryOps> directory;
        std::shared_ptr<PhoneBook> book;
        // The service's two accounts, from whose server ghosts are told.
        ServiceAccountIds accounts;
    };

    ContactPickerScreen(Uses uses, bool people, QWidget* parent = nullptr);
    ~ContactPickerScreen() override;

    void setFilter(const QString& text);
    // Asks the phone book for access and its contacts.
    QCoro::Task<void> ask();
    // Offers the system settings where access can be granted.
    QCoro::Task<void> offerSettings();
    // Confirms the person on the sheet; a sent card closes the picker.
    QCoro::Task<void> confirm(Person person);

    const std::optional<PhoneBookAccess>& access() const { return access_; }
    const std::vector<PhoneContact>& phoneContacts() const { return phoneContacts_; }
    ContactRows* rows() const { return rows_; }
    SearchPill* search() const { return search_; }
    QWidget* accessBlock() const { return accessBlock_; }
    const std::vector<Person>& contacts() const { return contacts_; }

    // Shows the sheet; tests answer themselves.
    std::function<QCoro::Task<std::optional<SharedContact>>(ContactShareSheet*)> showSheet;
    // The settings question; tests answer themselves.
    std::function<QCoro::Task<bool>()> askSettings;

Q_SIGNALS:
    void backRequested();
    void chosen(const tolm::SharedContact& contact);

private:
    void refresh();
    QCoro::Task<void> loadingDirectory();
    bool isGhost(const QString& id) const;

    Uses uses_;
    bool people_ = true;
    QString filter_;
    QString ownId_;
    QString server_;
    std::optional<PhoneBookAccess> access_;
    std::vector<PhoneContact> phoneContacts_;
    ChatRows chats_;
    std::vector<Person> directory_;
    std::vector<Person> contacts_;
    GroupedScaffold* scaffold_ = nullptr;
    SearchPill* search_ = nullptr;
    ContactRows* rows_ = nullptr;
    QWidget* accessBlock_ = nullptr;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    FeedPtr<UserProfile> ownProfile_;
    Subscription chatsWatch_;
    Subscription ownWatch_;
    TaskScope tasks_;
};

// Pushes the picker over from's page and waits: the chosen card, or none
// when the user leaves it (or from stands on no page).
QCoro::Task<std::optional<SharedContact>> pickContact(QWidget* from, ContactPickerScreen::Uses uses, bool people);

// The picker's uses as the container holds them.
ContactPickerScreen::Uses contactPickerUses(ProviderContainer& container);

} // namespace tolm::contacts
