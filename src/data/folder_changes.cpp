/*
 * Holds the stored folder set and, while writes run, an edited copy laid over it; publish() shows
 * whichever applies. change() shows its result before writing, and overlapping edits build on one
 * another in edited_.
 */
#include "data/folder_changes.h"

#include <exception>

namespace tolm {

FolderChanges::FolderChanges(FolderOps& ops, Present present) : ops_(ops), present_(std::move(present)) {
    storedFeed_ = ops_.watchFolders();
    // current() dereferences the shown value, so one must exist before the first stored set
    // arrives.
    publish();
    storedWatch_ = storedFeed_->listen(
        [this](const std::optional<ChatFolders>& stored) {
            stored_ = stored;
            publish();
        },
        // A failing stream keeps the last set read.
        [](std::exception_ptr) {});
}

FolderChanges::~FolderChanges() = default;

void FolderChanges::publish() {
    shown_.emitIfChanged(edited_ ? *edited_ : present_(stored_));
}

void FolderChanges::refresh() { publish(); }

QCoro::Task<void> FolderChanges::change(FolderEdit edit) {
    if (!edited_) edited_ = present_(stored_);
    edited_ = edit(*edited_);
    ++pending_;
    publish();
    Present present = present_;
    FoldersChange update = [present, edit](const std::optional<ChatFolders>& server) {
        return std::optional<ChatFolders>(edit(present(server)));
    };
    std::exception_ptr failure;
    try {
        auto write = ops_.updateFolders(std::move(update));
        co_await tasks_.run(std::move(write));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // With two writes in flight pending_ goes 2, 1, 0: the first to end must not take the second's
    // edit off the screen.
    if (--pending_ == 0) {
        edited_.reset();
        publish();
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace tolm
