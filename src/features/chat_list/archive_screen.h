#pragma once
// The archived chats of one tab (a folder's, or the main list's): the same
// painted rows, swipes (to unarchive), selection and pin reordering as a
// chat-list page, a More menu, and a request to close once its last chat
// has left the archive (never when it opened empty). The More menu leads to
// the archive settings, laid over this page, and to the help sheet.
// Element keys: "archive-screen", "archive-list", "archive-more",
// "archive-settings", "archive-help" (the menu's entries).

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/folder_rules.h"
#include "data/group_ref.h"
#include "data/settings.h"
#include "features/chat_list/chat_commands.h"
#include "features/chat_list/chat_list_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QToolButton;

namespace tolm {
class ChatCommandsHost;
class Clock;
class FolderChanges;
} // namespace tolm

namespace tolm {
class StoriesRow;
}

namespace tolm::chatlist {

class ChatRowsView;
class SelectionBar;

// What the archive uses, set by whoever makes it (archiveUsesOf).
struct ArchiveUses {
    GroupRef<ChatListOps> chatList;
    ChatCommands::Groups commands;
    std::shared_ptr<FolderChanges> folders;
    ServiceAccountIds ids;
    std::shared_ptr<Clock> clock;
    Watched<AppSettings> settings;
    Watched<AsyncValue<std::set<QString>>> verified;
    // The archive settings page, laid over the archive.
    std::function<void(QWidget* from)> openSettings;
    std::function<void(QWidget* from, std::vector<QString> chats)> openNewFolder;
    // The row of the stories the user hid, for a Telegram account's folder
    // (none: the default login); empty: no such row.
    std::function<StoriesRow*(std::optional<QString> account, QWidget* parent)> hiddenStoriesRow;
};

class ArchiveScreen : public QWidget {
    Q_OBJECT
public:
    ArchiveScreen(ArchiveUses uses, std::optional<QString> folderId, QWidget* parent = nullptr);
    ~ArchiveScreen() override;

    const TabChats& shownChats() const { return shown_; }
    const std::set<QString>& selectedIds() const { return selected_; }
    ChatRowsView* rows() const { return rows_; }
    // The hidden stories of a Telegram folder's account; none elsewhere.
    StoriesRow* hiddenStories() const { return hiddenStories_; }
    SelectionBar* selectionBar() const { return bar_; }

    void toggleSelected(const QString& id);
    void endSelection();
    // Back: ends a selection (true) or lets the page close (false).
    bool back();
    void runCommand(const QString& key);
    void reorderPins(std::vector<QString> ids);
    // The More menu's entries by key, and the archive settings page over this one.
    std::vector<QString> moreMenu() const;
    void openSettings();
    // The help sheet; its "Tap to change" leads on to the settings.
    void openHelp();

Q_SIGNALS:
    void openChatRequested(const QString& id, const QString& title);
    void closeRequested();

protected:
    // Escape: Back, then leaving the page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void showHeader();
    std::vector<ChatSummaryPtr> chosen() const;
    QCoro::Task<void> writePins(std::vector<QString> order);
    QCoro::Task<void> unarchiveSwiped(ChatSummaryPtr chat);
    QCoro::Task<void> helping();

    ArchiveUses uses_;
    std::optional<QString> folderId_;
    std::shared_ptr<FolderChanges> folders_;
    ServiceAccountIds ids_;
    ChatKindOf kind_;
    ChatSwipe swipe_ = ChatSwipe::archive;
    std::shared_ptr<const std::vector<ChatSummaryPtr>> chats_ = std::make_shared<const std::vector<ChatSummaryPtr>>();
    ChatFolders shownFolders_;

    TabChats shown_;
    bool hadChats_ = false;
    bool closing_ = false;
    std::optional<std::vector<QString>> pendingPins_;
    std::set<QString> selected_;
    std::vector<QString> selectionOrder_;
    std::set<QString> leaving_;

    QWidget* header_ = nullptr;
    SelectionBar* bar_ = nullptr;
    ChatRowsView* rows_ = nullptr;
    StoriesRow* hiddenStories_ = nullptr;

    std::unique_ptr<ChatCommandsHost> host_;
    std::unique_ptr<ChatCommands> commands_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    Subscription chatsWatch_;
    Subscription foldersWatch_;
    Subscription settingsWatch_;
    Subscription verifiedWatch_;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
