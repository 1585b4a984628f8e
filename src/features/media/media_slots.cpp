#include "features/media/media_slots.h"

namespace tolm {

void registerVideoBackend(const QVariantMap&) {}

const Provider<std::shared_ptr<MediaProbe>> mediaProbeProvider(
    QStringLiteral("mediaProbeProvider"),
    [](Ref&) -> std::shared_ptr<MediaProbe> { return std::make_shared<ChannelMediaProbe>(); });

const Provider<std::shared_ptr<VideoPlayback>> videoPlaybackProvider(
    QStringLiteral("videoPlaybackProvider"),
    [](Ref&) -> std::shared_ptr<VideoPlayback> { return std::make_shared<DeviceVideoPlayback>(); });

const Provider<std::shared_ptr<VoicePlayer>> voicePlayerProvider(
    QStringLiteral("voicePlayerProvider"), [](Ref& ref) -> std::shared_ptr<VoicePlayer> {
        auto player = std::make_shared<DeviceVoicePlayer>();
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
