#pragma once
// The add-to-folder sheet: one row per folder, a check on each folder that
// already holds every chosen chat, and, when the set has room, a row that
// asks for a new folder. It only returns the choice; the chat commands act
// on it.

#include "data/folder_rules.h"
#include "features/chat_list/chat_commands.h"

#include <QDialog>

#include <optional>
#include <vector>

namespace tolm::chatlist {

// False for no chats; else every chat is in the folder by its rules or list.
bool folderHoldsAll(const ChatFolder& folder, const ChatRowsList& chats, const ChatKindOf& kind);

class FolderSheet : public QDialog {
    Q_OBJECT
public:
    FolderSheet(bool canCreate, std::vector<ChatFolder> folders, const ChatRowsList& chats, const ChatKindOf& kind,
                QWidget* parent = nullptr);
    std::optional<FolderChoice> chosen() const { return chosen_; }
    // A folder by its index, or none for a new folder.
    void choose(std::optional<std::size_t> index);
    const std::vector<bool>& checked() const { return checked_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<ChatFolder> folders_;
    std::vector<bool> checked_;
    std::optional<FolderChoice> chosen_;
    QWidget* body_ = nullptr;
};

// Opens the sheet over parent; none when it is dismissed.
QCoro::Task<std::optional<FolderChoice>> chooseFolder(QWidget* parent, bool canCreate, ChatRowsList chats,
                                                      std::vector<ChatFolder> folders, ChatKindOf kind);

} // namespace tolm::chatlist
