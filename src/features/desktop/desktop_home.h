#pragma once
// The signed-in screen of the desktop layout: the chat list (with the folder
// rail when the user has folders), the chat pane, and on request a third
// column, sized by the column rules and following the window's width; below
// 640 usable pixels one column at a time. Element keys: "desktop-home",
// "list-column", "desktop-separator", "third-separator", "third-column",
// "chat-pane" (inside a DesktopColumnScope).

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "data/group_ref.h"
#include "data/settings.h"
#include "features/desktop/desktop_connecting.h"
#include "features/panels/compose_target.h"
#include "widgets/chat_pane.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class DesktopColumnScope;
class SettingsController;

enum class DesktopHomeColumns { one, two, three };

struct DesktopHomeInput {
    double width = 0;
    bool hasFolders = false;
    double listRatio = 5.0 / 14.0;
    double thirdWidth = 0;
    bool tabbedSection = false;
    std::optional<QString> openChat;       // the pane's room
    bool sectionOpen = false;              // the pane shows a section (archive, folders…)
    std::optional<QString> composeTarget;  // the room the third column would serve
};

struct DesktopHomeLayout {
    bool rail = false;
    double usable = 0;
    DesktopHomeColumns columns = DesktopHomeColumns::one;
    double list = 0;  // with the rail
    double chat = 0;
    double third = 0;
    bool listShown = true;
    bool chatShown = false;
    bool operator==(const DesktopHomeLayout&) const = default;
};

DesktopHomeLayout desktopHomeLayout(const DesktopHomeInput& input);

// What the list column's screen is told by the home; changed() on a change.
class ChatListHost : public QObject {
    Q_OBJECT
public:
    bool desktop = true;
    // The signed-in account's groups; empty: nobody is signed in.
    GroupRef<SessionOps> session;
    GroupRef<ChatListOps> chatList;
    GroupRef<FolderOps> folders;
    bool folderRail() const { return folderRail_; }
    void setFolderRail(bool on) {
        if (on == folderRail_) return;
        folderRail_ = on;
        Q_EMIT changed();
    }
    // The desktop home's main menu and folders screen.
    std::function<void()> onMenu;
    std::function<void()> onEditFolders;
    // The phone home's profile tab, and its bar hiding while the list searches.
    std::function<void()> onProfile;
    std::function<void(bool searching)> setSearching;

Q_SIGNALS:
    void changed();

private:
    bool folderRail_ = false;
};

// Makes the chat list screen of the list column: by default the chat list
// screen (chat_list_column.h); the plain list of the feed's rows is the
// lighter one tests take.
using ChatListFactory = std::function<QWidget*(ProviderContainer&, ChatListHost& host, QWidget* parent)>;
extern const Provider<ChatListFactory> chatListFactoryProvider;
// The list column's maker as the homes take it: the bound factory over container.
std::function<QWidget*(ChatListHost& host, QWidget* parent)> chatListMakerOf(ProviderContainer& container);
// The plain list of the chat-list feed's rows (PlainChatList).
ChatListFactory plainChatListFactory();

class DesktopHome : public QWidget {
    Q_OBJECT
public:
    // What the home is given by whoever makes it (desktopHomeUsesOf).
    struct Uses {
        // Empty: nobody is signed in (no folders, no saved chat, no sign-out).
        GroupRef<SessionOps> session;
        GroupRef<ChatListOps> chatList;
        GroupRef<FolderOps> folders;
        Watched<AppSettings> settings;
        std::shared_ptr<SettingsController> settingsChanges;
        Watched<std::optional<OpenChat>> pane;
        // The chat whose screen published its target.
        Watched<std::optional<panels::ComposeTarget>> composeTarget;
        std::shared_ptr<ChatPaneActive> paneActive;
        ChatPaneColumn::Uses paneColumn;
        DesktopConnecting::Uses connecting;
        // The list column's screen, told by host.
        std::function<QWidget*(ChatListHost& host, QWidget* parent)> makeList;
        // The emoji and sticker panel of the third column.
        std::function<QWidget*(QWidget* parent)> makeThirdColumn;
        // Opens the main menu over the window of from.
        std::function<void(QWidget* from)> showMenu;
        PaneOpeners open;
    };

    explicit DesktopHome(Uses uses, QWidget* parent = nullptr);
    ~DesktopHome() override;

    const DesktopHomeLayout& currentLayout() const { return layout_; }
    QWidget* listColumn() const { return listColumn_; }
    ChatPaneColumn* chatPane() const { return pane_; }
    DesktopConnecting* connecting() const { return connecting_; }
    const ChatListHost& listHost() const { return *host_; }
    // Live drags of the separators (x in the home's coordinates).
    void dragList(double x);
    void dragThird(double x);
    void endListDrag();
    void endThirdDrag();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void placePill();

    Uses uses_;
    std::unique_ptr<ChatListHost> host_;
    QWidget* listColumn_ = nullptr;
    QWidget* listContent_ = nullptr;
    DesktopConnecting* connecting_ = nullptr;
    DesktopColumnScope* scope_ = nullptr;
    ChatPaneColumn* pane_ = nullptr;
    QWidget* third_ = nullptr;
    QWidget* separator_ = nullptr;
    QWidget* thirdSeparator_ = nullptr;
    std::optional<double> liveRatio_;
    std::optional<double> liveThird_;
    bool hasFolders_ = true;
    std::optional<QString> openChat_;
    bool sectionOpen_ = false;
    std::optional<QString> composeTarget_;
    DesktopHomeLayout layout_;
    std::vector<Subscription> watches_;
    std::shared_ptr<void> foldersFeed_;
};

} // namespace tolm
