// The recorders' device side: the level of a PCM block, the round recorder
// of a machine without camera, and a device recorder that has nothing to
// stop.

#include "platform/voice_recorder.h"
#include "support/run_task.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::voice_recorder_cases {
namespace {

TEST(VoiceRecorder, PeakDecibelsOfPcm) {
    struct Case {
        std::vector<qint16> samples;
        double db;
    };
    const std::vector<Case> cases = {
        {{0, -32768, 12}, 0.0},          // full scale, by its negative peak
        {{100, -16384, 16384}, -6.0206},  // half scale
        {{3277}, -20.0},                  // a tenth
    };
    for (const auto& c : cases) EXPECT_NEAR(peakDecibels(c.samples.data(), c.samples.size()), c.db, 1e-3);
    const std::vector<qint16> silence(441, 0);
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

} // namespace
} // namespace tolm::test::voice_recorder_cases
