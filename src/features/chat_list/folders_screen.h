#pragma once
// The folder set and the main list's options: recommended presets, the
// user's folders in their order (reordered by dragging, edited, deleted),
// a new folder, and the switches that show each bridged network on the main
// tab and divide it by network. It keeps no state of its own: it is rebuilt
// from the shown folder set and the chat list, and every change goes
// through FolderChanges.
// Element keys: "folders-screen", "folders-add-<preset>", "folders-main",
// "folders-row-<id>", "folders-more-<id>", "folders-create",
// "folders-show-telegram", "folders-show-whatsapp", "folders-show-instagram",
// "folders-divide", "folders-network-order".

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_folders.h"
#include "data/chat_service_core.h"
#include "data/folder_changes.h"
#include "data/group_ref.h"
#include "l10n/app_localizations.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tolm {
class ProviderContainer;
}

namespace tolm::chatlist {

// Which bridged networks the chat list has chats of.
struct NetworksPresent {
    bool telegram = false;
    bool whatsapp = false;
    bool instagram = false;
    bool any() const { return telegram || whatsapp || instagram; }
    bool operator==(const NetworksPresent&) const = default;
};
NetworksPresent networksPresent(const std::vector<ChatSummaryPtr>& chats);

// The presets offered, in their canonical order, less those the set has.
std::vector<FolderPreset> recommendedPresets(const ChatFolders& folders, bool agentAvailable,
                                             const NetworksPresent& networks);
// The main row's subtitle: "All Chats", or what the main tab shows.
QString mainRowSubtitle(const AppLocalizations& l10n, const ChatFolders& folders, const NetworksPresent& networks);
// ids with the one at from moved to to.
std::vector<QString> movedIds(std::vector<QString> ids, std::size_t from, std::size_t to);

// The user's folders as one painted list: a drag handle, the name and the
// summary, and the menu button. Dragging by the handle reorders.
class FolderRowsList : public QWidget {
    Q_OBJECT
public:
    struct Row {
        ChatFolder folder;
        QString title;
        QString summary;
    };
    explicit FolderRowsList(QWidget* parent = nullptr);
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rowList() const { return rows_; }
    QRect rowRect(std::size_t index) const;
    QRect handleRect(std::size_t index) const;
    QRect menuRect(std::size_t index) const;
    QSize sizeHint() const override;
    std::optional<std::size_t> dragging() const { return dragged_; }
    // The long press that lifts a row runs on this clock (the system's by default).
    void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }
    // The text of the control at a point: "Reorder" on the handle, "More" on
    // the menu button, else none; shown as the tooltip.
    QString controlText(QPoint at) const;

Q_SIGNALS:
    void tapped(const QString& id);
    void menuRequested(const QString& id, QPoint globalPos);
    void moved(std::size_t from, std::size_t to);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<std::size_t> rowAt(int y) const;
    std::shared_ptr<Clock> clock_ = SystemClock::shared();
    std::unique_ptr<TimerHandle> hold_;
    std::vector<Row> rows_;
    std::optional<std::size_t> pressed_;
    std::optional<std::size_t> dragged_;
    int pressY_ = 0;
    int dragY_ = 0;
};

// What the folders screen uses, set by whoever makes it (foldersUsesOf).
struct FoldersUses {
    GroupRef<ChatListOps> chatList;
    std::shared_ptr<FolderChanges> folders;
    std::shared_ptr<Clock> clock;
    // The page that orders the main list's network sections.
    std::function<void(QWidget* from)> openSectionsOrder;
    // A folder's edit page (none: a new folder), laid over the screen.
    std::function<void(QWidget* from, const std::optional<ChatFolder>& folder)> editFolder;
    // The agent is there for this account (its preset is offered); empty: never.
    Watched<bool> agentAvailable;
};

class FoldersScreen : public QWidget {
    Q_OBJECT
public:
    explicit FoldersScreen(FoldersUses uses, QWidget* parent = nullptr);
    ~FoldersScreen() override;

    // The actions behind the controls.
    void addPreset(FolderPreset preset);
    void edit(const std::optional<ChatFolder>& folder);
    void deleteFolder(const ChatFolder& folder);
    void reorder(std::size_t from, std::size_t to);
    void setFlag(const QString& key, bool on);
    FolderRowsList* rows() const { return rows_; }

Q_SIGNALS:
    // The screen that orders the main list's network sections.
    void networkOrderRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void change(FolderEdit edit);
    QCoro::Task<void> writeFolders(FolderEdit edit);
    QCoro::Task<void> deleting(QString id);

    FoldersUses uses_;
    std::shared_ptr<FolderChanges> folders_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    ChatFolders shown_;
    NetworksPresent networks_;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    FolderRowsList* rows_ = nullptr;
    Subscription chatsWatch_;
    Subscription foldersWatch_;
    Subscription agentWatch_;
    bool agentAvailable_ = false;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
