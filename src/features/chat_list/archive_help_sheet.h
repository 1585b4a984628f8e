#pragma once
// "How does it work?" of the archive: a bottom sheet that tells when a new
// message takes a chat out of the archive (following the folder set's flag
// as it changes), how chats go in and out and how the archive hides, with a
// way to the archive settings and "Got it".
// Element keys: "archive-help-sheet", "archive-help-body",
// "archive-help-change", "archive-help-ok".

#include "base/feed.h"

#include <QCoroTask>
#include <QDialog>

#include <memory>

class QLabel;

namespace tolm {
class FolderChanges;
}

namespace tolm::chatlist {

class ArchiveHelpSheet : public QDialog {
    Q_OBJECT
public:
    ArchiveHelpSheet(std::shared_ptr<FolderChanges> folders, QWidget* parent = nullptr);

    // "Tap to change" closed the sheet: the settings are to open.
    bool changeAsked() const { return change_; }
    QLabel* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<FolderChanges> folders_;
    QLabel* body_ = nullptr;
    bool change_ = false;
    Subscription watch_;
};

// Shows the sheet over parent; true when it was left for the settings.
QCoro::Task<bool> showArchiveHelp(QWidget* parent, std::shared_ptr<FolderChanges> folders);

} // namespace tolm::chatlist
