#pragma once
// The archive's entry on the chat list: the archive row above a page with
// the selected tab's archived chats, its menu (read all, pin or hide the
// row) and its swipe, and the toast that tells where a hidden archive went.
// Opening the archive is the screen's (it ends a selection first).
// A hidden archive is revealed by pulling the list past its top far enough;
// the hint band over its place tells how far.
// Element keys: "archive-row", "archive-pull", and the menu's "archive-menu-read",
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

class ArchivePullHint;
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
        // A chat is selected: the list is not pulled then.
        std::function<bool()> selecting;
        // The pull or the reveal changed what stands above the list.
        std::function<void()> onPullChanged;
    };

    // The row as a child of pages; notices go to screen.
    ArchiveEntry(QWidget& screen, QWidget& pages, Uses uses);

    ArchiveRow* row() const { return row_; }
    ArchivePullHint* hint() const { return hint_; }
    const TabChats& archive() const { return archive_; }
    void setArchive(TabChats archive) { archive_ = std::move(archive); }
    // Shows the row unless the list shows something else (a search, a
    // failure) or the row is hidden and not revealed; true when it is shown.
    // The hint band shows while the list is pulled.
    bool show(bool listShown);

    // The selected page was dragged past its top by amount more, the drag
    // ended, the page scrolled to offset.
    void pulled(double amount);
    void pullEnded();
    void scrolled(double offset);
    // Another tab: a reveal is forgotten.
    void forgetReveal();
    bool revealed() const { return revealed_; }
    // A pull past the list's top can reveal the hidden archive now.
    bool pulls() const;

    // The row's menu entries by key, and running one.
    std::vector<QString> menu() const;
    void run(const QString& key);
    void setHidden(bool hidden);

private:
    QWidget& screen_;
    Uses uses_;
    void pullChanged();

    ArchiveRow* row_ = nullptr;
    ArchivePullHint* hint_ = nullptr;
    bool revealed_ = false;
    double pullDistance_ = 0;
    TabChats archive_;
    // The receiver of the row's signals: none reaches a gone controller.
    QObject context_;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
