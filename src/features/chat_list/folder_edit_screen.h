#pragma once
// Creating a folder or editing one: its name, the chat types it includes,
// the exclusions it applies, the chats it always includes and always
// excludes. Nothing is written while the user edits; Done (or the leave
// dialog) writes the folder in one step through FolderChanges.
// Element keys: "folder-edit-screen", "folder-edit-done", "folder-edit-name",
// "folder-edit-add-included", "folder-edit-add-excluded",
// "folder-edit-more-included", "folder-edit-more-excluded",
// "folder-edit-delete"; rows "folder-edit-in-<key or id>" and
// "folder-edit-out-<key or id>".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_folders.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/folder_changes.h"
#include "features/chat_list/folder_chats_screen.h"
#include "l10n/app_localizations.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace tolm {
class ProviderContainer;
class ThemedDialog;
}

namespace tolm::chatlist {

inline constexpr int kFolderNameLimit = 12;

// The screen's state and its rules, apart from the widgets.
struct FolderEditState {
    std::optional<ChatFolder> original;
    QString name;       // the field's text
    QString firstName;  // the name first shown
    bool typed = false;
    FolderChatTypes include;
    FolderExclusions exclude;
    std::vector<QString> chats;
    std::vector<QString> excluded;
    bool showAllIncluded = false;
    bool showAllExcluded = false;
    bool saving = false;

    static FolderEditState open(const std::optional<ChatFolder>& folder, const std::vector<QString>& chats,
                                const AppLocalizations& l10n);
    QString nameValue() const { return name.trimmed(); }
    bool valid() const { return !nameValue().isEmpty() && nameValue().size() <= kFolderNameLimit; }
    bool creating() const { return !original.has_value(); }
    bool changed() const;
    // A new folder the user has not named takes the name its kinds suggest.
    void fillName(const AppLocalizations& l10n);
    void takePick(bool included, const FolderPick& pick);
    void removeChat(bool included, const QString& id);
    void removeKind(bool included, const QString& key);
    // The name written: a folder without a name of its own keeps none while
    // the shown name is untouched.
    QString storedName() const;
    // The one edit Done writes; it depends on the set it is given alone.
    FolderEdit edit() const;
};

// How many of a side's ids are shown: all of them, or 5 of 8 or more.
std::size_t shownChatCount(std::size_t count, bool showAll);

class FolderEditScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<ChatListOps> chatList;
        std::shared_ptr<FolderChanges> folders;
    };

    FolderEditScreen(Uses uses, std::optional<ChatFolder> folder, std::vector<QString> chats,
                     QWidget* parent = nullptr);
    ~FolderEditScreen() override;

    const FolderEditState& state() const { return state_; }
    QLineEdit* nameField() const { return name_; }
    QToolButton* doneButton() const { return done_; }

    // The actions behind the controls.
    QCoro::Task<bool> save();
    void done();
    // The back action: leaves at once unless something changed, else asks.
    void back();
    void pick(bool included);
    // The picker answered (a test may answer for it).
    void takePick(bool included, const FolderPick& pick);
    // A kind (chat type or exclusion) by its key, else a chat by its id.
    void remove(bool included, const QString& keyOrId, const QString& title, bool kind);
    void deleteFolder();

Q_SIGNALS:
    // The screen is done and should go.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void finish();
    void setField(const QString& text);
    void addChatRows(QVBoxLayout* card, bool included);
    QCoro::Task<void> saveAndFinish();
    QCoro::Task<void> leaving(ThemedDialog* asking);
    QCoro::Task<void> removing(bool included, QString keyOrId, bool kind, QString question);
    QCoro::Task<void> deleting(QString id);

    Uses uses_;
    std::shared_ptr<FolderChanges> folders_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    std::vector<ChatSummaryPtr> chats_;
    FolderEditState state_;
    QLineEdit* name_ = nullptr;
    QToolButton* done_ = nullptr;
    QWidget* busy_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    bool filling_ = false;
    Subscription chatsWatch_;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
