#pragma once
// The chat list's header: on the desktop the row with the menu button, the
// search field, the new-chat button and the lock; on the phone the bar with
// the own avatar, the connection title, search and More, which gives way to
// the search bar while searching. "Done" stands in it while tabs are
// reordered. It keeps no list state: the screen tells it what to show and
// hears its buttons through Uses.
// Element keys: "chat-list-header", "desktop-menu", "chat-search",
// "chat-search-close", "chat-search-clear", "header-search", "header-more",
// "header-avatar", "new-chat", "tabs-done".

#include "base/feed.h"
#include "data/chat_service.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QToolButton;
class QBoxLayout;
class QLineEdit;
class QWidget;

namespace tolm {
class SearchPill;
}

namespace tolm::chatlist {

class ListHeader {
public:
    struct Uses {
        bool desktop = false;
        // The phone bar's title.
        std::function<QWidget*(QWidget* parent)> makeTitle;
        // Adds the passcode lock to a row of the header.
        std::function<void(QBoxLayout* row, QWidget* parent)> addLock;
        // The phone bar's own avatar shows this profile; none: no avatar.
        FeedPtr<UserProfile> ownProfile;
        std::function<void()> onProfile;
        std::function<void()> onMainMenu;
        std::function<void()> onNewChat;
        std::function<void()> onOpenSearch;
        std::function<void()> onCloseSearch;
        std::function<void(const QString& text)> onSearchText;
        std::function<void()> onDone;
        // The More menu's entries by key, whether Saved Messages is being
        // opened (its entry waits), and running an entry.
        std::function<std::vector<QString>()> moreMenu;
        std::function<bool()> savedOpening;
        std::function<void(const QString& key)> onAction;
        // The folded stories' small avatars were tapped.
        std::function<void()> onOpenStories;
    };

    // Builds the header as a child of screen.
    ListHeader(QWidget& screen, Uses uses);

    QWidget* widget() const { return header_; }
    SearchPill* search() const { return search_; }
    // The desktop's search field; none on the phone.
    QLineEdit* desktopSearch() const { return desktopSearch_; }
    QWidget* searchBar() const { return searchBar_; }
    QWidget* phoneBar() const { return phoneBar_; }

    // The phone bar gives way to the search bar, and back.
    void showSearchBar();
    void hideSearchBar();
    // While an order is edited only "Done" stands in the phone bar.
    void showOrdering(bool editing);
    // The collapsed desktop column keeps only its menu button.
    void setNarrow(bool narrow);
    // The More menu as it pops up under its button.
    void popMoreMenu();
    // Room for the folded stories' small avatars before the phone title
    // ("stories-mini", app pixels; 0: none).
    void setStoriesWidth(double width);

private:
    void buildDesktop();
    void buildPhone();
    void addDone(QBoxLayout* row, QWidget* parent);

    QWidget& screen_;
    // The receiver of the widgets' signals: none reaches a gone controller.
    QObject context_;
    Uses uses_;
    QWidget* header_ = nullptr;
    QWidget* phoneBar_ = nullptr;
    QWidget* searchBar_ = nullptr;
    SearchPill* search_ = nullptr;
    QLineEdit* desktopSearch_ = nullptr;
    QWidget* doneButton_ = nullptr;
    QWidget* moreButton_ = nullptr;
    QToolButton* storiesMini_ = nullptr;
    QWidget* desktopNewChat_ = nullptr;
};

} // namespace tolm::chatlist
