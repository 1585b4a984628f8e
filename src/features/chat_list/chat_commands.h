#pragma once
// The chat commands of the chat list and the archive screen on chosen chats:
// folder actions (add to a folder, take out of one, show on the main list),
// pin and archive with their limits, mute, read marks, clearing and
// deleting. Commands on several chats run one chat after the other; the
// first ChatException stops the rest and is shown, and the chats already
// changed keep the change. Only folder-set edits show before the server
// answers. The screen supplies its dialogs, sheets and notices through
// ChatCommandsHost; the rules and texts live here.

#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/folder_changes.h"
#include "data/group_ref.h"
#include "data/folder_rules.h"
#include "l10n/app_localizations.h"
#include "widgets/mute_sheet.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tolm {

using ChatRowsList = std::vector<ChatSummaryPtr>;

// A notice at the foot of the screen. Bold stretches of text stand between
// two U+0000 marks.
struct ChatNotice {
    QString key;
    QString text;
    std::chrono::milliseconds duration{std::chrono::milliseconds(2000)};
    bool hideCurrent = true;
    QString actionLabel;
    QString actionKey;
    std::function<void()> action;
};

// The user's choice in the add-to-folder sheet: a folder, or none for
// "Create New Folder".
struct FolderChoice {
    std::optional<ChatFolder> folder;
};

struct ConfirmRequest {
    QString title;
    QString text;
    QString action;
    QString actionKey;
    bool danger = false;
    QString cancel;
};

class ChatCommandsHost {
public:
    virtual ~ChatCommandsHost() = default;

    virtual void endSelection() = 0;
    // The screen is still shown (notices and sheets need it).
    virtual bool isShown() const = 0;
    // A dialog with one OK button; ends when it is closed.
    virtual QCoro::Task<void> sayLimit(QString text) = 0;
    virtual void showChatError(const ChatException& error) = 0;
    virtual void showNotice(ChatNotice notice) = 0;
    // The add-to-folder sheet; none when dismissed.
    virtual QCoro::Task<std::optional<FolderChoice>> chooseFolder(bool canCreate, ChatRowsList chats, ChatFolders folders) = 0;
    // The folder edit screen for a new folder.
    virtual void openNewFolder(ChatFolder draft) = 0;
    // The mute period sheet; none when dismissed.
    virtual QCoro::Task<std::optional<MuteChoice>> askMute(ChatSummaryPtr chat) = 0;
    // The clear-history question: none when cancelled, else whether to clear
    // for the other side too.
    virtual QCoro::Task<std::optional<bool>> confirmClearHistory(ChatRowsList chats) = 0;
    // The delete question for one chat: none when cancelled, else whether to
    // delete for both sides.
    virtual QCoro::Task<std::optional<bool>> confirmDeleteChat(ChatSummaryPtr chat) = 0;
    virtual QCoro::Task<bool> confirm(ConfirmRequest request) = 0;
};

// The mark around bold stretches of a notice.
inline constexpr QChar kBoldMark = QChar(0);
// The text set in medium weight; marks inside it are dropped so they cannot
// shift the bold stretches.
QString boldText(QString text);
// The pieces between the marks; odd ones (1, 3, ...) are bold.
QStringList markedPieces(const QString& text);

class ChatCommands {
public:
    // The groups of the chat service the commands write through.
    struct Groups {
        GroupRef<FolderOps> folders;
        GroupRef<MuteOps> mutes;
        GroupRef<TimelineOps> timeline;
        GroupRef<HistoryMarkOps> historyMarks;
        GroupRef<LeavingOps> leaving;
        GroupRef<GroupOps> groups;

        static Groups of(const std::shared_ptr<ChatService>& service);
    };

    ChatCommands(Groups groups, FolderChanges& folders, ChatCommandsHost& host, AppLocalizations l10n,
                 ServiceAccountIds ids);
    ~ChatCommands();

    // The place and the chats of the shown tab; the archive screen passes an
    // archive place.
    void setPlace(ChatListPlace place) { place_ = std::move(place); }
    void setShown(TabChats shown) { shown_ = std::move(shown); }
    void setArchiveScreen(bool archiveScreen) { archiveScreen_ = archiveScreen; }

    // ---- folders
    QCoro::Task<void> addToFolderOf(ChatRowsList chats);
    QCoro::Task<void> removeFromFolder(ChatRowsList chats, std::optional<ChatFolder> from = std::nullopt);
    QCoro::Task<void> showOnMain(ChatRowsList chats, bool add);
    QString folderNoticeText(const ChatRowsList& chats, const ChatFolder& folder, bool added) const;
    // Every chat is in the folder, by its rules or its list.
    bool folderHoldsAll(const ChatFolder& folder, const ChatRowsList& chats) const;

    // ---- pins and the archive
    QCoro::Task<void> pinChats(ChatRowsList chats);
    // Writes the main list's pin order; a refusal is shown.
    QCoro::Task<void> reorderPinned(std::vector<QString> order);
    QCoro::Task<void> archiveChats(ChatRowsList chats);
    // True when it succeeded or had nothing to do.
    QCoro::Task<bool> setArchived(ChatRowsList chats, bool archive);
    bool canArchive(const ChatSummary& chat) const;

    // ---- mute, read marks, clearing and deleting
    QCoro::Task<void> muteChats(ChatRowsList chats, bool ask = true);
    QCoro::Task<void> readChats(ChatRowsList chats);
    QCoro::Task<void> unreadChats(ChatRowsList chats);
    QCoro::Task<void> clearChats(ChatRowsList chats);
    QCoro::Task<void> deleteChats(ChatRowsList chats);
    static bool canMarkUnread(const ChatSummary& chat) { return !isTopicRow(chat); }

    // The selection bar's and the chat menu's command by its key ("menu-pin",
    // ..., "menu-clear"); allOnMain tells which way "menu-to-main" goes. An
    // unknown key does nothing.
    QCoro::Task<void> run(const QString& key, ChatRowsList chats, bool allOnMain);
    QString muteNoticeText(const MuteChoice& choice) const;

private:
    // Runs a command; a ChatException is shown and gives false.
    QCoro::Task<bool> guarded(std::function<QCoro::Task<void>()> work);
    QCoro::Task<void> pinOnArchive(ChatRowsList chats);
    QCoro::Task<void> undoArchive(ChatRowsList archived);
    bool personal(const ChatSummary& chat) const;

    Groups groups_;
    FolderChanges& folders_;
    ChatCommandsHost& host_;
    AppLocalizations l10n_;
    ServiceAccountIds ids_;
    ChatKindOf kind_;
    ChatListPlace place_;
    TabChats shown_;
    bool archiveScreen_ = false;
    TaskScope tasks_;
};

} // namespace tolm
