/*
 * Compares localTime and localDate with what QDateTime's own toLocalTime gives while the TZ
 * variable is switched between zones. The tests that name a zone hold a ZoneScope, which sets the
 * variable and puts the earlier state back when it ends. TZ belongs to the whole process, so the
 * zones are tried one after another, and the order of the readings is part of what is checked.
 */
#include "widgets/texts/local_time.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tolm;

namespace {

// Sets TZ for the test's span and puts it back after.
class ZoneScope {
public:
    // Both members are filled before the body overwrites TZ. qgetenv gives an empty array for an
    // unset variable as well as for an empty one, so had_ is what lets the destructor tell the two
    // apart.
    explicit ZoneScope(std::optional<QByteArray> zone) : before_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        set(zone);
    }
    ~ZoneScope() { set(had_ ? std::optional<QByteArray>(before_) : std::nullopt); }
    // Static, so a test can change zones while one ZoneScope still holds the state to go back to.
    // nullopt removes the variable instead of setting it to an empty value.
    static void set(const std::optional<QByteArray>& zone) {
        if (zone) qputenv("TZ", *zone);
        else qunsetenv("TZ");
    }

private:
    QByteArray before_;
    bool had_;
};

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The reading agrees with the library's own conversion in every part a
// screen shows.
void expectSameReading(const QDateTime& t, const char* what) {
    const QDateTime want = t.toLocalTime();
    const QDateTime got = localTime(t);
    EXPECT_EQ(got.date(), want.date()) << what;
    EXPECT_EQ(got.time(), want.time()) << what;
    // Date and time alone are ambiguous when clocks go back: in Berlin 00:30 and 01:30 UTC on 25
    // October both read 02:30. The offsets, 7200 and 3600 seconds, tell them apart.
    EXPECT_EQ(got.offsetFromUtc(), want.offsetFromUtc()) << what;
    EXPECT_EQ(got.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << what;
    EXPECT_EQ(localDate(t), want.date()) << what;
}

TEST(LocalTime, ReadsEveryInstantAsTheZoneDoesAcrossClockChanges) {
    // Offsets that are not whole hours are covered too: Kathmandu is at +5:45, so 18:15 UTC is
    // 00:00 the next day, and Lord Howe drops from +11:00 to +10:30, so 14:59 UTC reads 01:59 and
    // 15:00 UTC reads 01:30.
    struct Case {
        const char* zone;
        QDateTime t;
        const char* what;
    } const cases[] = {
        // Berlin goes forward at 01:00 UTC on 29 March 2026 and back at 01:00 UTC on 25 October.
        {"Europe/Berlin", utc(2026, 3, 29, 0, 59, 59, 999), "the last moment of winter time"},
        {"Europe/Berlin", utc(2026, 3, 29, 1, 0), "the moment the clocks go forward"},
        {"Europe/Berlin", utc(2026, 3, 29, 1, 0, 0, 1), "just after"},
        {"Europe/Berlin", utc(2026, 3, 28, 23, 30), "the evening before, an hour from midnight"},
        {"Europe/Berlin", utc(2026, 10, 25, 0, 59, 59, 999), "the last moment of summer time"},
        {"Europe/Berlin", utc(2026, 10, 25, 1, 0), "the moment the clocks go back"},
        {"Europe/Berlin", utc(2026, 10, 25, 0, 30), "the first of the repeated half hours"},
        {"Europe/Berlin", utc(2026, 10, 25, 1, 30), "the second of them"},
        {"Europe/Berlin", utc(1995, 6, 1, 12, 0), "years back"},
        {"Europe/Berlin", utc(2045, 6, 1, 12, 0), "years ahead"},
        {"America/New_York", utc(2026, 3, 8, 6, 59), "New York before its change"},
        {"America/New_York", utc(2026, 3, 8, 7, 0), "New York after it"},
        {"Asia/Kathmandu", utc(2026, 1, 1, 18, 14), "a quarter-hour zone before its midnight"},
        {"Asia/Kathmandu", utc(2026, 1, 1, 18, 15), "its midnight"},
        {"Australia/Lord_Howe", utc(2026, 4, 4, 14, 59), "a half-hour change, before"},
        {"Australia/Lord_Howe", utc(2026, 4, 4, 15, 0), "after"},
        {"UTC", utc(2026, 3, 29, 1, 0), "a zone with no changes"},
    };
    for (const Case& c : cases) {
        ZoneScope zone(QByteArray(c.zone));
        expectSameReading(c.t, c.what);
    }
}

TEST(LocalTime, AKeptOffsetNeverReachesPastTheNextClockChange) {
    // Instants read one after another, each near the last: the offset kept
    // from one must not be used on the far side of a change.
    ZoneScope zone(QByteArray("Europe/Berlin"));
    // The order matters: the walk also steps back over a change, from 01:00 to 00:30 UTC on 29
    // March and from October to March, so an offset must be bounded on both sides.
    const std::vector<QDateTime> walk = {
        utc(2026, 3, 28, 12, 0), utc(2026, 3, 29, 0, 59, 59, 999), utc(2026, 3, 29, 1, 0),
        utc(2026, 3, 29, 0, 30), utc(2026, 3, 29, 2, 0),          utc(2026, 10, 25, 0, 59),
        utc(2026, 10, 25, 1, 1), utc(2026, 10, 24, 23, 0),        utc(2026, 3, 29, 0, 59, 59, 999),
    };
    for (const QDateTime& t : walk) expectSameReading(t, qPrintable(t.toString(Qt::ISODateWithMs)));
}

TEST(LocalTime, ANewZoneTakesEffectAtTheNextReading) {
    // One instant falls on two dates: 22:30 UTC is 00:30 on 2 July in Berlin (+2) but 18:30 on 1
    // July in New York (-4).
    const QDateTime t = utc(2026, 7, 1, 22, 30);
    struct Step {
        std::optional<QByteArray> zone;
        QDate day;
        QTime time;
    } const steps[] = {
        {QByteArray("Europe/Berlin"), QDate(2026, 7, 2), QTime(0, 30)},
        {QByteArray("America/New_York"), QDate(2026, 7, 1), QTime(18, 30)},
        {QByteArray("Asia/Tokyo"), QDate(2026, 7, 2), QTime(7, 30)},
        {QByteArray("UTC"), QDate(2026, 7, 1), QTime(22, 30)},
        {QByteArray("Europe/Berlin"), QDate(2026, 7, 2), QTime(0, 30)},
    };
    // Outlives the set calls below, so the state from before the test returns after the last step.
    ZoneScope scope(std::nullopt);
    for (const Step& s : steps) {
        ZoneScope::set(s.zone);
        EXPECT_EQ(localTime(t).date(), s.day) << s.zone.value_or("unset").constData();
        EXPECT_EQ(localTime(t).time(), s.time) << s.zone.value_or("unset").constData();
    }
    // Without TZ the system's own zone holds, as the library reads it.
    ZoneScope::set(std::nullopt);
    expectSameReading(t, "the system's zone");
}

TEST(LocalTime, AnInvalidInstantStaysInvalid) {
    // A default-constructed QDateTime is invalid, and neither function may turn it into a real
    // moment.
    EXPECT_FALSE(localTime(QDateTime()).isValid());
    EXPECT_FALSE(localDate(QDateTime()).isValid());
}

} // namespace
