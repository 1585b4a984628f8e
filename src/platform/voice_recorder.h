#pragma once
// The microphone and the camera of the composer, behind small interfaces of
// our own so that the input runs against fakes in tests. The device kinds
// record with Qt Multimedia into the private temporary folder, on a thread
// of their own: a sound server or camera that is slow to open never holds
// the UI thread.

#include "base/feed.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

// started: recording runs; granted: the permission was just given and
// nothing is recorded; denied: the start failed (the input's own answer);
// blocked: the permission was refused.
enum class VoiceStart { started, granted, denied, blocked };
enum class RoundStart { started, granted, denied, blocked, noCamera };

struct VoiceRecording {
    QString path;
    std::chrono::microseconds duration{0};  // pauses excluded
    std::vector<int> waveform;              // samples 0..1024
    QString mimeType = QStringLiteral("audio/mp4");
    bool operator==(const VoiceRecording&) const = default;
};

struct RoundRecording {
    QString path;
    std::chrono::microseconds duration{0};
    bool operator==(const RoundRecording&) const = default;
};

class VoiceRecorder {
public:
    virtual ~VoiceRecorder() = default;
    // May throw; the input takes a throw as denied.
    virtual QCoro::Task<VoiceStart> start() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> resume() = 0;
    // None when the recorder made no file.
    virtual QCoro::Task<std::optional<VoiceRecording>> stop() = 0;
    // Ends recording and deletes the file.
    virtual QCoro::Task<void> cancel() = 0;
    virtual QCoro::Task<void> discard(VoiceRecording recording) = 0;
    // Levels 0..1 every 100 ms while recording, nothing while paused.
    virtual EventStream<double>& amplitude() = 0;
    virtual std::vector<int> waveformSoFar() const = 0;
    virtual QCoro::Task<void> openSettings() = 0;
};

class RoundRecorder {
public:
    virtual ~RoundRecorder() = default;
    virtual QCoro::Task<RoundStart> start() = 0;
    virtual QCoro::Task<std::optional<RoundRecording>> stop() = 0;
    virtual QCoro::Task<void> cancel() = 0;
    virtual QCoro::Task<void> flip() = 0;
    virtual QCoro::Task<void> openSettings() = 0;
};

// A round recorder for machines without a camera.
class NoRoundRecorder final : public RoundRecorder {
public:
    QCoro::Task<RoundStart> start() override;
    QCoro::Task<std::optional<RoundRecording>> stop() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> flip() override;
    QCoro::Task<void> openSettings() override;
};

// How levels are read and kept: a dBFS reading to a level 0..1, and the
// kept levels to waveform samples. Given by the owner, which knows the
// waveform's form.
struct LevelForms {
    std::function<double(double dbfs)> level;
    std::function<std::vector<int>(const std::vector<double>& levels)> samples;
};

// The microphone's own side, whose every step may wait on the device (a
// sound server that takes seconds to answer). The device recorder makes it
// and drives it on a thread of its own, never on the UI thread.
class VoiceDevice {
public:
    virtual ~VoiceDevice() = default;
    // Starts recording into path; throws when the device cannot.
    virtual void open(const QString& path) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Ends recording; the file's path, none when it made none.
    virtual std::optional<QString> close() = 0;
    // The loudest level in dBFS since the last reading; none without a meter.
    virtual std::optional<double> level() = 0;
};

// The camera's own side, driven like the microphone's.
class RoundDevice {
public:
    virtual ~RoundDevice() = default;
    // Starts recording into path from the front or the back camera; started,
    // noCamera or denied. May throw.
    virtual RoundStart open(const QString& path, bool front) = 0;
    virtual std::optional<QString> close() = 0;
    virtual void flip(bool front) = 0;
};

// Where recordings go: a 0700 folder of the user's own; the names are
// "voice-<ms>.m4a" and "round-<ms>.mp4".
QString recordingsFolder();

// A voice recorder over the device that makeDevice makes on the recorder's
// thread; every device step runs there and the recorder's answers come back
// to the caller's thread. Going waits for the step under way.
std::unique_ptr<VoiceRecorder> makeVoiceRecorder(std::function<std::unique_ptr<VoiceDevice>()> makeDevice,
                                                 LevelForms forms);
std::unique_ptr<RoundRecorder> makeRoundRecorder(std::function<std::unique_ptr<RoundDevice>()> makeDevice);

// The microphone through Qt Multimedia: AAC in MPEG-4, 64 kbit/s, 44.1 kHz,
// one channel. Without an audio input (or without Qt Multimedia) start
// throws, which the input reports as no access to the microphone. There is
// no permission to ask for on this system, so it never answers granted or
// blocked.
std::unique_ptr<VoiceRecorder> makeDeviceVoiceRecorder(LevelForms forms);
// The camera where one exists (with the microphone); else every start
// answers noCamera.
std::unique_ptr<RoundRecorder> makeDeviceRoundRecorder();

// dBFS of the loudest sample of 16-bit PCM (-inf for silence).
double peakDecibels(const qint16* samples, std::size_t count);

} // namespace tolm
