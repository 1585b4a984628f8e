#pragma once
// The page on which the user picks, for one side of a folder, the kinds
// (chat types on the included side, exclusions on the excluded side) and
// the chats. It writes nothing and applies no limit: the folder edit screen
// takes the pick. The kinds and chats are one painted list.
// Element keys: "folder-chats-screen", "folder-chats-done",
// "folder-chats-search", "folder-chats-list".

#include "base/feed.h"
#include "data/chat_feeds.h"
#include "data/chat_folders.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "l10n/app_localizations.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {
class FolderChanges;
class ProviderContainer;
class SearchPill;
} // namespace tolm

namespace tolm::chatlist {

// What the picker gives back: the picked kind keys and chat ids in order.
struct FolderPick {
    std::set<QString> kinds;
    std::vector<QString> chats;
    bool operator==(const FolderPick&) const = default;
};

// The picker's state and its rules.
struct FolderPickState {
    bool included = true;
    std::set<QString> kinds;
    std::vector<QString> chats;
    QString search;  // trimmed

    void toggleKind(const QString& key);
    // An id picked again goes to the end.
    void toggleChat(const QString& id);
    void setSearch(const QString& text) { search = text.trimmed(); }
    FolderPick pick() const { return {kinds, chats}; }
    // The kind keys of this side in their canonical order.
    std::vector<QString> kindKeys() const;
};

// The chats offered: the main tab's with every network shown, then every
// archived chat; with a search, those whose title holds it (any case).
std::vector<ChatSummaryPtr> offeredChats(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders,
                                         const QString& search, const AppLocalizations& l10n);

// One painted list of labels, kind rows and chat rows.
class FolderPickList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Entry {
        enum class Kind { label, kind, chat } kind = Kind::label;
        QString key;    // kind key or chat id
        QString title;
        QString icon;
        int slot = 0;
        ChatSummaryPtr chat;
        bool picked = false;
    };
    explicit FolderPickList(QWidget* parent = nullptr);
    void setEntries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const { return entries_; }
    // The top of the entry and its height, in list coordinates.
    QRect entryRect(std::size_t index) const;
    std::optional<std::size_t> entryAt(QPoint viewportPoint) const;

Q_SIGNALS:
    void tapped(FolderPickList::Entry::Kind kind, const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    std::vector<Entry> entries_;
    std::vector<int> tops_;
    int total_ = 0;
};

class FolderChatsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<ChatListOps> chatList;
        std::shared_ptr<FolderChanges> folders;
    };

    FolderChatsScreen(Uses uses, bool included, std::set<QString> kinds, std::vector<QString> chats,
                      QWidget* parent = nullptr);
    ~FolderChatsScreen() override;

    const FolderPickState& state() const { return state_; }
    FolderPickList* list() const { return list_; }
    SearchPill* search() const { return search_; }
    void toggleKind(const QString& key);
    void toggleChat(const QString& id);
    void done();

Q_SIGNALS:
    void picked(const tolm::chatlist::FolderPick& pick);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();

    FolderPickState state_;
    std::shared_ptr<FolderChanges> folders_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    std::vector<ChatSummaryPtr> chats_;
    ChatFolders shown_;
    FolderPickList* list_ = nullptr;
    SearchPill* search_ = nullptr;
    Subscription chatsWatch_;
    Subscription foldersWatch_;
};

} // namespace tolm::chatlist
