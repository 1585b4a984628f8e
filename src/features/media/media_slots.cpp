/*
 * Supplies the default implementations behind the media slots, and the providers that hand one
 * shared object of each kind to the registry's readers. File openers and the downloads saver pass
 * their work to platform helpers and report success as a bool. The remaining methods answer at
 * once with false or no value.
 */
#include "features/media/media_slots.h"

#include "features/media/viewer_saver.h"
#include "platform/downloads.h"

#include <QFileInfo>

namespace tolm {

void registerVideoBackend(const QVariantMap&) {}

// The MIME hint is dropped, so open and openWith behave the same here.
QCoro::Task<bool> SystemFileOpener::open(QString path, std::optional<QString>) { co_return openWithDesktop(path); }
QCoro::Task<bool> SystemFileOpener::openWith(QString path) { co_return openWithDesktop(path); }
QCoro::Task<bool> SystemFileOpener::showInFolder(QString) { co_return false; }

QCoro::Task<bool> DesktopFileOpener::open(QString path, std::optional<QString>) { co_return openWithDesktop(path); }
// Returns the helper's own task instead of wrapping it in another coroutine; path is moved because
// nothing here reads it afterwards.
QCoro::Task<bool> DesktopFileOpener::openWith(QString path) { return showInFileManager(std::move(path)); }
QCoro::Task<bool> DesktopFileOpener::showInFolder(QString path) { return showInFileManager(std::move(path)); }

QCoro::Task<std::optional<VideoInfo>> MediaProbe::video(QString) { co_return std::nullopt; }

QCoro::Task<bool> ChannelMediaSaver::save(QString, std::optional<QString>, QString) { co_return false; }
QCoro::Task<bool> ChannelMediaSaver::share(QString, std::optional<QString>) { co_return false; }

DownloadsMediaSaver::DownloadsMediaSaver(std::function<std::optional<QString>()> folder) : folder_(std::move(folder)) {
    // Calling an empty std::function throws, so the default is filled in here and save can call
    // folder_ unchecked. The folder is looked up at each save, not once at construction.
    if (!folder_) folder_ = [] { return downloadsFolder(); };
}

// Answers false when no folder is known or saveUnder returns no value. An empty name falls back to
// the source's own: "/tmp/a.jpg" is saved as "a.jpg".
QCoro::Task<bool> DownloadsMediaSaver::save(QString path, std::optional<QString>, QString name) {
    const auto folder = folder_();
    if (!folder) co_return false;
    // The name came from another user: saveUnder makes it a safe base name.
    co_return saveUnder(*folder, path, name.isEmpty() ? QFileInfo(path).fileName() : name).has_value();
}
QCoro::Task<bool> DownloadsMediaSaver::share(QString, std::optional<QString>) { co_return false; }

const Provider<std::shared_ptr<MediaProbe>> mediaProbeProvider(
    QStringLiteral("mediaProbeProvider"),
    [](Ref&) -> std::shared_ptr<MediaProbe> { return std::make_shared<ChannelMediaProbe>(); });

const Provider<std::shared_ptr<VideoPlayback>> videoPlaybackProvider(
    QStringLiteral("videoPlaybackProvider"),
    [](Ref&) -> std::shared_ptr<VideoPlayback> { return std::make_shared<DeviceVideoPlayback>(); });

const Provider<std::shared_ptr<VoicePlayer>> voicePlayerProvider(
    QStringLiteral("voicePlayerProvider"), [](Ref& ref) -> std::shared_ptr<VoicePlayer> {
        auto player = std::make_shared<DeviceVoicePlayer>();
        // The callback holds its own shared_ptr, so the player still exists when dispose runs,
        // whoever else has let go of it.
        ref.onDispose([player] { player->dispose(); });
        return player;
    });

const Provider<std::shared_ptr<FileOpener>> fileOpenerProvider(
    QStringLiteral("fileOpenerProvider"),
    [](Ref&) -> std::shared_ptr<FileOpener> { return std::make_shared<SystemFileOpener>(); });

const Provider<std::shared_ptr<MediaSaver>> mediaSaverProvider(
    QStringLiteral("mediaSaverProvider"),
    [](Ref&) -> std::shared_ptr<MediaSaver> { return std::make_shared<ChannelMediaSaver>(); });

} // namespace tolm
