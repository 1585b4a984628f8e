#pragma once
// The archive's entry on the chat list: the archive row above a page with
// the selected tab's archived chats, its menu (read all, pin or hide the
// row) and its swipe, and the toast that tells where a hidden archive went.
// Opening the archive is the screen's (it ends a selection first).
// Element keys: "archive-row", and the menu's "archive-menu-read",
// "archive-menu-pin" and "archive-menu-hide".

#include "base/task_scope.h"
#include "features/chat_list/chat_list_model.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tolm {
class ChatCommands;
}

namespace tolm::chatlist {

class ArchiveRow;

class ArchiveEntry {
public:
    struct Uses {
        ChatCommands* commands = nullptr;
        // Whether the row is hidden above the list, and storing it.
        std::function<bool()> hidden;
        std::function<void(bool hidden)> storeHidden;
        // The user has no folders of their own (the toast then tells more).
        std::function<bool()> noFolders;
        std::function<void()> onOpen;
    };

    // The row as a child of pages; notices go to screen.
    ArchiveEntry(QWidget& screen, QWidget& pages, Uses uses);

    ArchiveRow* row() const { return row_; }
    const TabChats& archive() const { return archive_; }
    void setArchive(TabChats archive) { archive_ = std::move(archive); }
    // Shows the row unless the list shows something else (a search, a
    // failure) or the row is hidden; true when it is shown.
    bool show(bool listShown);

    // The row's menu entries by key, and running one.
    std::vector<QString> menu() const;
    void run(const QString& key);
    void setHidden(bool hidden);

private:
    QWidget& screen_;
    Uses uses_;
    ArchiveRow* row_ = nullptr;
    TabChats archive_;
    // The receiver of the row's signals: none reaches a gone controller.
    QObject context_;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
