#pragma once
// When a new message takes a chat out of the archive: two switches over
// the folder set's flags, the second shown only while the first is off.
// Each change goes through FolderChanges and shows at once.
// Element keys: "archive-settings-screen", "archive-settings-back",
// "archive-keep-unmuted", "archive-keep-folders".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_folders.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace tolm {
class FolderChanges;
class SwitchRow;
} // namespace tolm

namespace tolm::chatlist {

class ArchiveSettingsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        std::shared_ptr<FolderChanges> folders;
    };

    explicit ArchiveSettingsScreen(Uses uses, QWidget* parent = nullptr);
    ~ArchiveSettingsScreen() override;

    SwitchRow* keepUnmuted() const { return keepUnmuted_; }
    SwitchRow* keepInFolders() const { return keepInFolders_; }

Q_SIGNALS:
    // The page bar's back arrow, or Escape.
    void backRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show(const ChatFolders& folders);
    void change(bool unmuted, bool on);
    QCoro::Task<void> writing(bool unmuted, bool on);

    std::shared_ptr<FolderChanges> folders_;
    SwitchRow* keepUnmuted_ = nullptr;
    SwitchRow* keepInFolders_ = nullptr;
    QLabel* foldersHeader_ = nullptr;
    QLabel* foldersNote_ = nullptr;
    Subscription watch_;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
