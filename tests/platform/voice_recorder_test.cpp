// The recorders' device side: the level of a PCM block, the round recorder
// of a machine without camera, a device recorder that has nothing to stop,
// and the device driven on the recorder's own thread: every step there, a
// failed open, and the recorder going while an open is under way.

#include "base/task_scope.h"
#include "platform/voice_recorder.h"
#include "support/fake_microphone.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::voice_recorder_cases {
namespace {

using namespace std::chrono_literals;

// Levels (dBFS + 50) / 50; samples the levels times 1024.
LevelForms plainForms() {
    // With these forms -50 dBFS gives 0, -25 gives 0.5 and 0 gives 1, all exact in binary, so the
    // tests can compare doubles for equality.
    return {[](double dbfs) { return (dbfs + 50) / 50; },
            [](const std::vector<double>& levels) {
                std::vector<int> samples;
                for (double level : levels) samples.push_back(int(level * 1024));
                return samples;
            }};
}

QStringList filesIn(const TempDir& dir) { return QDir(dir.path()).entryList(QDir::Files); }

TEST(VoiceRecorder, PeakDecibelsOfPcm) {
    struct Case {
        std::vector<qint16> samples;
        double db;
    };
    // Full scale is 32768, which only the negative side reaches. Half of it is 20 * log10(0.5) =
    // -6.0206. 3277 / 32768 is slightly over a tenth, about -19.9995 dB, still within the
    // tolerance of 0.001.
    const std::vector<Case> cases = {
        {{0, -32768, 12}, 0.0},          // full scale, by its negative peak
        {{100, -16384, 16384}, -6.0206},  // half scale
        {{3277}, -20.0},                  // a tenth
    };
    for (const auto& c : cases) EXPECT_NEAR(peakDecibels(c.samples.data(), c.samples.size()), c.db, 1e-3);
    const std::vector<qint16> silence(441, 0);
    // The logarithm of a zero peak is infinite, and an empty block, even with a null pointer,
    // counts as silence.
    EXPECT_TRUE(std::isinf(peakDecibels(silence.data(), silence.size())));
    EXPECT_TRUE(std::isinf(peakDecibels(nullptr, 0)));
}

TEST(VoiceRecorder, NoRoundRecorderHasNoCamera) {
    NoRoundRecorder recorder;
    EXPECT_EQ(run(recorder.start()), RoundStart::noCamera);
    EXPECT_EQ(run(recorder.stop()), std::nullopt);
    run(recorder.cancel());
}

TEST(VoiceRecorder, DeviceRecorderWithNothingRunning) {
    // Counts the calls of the reducer. At the end it must be exactly one: waveformSoFar reduces
    // even an empty list of levels, while stop, cancel, pause and resume with nothing running do
    // not.
    int reduced = 0;
    auto recorder = makeDeviceVoiceRecorder(
        {[](double db) { return db; }, [&](const std::vector<double>&) {
             ++reduced;
             return std::vector<int>{};
         }});
    EXPECT_EQ(run(recorder->stop()), std::nullopt);
    run(recorder->cancel());
    run(recorder->pause());
    run(recorder->resume());
    EXPECT_TRUE(recorder->waveformSoFar().empty());
    EXPECT_EQ(reduced, 1);
}

TEST(VoiceRecorder, WithoutAMicrophoneTheStartFails) {
    // The failure can be provoked only where no input device exists, so other machines skip the
    // test.
    if (!QMediaDevices::audioInputs().isEmpty()) GTEST_SKIP() << "this machine has a microphone";
    auto recorder = makeDeviceVoiceRecorder({[](double db) { return db; }, [](const std::vector<double>&) {
                                                 return std::vector<int>{};
                                             }});
    EXPECT_THROW(run(recorder->start()), std::runtime_error);
    // Nothing was left recording.
    EXPECT_EQ(run(recorder->stop()), std::nullopt);
    if (QMediaDevices::videoInputs().isEmpty()) {
        EXPECT_EQ(run(makeDeviceRoundRecorder()->start()), RoundStart::noCamera);
    }
}

TEST(VoiceRecorder, RecordingsGoToAFolderOfTheirOwn) {
    EXPECT_TRUE(recordingsFolder().endsWith(QStringLiteral("/recordings")));
    EXPECT_FALSE(recordingsFolder().startsWith(QStringLiteral("/tmp")));
}

TEST(VoiceRecorder, EveryDeviceStepRunsOnTheRecordersOwnThread) {
    TempDir dir;
    // Shared, because the microphone writes its notes on another thread and the test still reads
    // them after the recorder has gone.
    auto notes = std::make_shared<MicNotes>();
    MicScript script;
    // Traced through plainForms: -50, -25 and 0 dBFS become levels 0, 0.5 and 1, then samples 0,
    // 512 and 1024.
    script.levels = {-50, -25, 0};
    auto recorder = makeVoiceRecorder(fakeMicrophone(notes, script, dir.path()), plainForms());
    std::vector<double> heard;
    const auto listening = recorder->amplitude().listen([&](const double& level) { heard.push_back(level); });

    EXPECT_EQ(run(recorder->start()), VoiceStart::started);
    // The levels arise on the recorder's thread and reach the listener through this thread's loop,
    // so the loop has to run until all three have arrived.
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard, (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(recorder->waveformSoFar(), (std::vector<int>{0, 512, 1024}));
    run(recorder->pause());
    run(recorder->resume());
    const auto recording = run(recorder->stop());
    ASSERT_TRUE(recording.has_value());
    EXPECT_TRUE(recording->path.startsWith(dir.path() + QStringLiteral("/voice-")));
    EXPECT_TRUE(recording->path.endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(QFile::exists(recording->path));
    EXPECT_EQ(recording->waveform, (std::vector<int>{0, 512, 1024}));
    EXPECT_GT(recording->duration.count(), 0);

    // The reset comes before the notes are read: it returns only when the device has been
    // destroyed, so "gone" is already the last entry.
    recorder.reset();
    EXPECT_EQ(notes->names(), (std::vector<std::string>{"made", "open", "pause", "resume", "close", "gone"}));
    const auto threads = notes->threads();
    // One thread in the set means that making, opening, closing and destroying the device all
    // happened in the same place; the next check tells that it was not the test's thread.
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), QThread::currentThread());
}

TEST(VoiceRecorder, ACancelledRecordingLeavesNoFile) {
    TempDir dir;
    auto notes = std::make_shared<MicNotes>();
    auto recorder = makeVoiceRecorder(fakeMicrophone(notes, {}, dir.path()), plainForms());
    EXPECT_EQ(run(recorder->start()), VoiceStart::started);
    EXPECT_EQ(filesIn(dir).size(), 1);
    run(recorder->cancel());
    // The file was there while recording, so its absence now is the work of cancel. The stop that
    // follows finds nothing to return.
    EXPECT_TRUE(filesIn(dir).isEmpty());
    EXPECT_EQ(run(recorder->stop()), std::nullopt);
}

TEST(VoiceRecorder, AFailedOpenThrowsAndLeavesNothingRecording) {
    TempDir dir;
    auto notes = std::make_shared<MicNotes>();
    MicScript script;
    script.fails = true;
    // A level is scripted although the open fails, so that the count of zero below shows that none
    // is reported from a failed start.
    script.levels = {-10};
    auto recorder = makeVoiceRecorder(fakeMicrophone(notes, script, dir.path()), plainForms());
    int heard = 0;
    const auto listening = recorder->amplitude().listen([&](const double&) { ++heard; });
    EXPECT_THROW(run(recorder->start()), std::runtime_error);
    EXPECT_EQ(run(recorder->stop()), std::nullopt);
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

// Ends when the start does, however it ends.
QCoro::Task<void> startOf(VoiceRecorder& recorder, bool& ended) {
    try {
        co_await recorder.start();
    } catch (...) {
    }
    ended = true;
}

TEST(VoiceRecorder, GoingWhileAnOpenIsUnderWayWaitsForItAndTouchesNothing) {
    TempDir dir;
    auto notes = std::make_shared<MicNotes>();
    MicScript script;
    // The slow open leaves time to destroy the recorder in the middle of it.
    script.openTakes = 300ms;
    auto recorder = makeVoiceRecorder(fakeMicrophone(notes, script, dir.path()), plainForms());
    TaskScope tasks;
    bool ended = false;
    tasks.spawn(startOf(*recorder, ended));
    // Without this wait the reset could come before the device has begun to open, and the case
    // under test would not occur.
    ASSERT_TRUE(spinUntil([&] { return notes->opening.load(); }));
    EXPECT_FALSE(ended);

    recorder.reset();
    // "gone" comes after "open", and the list is complete as soon as reset returns: the destructor
    // waited for the open to finish. No "close" is noted.
    EXPECT_EQ(notes->names(), (std::vector<std::string>{"made", "open", "gone"}));
    // The waiting start ends on this thread's loop, after its recorder went.
    EXPECT_TRUE(spinUntil([&] { return ended; }));
}

// A camera that notes its steps and the thread of each.
class FakeCamera final : public RoundDevice {
public:
    FakeCamera(std::shared_ptr<MicNotes> notes, QString folder) : notes_(std::move(notes)), folder_(std::move(folder)) {}
    RoundStart open(const QString& path, bool front) override {
        notes_->note(front ? "open front" : "open back");
        // Numbered: two starts in one millisecond get one name.
        made_ = QDir(folder_).filePath(QString::number(++opened_) + QLatin1Char('-') + QFileInfo(path).fileName());
        QFile file(made_);
        // A real file is written, so that the test can see whether a cancel removes it from the
        // folder.
        if (file.open(QIODevice::WriteOnly)) file.write("mp4");
        return RoundStart::started;
    }
    // Hands over the path and forgets it. The file stays on disk: deleting it after a cancel is
    // left to the recorder.
    std::optional<QString> close() override {
        notes_->note("close");
        return std::exchange(made_, QString());
    }
    void flip(bool front) override { notes_->note(front ? "flip front" : "flip back"); }

private:
    std::shared_ptr<MicNotes> notes_;
    QString folder_;
    QString made_;
    int opened_ = 0;
};

TEST(VoiceRecorder, TheRoundRecordersCameraRunsOnItsOwnThread) {
    TempDir dir;
    auto notes = std::make_shared<MicNotes>();
    // The factory captures by reference, so notes and dir are declared before the recorder and
    // outlive it.
    auto recorder = makeRoundRecorder([&] { return std::make_unique<FakeCamera>(notes, dir.path()); });
    EXPECT_EQ(run(recorder->start()), RoundStart::started);
    run(recorder->flip());
    const auto recording = run(recorder->stop());
    ASSERT_TRUE(recording.has_value());
    // The "1-" is the fake's own count of opens; the rest of the name was chosen by the recorder.
    EXPECT_TRUE(recording->path.startsWith(dir.path() + QStringLiteral("/1-round-")));
    EXPECT_TRUE(recording->path.endsWith(QStringLiteral(".mp4")));
    // The next one starts on the camera it was flipped to, and a cancel removes it.
    EXPECT_EQ(run(recorder->start()), RoundStart::started);
    run(recorder->cancel());
    // The second open made a file starting with "2-". Only the first recording is left, so cancel
    // removed its own file and no other.
    EXPECT_EQ(filesIn(dir), QStringList{QFileInfo(recording->path).fileName()});

    recorder.reset();
    // The flip is remembered across recordings: the first opens the front camera, the second the
    // back one. For the device a cancel is an ordinary "close", the same as a stop.
    EXPECT_EQ(notes->names(), (std::vector<std::string>{"open front", "flip back", "close", "open back", "close"}));
    const auto threads = notes->threads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), QThread::currentThread());
}

} // namespace
} // namespace tolm::test::voice_recorder_cases
