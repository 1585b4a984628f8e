#include "platform/files.h"
#include "platform/voice_recorder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#ifdef TOLM_HAVE_MULTIMEDIA
#include <QAudioFormat>
#include <QAudioInput>
#include <QAudioSource>
#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <qcorosignal.h>
#endif

#include <stdexcept>

namespace tolm {

namespace device_recorders {

// Recorded time with pauses left out.
class Stopwatch {
public:
    void restart() {
        kept_ = 0;
        running_.start();
    }
    void stop() {
        if (running_.isValid()) kept_ += running_.nsecsElapsed() / 1000;
        running_.invalidate();
    }
    void go() {
        if (!running_.isValid()) running_.start();
    }
    std::chrono::microseconds elapsed() const {
        return std::chrono::microseconds(kept_ + (running_.isValid() ? running_.nsecsElapsed() / 1000 : 0));
    }

private:
    qint64 kept_ = 0;
    QElapsedTimer running_;
};

QString newRecordingPath(const QString& prefix, const QString& extension) {
    const QString folder = recordingsFolder();
    if (!makeFolder(folder, FileAccess::owner)) throw std::runtime_error("recorder: no folder for recordings");
    return QDir(folder).filePath(prefix + QString::number(QDateTime::currentMSecsSinceEpoch()) + extension);
}

#ifdef TOLM_HAVE_MULTIMEDIA

constexpr std::chrono::seconds kStateWait{5};

// Waits until the recorder reaches state; false when it failed or took too long.
QCoro::Task<bool> reach(QMediaRecorder& recorder, QMediaRecorder::RecorderState state) {
    while (recorder.recorderState() != state) {
        if (recorder.error() != QMediaRecorder::NoError) co_return false;
        const auto changed = co_await qCoro(&recorder, &QMediaRecorder::recorderStateChanged, kStateWait);
        if (!changed) co_return false;
    }
    co_return recorder.error() == QMediaRecorder::NoError;
}

void setAudioSettings(QMediaRecorder& recorder) {
    recorder.setAudioBitRate(64000);
    recorder.setAudioSampleRate(44100);
    recorder.setAudioChannelCount(1);
    recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
}

class DeviceVoiceRecorder final : public VoiceRecorder {
public:
    explicit DeviceVoiceRecorder(LevelForms forms) : forms_(std::move(forms)) {
        levelTimer_.setInterval(100);
        QObject::connect(&levelTimer_, &QTimer::timeout, [this] { readLevel(); });
    }
    ~DeviceVoiceRecorder() override { halt(); }

    QCoro::Task<VoiceStart> start() override {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) throw std::runtime_error("recorder: no microphone");
        const QString path = newRecordingPath(QStringLiteral("voice-"), QStringLiteral(".m4a"));
        levels_.clear();
        paused_ = false;
        session_ = std::make_unique<QMediaCaptureSession>();
        input_ = std::make_unique<QAudioInput>(device);
        recorder_ = std::make_unique<QMediaRecorder>();
        session_->setAudioInput(input_.get());
        session_->setRecorder(recorder_.get());
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        recorder_->setMediaFormat(format);
        setAudioSettings(*recorder_);
        recorder_->setOutputLocation(QUrl::fromLocalFile(path));
        recorder_->record();
        if (!co_await reach(*recorder_, QMediaRecorder::RecordingState)) {
            const QString why = recorder_->errorString();
            recorder_->stop();
            QFile::remove(path);
            throw std::runtime_error("recorder: " + why.toStdString());
        }
        stopwatch_.restart();
        startMeter(device);
        co_return VoiceStart::started;
    }

    QCoro::Task<void> pause() override {
        if (paused_ || !recorder_) co_return;
        paused_ = true;
        stopwatch_.stop();
        recorder_->pause();
        co_await reach(*recorder_, QMediaRecorder::PausedState);
    }

    QCoro::Task<void> resume() override {
        if (!paused_ || !recorder_) co_return;
        recorder_->record();
        co_await reach(*recorder_, QMediaRecorder::RecordingState);
        paused_ = false;
        stopwatch_.go();
    }

    QCoro::Task<std::optional<VoiceRecording>> stop() override {
        const auto path = co_await finish();
        if (!path) co_return std::nullopt;
        VoiceRecording recording;
        recording.path = *path;
        recording.duration = stopwatch_.elapsed();
        recording.waveform = forms_.samples(levels_);
        co_return recording;
    }

    QCoro::Task<void> cancel() override {
        if (const auto path = co_await finish()) QFile::remove(*path);
    }

    QCoro::Task<void> discard(VoiceRecording recording) override {
        QFile::remove(recording.path);
        co_return;
    }

    EventStream<double>& amplitude() override { return amplitude_; }
    std::vector<int> waveformSoFar() const override { return forms_.samples(levels_); }
    // This system asks no permission for the microphone.
    QCoro::Task<void> openSettings() override { co_return; }

private:
    void startMeter(const QAudioDevice& device) {
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) format = device.preferredFormat();
        if (format.sampleFormat() != QAudioFormat::Int16) return;  // no levels, still records
        meter_ = std::make_unique<QAudioSource>(device, format);
        meterInput_ = meter_->start();
        levelTimer_.start();
    }

    void readLevel() {
        if (!meterInput_) return;
        const QByteArray bytes = meterInput_->readAll();
        if (paused_) return;
        const auto* pcm = reinterpret_cast<const qint16*>(bytes.constData());
        const double level = forms_.level(peakDecibels(pcm, std::size_t(bytes.size()) / sizeof(qint16)));
        levels_.push_back(level);
        amplitude_.emit(level);
    }

    void halt() {
        stopwatch_.stop();
        levelTimer_.stop();
        if (meter_) meter_->stop();
        meterInput_ = nullptr;
        meter_.reset();
    }

    // Stops recording; the file's path, none when there is none.
    QCoro::Task<std::optional<QString>> finish() {
        halt();
        if (!recorder_) co_return std::nullopt;
        recorder_->stop();
        co_await reach(*recorder_, QMediaRecorder::StoppedState);
        const QString path = recorder_->actualLocation().toLocalFile();
        recorder_.reset();
        input_.reset();
        session_.reset();
        if (path.isEmpty() || !QFile::exists(path)) co_return std::nullopt;
        co_return path;
    }

    LevelForms forms_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QAudioInput> input_;
    std::unique_ptr<QMediaRecorder> recorder_;
    std::unique_ptr<QAudioSource> meter_;
    QIODevice* meterInput_ = nullptr;  // owned by meter_
    QTimer levelTimer_;
    Stopwatch stopwatch_;
    std::vector<double> levels_;
    bool paused_ = false;
    EventStream<double> amplitude_;
};

class DeviceRoundRecorder final : public RoundRecorder {
public:
    QCoro::Task<RoundStart> start() override {
        const auto cameras = QMediaDevices::videoInputs();
        if (cameras.isEmpty()) co_return RoundStart::noCamera;
        const QString path = newRecordingPath(QStringLiteral("round-"), QStringLiteral(".mp4"));
        session_ = std::make_unique<QMediaCaptureSession>();
        camera_ = std::make_unique<QCamera>(cameras.at(front_ ? 0 : cameras.size() - 1));
        input_ = std::make_unique<QAudioInput>();
        recorder_ = std::make_unique<QMediaRecorder>();
        session_->setCamera(camera_.get());
        session_->setAudioInput(input_.get());
        session_->setRecorder(recorder_.get());
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setVideoCodec(QMediaFormat::VideoCodec::H264);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        recorder_->setMediaFormat(format);
        setAudioSettings(*recorder_);
        recorder_->setOutputLocation(QUrl::fromLocalFile(path));
        camera_->start();
        recorder_->record();
        if (!co_await reach(*recorder_, QMediaRecorder::RecordingState)) {
            recorder_->stop();
            QFile::remove(path);
            reset();
            co_return RoundStart::denied;
        }
        stopwatch_.restart();
        co_return RoundStart::started;
    }

    QCoro::Task<std::optional<RoundRecording>> stop() override {
        const auto path = co_await finish();
        if (!path) co_return std::nullopt;
        co_return RoundRecording{*path, stopwatch_.elapsed()};
    }

    QCoro::Task<void> cancel() override {
        if (const auto path = co_await finish()) QFile::remove(*path);
    }

    QCoro::Task<void> flip() override {
        front_ = !front_;
        const auto cameras = QMediaDevices::videoInputs();
        if (camera_ && !cameras.isEmpty()) camera_->setCameraDevice(cameras.at(front_ ? 0 : cameras.size() - 1));
        co_return;
    }

    QCoro::Task<void> openSettings() override { co_return; }

private:
    QCoro::Task<std::optional<QString>> finish() {
        stopwatch_.stop();
        if (!recorder_) co_return std::nullopt;
        recorder_->stop();
        co_await reach(*recorder_, QMediaRecorder::StoppedState);
        const QString path = recorder_->actualLocation().toLocalFile();
        reset();
        if (path.isEmpty() || !QFile::exists(path)) co_return std::nullopt;
        co_return path;
    }

    void reset() {
        recorder_.reset();
        camera_.reset();
        input_.reset();
        session_.reset();
    }

    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QAudioInput> input_;
    std::unique_ptr<QMediaRecorder> recorder_;
    Stopwatch stopwatch_;
    bool front_ = true;
};

#else

// Built without Qt Multimedia: no microphone to record from.
class DeviceVoiceRecorder final : public VoiceRecorder {
public:
    explicit DeviceVoiceRecorder(LevelForms) {}
    QCoro::Task<VoiceStart> start() override {
        throw std::runtime_error("recorder: built without Qt Multimedia");
        co_return VoiceStart::denied;
    }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> resume() override { co_return; }
    QCoro::Task<std::optional<VoiceRecording>> stop() override { co_return std::nullopt; }
    QCoro::Task<void> cancel() override { co_return; }
    QCoro::Task<void> discard(VoiceRecording recording) override {
        QFile::remove(recording.path);
        co_return;
    }
    EventStream<double>& amplitude() override { return amplitude_; }
    std::vector<int> waveformSoFar() const override { return {}; }
    QCoro::Task<void> openSettings() override { co_return; }

private:
    EventStream<double> amplitude_;
};

using DeviceRoundRecorder = NoRoundRecorder;

#endif

} // namespace device_recorders

std::unique_ptr<VoiceRecorder> makeDeviceVoiceRecorder(LevelForms forms) {
    return std::make_unique<device_recorders::DeviceVoiceRecorder>(std::move(forms));
}

std::unique_ptr<RoundRecorder> makeDeviceRoundRecorder() {
    return std::make_unique<device_recorders::DeviceRoundRecorder>();
}

} // namespace tolm
