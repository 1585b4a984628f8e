#pragma once
// The moving bodies of video messages in a row: the video bubble (its
// still or inline clip, the information pill with the length, size and the
// download button or ring, the play disc) and the round video (its circle,
// play button, loading ring, progress ring and duration pill). Both are
// painted over the row's cached layout from how their playback stands now.
// Element keys: "video-bubble", "video-info", "video-play", "video-upload",
// "video-pill-download", "video-pill-cancel", "video-muted"; "round-video",
// "round-play", "round-loading", "round-progress", "round-duration",
// "round-speed", "round-transcribe", "round-transcription".

#include "data/models.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class QPainter;

namespace tolm {

struct TextStyle;

namespace bubble {

struct RowContext;
struct RowLayout;

// A player of a message that runs now, as the row draws it.
struct InlineVideo {
    bool ready = false;
    bool failed = false;
    bool playing = false;
    bool loud = false;  // with sound (a round video tapped)
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};

    bool operator==(const InlineVideo&) const = default;
};

// How a video or round video message stands beside its download ring.
struct VideoRowState {
    bool onDevice = false;  // its file is here
    bool asking = false;    // a round video shows its play button
    bool loading = false;   // a round video's download runs
    std::optional<InlineVideo> player;

    bool operator==(const VideoRowState&) const = default;
};

// Whole seconds left: the player's length once it knows one, else the
// attachment's, minus the position, both cut to whole seconds; none
// without a length.
std::optional<std::chrono::seconds> videoTimeLeft(const std::optional<InlineVideo>& player,
                                                  std::optional<std::chrono::milliseconds> attachment);

// The pill's loading line: done / total, or a percentage (" 7%", "100%")
// when that is wider than the reference width less 48 (at the scale k).
QString videoLoadingText(double fraction, std::int64_t total, double referenceWidth, const TextStyle& style,
                         bool russian, double k = 1);

// The pill over a video bubble: at left 4, top 4 of the picture; its
// measures at the interface scale k (window pixels per app pixel).
struct VideoPill {
    std::optional<QString> time;
    std::optional<QString> size;
    bool muted = false;
    bool button = false;                 // download, or cancel while loading
    std::optional<double> load;          // a download runs: its fraction
    QRectF box;                          // empty: nothing drawn
};
VideoPill videoPillOf(const ChatMessage& message, const VideoRowState& state, std::optional<double> download,
                      const QRectF& picture, const TextStyle& style, bool russian, double k = 1);

// The tap area of the pill's button relative to the picture's top left.
QRectF videoPillButtonArea(double k = 1);

// Paints the marks over a video bubble's picture (the inline clip is drawn
// beneath by the row). small: an album tile too small for marks.
void paintVideoBubble(QPainter& p, const RowContext& context, const ChatMessage& message, const QRectF& picture,
                      bool small);

// Paints a round video's circle and marks in r, and from the row's layout
// the speed pill while it plays with sound, the transcribe button beside it
// and the transcript under it.
void paintRoundVideo(QPainter& p, const RowContext& context, const ChatMessage& message, const QRectF& r,
                     const RowLayout& layout);

// The progress ring of a round video that plays with sound: the arc from
// the top, the faint track and the knob while paused.
void paintRoundProgress(QPainter& p, const QRectF& r, double progress, bool paused, const QColor& color, double k = 1);

// The growth of a round video's circle on the phone look while it plays
// with sound: 0 small, 1 grown. A change moves from where it stands to the
// new end over 200 ms, easing out; without motion it stands there at once.
class RoundGrowth {
public:
    static constexpr double kMs = 200;
    void aim(bool grown, const QDateTime& now, bool motion);
    double at(const QDateTime& now) const;
    bool running(const QDateTime& now) const;
    bool grown() const { return grown_; }

private:
    bool grown_ = false;
    double from_ = 0;
    QDateTime start_;  // invalid: standing at its end
};

} // namespace bubble
} // namespace tolm
