#pragma once
// The local wall-clock reading of instants without a time-zone look-up for
// each one: the system zone's offset from UTC is kept for the span between
// two of its transitions (a clock change), so a reading is never wrong across
// one. The kept offsets are dropped when the zone changes: TZ is compared on
// every reading, the system's zone setting is read again at most once a
// second.

#include <QDate>
#include <QDateTime>

namespace tolm {

class Clock;

// t in the system's local time, as toLocalTime gives it (the same date,
// time and offset; held as an offset from UTC). An invalid t stays invalid.
QDateTime localTime(const QDateTime& t);
// The local calendar day of t.
QDate localDate(const QDateTime& t);
// The clock's now in local time: the system clock's read in UTC and turned
// local by the kept offset (the library's local now looks the zone up each
// time); another clock's as it gives it.
QDateTime localNow(const Clock& clock);

} // namespace tolm
