#pragma once
// The playback and file slots of the media features, with the defaults they
// keep until the playback engine and the desktop file handling exist.

#include "base/registry/registry.h"

#include <QVariantMap>

#include <memory>

namespace tolm {

// Registers the playback engine as the video player of the platforms named
// under "platforms". No playback engine is built in yet, so it does nothing.
void registerVideoBackend(const QVariantMap& options);

// Size and duration of a local video.
class MediaProbe {
public:
    virtual ~MediaProbe() = default;
};
class ChannelMediaProbe final : public MediaProbe {};

// Opens video players.
class VideoPlayback {
public:
    virtual ~VideoPlayback() = default;
};
class DeviceVideoPlayback final : public VideoPlayback {};

// The voice-note player; dispose releases it.
class VoicePlayer {
public:
    virtual ~VoicePlayer() = default;
    virtual void dispose() = 0;
};
class DeviceVoicePlayer final : public VoicePlayer {
public:
    void dispose() override {}
};

// Opens a file with its default application.
class FileOpener {
public:
    virtual ~FileOpener() = default;
};
class SystemFileOpener final : public FileOpener {};

// Saves media where the user keeps downloads.
class MediaSaver {
public:
    virtual ~MediaSaver() = default;
};
class ChannelMediaSaver final : public MediaSaver {};

extern const Provider<std::shared_ptr<MediaProbe>> mediaProbeProvider;
extern const Provider<std::shared_ptr<VideoPlayback>> videoPlaybackProvider;
extern const Provider<std::shared_ptr<VoicePlayer>> voicePlayerProvider;
extern const Provider<std::shared_ptr<FileOpener>> fileOpenerProvider;
extern const Provider<std::shared_ptr<MediaSaver>> mediaSaverProvider;

} // namespace tolm
