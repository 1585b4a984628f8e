#pragma once
// One update at a time: may the installer install, download the announced
// file (resumable, checked by size and SHA-256), hand it to the installer,
// and publish the progress the update card shows. A package whose size or
// digest differs from the announcement is deleted and reported, never
// opened. On the desktop the installer keeps the verified package, which the
// card then offers to open or show in its folder.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/update_offer.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class UpdateCancel;
class UpdateDownloader;
class UpdateInstaller;

enum class UpdateStage { preparing, downloading, checking, installing, failed };
enum class UpdateFailure { download, checksum, installer, notAllowed };

struct UpdateProgress {
    QString id;  // the announcement's top-level sha256
    UpdateStage stage = UpdateStage::preparing;
    std::int64_t received = 0;
    std::int64_t total = 0;
    std::optional<UpdateFailure> failure;

    bool operator==(const UpdateProgress&) const = default;
    double fraction() const;
    UpdateProgress withStage(UpdateStage s) const;
    UpdateProgress withReceived(std::int64_t r) const;
};

// A verified package the installer kept (the desktop build), for the
// announcement of id.
struct ReadyUpdate {
    QString id;
    QString path;

    bool operator==(const ReadyUpdate&) const = default;
};

// The platform the running build takes its file for: the system it runs on
// (Linux takes none of the announced files).
UpdatePlatform runningUpdatePlatform();

class UpdateController {
public:
    using AskPermission = std::function<QCoro::Task<bool>()>;

    // hold: told true while a download runs and false once it is over, on
    // every path (the notification centre's background keeper).
    UpdateController(std::shared_ptr<UpdateInstaller> installer, std::shared_ptr<UpdateDownloader> downloader,
                     UpdatePlatform platform = runningUpdatePlatform(), std::function<void(bool)> hold = {});
    ~UpdateController();

    Feed<std::optional<UpdateProgress>>& state() { return state_; }
    std::optional<UpdateProgress> current() const { return state_.value().value_or(std::nullopt); }
    Feed<std::optional<ReadyUpdate>>& ready() { return ready_; }
    UpdatePlatform platform() const { return platform_; }

    QCoro::Task<void> install(UpdateAnnouncement announcement, AskPermission askPermission = {});
    // install, run in the controller's own scope: the update goes on when the
    // card that started it scrolls away.
    void start(UpdateAnnouncement announcement, AskPermission askPermission = {});
    void cancel();

private:
    void set(std::optional<UpdateProgress> next) { state_.emit(next); }
    void failWith(const UpdateAnnouncement& a, UpdateFailure failure);

    std::shared_ptr<UpdateInstaller> installer_;
    std::shared_ptr<UpdateDownloader> downloader_;
    UpdatePlatform platform_;
    std::function<void(bool)> hold_;
    Feed<std::optional<UpdateProgress>> state_{std::nullopt};
    Feed<std::optional<ReadyUpdate>> ready_{std::nullopt};
    std::shared_ptr<UpdateCancel> cancel_;
    TaskScope tasks_;  // last: cancelled first
};

extern const Provider<std::shared_ptr<UpdateController>> updateControllerProvider;

} // namespace tolm
