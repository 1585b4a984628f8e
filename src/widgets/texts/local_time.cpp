#include "widgets/texts/local_time.h"

#include "base/clock.h"

#include <QByteArray>
#include <QTimeZone>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace tolm {

namespace {

// One thread's kept offsets, each valid for instants in [from, to) (ms since
// the epoch) while the zone is the one read.
class LocalOffset {
public:
    // The offset in seconds at the instant.
    qint64 at(qint64 ms) {
        renewIfTheZoneChanged();
        for (const Span& s : spans_)
            if (s.valid && ms >= s.from && ms < s.to) return s.offset;
        return look(ms);
    }

private:
    void renewIfTheZoneChanged() {
        const char* tz = std::getenv("TZ");
        const bool tzSet = tz != nullptr;
        const bool sameTz = tzSet == tzSet_ && (!tzSet || tz_ == tz);
        const auto now = std::chrono::steady_clock::now();
        if (sameTz && now - checked_ < std::chrono::seconds(1)) return;
        checked_ = now;
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (sameTz && zone == zone_) return;
        tzSet_ = tzSet;
        tz_ = tzSet ? QByteArray(tz) : QByteArray();
        zone_ = zone;
        for (Span& span : spans_) span.valid = false;
    }

    qint64 look(qint64 ms) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        const int offset = utc.toLocalTime().offsetFromUtc();
        // The span comes from the zone's own transitions, taken only where
        // the zone agrees with the conversion at the instant itself.
        const QTimeZone zone = QTimeZone::systemTimeZone();
        if (!zone.isValid() || zone.offsetFromUtc(utc) != offset) return offset;
        qint64 from = std::numeric_limits<qint64>::min(), to = std::numeric_limits<qint64>::max();
        if (zone.hasTransitions()) {
            const QTimeZone::OffsetData before = zone.previousTransition(utc.addMSecs(1));
            const QTimeZone::OffsetData after = zone.nextTransition(utc);
            if (before.atUtc.isValid()) from = before.atUtc.toMSecsSinceEpoch();
            if (after.atUtc.isValid()) to = after.atUtc.toMSecsSinceEpoch();
            if (from > ms || to <= ms) return offset;
        }
        // The oldest kept span gives way.
        spans_[next_] = Span{true, from, to, offset};
        next_ = (next_ + 1) % spans_.size();
        return offset;
    }

    struct Span {
        bool valid = false;
        qint64 from = 0, to = 0, offset = 0;
    };
    // A few spans: the instants read together (a row's time and now, the
    // days of a long history) often lie on both sides of a clock change.
    std::array<Span, 4> spans_{};
    std::size_t next_ = 0;
    bool tzSet_ = false;
    QByteArray tz_, zone_;
    std::chrono::steady_clock::time_point checked_{};
};

LocalOffset& offsets() {
    thread_local LocalOffset kept;
    return kept;
}

} // namespace

QDateTime localTime(const QDateTime& t) {
    if (!t.isValid()) return t.toLocalTime();
    const qint64 ms = t.toMSecsSinceEpoch();
    const qint64 offset = offsets().at(ms);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, int(offset));
}

QDate localDate(const QDateTime& t) { return localTime(t).date(); }

QDateTime localNow(const Clock& clock) {
    if (dynamic_cast<const SystemClock*>(&clock)) return localTime(QDateTime::currentDateTimeUtc());
    return clock.now();
}

} // namespace tolm
