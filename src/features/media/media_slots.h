#pragma once
// The playback and file slots of the media features, with the defaults they
// keep until the playback engine and the desktop file handling exist.

#include "base/registry/registry.h"
#include "features/media/video_playback.h"
#include "features/media/voice_player.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <chrono>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

// Registers the playback engine as the video player of the platforms named
// under "platforms". No playback engine is built in yet, so it does nothing.
void registerVideoBackend(const QVariantMap& options);

// What a probe reads of a local video.
struct VideoInfo {
    int width = 0;  // as shown, in pixels (both above 0)
    int height = 0;
    std::chrono::milliseconds duration{0};  // 0: not reported
    std::optional<QByteArray> still;        // an encoded still picture
    std::optional<int> stillWidth;
    std::optional<int> stillHeight;

    bool operator==(const VideoInfo&) const = default;
};

// Size and duration of a local video.
class MediaProbe {
public:
    virtual ~MediaProbe() = default;
    // Nothing when the file is no video that can be read; never throws.
    virtual QCoro::Task<std::optional<VideoInfo>> video(QString path);
};
// The phone's: no native side answers here, so it reads nothing.
class ChannelMediaProbe final : public MediaProbe {};

// Opens local files with other applications.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // True when an application took the file; the type is a hint.
    virtual QCoro::Task<bool> open(QString path, std::optional<QString> mimeType = std::nullopt) = 0;
    // For a file without an extension, which no application claims by type.
    virtual QCoro::Task<bool> openWith(QString path) = 0;
    virtual QCoro::Task<bool> showInFolder(QString path) = 0;
};
// The system's default application; it cannot show a file in its folder.
class SystemFileOpener final : public FileOpener {
public:
    QCoro::Task<bool> open(QString path, std::optional<QString> mimeType = std::nullopt) override;
    QCoro::Task<bool> openWith(QString path) override;
    QCoro::Task<bool> showInFolder(QString path) override;
};
// The desktop's: a file without an extension is shown in the file manager
// rather than handed to whatever application guesses its kind.
class DesktopFileOpener final : public FileOpener {
public:
    QCoro::Task<bool> open(QString path, std::optional<QString> mimeType = std::nullopt) override;
    QCoro::Task<bool> openWith(QString path) override;
    QCoro::Task<bool> showInFolder(QString path) override;
};

// Saves media where the user keeps downloads.
class MediaSaver {
public:
    virtual ~MediaSaver() = default;
    // Saves the file under the name; true on success.
    virtual QCoro::Task<bool> save(QString path, std::optional<QString> mimeType, QString name) = 0;
    // Hands the file to the system's share facility; true on success.
    virtual QCoro::Task<bool> share(QString path, std::optional<QString> mimeType) = 0;
    // Whether sharing is offered at all.
    virtual bool canShare() const = 0;
};
// The phone's gallery saver. No native side answers here, so it saves and
// shares nothing.
class ChannelMediaSaver final : public MediaSaver {
public:
    QCoro::Task<bool> save(QString path, std::optional<QString> mimeType, QString name) override;
    QCoro::Task<bool> share(QString path, std::optional<QString> mimeType) override;
    bool canShare() const override { return true; }
};
// The desktop's: a copy in the Downloads folder under the given name made
// safe, never over an existing file; no sharing.
class DownloadsMediaSaver final : public MediaSaver {
public:
    // folder: where copies go (a test's folder); none: the Downloads folder.
    explicit DownloadsMediaSaver(std::function<std::optional<QString>()> folder = {});
    QCoro::Task<bool> save(QString path, std::optional<QString> mimeType, QString name) override;
    QCoro::Task<bool> share(QString path, std::optional<QString> mimeType) override;
    bool canShare() const override { return false; }

private:
    std::function<std::optional<QString>()> folder_;
};

extern const Provider<std::shared_ptr<MediaProbe>> mediaProbeProvider;
extern const Provider<std::shared_ptr<VideoPlayback>> videoPlaybackProvider;
extern const Provider<std::shared_ptr<VoicePlayer>> voicePlayerProvider;
extern const Provider<std::shared_ptr<FileOpener>> fileOpenerProvider;
extern const Provider<std::shared_ptr<MediaSaver>> mediaSaverProvider;

} // namespace tolm
