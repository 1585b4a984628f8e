#pragma once
// The one way screens change the folder set. An edit shows at once; the same
// edit is then written through the chat service onto the document as the
// server holds it. While writes are in flight the shown set is the edited
// one; when the last write ends, successful or not, the shown set is the
// stored one again (with the edit, or without it after a failure).

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_folders.h"
#include "data/chat_service_core.h"
#include "data/ops/folder_ops.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tolm {

using FolderEdit = std::function<ChatFolders(const ChatFolders&)>;

class FolderChanges {
public:
    // present makes the shown set of a stored one (none: no document), with
    // the current networks, pins and accounts: withPresets, then
    // withAccounts. It is asked again at each write.
    using Present = std::function<ChatFolders(const std::optional<ChatFolders>&)>;

    FolderChanges(FolderOps& ops, Present present);
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    // The shown folder set: current value first, then each change.
    Feed<ChatFolders>& shown() { return shown_; }
    const ChatFolders& current() const { return *shown_.value(); }
    bool editing() const { return edited_.has_value(); }

    // Applies edit now and writes it; edit must be pure, as it runs twice.
    // Fails with the write's error after the shown set went back.
    QCoro::Task<void> change(FolderEdit edit);
    // The inputs of present changed.
    void refresh();

private:
    void publish();

    FolderOps& ops_;
    Present present_;
    FeedPtr<std::optional<ChatFolders>> storedFeed_;
    Subscription storedWatch_;
    std::optional<ChatFolders> stored_;  // the last stored set read; kept while the stream fails
    std::optional<ChatFolders> edited_;  // the set while writes are in flight
    int pending_ = 0;
    Feed<ChatFolders> shown_;
    TaskScope tasks_;
};

} // namespace tolm
