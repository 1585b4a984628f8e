#pragma once
// Chat commands over a small fake service: folders, pins and archive in
// memory (FakeFolderOps), read marks recorded, and a host that agrees to
// nothing it is asked and keeps the errors and notices it is given. For the
// parts of the chat list that run commands without a screen around them.

#include "data/folder_changes.h"
#include "features/chat_list/chat_commands.h"
#include "support/borrowed_service.h"
#include "support/fake_folder_ops.h"

#include <vector>

namespace tolm::test {

struct RecordedReads : NotBuiltTimeline {
    std::vector<QString> read;
    QCoro::Task<void> markRead(QString chatId) override {
        read.push_back(chatId);
        co_return;
    }
};

struct RecordingHost : ChatCommandsHost {
    int selectionEnded = 0;
    std::vector<ChatError> errors;
    std::vector<ChatNotice> notices;
    void endSelection() override { ++selectionEnded; }
    bool isShown() const override { return true; }
    QCoro::Task<void> sayLimit(QString) override { co_return; }
    void showChatError(const ChatException& e) override { errors.push_back(e.error()); }
    void showNotice(ChatNotice n) override { notices.push_back(std::move(n)); }
    QCoro::Task<std::optional<FolderChoice>> chooseFolder(bool, ChatRowsList, ChatFolders) override {
        co_return std::nullopt;
    }
    void openNewFolder(ChatFolder) override {}
    QCoro::Task<std::optional<MuteChoice>> askMute(ChatSummaryPtr) override { co_return std::nullopt; }
    QCoro::Task<std::optional<bool>> confirmClearHistory(ChatRowsList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<bool>> confirmDeleteChat(ChatSummaryPtr) override { co_return std::nullopt; }
    QCoro::Task<bool> confirm(ConfirmRequest) override { co_return false; }
};

struct CommandsRig {
    struct Service : NotBuiltChatService {
        Service(FolderOps& folders, TimelineOps& timeline) {
            Answers a;
            a.folders = &folders;
            a.timeline = &timeline;
            answerWith(a);
        }
    };
    FakeFolderOps folderOps;
    RecordedReads reads;
    Service service{folderOps, reads};
    FolderChanges changes{folderOps, [](const std::optional<ChatFolders>& s) { return withPresets(s, {}); }};
    RecordingHost host;
    ChatCommands commands{ChatCommands::Groups::of(borrowed(service)), changes, host, AppLocalizationsEn(),
                          ServiceAccountIds{}};
};

} // namespace tolm::test
