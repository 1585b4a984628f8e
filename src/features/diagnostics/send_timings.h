#pragma once
// Times what happens between the tap on send and the sent message's row:
// when the row came, when the send flight drew its first frame, how the send
// ended, how often the message list was rebuilt, the frames drawn and the
// stalls of the UI thread. The last 10 sends stay for the diagnostics report,
// and flights are switched off for the run once three in a row stuttered.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace tolm {

using TraceTime = std::int64_t;  // microseconds on the trace clock

struct SendFrame {
    TraceTime at = 0;  // when the frame's build began
    TraceTime build = 0;
    TraceTime raster = 0;
};

struct SendStall {
    TraceTime at = 0;      // the poll tick before the stall
    TraceTime length = 0;  // without a tick
    // What ran in it, largest first.
    std::vector<std::pair<QString, TraceTime>> ran;
};

struct SendHole {
    TraceTime length = 0;
    TraceTime start = 0;
};

struct SendRecord {
    QDateTime wallTime;
    TraceTime tapAt = 0;
    std::optional<TraceTime> rowAt;
    std::optional<TraceTime> flightAt;
    std::optional<TraceTime> endedAt;
    QString how = QStringLiteral("on its way");
    int lists = 0;
    QString notes;
    std::vector<SendFrame> frames;
    std::vector<SendStall> stalls;

    static constexpr std::size_t kMaxFrames = 240;
    static constexpr std::size_t kMaxStalls = 12;

    // Frames of the flight whose build or draw took over 24 ms.
    int slowInFlight() const;
    // Gaps of over 32 ms between frames, from the tap to the end.
    std::vector<SendHole> holes() const;
    QStringList lines() const;
};

// Reports every window update the UI thread hands on, timed as one frame,
// until the returned function is called.
std::function<void()> watchWindowFrames(std::function<void(const SendFrame&)> report);

class SendTimings {
public:
    using Clock = std::function<TraceTime()>;
    // The names of the timing spans that overlapped [from, to) with their
    // overlap, largest first.
    using SpansDuring = std::function<std::vector<std::pair<QString, TraceTime>>(TraceTime from, TraceTime to)>;
    // Starts reporting frames to the callback; the returned function stops it.
    using FrameSource = std::function<std::function<void()>(std::function<void(const SendFrame&)>)>;

    struct Links {
        Clock clock;
        bool polling = true;
        SpansDuring spansDuring;
        FrameSource frames;
    };

    explicit SendTimings(Links links);
    ~SendTimings();
    SendTimings(const SendTimings&) = delete;
    SendTimings& operator=(const SendTimings&) = delete;

    // The process's one instance (UI thread); it does not poll in test runs.
    static SendTimings& shared();

    void tapped(const QString& note);
    std::optional<TraceTime> flightStarted();
    std::optional<TraceTime> rowCame();
    void note(const QString& text);
    void listChanged();
    void ended(bool flew, std::optional<QString> how = std::nullopt);
    bool weak();
    QString report() const;

    // The poll tick and the frame report (called by the timer and the frame
    // source; tests call them directly).
    void turn();
    void frame(const SendFrame& frame);

    const std::vector<SendRecord>& records() const { return records_; }
    const std::optional<SendRecord>& open() const { return open_; }
    bool polling() const { return poll_ != nullptr; }
    bool watchingFrames() const { return static_cast<bool>(stopFrames_); }

    static constexpr std::size_t kKeptSends = 10;

private:
    void close();
    void stopPoll();

    Links links_;
    std::vector<SendRecord> records_;
    std::optional<SendRecord> open_;
    std::unique_ptr<QTimer> poll_;
    std::function<void()> stopFrames_;
    TraceTime lastTurn_ = 0;
    bool weakSeen_ = false;
};

} // namespace tolm
