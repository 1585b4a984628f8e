/*
 * Makes the call sounds and plays them. DesktopCallSystem turns a ring or tone request into a
 * name, toneFile writes that name's WAV file if the folder lacks it, using tonePattern and
 * toneWav, and the SoundPlayer gets the path and whether to loop. One player serves ringing and
 * tones alike, so stopRinging silences a tone too.
 */
#include "features/calls/call_tones.h"

#include "platform/files.h"
#include "platform/media_back_end.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numbers>

#ifdef TOLM_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#endif

namespace tolm {

namespace {

constexpr int kRate = 8000;

// Lowest byte first, whatever the machine's own byte order: 8000 (0x1F40) in four bytes becomes 40
// 1F 00 00.
void putLittleEndian(QByteArray& out, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray toneWav(const std::vector<TonePart>& parts) {
    QByteArray samples;
    for (const TonePart& part : parts) {
        const int n = part.lengthMs * kRate / 1000;
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            double s = std::sin(2 * std::numbers::pi * part.frequency * t);
            if (part.frequency2 > 0) s = (s + std::sin(2 * std::numbers::pi * part.frequency2 * t)) / 2;
            // The factor is 0 at the first and last sample and reaches 1 after 40 samples, so a
            // part neither starts nor ends with a click.
            const double e = std::min(1.0, std::min(i, n - i - 1) / 40.0);
            const auto v = qint16(std::lround(s * e * 12000));
            putLittleEndian(samples, quint16(v), 2);
        }
        // Two bytes per sample, multiplied last so that the count stays even: 200 ms is 1600
        // samples, 3200 bytes.
        samples.append(QByteArray(part.silenceMs * kRate / 1000 * 2, '\0'));
    }
    QByteArray out;
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: the other 36 header bytes plus the samples.
    putLittleEndian(out, quint32(samples.size() + 36), 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, kRate, 4);
    putLittleEndian(out, kRate * 2, 4);
    putLittleEndian(out, 2, 2);
    putLittleEndian(out, 16, 2);
    out += "data";
    putLittleEndian(out, quint32(samples.size()), 4);
    out += samples;
    return out;
}

std::vector<TonePart> tonePattern(const QString& name) {
    // The closing silence is part of the file because the whole file loops: the ringtone repeats
    // every 400 + 200 + 400 + 2000 = 3000 ms.
    if (name == QStringLiteral("ringtone")) return {{425, 0, 400, 200}, {425, 0, 400, 2000}};
    if (name == QStringLiteral("ringback")) return {{425, 0, 1000, 4000}};
    if (name == QStringLiteral("busy")) return {{425, 0, 500, 500}, {425, 0, 500, 0}};
    if (name == QStringLiteral("end")) return {{400, 1200, 250, 50}};
    return {};
}

#ifdef TOLM_HAVE_MULTIMEDIA
// The output is declared first, so the player that points to it is destroyed before it.
struct MediaSoundPlayer::Engine {
    QAudioOutput output;
    QMediaPlayer player;
    Engine() { player.setAudioOutput(&output); }
};
#else
struct MediaSoundPlayer::Engine {};
#endif

MediaSoundPlayer::MediaSoundPlayer() = default;
// Defined here, where Engine is complete, as unique_ptr needs for deleting it.
MediaSoundPlayer::~MediaSoundPlayer() = default;

void MediaSoundPlayer::play(const QString& path, bool repeat) {
#ifdef TOLM_HAVE_MULTIMEDIA
    // A back end that does not load, or an output with no sound device under
    // it (its audio thread writes to a sink that never opened), takes the
    // process down: then there is no tone.
    if (!mediaBackEndLoads() || QMediaDevices::audioOutputs().isEmpty()) {
        stop();
        return;
    }
    // The back end starts on the first sound, never before the first frame.
    if (!engine_) engine_ = std::make_unique<Engine>();
    engine_->player.stop();
    // Read again for each sound, so a changed default device counts from the next sound on.
    engine_->output.setDevice(QMediaDevices::defaultAudioOutput());
    engine_->player.setLoops(repeat ? QMediaPlayer::Infinite : 1);
    engine_->player.setSource(QUrl::fromLocalFile(path));
    engine_->player.play();
#else
    (void)path;
    (void)repeat;
#endif
}

void MediaSoundPlayer::stop() {
#ifdef TOLM_HAVE_MULTIMEDIA
    if (engine_) engine_->player.stop();
#endif
}

DesktopCallSystem::DesktopCallSystem(std::shared_ptr<SoundPlayer> player, QString tonesFolder,
                                     std::function<void()> beforeRinging)
    : player_(std::move(player)), folder_(std::move(tonesFolder)), beforeRinging_(std::move(beforeRinging)) {}

QString DesktopCallSystem::toneFile(const QString& name) const {
    const QString path = folder_ + u'/' + name + QStringLiteral(".wav");
    // Only existence is tested, so a changed pattern is heard only where the file is not there
    // yet.
    if (!QFileInfo::exists(path)) {
        makeFolder(folder_, FileAccess::owner);
        writeFileAtomically(path, toneWav(tonePattern(name)), FileAccess::owner);
    }
    return path;
}

void DesktopCallSystem::ring(const RingRequest&) {
    // Runs before the sound, and also when there is no player.
    if (beforeRinging_) beforeRinging_();
    if (player_) player_->play(toneFile(QStringLiteral("ringtone")), true);
}

void DesktopCallSystem::stopRinging(bool) {
    if (player_) player_->stop();
}

void DesktopCallSystem::tone(CallTone tone) {
    if (!player_) return;
    switch (tone) {
    case CallTone::ringback: player_->play(toneFile(QStringLiteral("ringback")), true); break;
    case CallTone::busy: player_->play(toneFile(QStringLiteral("busy")), false); break;
    case CallTone::end: player_->play(toneFile(QStringLiteral("end")), false); break;
    case CallTone::stop: player_->stop(); break;
    }
}

} // namespace tolm
