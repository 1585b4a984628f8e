#pragma once
// The page of the chat list's new-chat button: a people search whose first
// row starts a new group (only once new groups can be made: the row shows
// only with an action for it); picking a person finds or starts the direct
// chat with them. The search field does not take the focus on opening.
// Element keys: "new-message", "new-message-back", "new-message-search",
// "new-message-rows", "new-group" (the first row, a rectangle of the painted
// list).

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/chat_service_types.h"
#include "data/group_ref.h"
#include "data/models.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {
class ChatService;
class ProviderContainer;
class SearchPill;
} // namespace tolm

namespace tolm::chatlist {

// The painted rows: "New group" first while the search is empty and there
// is an action for it, then people.
class PeopleRows : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PeopleRows(QWidget* parent = nullptr);
    // What a tap on "New group" does; without one the row is not shown.
    void setNewGroupAction(std::function<void()> action);
    void setRows(bool newGroup, std::vector<Person> people);
    bool showsNewGroup() const { return newGroup_ && static_cast<bool>(newGroupAction_); }
    const std::vector<Person>& people() const { return people_; }
    // A row's box in viewport coordinates: 0 is "New group" when shown.
    QRectF rowRect(std::size_t row) const;
    // kChatListMetrics.newMessage.rowHeight at the interface scale in force.
    double rowHeight() const;

Q_SIGNALS:
    void personTapped(const tolm::Person& person);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateScroll();
    std::size_t count() const { return people_.size() + (showsNewGroup() ? 1 : 0); }

    bool newGroup_ = true;
    std::function<void()> newGroupAction_;
    std::vector<Person> people_;
};

class NewMessageScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<ContactOps> contacts;
        GroupRef<ChatListOps> chatList;
        // User names and numeric ids, and the names of the people found there.
        GroupRef<DirectoryOps> directory;
        GroupRef<ProfileOps> profile;
        QString officialBot;  // the service's own bot, kept off the people found
        QString ownId;        // the user, never among them
    };

    explicit NewMessageScreen(Uses uses, QWidget* parent = nullptr);
    ~NewMessageScreen() override;

    void setQuery(const QString& text);
    // Opens the direct chat with the person; ignored while one is opening.
    void open(const Person& person);
    bool busy() const { return busy_; }
    PeopleRows* rows() const { return rows_; }

Q_SIGNALS:
    void backRequested();
    // The direct chat found or made (replaces this page).
    void openChatRequested(const QString& id, const QString& title);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showRows();
    QCoro::Task<void> searching(QString query, int generation);
    QCoro::Task<void> opening(Person person);

    Uses uses_;
    QString officialBot_;
    QString query_;
    int generation_ = 0;
    std::vector<Person> contacts_;
    std::vector<Person> found_;
    bool busy_ = false;
    SearchPill* search_ = nullptr;
    PeopleRows* rows_ = nullptr;
    Subscription contactsWatch_;
    FeedPtr<std::map<QString, ContactName>> contactNames_;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
