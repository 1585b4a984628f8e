/*
 * Records one send at a time as a timeline in microseconds and turns the kept ones into report
 * text. tapped() opens a record and starts two sources: a poll timer whose late ticks reveal
 * stalls through turn(), and an application event filter that times window updates and feeds
 * frame(). The other calls stamp or count into the open record and do nothing without one. A later
 * tap or a late frame moves the record to the finished ones, which weak() judges and report()
 * prints together with the open one.
 */
#include "features/diagnostics/send_timings.h"

#include "base/spans.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

constexpr TraceTime kStall = 32'000;
constexpr TraceTime kSlowFrame = 24'000;
constexpr TraceTime kAfterEnd = 400'000;
constexpr TraceTime kPollFor = 3'000'000;
constexpr int kPollMs = 4;

TraceTime traceNow() { return Spans::traceNow(); }

QString ms(std::optional<TraceTime> v) {
    if (!v) return QStringLiteral("-");
    return QString::number(static_cast<double>(*v) / 1000.0, 'f', 1);
}

QString whole(TraceTime v) {
    return QString::number(static_cast<long long>(std::llround(static_cast<double>(v) / 1000.0)));
}

std::optional<TraceTime> since(std::optional<TraceTime> at, TraceTime tap) {
    if (!at) return std::nullopt;
    return *at - tap;
}

// Gives length@start in whole milliseconds after the tap, then what ran: a stall of 48,000 that
// began 120,000 after the tap starts with "48@120". Spans under 1 ms are skipped and at most five
// are named; as the spans come largest first, these are the longest. A question mark says that no
// span accounts for the stall.
QString stallText(const SendStall& stall, TraceTime tapAt) {
    QStringList names;
    for (const auto& [name, micros] : stall.ran) {
        if (micros < 1000) continue;
        if (names.size() == 5) break;
        names << name + QLatin1Char(' ') + whole(micros);
    }
    return whole(stall.length) + QLatin1Char('@') + whole(stall.at - tapAt) + QStringLiteral(" (") +
           (names.isEmpty() ? QStringLiteral("?") : names.join(QStringLiteral(", "))) + QLatin1Char(')');
}

// One frame is one window update handled on the UI thread: the update is
// taken from the queue and handed on, timed.
class FrameFilter final : public QObject {
public:
    explicit FrameFilter(std::function<void(const SendFrame&)> report) : report_(std::move(report)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || handing_ || !isWindow(watched)) return false;
        const TraceTime start = traceNow();
        // sendEvent() runs the application's event filters again, this one included; the flag lets
        // that second pass through to the receiver. Without it the filter would call itself
        // without end.
        handing_ = true;
        QCoreApplication::sendEvent(watched, event);
        handing_ = false;
        // The time covers the whole handling of the update, so it all goes into build and raster
        // stays 0.
        report_(SendFrame{start, 0, traceNow() - start});
        // The event was already delivered above; returning false would deliver it a second time.
        return true;
    }

private:
    // Widgets get their updates posted to the top-level widget, other
    // windows to the window itself.
    static bool isWindow(QObject* object) {
        if (object->isWidgetType()) return static_cast<QWidget*>(object)->isWindow();
        return qobject_cast<QWindow*>(object) != nullptr;
    }

    std::function<void(const SendFrame&)> report_;
    bool handing_ = false;
};

} // namespace

std::function<void()> watchWindowFrames(std::function<void(const SendFrame&)> report) {
    auto* app = QCoreApplication::instance();
    if (!app) return [] {};
    auto* filter = new FrameFilter(std::move(report));
    app->installEventFilter(filter);
    return [filter] {
        if (auto* a = QCoreApplication::instance()) a->removeEventFilter(filter);
        // The stop may be called from inside the filter's own report, as when frame() closes the
        // record, so the filter has to outlive the current call.
        filter->deleteLater();
    };
}


int SendRecord::slowInFlight() const {
    if (!flightAt) return 0;
    int slow = 0;
    for (const auto& f : frames) {
        // Without an end yet, frames count up to the latest one; a frame that began exactly at the
        // flight's start or end is included.
        if (f.at < *flightAt || (endedAt && f.at > *endedAt)) continue;
        if (f.build > kSlowFrame || f.raster > kSlowFrame) ++slow;
    }
    return slow;
}

std::vector<SendHole> SendRecord::holes() const {
    std::vector<SendHole> out;
    TraceTime previous = tapAt;
    for (const auto& f : frames) {
        // Checks the frame before, not this one, so a gap that began before the end counts in full
        // even if its closing frame came later. With the tap at 0, frames at 10,000 and 60,000 and
        // the end at 40,000, the hole is 50,000 long from 10,000.
        if (endedAt && *endedAt < previous) break;
        if (f.at - previous > kStall) out.push_back({f.at - previous, previous});
        previous = f.at;
    }
    return out;
}

QStringList SendRecord::lines() const {
    TraceTime buildSum = 0, buildMax = 0, rasterSum = 0, rasterMax = 0;
    for (const auto& f : frames) {
        buildSum += f.build;
        rasterSum += f.raster;
        buildMax = std::max(buildMax, f.build);
        rasterMax = std::max(rasterMax, f.raster);
    }
    const auto count = static_cast<TraceTime>(frames.size());
    const TraceTime buildMean = count ? buildSum / count : 0;
    const TraceTime rasterMean = count ? rasterSum / count : 0;

    QString head = wallTime.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" row ") + ms(since(rowAt, tapAt)) +
                   QStringLiteral(" fly ") + ms(since(flightAt, tapAt)) + QLatin1Char(' ') + how + QLatin1Char(' ') +
                   ms(since(endedAt, tapAt)) + QStringLiteral(" | ") + QString::number(frames.size()) +
                   QStringLiteral(" frames, b ") + ms(buildMean) + QStringLiteral(" max ") + ms(buildMax) +
                   QStringLiteral(", r ") + ms(rasterMean) + QStringLiteral(" max ") + ms(rasterMax) +
                   QStringLiteral(", slow in flight ") + QString::number(slowInFlight()) + QStringLiteral(", lists ") +
                   QString::number(lists);
    if (!notes.isEmpty()) head += QStringLiteral(" | ") + notes;
    QStringList out{head};
    if (!frames.empty()) {
        QStringList b, r, at, holeTexts;
        for (const auto& f : frames) {
            b << whole(f.build);
            r << whole(f.raster);
            at << whole(f.at - tapAt);
        }
        for (const auto& h : holes()) holeTexts << whole(h.length) + QLatin1Char('@') + whole(h.start - tapAt);
        out << QStringLiteral(" b ") + b.join(QLatin1Char(' '));
        out << QStringLiteral(" r ") + r.join(QLatin1Char(' '));
        out << QStringLiteral(" at ") + at.join(QLatin1Char(' '));
        out << QStringLiteral(" holes: ") +
                   (holeTexts.isEmpty() ? QStringLiteral("none") : holeTexts.join(QLatin1Char(' ')));
    }
    QStringList stallTexts;
    for (const auto& s : stalls) stallTexts << stallText(s, tapAt);
    out << QStringLiteral(" stalls: ") + (stallTexts.isEmpty() ? QStringLiteral("none") : stallTexts.join(QStringLiteral(", ")));
    return out;
}

SendTimings::SendTimings(Links links) : links_(std::move(links)) {
    if (!links_.clock) links_.clock = traceNow;
    if (!links_.frames) links_.frames = watchWindowFrames;
    if (!links_.spansDuring)
        links_.spansDuring = [](TraceTime from, TraceTime to) { return Spans::shared().during(from, to); };
}

SendTimings::~SendTimings() {
    stopPoll();
    if (auto stop = std::exchange(stopFrames_, nullptr)) stop();
}

// Allocated once and not deleted, so the destructor does not run at exit. The empty links get
// their defaults in the constructor.
SendTimings& SendTimings::shared() {
    // A test run of the app (offscreen) does not wake the UI thread every 4 ms.
    static auto* one = new SendTimings(Links{{}, qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"), {}, {}});
    return *one;
}

void SendTimings::tapped(const QString& note) {
    // Finishes a send still open, so a second tap files the first record as it stands and only one
    // record is open at a time.
    close();
    SendRecord record;
    record.wallTime = QDateTime::currentDateTime();
    record.tapAt = links_.clock();
    record.notes = note;
    open_ = std::move(record);
    lastTurn_ = open_->tapAt;
    if (links_.polling) {
        poll_ = std::make_unique<QTimer>();
        poll_->setInterval(kPollMs);
        QObject::connect(poll_.get(), &QTimer::timeout, [this] { turn(); });
        poll_->start();
    }
    if (!stopFrames_) stopFrames_ = links_.frames([this](const SendFrame& f) { frame(f); });
}

void SendTimings::stopPoll() {
    // Deleted later: the timer may be the one calling us.
    if (poll_) poll_.release()->deleteLater();
}

void SendTimings::close() {
    stopPoll();
    if (open_) {
        records_.push_back(std::move(*open_));
        open_.reset();
        if (records_.size() > kKeptSends) records_.erase(records_.begin());
    }
    if (auto stop = std::exchange(stopFrames_, nullptr)) stop();
}

void SendTimings::turn() {
    if (!open_) {
        stopPoll();
        return;
    }
    const TraceTime now = links_.clock();
    // Each tick replaces the last one, so the gap is the time the thread did not get back to this
    // timer: ticks at 100,000 and 150,000 give a stall of 50,000 that starts at 100,000.
    const TraceTime previous = std::exchange(lastTurn_, now);
    const TraceTime gap = now - previous;
    if (gap > kStall && open_->stalls.size() < SendRecord::kMaxStalls) {
        SendStall stall{previous, gap, {}};
        if (links_.spansDuring) stall.ran = links_.spansDuring(previous, now);
        open_->stalls.push_back(std::move(stall));
    }
    // Only the polling ends here, 3 s after the tap or 0.4 s after the end; the record stays open
    // until a later frame or tap closes it.
    if (now > open_->tapAt + kPollFor || (open_->endedAt && now > *open_->endedAt + kAfterEnd)) stopPoll();
}

void SendTimings::frame(const SendFrame& f) {
    if (!open_) return;
    if (f.at < open_->tapAt) return;
    if (open_->endedAt && f.at > *open_->endedAt + kAfterEnd) {
        close();
        return;
    }
    if (open_->frames.size() >= SendRecord::kMaxFrames) return;
    open_->frames.push_back(f);
}

std::optional<TraceTime> SendTimings::flightStarted() {
    if (!open_) return std::nullopt;
    // The first call sets the time and later calls return it unchanged, so repeated drawing of the
    // flight does not move its start.
    if (!open_->flightAt) open_->flightAt = links_.clock();
    return open_->flightAt;
}

std::optional<TraceTime> SendTimings::rowCame() {
    if (!open_) return std::nullopt;
    if (!open_->rowAt) open_->rowAt = links_.clock();
    return open_->rowAt;
}

void SendTimings::note(const QString& text) {
    if (!open_ || open_->endedAt) return;
    open_->notes = open_->notes.isEmpty() ? text : open_->notes + QStringLiteral(", ") + text;
}

void SendTimings::listChanged() {
    if (!open_) return;
    // Rebuilds shortly after the end still belong to the send, in the same 0.4 s window as frames.
    if (open_->endedAt && links_.clock() > *open_->endedAt + kAfterEnd) return;
    ++open_->lists;
}

void SendTimings::ended(bool flew, std::optional<QString> how) {
    // The first end stands; a later call changes neither the time nor the wording.
    if (!open_ || open_->endedAt) return;
    open_->endedAt = links_.clock();
    open_->how = how ? *how : flew ? QStringLiteral("flew") : QStringLiteral("no flight");
}

// Looks at finished records with a flight only; sends without one neither count nor break the row.
// The last three must each have more than two slow frames: counts of 3, 5 and 4 give true, 3, 5
// and 2 give false. Once true it stays true, even after the records that proved it have been
// dropped.
bool SendTimings::weak() {
    if (weakSeen_) return true;
    std::vector<const SendRecord*> flown;
    for (const auto& r : records_)
        if (r.flightAt) flown.push_back(&r);
    if (flown.size() < 3) return false;
    weakSeen_ = std::all_of(flown.end() - 3, flown.end(), [](const SendRecord* r) { return r->slowInFlight() > 2; });
    return weakSeen_;
}

QString SendTimings::report() const {
    std::vector<const SendRecord*> sends;
    for (const auto& r : records_) sends.push_back(&r);
    // The open send comes last, with a dash for each time it does not have yet.
    if (open_) sends.push_back(&*open_);
    if (sends.empty()) return {};
    QString first = QStringLiteral(
        "ms; row, fly: from the tap to the message's row and to the first frame of its flight; lists: how often the "
        "chat was built anew; a frame's b build, r draw, at: when its build began after the tap");
    if (weakSeen_) first += QStringLiteral("; flights off: this phone stuttered");
    QStringList lines{first,
                      QStringLiteral(
                          "holes: no frame for so long @ since when after the tap, until the flight's end; stalls: the "
                          "app's thread did not turn for so long @ since when, and what of the app ran in it (chats: "
                          "the chat list made anew, messages: the open chat's, tap and send: the tap's own work, "
                          "after-sync and incoming: what follows a sync, handoff: what is left for a push, sdk-sync: "
                          "the SDK had a sync in hand, waits included). A hole without a stall is not this thread's: "
                          "the drawing, or the phone.")};
    for (const auto* r : sends) lines << r->lines();
    return lines.join(QLatin1Char('\n'));
}

} // namespace tolm
