#pragma once
// The desktop call system's tones: four tones generated as small WAV files
// in the cache folder "tones" and played by one sound player (Qt
// Multimedia), so a new tone or ring cuts off the one that plays. Ringing
// first shows the window.

#include "features/calls/call_slots.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tolm {

struct TonePart {
    int frequency = 0;   // Hz
    int frequency2 = 0;  // Hz, 0 for none
    int lengthMs = 0;
    int silenceMs = 0;
};

// Mono 16-bit PCM at 8000 samples per second in the canonical 44-byte
// layout; each tone part fades in and out over 40 samples.
QByteArray toneWav(const std::vector<TonePart>& parts);
// "ringtone", "ringback", "busy" or "end"; empty for another name.
std::vector<TonePart> tonePattern(const QString& name);

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString& path, bool repeat) = 0;
    virtual void stop() = 0;
};

// Qt Multimedia's player; without Qt Multimedia it plays nothing.
class MediaSoundPlayer final : public SoundPlayer {
public:
    MediaSoundPlayer();
    ~MediaSoundPlayer() override;
    void play(const QString& path, bool repeat) override;
    void stop() override;

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

class DesktopCallSystem final : public CallSystem {
public:
    DesktopCallSystem(std::shared_ptr<SoundPlayer> player, QString tonesFolder, std::function<void()> beforeRinging);

    void ring(const RingRequest& request) override;
    void stopRinging(bool missed) override;
    void tone(CallTone tone) override;

    // The tone file, written on first use and never rewritten.
    QString toneFile(const QString& name) const;

private:
    std::shared_ptr<SoundPlayer> player_;
    QString folder_;
    std::function<void()> beforeRinging_;
};

} // namespace tolm
