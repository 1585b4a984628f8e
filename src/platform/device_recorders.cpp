/*
 * Records voice messages and round videos, with each device kept on a thread of its own. A
 * recorder method hands a closure to DeviceHost::run, which queues it; the device's thread runs
 * it, and the awaiting coroutine resumes on its own thread with the value or the exception.
 * Stopwatch, flags and levels stay on the caller's side and change before or after such a wait,
 * not inside a closure. The Qt Multimedia devices turn asynchronous recorder states into blocking
 * steps with reach(), so one job ends before the next begins. TOLM_HAVE_MULTIMEDIA decides which
 * devices the last functions hand out.
 */
#include "base/task_scope.h"
#include "platform/files.h"
#include "platform/media_back_end.h"
#include "platform/voice_recorder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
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
#endif

#include <coroutine>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <type_traits>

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
        // Adds the running span only if there is one, so a second stop changes nothing. finish()
        // relies on this after a pause: 3 s recorded, paused, then stopped 2 s later still gives
        // 3,000,000 microseconds.
        if (running_.isValid()) kept_ += running_.nsecsElapsed() / 1000;
        running_.invalidate();
    }
    void go() {
        // A running span is left alone, since starting the timer again would lose the time since
        // its start.
        if (!running_.isValid()) running_.start();
    }
    std::chrono::microseconds elapsed() const {
        return std::chrono::microseconds(kept_ + (running_.isValid() ? running_.nsecsElapsed() / 1000 : 0));
    }

private:
    // Microseconds of the spans already ended; the span still running is added by elapsed().
    qint64 kept_ = 0;
    QElapsedTimer running_;
};

// Called inside a device job, so the folder is made on the device's thread and the exception
// reaches the caller through Job::error. The milliseconds in the name keep successive recordings
// apart.
QString newRecordingPath(const QString& prefix, const QString& extension) {
    const QString folder = recordingsFolder();
    if (!makeFolder(folder, FileAccess::owner)) throw std::runtime_error("recorder: no folder for recordings");
    return QDir(folder).filePath(prefix + QString::number(QDateTime::currentMSecsSinceEpoch()) + extension);
}

// A device and the thread it lives on. The thread runs an event loop of its
// own, which the device objects need (the meter's timer, the recorder's
// state signals). Jobs run there one after another, even when one waits on
// a nested loop; a coroutine awaiting run() resumes on its own thread on a
// later turn of that thread's loop.
template <class Device>
class DeviceHost {
public:
    // make is only stored here and called at the first job. Drains posted before the new thread's
    // loop is running wait in its event queue.
    DeviceHost(const QString& name, std::function<std::unique_ptr<Device>()> make)
        : make_(std::move(make)), context_(std::make_unique<QObject>()) {
        thread_.setObjectName(name);
        context_->moveToThread(&thread_);
        thread_.start();
    }
    // Runs the jobs given, takes the device down on its thread, then stops.
    ~DeviceHost() {
        // Goes in as the last job, so those queued earlier still find their device. The device is
        // destroyed on the thread that made it, and quit() takes effect once this drain returns to
        // the loop.
        post([this] {
            device_.reset();
            QThread::currentThread()->quit();
        });
        thread_.wait();
        // Only after the wait: while the thread ran, its loop could still be delivering a drain to
        // this object.
        context_.reset();
    }
    DeviceHost(const DeviceHost&) = delete;
    DeviceHost& operator=(const DeviceHost&) = delete;

    // Runs fn(device) on the device's thread; the device is made there at
    // the first job.
    template <class F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F, Device&>>;

private:
    template <class R>
    struct Job;

    void post(std::function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(fn));
        }
        // One drain is asked for per job, though a single drain may empty the whole queue; the
        // later ones then find nothing and return.
        QMetaObject::invokeMethod(context_.get(), [this] { drain(); }, Qt::QueuedConnection);
    }

    // On the device's thread. A job waiting on a nested loop lets the loop
    // deliver further drains; those leave the queue to the drain under way.
    void drain() {
        if (draining_) return;
        draining_ = true;
        for (;;) {
            std::function<void()> job;
            {
                // The lock covers only taking the job out. Running the job under it would block
                // post() on the caller's thread for as long as the device step takes.
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // A job must not throw, because draining_ would then stay set and later drains would
            // return at once. Job therefore catches whatever the device throws.
            job();
        }
        draining_ = false;
    }

    // When make_ throws, device_ stays empty and the next job tries to make the device again.
    Device& device() {
        if (!device_) device_ = make_();
        return *device_;
    }

    std::function<std::unique_ptr<Device>()> make_;
    std::unique_ptr<Device> device_;  // made, used and taken down on thread_
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    bool draining_ = false;  // read on thread_ only
    QThread thread_;
    std::unique_ptr<QObject> context_;  // lives on thread_: where the drains are delivered
};

template <class Device>
template <class R>
struct DeviceHost<Device>::Job {
    DeviceHost* host;
    std::function<R(Device&)> fn;
    // Holds a bool when R is void, as an optional of void cannot exist. After the job has run,
    // either this or error is set.
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    std::exception_ptr error;
    QObject* back;  // lives on the waiting thread, in the waiting frame

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        // The resume is delivered by the event loop of the thread that is suspending here, so it
        // cannot run before this function has returned to that loop.
        host->post([this, handle] {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn(host->device());
                    result.emplace(true);
                } else {
                    result.emplace(fn(host->device()));
                }
            } catch (...) {
                error = std::current_exception();
            }
            // Must stay the job's last step: once the resume is queued, the waiting thread may
            // finish the frame that holds this Job, so its members may not be touched afterwards.
            QMetaObject::invokeMethod(back, [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    R await_resume() {
        // Rethrown on the waiting thread, so a failed device step looks to the caller like an
        // exception from its own co_await.
        if (error) std::rethrow_exception(error);
        // Moves the value out, so a job can be awaited only once.
        if constexpr (!std::is_void_v<R>) return std::move(*result);
    }
};

template <class Device>
template <class F>
auto DeviceHost<Device>::run(F fn) -> QCoro::Task<std::invoke_result_t<F, Device&>> {
    using R = std::invoke_result_t<F, Device&>;
    // Named locals of this frame: the job outlives its wait, and GCC 12 must
    // not see an awaiter that owns data inside the co_await expression.
    QObject back;
    Job<R> job{this, std::function<R(Device&)>(std::move(fn)), std::nullopt, nullptr, &back};
    if constexpr (std::is_void_v<R>) {
        co_await job;
    } else {
        R value = co_await job;
        co_return value;
    }
}

// The voice recorder's own side: the stopwatch, the levels and the
// waveform on the caller's thread, every device step on the device's.
class ThreadedVoiceRecorder final : public VoiceRecorder {
public:
    ThreadedVoiceRecorder(std::function<std::unique_ptr<VoiceDevice>()> make, LevelForms forms)
        : forms_(std::move(forms)), device_(QStringLiteral("microphone"), std::move(make)) {
        // Ten ticks a second, so a recording of 3 s collects about 30 levels.
        levelTimer_.setInterval(100);
        QObject::connect(&levelTimer_, &QTimer::timeout, [this] {
            // A tick is skipped while the last read is unanswered; otherwise a slow device step,
            // such as a wait in reach(), would pile up level reads in the queue.
            if (!reading_) tasks_.spawn(readLevel());
        });
    }

    // State changes only after the device has opened. If open throws, the exception leaves from
    // here with the timer, the stopwatch and open_ untouched.
    QCoro::Task<VoiceStart> start() override {
        co_await tasks_.run(device_.run([](VoiceDevice& device) {
            device.open(newRecordingPath(QStringLiteral("voice-"), QStringLiteral(".m4a")));
        }));
        // Only now: a stop asked before this start may still be reading the last levels.
        levels_.clear();
        paused_ = false;
        open_ = true;
        stopwatch_.restart();
        levelTimer_.start();
        co_return VoiceStart::started;
    }

    QCoro::Task<void> pause() override {
        // Pausing twice, or with nothing open, does nothing.
        if (paused_ || !open_) co_return;
        // Set before the wait, so a level already being read is dropped and the time the device
        // needs to pause is not counted.
        paused_ = true;
        stopwatch_.stop();
        co_await tasks_.run(device_.run([](VoiceDevice& device) { device.pause(); }));
    }

    QCoro::Task<void> resume() override {
        if (!paused_ || !open_) co_return;
        // The reverse order of pause(): flag and stopwatch follow the device, so neither levels
        // nor time are taken before it has been asked to record again.
        co_await tasks_.run(device_.run([](VoiceDevice& device) { device.resume(); }));
        paused_ = false;
        stopwatch_.go();
    }

    QCoro::Task<std::optional<VoiceRecording>> stop() override {
        const auto path = co_await finish(false);
        if (!path) co_return std::nullopt;
        VoiceRecording recording;
        recording.path = *path;
        // finish() stopped the stopwatch before its wait, so the time spent closing the file is
        // not part of the duration.
        recording.duration = stopwatch_.elapsed();
        // levels_ is cleared by the next start, not here, so waveformSoFar() still answers after a
        // stop.
        recording.waveform = forms_.samples(levels_);
        co_return recording;
    }

    QCoro::Task<void> cancel() override { co_await finish(true); }

    QCoro::Task<void> discard(VoiceRecording recording) override {
        QFile::remove(recording.path);
        co_return;
    }

    EventStream<double>& amplitude() override { return amplitude_; }
    std::vector<int> waveformSoFar() const override { return forms_.samples(levels_); }
    // This system asks no permission for the microphone.
    QCoro::Task<void> openSettings() override { co_return; }

private:
    QCoro::Task<void> readLevel() {
        reading_ = true;
        // Takes its turn in the same queue as the other device steps, so the recorder's state may
        // have changed by the time the answer is back.
        const auto dbfs = co_await tasks_.run(device_.run([](VoiceDevice& device) { return device.level(); }));
        reading_ = false;
        // Drops a level that arrives after a pause or stop, or when the device has no meter. The
        // timer ticks on through a pause, which keeps emptying the meter's buffer, so sound from
        // the pause is thrown away here instead of showing in the first level after it.
        if (!dbfs || paused_ || !open_) co_return;
        const double level = forms_.level(*dbfs);
        levels_.push_back(level);
        amplitude_.emit(level);
    }

    // Stops recording; the file's path, none when there is none (or when it
    // was removed).
    QCoro::Task<std::optional<QString>> finish(bool remove) {
        // All three change before the wait: no further tick starts a level read, and a pause or
        // resume asked while the file is closing returns at once because open_ is false.
        stopwatch_.stop();
        levelTimer_.stop();
        open_ = false;
        // Close, the check for the file and its removal are one job, so no other device step comes
        // between them. The answer is none for a cancel as well as for a recording that left no
        // file.
        auto path = co_await tasks_.run(device_.run([remove](VoiceDevice& device) -> std::optional<QString> {
            const auto made = device.close();
            if (!made || !QFile::exists(*made)) return std::nullopt;
            if (!remove) return made;
            QFile::remove(*made);
            return std::nullopt;
        }));
        // A start under way when this was asked ended before the close ran.
        levelTimer_.stop();
        open_ = false;
        co_return path;
    }

    LevelForms forms_;
    std::vector<double> levels_;
    EventStream<double> amplitude_;
    QTimer levelTimer_;
    Stopwatch stopwatch_;
    bool open_ = false;     // started and not yet closed
    bool paused_ = false;
    bool reading_ = false;  // a level is being read
    // Members are destroyed in reverse order: tasks_ goes first, then this host, whose destructor
    // waits for the queued jobs, and only then the levels and the stopwatch.
    DeviceHost<VoiceDevice> device_;
    TaskScope tasks_;
};

class ThreadedRoundRecorder final : public RoundRecorder {
public:
    explicit ThreadedRoundRecorder(std::function<std::unique_ptr<RoundDevice>()> make)
        : device_(QStringLiteral("camera"), std::move(make)) {}

    QCoro::Task<RoundStart> start() override {
        // Copied because the closure runs on the device's thread, while front_ belongs to the
        // caller's.
        const bool front = front_;
        const RoundStart answer = co_await tasks_.run(device_.run([front](RoundDevice& device) {
            return device.open(newRecordingPath(QStringLiteral("round-"), QStringLiteral(".mp4")), front);
        }));
        // A missing camera or a refused start comes back as a value and leaves the stopwatch
        // alone; a folder that cannot be made is thrown instead.
        if (answer == RoundStart::started) stopwatch_.restart();
        co_return answer;
    }

    QCoro::Task<std::optional<RoundRecording>> stop() override {
        const auto path = co_await finish(false);
        if (!path) co_return std::nullopt;
        co_return RoundRecording{*path, stopwatch_.elapsed()};
    }

    QCoro::Task<void> cancel() override { co_await finish(true); }

    QCoro::Task<void> flip() override {
        // The side is kept even when no recording is open: the device then ignores the flip, and
        // the next start uses the new side.
        front_ = !front_;
        const bool front = front_;
        co_await tasks_.run(device_.run([front](RoundDevice& device) { device.flip(front); }));
    }

    QCoro::Task<void> openSettings() override { co_return; }

private:
    QCoro::Task<std::optional<QString>> finish(bool remove) {
        // Before the wait, so that closing the file adds nothing to the duration stop() reports.
        stopwatch_.stop();
        co_return co_await tasks_.run(device_.run([remove](RoundDevice& device) -> std::optional<QString> {
            const auto made = device.close();
            if (!made || !QFile::exists(*made)) return std::nullopt;
            if (!remove) return made;
            QFile::remove(*made);
            return std::nullopt;
        }));
    }

    Stopwatch stopwatch_;
    bool front_ = true;
    DeviceHost<RoundDevice> device_;
    TaskScope tasks_;
};

#ifdef TOLM_HAVE_MULTIMEDIA

// The longest one wait in reach() may take for a recorder to change state.
constexpr std::chrono::seconds kStateWait{5};

// Waits on this thread's loop until the recorder reaches state; false when
// it failed or took too long.
bool reach(QMediaRecorder& recorder, QMediaRecorder::RecorderState state) {
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object of these connections, so they end with it when the function
    // returns and the recorder keeps no reference to its locals.
    QObject::connect(&recorder, &QMediaRecorder::recorderStateChanged, &loop, [&] {
        if (recorder.recorderState() == state) loop.quit();
    });
    QObject::connect(&recorder, &QMediaRecorder::errorOccurred, &loop, &QEventLoop::quit);
    // Checked before waiting: if the state is already reached or the error already raised, no
    // further signal need come, and the loop would sit out the full five seconds.
    if (recorder.recorderState() != state && recorder.error() == QMediaRecorder::NoError) {
        limit.start(kStateWait);
        // This nested loop also delivers further drains on the device's thread; draining_ makes
        // them return, so no other job starts in the middle of this one.
        loop.exec();
    }
    // The loop ends on success, error or timeout alike, so the outcome is read from the recorder
    // itself.
    return recorder.recorderState() == state && recorder.error() == QMediaRecorder::NoError;
}

// Shared by voice and round recordings. At a constant 64000 bits a second the sound takes about
// 8000 bytes a second, or some 480,000 for a minute.
void setAudioSettings(QMediaRecorder& recorder) {
    recorder.setAudioBitRate(64000);
    recorder.setAudioSampleRate(44100);
    recorder.setAudioChannelCount(1);
    recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
}

// The default audio input through Qt Multimedia, with a level meter beside
// the recorder.
class QtMicrophone final : public VoiceDevice {
public:
    ~QtMicrophone() override { stopMeter(); }

    void open(const QString& path) override {
        // A recording still open is finished first; its file stays, but its path is dropped here.
        close();
        // Without a back end the first media object would end the process.
        if (!mediaBackEndLoads()) throw std::runtime_error("recorder: no media back end");
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) throw std::runtime_error("recorder: no microphone");
        session_ = std::make_unique<QMediaCaptureSession>();
        input_ = std::make_unique<QAudioInput>(device);
        recorder_ = std::make_unique<QMediaRecorder>();
        // The session does not own the input or the recorder, which is why all three are members
        // and must live until reset().
        session_->setAudioInput(input_.get());
        session_->setRecorder(recorder_.get());
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        recorder_->setMediaFormat(format);
        setAudioSettings(*recorder_);
        recorder_->setOutputLocation(QUrl::fromLocalFile(path));
        recorder_->record();
        if (!reach(*recorder_, QMediaRecorder::RecordingState)) {
            // Read before reset(), which destroys the recorder that holds the text. Removing the
            // file afterwards means a failed start leaves no partial recording.
            const QString why = recorder_->errorString();
            recorder_->stop();
            reset();
            QFile::remove(path);
            throw std::runtime_error("recorder: " + why.toStdString());
        }
        // Last, so that a start that failed above leaves no meter running.
        startMeter(device);
    }

    void pause() override {
        if (!recorder_) return;
        recorder_->pause();
        reach(*recorder_, QMediaRecorder::PausedState);
    }

    void resume() override {
        if (!recorder_) return;
        // The same call starts and resumes; after a pause it goes on with the same file.
        recorder_->record();
        reach(*recorder_, QMediaRecorder::RecordingState);
    }

    std::optional<QString> close() override {
        stopMeter();
        if (!recorder_) return std::nullopt;
        recorder_->stop();
        // The result is not used: even after an error or timeout the location is taken, and
        // finish() checks that the file exists.
        reach(*recorder_, QMediaRecorder::StoppedState);
        // Must come before reset(), as the recorder is gone after it.
        const QString path = recorder_->actualLocation().toLocalFile();
        reset();
        if (path.isEmpty()) return std::nullopt;
        return path;
    }

    std::optional<double> level() override {
        if (!meterInput_) return std::nullopt;
        // Takes all that arrived since the last read, so the peak covers the whole interval: at
        // 44100 Hz, 100 ms are about 4410 samples, or 8820 bytes.
        const QByteArray bytes = meterInput_->readAll();
        const auto* pcm = reinterpret_cast<const qint16*>(bytes.constData());
        return peakDecibels(pcm, std::size_t(bytes.size()) / sizeof(qint16));
    }

private:
    void startMeter(const QAudioDevice& device) {
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) format = device.preferredFormat();
        // level() reads the bytes as 16-bit integers, so a preferred format of another sample type
        // would give meaningless peaks.
        if (format.sampleFormat() != QAudioFormat::Int16) return;  // no levels, still records
        meter_ = std::make_unique<QAudioSource>(device, format);
        meterInput_ = meter_->start();
    }

    void stopMeter() {
        if (meter_) meter_->stop();
        // Cleared together with the meter that owns it; level() tests this pointer and would
        // otherwise read from a destroyed device.
        meterInput_ = nullptr;
        meter_.reset();
    }

    void reset() {
        // The recorder goes before the input and the session it is attached to.
        recorder_.reset();
        input_.reset();
        session_.reset();
    }

    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QAudioInput> input_;
    std::unique_ptr<QMediaRecorder> recorder_;
    std::unique_ptr<QAudioSource> meter_;
    QIODevice* meterInput_ = nullptr;  // owned by meter_
};

// The first camera (front) or the last (back) with the default microphone.
class QtCamera final : public RoundDevice {
public:
    RoundStart open(const QString& path, bool front) override {
        close();
        // Unlike the microphone, a missing back end or camera is answered with a value, not an
        // exception.
        if (!mediaBackEndLoads()) return RoundStart::noCamera;
        const auto cameras = QMediaDevices::videoInputs();
        if (cameras.isEmpty()) return RoundStart::noCamera;
        session_ = std::make_unique<QMediaCaptureSession>();
        // With three cameras front takes index 0 and back index 2; with a single one both are
        // index 0.
        camera_ = std::make_unique<QCamera>(cameras.at(front ? 0 : cameras.size() - 1));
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
        // Started before the recorder, which takes its pictures from the camera through the
        // session.
        camera_->start();
        recorder_->record();
        if (!reach(*recorder_, QMediaRecorder::RecordingState)) {
            recorder_->stop();
            reset();
            QFile::remove(path);
            // Given for whatever keeps the recorder from starting, a timeout included.
            return RoundStart::denied;
        }
        return RoundStart::started;
    }

    std::optional<QString> close() override {
        if (!recorder_) return std::nullopt;
        recorder_->stop();
        reach(*recorder_, QMediaRecorder::StoppedState);
        const QString path = recorder_->actualLocation().toLocalFile();
        reset();
        if (path.isEmpty()) return std::nullopt;
        return path;
    }

    void flip(bool front) override {
        if (!camera_) return;
        const auto cameras = QMediaDevices::videoInputs();
        // Changes the device behind the same QCamera, so session and recorder stay in place and no
        // new file is opened. If the list is empty, the present camera is kept.
        if (camera_ && !cameras.isEmpty()) camera_->setCameraDevice(cameras.at(front ? 0 : cameras.size() - 1));
    }

private:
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
};

std::unique_ptr<VoiceDevice> makeMicrophone() { return std::make_unique<QtMicrophone>(); }

#else

// Built without Qt Multimedia: no microphone to record from.
class NoMicrophone final : public VoiceDevice {
public:
    // Starting a voice recording therefore fails with this text, while the steps below do nothing
    // and report no file and no level.
    void open(const QString&) override { throw std::runtime_error("recorder: built without Qt Multimedia"); }
    void pause() override {}
    void resume() override {}
    std::optional<QString> close() override { return std::nullopt; }
    std::optional<double> level() override { return std::nullopt; }
};

std::unique_ptr<VoiceDevice> makeMicrophone() { return std::make_unique<NoMicrophone>(); }

#endif

} // namespace device_recorders

// makeDevice is not called here but on the recorder's own thread, at its first device step.
std::unique_ptr<VoiceRecorder> makeVoiceRecorder(std::function<std::unique_ptr<VoiceDevice>()> makeDevice,
                                                 LevelForms forms) {
    return std::make_unique<device_recorders::ThreadedVoiceRecorder>(std::move(makeDevice), std::move(forms));
}

std::unique_ptr<RoundRecorder> makeRoundRecorder(std::function<std::unique_ptr<RoundDevice>()> makeDevice) {
    return std::make_unique<device_recorders::ThreadedRoundRecorder>(std::move(makeDevice));
}

std::unique_ptr<VoiceRecorder> makeDeviceVoiceRecorder(LevelForms forms) {
    return makeVoiceRecorder(device_recorders::makeMicrophone, std::move(forms));
}

// Without Qt Multimedia the whole round recorder is replaced, whereas the voice recorder keeps its
// class and gets a device that cannot open.
std::unique_ptr<RoundRecorder> makeDeviceRoundRecorder() {
#ifdef TOLM_HAVE_MULTIMEDIA
    return makeRoundRecorder([] { return std::make_unique<device_recorders::QtCamera>(); });
#else
    return std::make_unique<NoRoundRecorder>();
#endif
}

} // namespace tolm
