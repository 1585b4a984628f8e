/*
 * Carries one update from the user's request to the installer and publishes each stage through a
 * feed, which is empty when nothing runs. install() asks for permission, downloads, compares size
 * and digest, then installs; each step starts only after the one before it succeeded. A stage
 * other than failed blocks a second run, so that feed is both the display and the lock. Failures
 * stay in the feed until the next attempt, while a refusal or a cancellation clears it. The cancel
 * token links cancel() and the destructor to the running download.
 */
#include "features/updates/update_controller.h"

#include "features/notifications/notification_records.h"
#include "features/updates/update_download.h"
#include "features/updates/update_installer.h"
#include "platform/app_places.h"

#include <algorithm>

namespace tolm {

double UpdateProgress::fraction() const {
    // An unknown total of 0 gives 0 instead of a division by zero. Otherwise 50 of 200 bytes gives
    // 0.25, and a count above the total is held at 1.
    if (total < 1) return 0;
    return std::clamp(double(received) / double(total), 0.0, 1.0);
}

UpdateProgress UpdateProgress::withStage(UpdateStage s) const {
    UpdateProgress p = *this;
    p.stage = s;
    // A failure belongs to the failed stage alone, so a copy that moves on drops it; the byte
    // count is kept.
    p.failure.reset();
    return p;
}

UpdateProgress UpdateProgress::withReceived(std::int64_t r) const {
    UpdateProgress p = *this;
    p.received = r;
    p.failure.reset();
    return p;
}

UpdatePlatform runningUpdatePlatform() {
    // Every build that is not a desktop one counts as Android here.
    if (!platformIsDesktop) return UpdatePlatform::android;
    switch (platformKind) {
    case PlatformKind::mac: return UpdatePlatform::macos;
    case PlatformKind::windows: return UpdatePlatform::windows;
    case PlatformKind::linuxDesktop: break;
    }
    return UpdatePlatform::linuxDesktop;
}

UpdateController::UpdateController(std::shared_ptr<UpdateInstaller> installer,
                                   std::shared_ptr<UpdateDownloader> downloader, UpdatePlatform platform,
                                   std::function<void(bool)> hold)
    : installer_(std::move(installer)), downloader_(std::move(downloader)), platform_(platform), hold_(std::move(hold)) {}

UpdateController::~UpdateController() {
    // The destructor's body runs before the members go, so the token's listeners are called while
    // the feeds still exist.
    if (cancel_) cancel_->cancel();
}

void UpdateController::failWith(const UpdateAnnouncement& a, UpdateFailure failure) {
    UpdateProgress p;
    p.id = a.sha256;
    p.stage = UpdateStage::failed;
    p.total = a.size;
    p.failure = failure;
    set(p);
}

void UpdateController::start(UpdateAnnouncement announcement, AskPermission askPermission) {
    tasks_.spawn(install(std::move(announcement), std::move(askPermission)));
}

void UpdateController::cancel() {
    if (cancel_) cancel_->cancel();
}

QCoro::Task<void> UpdateController::install(UpdateAnnouncement announcement, AskPermission askPermission) {
    // A failed state lets the user try again. Nothing suspends between this check and the
    // preparing state below, so a second call made while the first one waits finds that state and
    // returns.
    if (const auto now = current(); now && now->stage != UpdateStage::failed) co_return;
    const auto file = fileFor(announcement, platform_);
    // No file for this platform ends the call before any state is published, so the card shows no
    // failure.
    if (!file || !installer_ || !downloader_) co_return;
    // Held here: the controller may be dropped while this runs.
    std::shared_ptr<UpdateInstaller> installer = installer_;
    std::shared_ptr<UpdateDownloader> downloader = downloader_;
    // The earlier offer goes first, because the HTTP downloader empties its folder, and the kept
    // package with it, before it fetches anew.
    ready_.emitIfChanged(std::nullopt);
    UpdateProgress start;
    // The id is the announcement's own digest, while the package is later checked against the
    // digest of the platform's file. The two may differ, so they must not be swapped.
    start.id = announcement.sha256;
    start.stage = UpdateStage::preparing;
    start.total = file->size;
    set(start);

    try {
        auto can = installer->canInstall();
        const bool may = co_await std::move(can);
        if (!may) {
            bool agreed = false;
            if (askPermission) {
                auto asking = askPermission();
                agreed = co_await std::move(asking);
            }
            // Declining is a choice and not an error: the state is cleared. Only a refusal by the
            // system, or an exception in these steps, shows notAllowed.
            if (!agreed) {
                set(std::nullopt);
                co_return;
            }
            auto allowing = installer->allowInstall();
            const bool allowed = co_await std::move(allowing);
            if (!allowed) {
                failWith(announcement, UpdateFailure::notAllowed);
                co_return;
            }
        }
    } catch (...) {
        failWith(announcement, UpdateFailure::notAllowed);
        co_return;
    }

    auto cancel = std::make_shared<UpdateCancel>();
    // cancel() reaches a download through this token, which is dropped when the download ends. In
    // the other stages cancel() has nothing to act on.
    cancel_ = cancel;
    set(start.withStage(UpdateStage::downloading));
    // A copy: the controller may be dropped while the download runs.
    const std::function<void(bool)> hold = hold_;
    if (hold) hold(true);
    const QString id = announcement.sha256;
    std::optional<DownloadedUpdate> got;
    bool cancelled = false;
    try {
        auto downloading = downloader->download(file->url, cancel, file->size, [this, id](std::int64_t received) {
            const auto now = current();
            // A report counts only for this announcement and only while it downloads, so a late
            // one cannot pull a later stage back.
            if (now && now->id == id && now->stage == UpdateStage::downloading) set(now->withReceived(received));
        });
        got = co_await std::move(downloading);
    } catch (const UpdateCancelled&) {
        cancelled = true;
    } catch (...) {
    }
    // Reached after success, cancellation and error alike, since the handlers above only record
    // what happened. This pairs with hold(true).
    if (hold) hold(false);
    if (cancel_ == cancel) cancel_.reset();
    if (cancelled) {
        set(std::nullopt);
        co_return;
    }
    if (!got) {
        failWith(announcement, UpdateFailure::download);
        co_return;
    }
    set(start.withStage(UpdateStage::checking).withReceived(got->size));
    // Only a package of the announced size and digest is ever handed on.
    if (got->size != file->size || got->sha256.toLower() != file->sha256.toLower()) {
        auto discarding = downloader->discard(got->path);
        co_await std::move(discarding);
        failWith(announcement, UpdateFailure::checksum);
        co_return;
    }
    set(start.withStage(UpdateStage::installing).withReceived(got->size));
    // The outcome is kept in a flag because C++ allows no co_await inside a catch handler, and the
    // discard below has to run after an exception too.
    bool installed = false;
    try {
        auto installing = installer->install(got->path);
        installed = co_await std::move(installing);
    } catch (...) {
        installed = false;
    }
    if (!installer->keepsDownload()) {
        auto discarding = downloader->discard(got->path);
        co_await std::move(discarding);
    }
    if (!installed) {
        failWith(announcement, UpdateFailure::installer);
        co_return;
    }
    // The package is offered before the progress is cleared, so whoever reacts to the end of the
    // progress already finds it.
    if (installer->keepsDownload()) ready_.emit(ReadyUpdate{id, got->path});
    set(std::nullopt);
}

const Provider<std::shared_ptr<UpdateController>> updateControllerProvider(
    QStringLiteral("updateControllerProvider"), [](Ref& ref) -> std::shared_ptr<UpdateController> {
        // The callback holds its own reference to the slot, so it stays usable for as long as the
        // controller or a running download keeps the callback.
        std::shared_ptr<NotificationCenterSlot> centre = ref.read(notificationCenterProvider);
        return std::make_shared<UpdateController>(ref.read(updateInstallerProvider), ref.read(updateDownloaderProvider),
                                                  runningUpdatePlatform(),
                                                  [centre](bool held) { centre->holdForUpdate(held); });
    });

} // namespace tolm
