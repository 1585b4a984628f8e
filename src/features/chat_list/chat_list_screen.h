#pragma once
// The chat list: the header (the phone header with the connection title and
// search, or the desktop row with the menu button and search field), the
// tab strip of "All" and the folders, and the page of the selected tab with
// its painted rows; pages slide sideways between tabs. It reads the chat
// feed, the shown folder set and the settings it is given (ChatListUses),
// writes through the chat service's groups and FolderChanges, and asks its
// host to open chats. A desktop list answers the window's keyboard shortcuts.
// Element keys: "chat-list", "filter-tabs", "page-" + tab id, "header-search",
// "chat-search", "chat-search-close", "desktop-menu", "new-chat",
// "header-lock", "chat-list-empty".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/row_changes.h"
#include "base/task_scope.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_feeds.h"
#include "data/chat_folders.h"
#include "data/chat_service_core.h"
#include "data/folder_changes.h"
#include "data/folder_rules.h"
#include "data/group_ref.h"
#include "data/settings.h"
#include "features/chat_list/archive_entry.h"
#include "features/chat_list/bot_search_row.h"
#include "features/chat_list/chat_commands.h"
#include "features/chat_list/chat_list_model.h"
#include "features/chat_list/chat_rows_view.h"
#include "features/chat_list/list_header.h"
#include "features/chat_list/list_rows.h"
#include "features/chat_list/list_tabs.h"
#include "features/chat_list/selection_actions.h"
#include "features/chat_list/telegram_tabs.h"
#include "features/stories/story_avatar_ring.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;

namespace tolm {
class AnimationTicker;
class AvatarCache;
class ChatCommands;
class ChatCommandsHost;
class Clock;
class FolderChanges;
class PasscodeController;
class SearchPill;
class SettingsController;
class StoriesFlight;
class StoriesRow;
struct Section;
struct TextStyle;
} // namespace tolm

namespace tolm::chatlist {

class ArchiveRow;
class FoundMessagesController;
class FilterTabs;
class SelectionBar;
class StoriesSlot;

struct ChatListOptions {
    bool desktop = false;
    std::function<void()> onMainMenu;  // the desktop row's menu button
    // The phone header's own avatar leads here; without it there is no avatar.
    std::function<void()> onProfile;
};

// The agent tab's page, made by the agent's screens (the composition root
// binds the maker): the page, and what the compose button asks of it.
struct AgentPageSlot {
    QWidget* page = nullptr;
    std::function<void()> newChat;
};
using AgentPageMaker = std::function<AgentPageSlot(int topInset, int bottomInset, QWidget* parent)>;
// Empty unless the composition root binds it: the agent tab then shows no page.
extern const Provider<AgentPageMaker> agentPageMakerProvider;

// What the chat list uses, set by whoever makes it (chatListUsesOf).
struct ChatListUses {
    GroupRef<ChatListOps> chatList;
    GroupRef<ProfileOps> profile;
    GroupRef<ContactOps> contacts;
    GroupRef<SearchOps> search;
    GroupRef<MediaOps> media;
    GroupRef<TelegramFolderOps> telegramFolderLists;
    ChatCommands::Groups commands;
    std::shared_ptr<FolderChanges> folders;
    std::shared_ptr<Clock> clock;
    ServiceAccountIds ids;
    std::shared_ptr<TelegramFoldersHub> telegramFolders;  // none: no Telegram folders
    // The Telegram bridge, where there are Telegram folders.
    std::shared_ptr<BridgeController> telegramBridge;
    Watched<std::set<QString>> telegramManageOff;
    std::function<void(QString id)> switchOffManage;
    // The search's bot lookup and what its row opens.
    GroupRef<TelegramGroupOps> telegramGroups;
    std::function<QCoro::Task<bool>(QWidget* from, TelegramLinkInfo info, std::optional<QString> account,
                                    QString link)>
        openBot;
    std::shared_ptr<TelegramTabNotifier> telegramTab;
    // The agent tab ("agent"): its page, and the reload its selection asks for.
    AgentPageMaker agentPage;
    std::function<void()> refreshAgentTab;
    Watched<AppSettings> settings;
    std::shared_ptr<SettingsController> settingsChanges;
    Watched<AsyncValue<std::set<QString>>> verified;
    std::shared_ptr<AvatarCache> avatars;
    // The story rings of the rows' avatars; without a container none.
    ChatStoryRings::Uses storyRings;
    std::shared_ptr<PasscodeController> passcode;

    // The connection title of the phone header, with the wordmark it shows when connected.
    std::function<QWidget*(std::function<QWidget*()> wordmark, const TextStyle& style, QWidget* parent)>
        connectionTitle;
    // The header's passcode lock; openSettings leads to the passcode page.
    std::function<QWidget*(QWidget* parent, std::function<void()> openSettings)> lockButton;
    // The desktop's look into a chat at the pointer and what its choice does.
    std::function<QCoro::Task<void>(QWidget* from, ChatSummaryPtr chat, QPoint at,
                                    std::function<void(const QString& eventId)> openAt)>
        preview;
    // What the list opens over itself.
    std::function<void(QWidget* from, const Section& section)> openSection;
    std::function<void(QWidget* from)> openNewMessage;
    std::function<void(QWidget* from)> openContacts;
    std::function<void(QWidget* from)> openPasscode;
    std::function<void(QWidget* from, std::vector<QString> chats)> openNewFolder;
    // The stories row of a Telegram account's tab (none: the default
    // login), made as a child of parent; empty: no stories row.
    std::function<StoriesRow*(std::optional<QString> account, QWidget* parent)> storiesRow;
    // The avatars flying between the phone's folded row and its header.
    std::function<StoriesFlight*(QWidget* parent)> storiesFlight;
    // The list's pages under the docked player bar, made as a child of
    // parent; empty: no player bar.
    std::function<QWidget*(QWidget* child, QWidget* parent)> playerOver;
};

class ChatListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSlideMs = 320;

    ChatListScreen(ChatListUses uses, ChatListOptions options, QWidget* parent = nullptr);
    ~ChatListScreen() override;

    // ---- state, as the tests and the homes read it
    const QString& selectedTab() const { return selectedTab_; }
    std::vector<QString> tabIds() const;
    const TabChats& shownChats() const { return shown_; }
    const ChatListPlace& place() const { return place_; }
    bool searchOpen() const { return searchOpen_; }
    const QString& query() const { return query_; }
    const std::set<QString>& selectedIds() const { return selected_; }
    const std::optional<std::vector<QString>>& pendingPinOrder() const { return pendingPins_; }
    const std::optional<QString>& slideTarget() const { return slideTarget_; }
    double slider() const { return slider_; }
    bool feedFailed() const { return failed_; }
    ChatRowsView* rows() const { return current_; }
    // The page being slid to, while a slide runs.
    ChatRowsView* targetRows() const { return slideTarget_ ? target_ : nullptr; }
    FilterTabs* filterTabs() const { return tabs_; }
    FoundMessagesController* foundMessages() const { return found_.get(); }
    SelectionBar* selectionBar() const { return selectionBar_; }
    ArchiveRow* archiveRow() const { return archiveRow_; }
    // The bot offered at the top of the search.
    BotSearchRow* botSearchRow() const { return botRow_; }
    // The stories strip of the selected Telegram tab.
    StoriesSlot* stories() const { return stories_.get(); }
    // The selected tab's archive.
    const TabChats& archiveChats() const;
    // The archive of the selected tab: its folder id, none on "All".
    std::optional<QString> archiveFolder() const;
    const std::set<QString>& leavingIds() const;

    // The chat shown beside the list on the desktop (the open row).
    void setOpenChat(std::optional<QString> id);

    // ---- actions
    void selectTab(const QString& id);
    // A tab tap: slides to the tab, or scrolls the selected tab to its top.
    void slideToTab(const QString& id);
    void openSearch();
    void closeSearch();
    void setSearchText(const QString& text);
    void toggleSelected(const QString& id);
    void endSelection();
    // Back: undoes one thing; false when there was nothing to undo.
    bool back();
    // The desktop shortcuts; true when the key was used.
    bool desktopKey(const KeyPress& press);
    // The pinned rows' new order.
    void reorderPins(std::vector<QString> ids);
    // A command of the selection bar ("menu-pin", "menu-mute", ...) on the
    // chosen chats.
    void runCommand(const QString& key);
    // A row's swipe action on its chat.
    void swiped(const QString& id, RowSwipe swipe);
    void setArchiveHidden(bool hidden);
    // The archive row's menu entries by key ("archive-menu-read",
    // "archive-menu-pin", "archive-menu-hide") and running one.
    std::vector<QString> archiveMenu() const;
    void runArchiveAction(const QString& key);
    // ---- tabs
    std::vector<QString> tabMenu(const QString& tab) const;
    void runTabAction(const QString& tab, const QString& key);
    const std::optional<std::vector<QString>>& tabOrder() const { return tabOrder_; }
    void setTabOrder(std::vector<QString> ids);
    void endTabOrder();
    // Asks before deleting the folder, then deletes it.
    void deleteFolder(const QString& id);
    void openArchive();
    // ---- the phone header's More menu: its entries by key and running one
    // ("menu-saved", "menu-archive-open", "menu-theme"; new groups and
    // channels join it once they can be made).
    std::vector<QString> moreMenu() const;
    void runHeaderAction(const QString& key);
    // Opens Saved Messages; nothing while it is being opened.
    void openSaved();
    // The new-chat button: the new message screen as a section.
    void openNewMessage();
    bool savedOpening() const { return savedOpening_; }
    // Folds or opens a section of the main list divided by network.
    void toggleSection(const QString& id);
    // ---- Telegram folders of the selected account's tab
    // The sub-tab strip (hidden unless the tab's account has folders) and
    // the pull row of a sub-tab whose folder misses chats.
    FilterTabs* telegramSubTabs() const { return subTabs_; }
    TelegramPullRow* pullRow() const { return pullRow_; }
    // The chosen sub-tab of an account: "tg-all" unless another was chosen.
    QString telegramSubTabOf(const QString& account) const;
    void selectTelegramSubTab(const QString& id);
    // The sub-tab order being edited (a long press starts it), its moves,
    // and its end, which stores it for the account.
    void startTelegramOrder();
    void setTelegramOrder(std::vector<QString> ids);
    void endTelegramOrder();
    const std::optional<std::vector<QString>>& telegramOrder() const { return telegramOrder_; }
    // The account the selected tab stands for, as told to telegramTabProvider.
    const std::optional<TelegramTab>& telegramTab() const { return telegramTab_; }

    // The horizontal drag over the pages (phone).
    void slideDown();
    void slideBy(double dx);
    void slideEnd(double velocity);
    void slideCancel();

    // The owner shows a forum's topics: its row asks for them.
    void setForumOpens(bool opens) { forumOpens_ = opens; }
    // The desktop's look into a chat at the pointer (global): the chat
    // preview, then what it chose.
    void previewChat(const QString& id, QPoint at);

Q_SIGNALS:
    // A chat row: the chat; a forum's row: its general topic, unless the
    // owner opens the forum's topics (forumOpens).
    void openChatRequested(const QString& id, const QString& title);
    // A forum's row where the owner opens its topics.
    void openForumRequested(const QString& forumId, const QString& title);
    // A found message: open its chat at that message.
    void openFoundRequested(const QString& chatId, const QString& title, const QString& messageId);
    // Open the archive screen for the folder (none: the main list's).
    void openArchiveRequested(const std::optional<QString>& folderId);
    // The folders screen (none) or one folder's edit screen.
    void editFoldersRequested(const std::optional<QString>& folderId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the screen's parts use: its state and actions.
    ListHeader::Uses headerUses();
    SelectionActions::Uses selectionUses();
    ListTabs::Uses tabUses();
    ListRows::Uses rowUses();
    ArchiveEntry::Uses archiveUses();
    // The passcode lock of the header row, which also leads to its page.
    void addLockButton(QBoxLayout* row, QWidget* parent);
    void takeChats(const std::vector<ChatSummaryPtr>& chats, const RowChanges& changes);
    // The page's changes with the pinned rows whose place among the pinned changed.
    RowChanges pinIndicesToo(const RowChanges& changes) const;
    void takeFolders(const ChatFolders& folders);
    void rebuild();
    void showHeader();
    std::vector<ChatSummaryPtr> chosen() const;
    SelectionInputs selectionInputs() const;
    void showPage();
    // The agent tab shows its own page over the rows.
    void showAgentPage();
    void fillTarget();
    void placePages();
    // The stories strip follows the selected tab, the search and the selection.
    void showStories();
    void openChat(const QString& id);
    void tapped(const QString& id);
    void animateSlider(double to, double durationMs, std::function<void()> done);
    void slid(const QString& id, bool select);
    bool selecting() const { return !selected_.empty(); }
    bool ordering() const { return tabOrder_.has_value(); }
    // The selected folder's Telegram account with its folders; none when
    // the tab is no Telegram folder or the account has no folders.
    std::optional<QString> telegramAccount() const;
    void showTelegram(const std::vector<ChatSummaryPtr>& all, TabChats& tab);
    const ChatSummary* chatById(const QString& id) const;

    // Writes an edit of the folder set and shows its failure; the shown set
    // goes back to the stored one by itself.
    QCoro::Task<void> writeFolders(FolderEdit edit);
    QCoro::Task<void> writePins(std::vector<QString> order, ChatListPlace place);
    QCoro::Task<void> deletingFolder(QString folderId);
    QCoro::Task<void> muteTab(std::vector<ChatSummaryPtr> all, bool target);
    QCoro::Task<void> openingSaved();

    ChatListUses uses_;
    ChatListOptions options_;
    std::shared_ptr<FolderChanges> folders_;
    std::shared_ptr<Clock> clock_;
    ServiceAccountIds ids_;
    ChatKindOf kind_;
    AppSettings settings_;
    AppLocalizations l10n_;

    // Data as received.
    std::vector<ChatSummaryPtr> chats_;
    // The feed's rows the tabs have not taken yet: those that left (with
    // the old objects of changed rows) and those that came.
    std::vector<ChatSummaryPtr> leftTabs_;
    std::vector<ChatSummaryPtr> cameToTabs_;
    bool fromFeed_ = false;
    // The page shows the selected tab's rows as they stand (no search,
    // sections, selection, swiped rows or pending pin order), so a change
    // of the feed is applied to it row by row; the changes while it is shown.
    bool pagePlain_ = false;
    const RowChanges* pageChanges_ = nullptr;
    bool loaded_ = false;
    bool failed_ = false;
    ChatFolders shownFolders_;
    TabContents contents_;

    // View state.
    QString selectedTab_ = kAllTab;
    std::optional<std::vector<QString>> tabOrder_;
    std::vector<FolderTab> tabList_;
    TabChats shown_;
    ChatListPlace place_;
    std::optional<std::vector<QString>> pendingPins_;
    bool searchOpen_ = false;
    bool buttonsShown_ = true;  // the floating buttons, hidden while scrolling towards the end
    QString query_;
    std::set<QString> selected_;
    std::vector<QString> selectionOrder_;  // as the chats were selected
    std::optional<QString> openChat_;
    std::optional<QString> hovered_;
    std::optional<QString> slideTarget_;
    double slider_ = 0;
    bool autoSlide_ = false;
    bool caughtSlide_ = false;
    Subscription sliderRun_;
    bool sliderRunning_ = false;

    // Widgets.
    SelectionBar* selectionBar_ = nullptr;
    SearchPill* search_ = nullptr;
    QLineEdit* desktopSearch_ = nullptr;
    FilterTabs* tabs_ = nullptr;
    QWidget* pages_ = nullptr;
    ChatRowsView* current_ = nullptr;
    ChatRowsView* target_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* newChat_ = nullptr;  // the phone's floating button
    static constexpr int kAgentPageBottom = 72;
    AgentPageSlot agentSlot_;      // made the first time the agent tab shows
    ArchiveRow* archiveRow_ = nullptr;
    BotSearchRow* botRow_ = nullptr;

    std::shared_ptr<TelegramFoldersHub> telegramFolders_;
    Subscription telegramWatch_;
    // The Telegram bridge's logins decide whether the tab offers creating chats.
    std::shared_ptr<BridgeController> telegramBridge_;
    Subscription bridgeWatch_;
    // Creating Telegram chats stops once the bridge proved to lack the routes.
    Subscription manageOffWatch_;
    std::map<QString, QString> telegramSubTabs_;  // account → chosen sub-tab
    std::optional<std::vector<QString>> telegramOrder_;
    QString telegramOrderAccount_;
    std::optional<TelegramTab> telegramTab_;
    FilterTabs* subTabs_ = nullptr;
    TelegramPullRow* pullRow_ = nullptr;
    bool savedOpening_ = false;

    std::unique_ptr<FoundMessagesController> found_;
    // Rows of found messages by row id: the chat and the message.
    FoundRows foundRows_;
    std::unique_ptr<ChatCommandsHost> host_;
    std::unique_ptr<ChatCommands> commands_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    Subscription chatsWatch_;
    Subscription foldersWatch_;
    Subscription settingsWatch_;
    Subscription verifiedWatch_;
    bool forumOpens_ = false;
    // The parts of the screen; they outlive its own tasks and end before
    // the commands they use.
    std::unique_ptr<ListHeader> header_;
    std::unique_ptr<ListTabs> tabStrips_;
    std::unique_ptr<ListRows> pageRows_;
    std::unique_ptr<SelectionActions> selection_;
    std::unique_ptr<ArchiveEntry> archiveEntry_;
    std::unique_ptr<StoriesSlot> stories_;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
