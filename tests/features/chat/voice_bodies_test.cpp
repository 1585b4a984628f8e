// What the voice and music bodies show of the playback: the played bars,
// the progress over the note's own length, the seek bar's fractions and
// the music time line in each state.

#include "features/chat/voice_bodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tolm::bubble {
namespace {

using namespace std::chrono_literals;

// The left edge of bar i lies at i / 32, and the progress has to be greater than it. Bar 16 starts
// at exactly 0.5, so at 0.5 the bars 0 to 15 are played, sixteen in all, and bar 16 joins at 0.51.
// For the same reason no bar is played at progress 0.
TEST(VoiceBodies, ABarTurnsPlayedOnceTheProgressPassesItsLeftEdge) {
    int playedAtHalf = 0;
    for (int i = 0; i < 32; ++i) playedAtHalf += barPlayed(i, 32, 0.5) ? 1 : 0;
    EXPECT_EQ(playedAtHalf, 16);
    EXPECT_TRUE(barPlayed(15, 32, 0.5));
    EXPECT_FALSE(barPlayed(16, 32, 0.5));
    EXPECT_TRUE(barPlayed(16, 32, 0.51));
    EXPECT_FALSE(barPlayed(0, 32, 0));
    EXPECT_TRUE(barPlayed(31, 32, 1));
}

// A length that is zero or unknown gives 0 and is never divided by.
TEST(VoiceBodies, TheProgressIsThePositionOverTheNotesOwnLength) {
    EXPECT_DOUBLE_EQ(voiceProgress(1500ms, 3000ms), 0.5);
    EXPECT_DOUBLE_EQ(voiceProgress(4000ms, 3000ms), 1.0);  // a player that runs past the length
    EXPECT_DOUBLE_EQ(voiceProgress(1500ms, 0ms), 0.0);
    EXPECT_DOUBLE_EQ(voiceProgress(1500ms, std::nullopt), 0.0);
}

// Six pixels on each side do not count: a bar 112 wide has 112 - 12 = 100 to seek on, so x = 56
// gives (56 - 6) / 100 = 0.5. Widths of 12 and 10 leave nothing or less, and the answer is 0
// instead of a division by zero.
TEST(VoiceBodies, SeekFractionsClampOnTheMarginsAndANarrowBarGivesZero) {
    EXPECT_DOUBLE_EQ(seekFraction(0, 112), 0.0);
    EXPECT_DOUBLE_EQ(seekFraction(6, 112), 0.0);
    EXPECT_DOUBLE_EQ(seekFraction(56, 112), 0.5);
    EXPECT_DOUBLE_EQ(seekFraction(106, 112), 1.0);
    EXPECT_DOUBLE_EQ(seekFraction(112, 112), 1.0);
    EXPECT_DOUBLE_EQ(seekFraction(5, 12), 0.0);
    EXPECT_DOUBLE_EQ(seekFraction(5, 10), 0.0);
}

// A loading track shows bytes if its fraction is known: 0.25 of 2 MiB is 512 KB. A playing one
// shows position and length, where the length may come from the track or from the player. When
// neither has one, the line falls back to the size, and without a size it is empty.
TEST(VoiceBodies, TheMusicTimeLineInEachState) {
    ChatMessage track;
    track.kind = MessageKind::audio;
    track.attachment = Attachment{};
    track.attachment->size = 2 * 1024 * 1024;
    track.attachment->duration = 95000ms;
    ChatMessage sizeOnly = track;
    sizeOnly.attachment->duration.reset();
    ChatMessage bare;
    bare.kind = MessageKind::audio;
    const VoiceRowState loading{false, true, 0.25, 0ms, std::nullopt};
    const VoiceRowState loadingNoFraction{false, true, std::nullopt, 0ms, std::nullopt};
    const VoiceRowState playing{true, false, std::nullopt, 61000ms, std::nullopt};
    const VoiceRowState playerKnows{true, false, std::nullopt, 5000ms, 200000ms};
    const struct {
        const ChatMessage* message;
        std::optional<VoiceRowState> state;
        QString line;
    } cases[] = {
        {&track, std::nullopt, QStringLiteral("1:35")},
        {&sizeOnly, std::nullopt, QStringLiteral("2.0 MB")},
        {&bare, std::nullopt, QString()},
        {&track, loading, QStringLiteral("512.0 KB / 2.0 MB")},
        {&track, loadingNoFraction, QStringLiteral("1:35")},
        {&track, playing, QStringLiteral("1:01 / 1:35")},
        {&sizeOnly, playerKnows, QStringLiteral("0:05 / 3:20")},  // the player's length replaces the size
        {&sizeOnly, playing, QStringLiteral("2.0 MB")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(musicTimeLine(*c.message, c.state, false), c.line)
            << (c.state ? int(c.state->loading) : -1) << " " << c.line.toStdString();
}

// Both ends of the arc are kept within one turn, so the end can be the smaller number; adding 360
// then gives the true sweep. An arc from 350 to 30 degrees covers 30 - 350 + 360 = 40. A thousand
// steps sample the cycle closely enough to find its least sweep within half a degree.
TEST(TranscribeSpinner, TheRunningOutlineNeverCoversLessThanFortyNorMoreThanTwoHundredSeventyDegrees) {
    double least = 360, most = 0;
    for (int i = 0; i <= 1000; ++i) {
        const SpinnerArc arc = transcribeSpinnerArc(i / 1000.0);
        ASSERT_GE(arc.start, 0);
        ASSERT_LT(arc.start, 360);
        ASSERT_GE(arc.end, 0);
        ASSERT_LT(arc.end, 360);
        double sweep = arc.end - arc.start;
        if (sweep < 0) sweep += 360;
        least = std::min(least, sweep);
        most = std::max(most, sweep);
    }
    EXPECT_NEAR(least, 40, 0.5);
    EXPECT_LE(most, 270 + 1e-6);
    EXPECT_GT(most, 200) << "the segment grows in each of its four steps";
    // A cycle ends where it began.
    const SpinnerArc first = transcribeSpinnerArc(0), last = transcribeSpinnerArc(1);
    EXPECT_NEAR(std::fmod(last.start - first.start + 360, 360), 0, 1e-6);
}

// Empty text means two things: nothing yet while the transcript is running, and no words once it
// is finished. The notice belongs to the second case alone.
TEST(TranscribeSpinner, AFinishedEmptyTranscriptSaysNoWordsWereRecognised) {
    EXPECT_EQ(transcriptText(TranscriptState{true, false, QString(), true}, false), QStringLiteral("No words recognized."));
    EXPECT_EQ(transcriptText(TranscriptState{true, false, QString(), true}, true),
              QStringLiteral("Не удалось распознать речь."));
    EXPECT_EQ(transcriptText(TranscriptState{true, true, QString(), false}, false), QString()) << "still coming";
    EXPECT_EQ(transcriptText(TranscriptState{true, false, QStringLiteral("hi"), true}, false), QStringLiteral("hi"));
}

} // namespace
} // namespace tolm::bubble
