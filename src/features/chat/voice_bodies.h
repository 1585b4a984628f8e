#pragma once
// The voice note and music bodies of a message row: how the one playback
// of the app stands for a row, and the painting of the play disc, the
// waveform with its played part, the speed label, the music lines and the
// seek bar over the row's cached rectangles.

#include "data/models.h"
#include "features/media/voice_transcriptions.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QPainter;

namespace tolm {

struct Theme;

namespace bubble {

// The playback of one message as its row shows it; none: idle.
struct VoiceRowState {
    bool playing = false;
    bool loading = false;                // the file is on its way
    std::optional<double> progress;      // the download's fraction while loading
    std::chrono::milliseconds position{0};
    std::optional<std::chrono::milliseconds> duration;  // as the player found it

    bool operator==(const VoiceRowState&) const = default;
};

struct VoiceStates {
    std::function<std::optional<VoiceRowState>(const QString& eventId)> of;
    double voiceSpeed = 1;  // the settings' voice speed, on the label
    // Whether a transcription back end is built: the button shows only then.
    bool transcribe = false;
    double spin = 0;  // the loading arc's turn, 0..1
    // A music seek bar being dragged: its message and where the finger is.
    QString draggedId;
    std::optional<double> dragged;

    // The transcript of a voice note or round video, none before the first tap.
    std::function<std::optional<TranscriptState>(const QString& eventId)> transcripts;
    double transcribeSpin = 0;  // the running outline's place in its 7.2 s cycle, 0..1

    std::optional<VoiceRowState> stateOf(const QString& eventId) const {
        return of ? of(eventId) : std::nullopt;
    }
    std::optional<TranscriptState> transcriptOf(const QString& eventId) const {
        return transcripts ? transcripts(eventId) : std::nullopt;
    }
};

// The text a shown transcript reads: its words, or the note that none were
// recognised in a finished empty one.
QString transcriptText(const TranscriptState& state, bool russian);
// The transcribe button by its name: what a tap on it does.
QString transcribeButtonLabel(bool open, bool russian);

// Where the running outline of a loading transcribe button stands, in
// degrees along the button's border from the middle of its top edge
// clockwise: start and end in [0, 360), the end wrapping past 360 when it
// is the smaller. value is the place in the cycle, 0..1.
struct SpinnerArc {
    double start = 0;
    double end = 0;
};
SpinnerArc transcribeSpinnerArc(double value);

// The transcribe button: a rounded box (background optional) with the
// transcription mark, its open form while the transcript shows, and the
// running outline while the text is being fetched.
struct TranscribeLook {
    QColor accent;
    std::optional<QColor> background;
    double radius = 8;
    bool open = false;
    bool loading = false;
    double spin = 0;
    double scale = 1;  // window pixels per app pixel: the mark and the edge's pen
};
void paintTranscribeButton(QPainter& p, const QRectF& box, const TranscribeLook& look);

// The played fraction of a note: the position over the attachment's length
// (the row's, not the player's), 0 without a length.
double voiceProgress(std::chrono::milliseconds position, std::optional<std::chrono::milliseconds> length);
// Whether bar i of count is played at the fraction: once the fraction
// passes its left edge.
bool barPlayed(int index, int count, double fraction);

// Where along a seek bar of a width a point falls, 0..1; 0 for a bar no
// wider than its two margins.
double seekFraction(double x, double width);

// The music body's time line: the fetched size while loading, the length
// (else the size) while not ready, else "position / length".
QString musicTimeLine(const ChatMessage& message, const std::optional<VoiceRowState>& state, bool russian);
// Ready: the current track, loaded; its seek bar shows then.
inline bool musicReady(const std::optional<VoiceRowState>& state) { return state && !state->loading; }

struct VoicePaint {
    const Theme* theme = nullptr;
    const ChatMessage* message = nullptr;
    std::optional<VoiceRowState> state;
    double voiceSpeed = 1;
    bool russian = false;
    double spin = 0;  // the loading arc's turn, 0..1
    QString performer;  // the music's second line while it does not play
    std::optional<double> seekValue;  // drawn in place of the played share while a drag runs
};

// The voice body over its parts: "voice-toggle", "waveform", the time under
// it, "voice-speed" while the note plays or is paused.
void paintVoiceBody(QPainter& p, const VoicePaint& v, const QRectF& disc, const QRectF& wave, const QRectF& speed);
// The music body over its parts: "music-disc", "music-title", the second
// line "music-performer" (the seek bar while ready) and "music-time".
void paintMusicBody(QPainter& p, const VoicePaint& v, const QRectF& disc, const QRectF& title, const QRectF& second,
                    const QRectF& time);
// The seek bar: a track, its played part and the knob.
void paintSeekBar(QPainter& p, const QRectF& r, double value, const QColor& track, const QColor& played,
                  double k = 1);

} // namespace bubble
} // namespace tolm
