#pragma once
// The desktop main menu: a 274-pixel panel that slides in from the window's
// left edge over a dimmed window, with the signed-in user on top and the
// entries whose screens exist: "My Profile" (the own profile as a section,
// set apart by dividers), "New Group" (the new group's member picker in a
// desktop box), "New Telegram Group" and "New Telegram Channel" (in a box,
// while the chat list's tab stands for a Telegram account that may make
// chats), "Contacts" (in a box), "Saved Messages", "Settings" (the settings
// section in the chat pane), "Night Mode" (with its switch; the menu stays
// open) and quitting the app; logging out lives in the settings. A click
// outside the panel, Escape or any entry (but Night Mode) closes it.
// Element keys: "main-menu-barrier", "main-menu", "menu-avatar",
// "menu-name", "menu-profile", "menu-new-group", "menu-new-telegram-group", "menu-new-telegram-channel",
// "menu-contacts", "menu-saved", "menu-settings", "menu-night", "menu-quit".

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "base/registry/watched.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/chat_list/telegram_tabs.h"
#include "widgets/chat_pane.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace tolm {

class Avatar;
class SettingsController;

// How the app is quit (the desktop host binds it; empty: no quit entry).
struct AppQuit {
    std::function<void()> quit;
};
extern const Provider<std::shared_ptr<AppQuit>> appQuitProvider;

// The signed-in user's name under the avatar: one line, cut with an ellipsis.
class MenuNameLine final : public QWidget {
public:
    using QWidget::QWidget;
    void setText(const QString& text) { text_ = text; }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// One row of the menu: a glyph, a label and an optional switch.
class MainMenuItem final : public QWidget {
    Q_OBJECT
public:
    enum class Glyph { saved, settings, night, quit, group, groups, channel, profile, contacts };
    MainMenuItem(const QString& key, Glyph glyph, const QString& label, QWidget* parent);

    // Shows the trailing switch in this state.
    void setSwitch(bool on);
    const QString& label() const { return label_; }
    Glyph glyph() const { return glyph_; }
    bool switchOn() const { return switchOn_.value_or(false); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Glyph glyph_;
    QString label_;
    std::optional<bool> switchOn_;
    bool hovered_ = false;
};

// What the menu is given by whoever opens it (mainMenuUsesOf). Empty
// groups: nobody is signed in.
struct MainMenuUses {
    GroupRef<ProfileOps> profile;
    GroupRef<ChatListOps> chatList;
    GroupRef<MediaOps> media;
    GroupRef<DirectoryOps> directory;  // none: no "@" line under the name
    // The chat list's tab, when it stands for a Telegram account.
    Watched<std::optional<chatlist::TelegramTab>> telegramTab;
    std::shared_ptr<AppQuit> quit;
    std::shared_ptr<SettingsController> settingsChanges;
    PaneOpeners open;
};

class MainMenu final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSlide{200};

    // Covers over (its window, normally) and slides in; it deletes itself
    // when closed. Its texts are in the language in force at from.
    MainMenu(MainMenuUses uses, QWidget* over, QWidget* from = nullptr);
    ~MainMenu() override;

    QWidget* panel() const { return panel_; }
    std::vector<QString> itemKeys() const;
    // Slides out, then goes.
    void dismiss();
    // Puts the panel in place at once (for still pictures).
    void finishSlide();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addItem(MainMenuItem* item);
    void slideTo(double target);
    void place();
    void showProfile(const UserProfile& profile);
    void openSaved();
    void openSettings();
    void openNewGroup();
    void openProfile();
    // Closes the menu, then opens the section in a desktop box.
    void openInBox(const Section& section);
    // Closes the menu, then opens the section the given way.
    void openThen(std::function<void(QWidget*, const Section&)> how, const Section& section);
    QCoro::Task<void> openingSaved();
    QCoro::Task<void> readingUsername();
    void toggleNight();
    void endWhenDone();

    bool signedIn() const { return static_cast<bool>(uses_.profile); }

    MainMenuUses uses_;
    QPointer<QWidget> over_;
    QPointer<QWidget> opener_;
    QWidget* panel_ = nullptr;
    Avatar* avatar_ = nullptr;
    MenuNameLine* name_ = nullptr;
    MenuNameLine* username_ = nullptr;
    std::vector<MainMenuItem*> items_;
    MainMenuItem* night_ = nullptr;
    MainMenuItem* profileItem_ = nullptr;
    FeedPtr<UserProfile> profile_;
    Subscription profileSub_;
    Subscription frames_;
    double progress_ = 0;  // 0 out of sight, 1 in place
    double elapsed_ = 0;
    double from_ = 0;
    double target_ = 1;
    bool closing_ = false;
    bool savedPending_ = false;
    TaskScope tasks_;
};

// Opens the main menu over the window of from.
MainMenu* showMainMenu(QWidget* from, MainMenuUses uses);

} // namespace tolm
