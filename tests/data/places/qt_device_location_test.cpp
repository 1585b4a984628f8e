// The device's position through Qt Positioning: one fix per ask from the
// source, none for an error, a source that never answers, no source at all,
// or a coordinate that is no place on the earth.

#include "data/places/qt_device_location.h"

#include "support/run_task.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

namespace tolm::test {
namespace {

// What the fake source does when asked for a fix.
struct SourceScript {
    // With silence the request is counted and no signal follows, so the ask can end only by the
    // device's own time limit or by the device going away.
    enum class Answer { fix, error, silence };
    Answer answer = Answer::fix;
    QGeoCoordinate at;
    QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::AccessError;
    int asked = 0;
    // Set by the source's destructor, which is how a test sees that the device destroyed its
    // source. The script must therefore outlive the source.
    bool gone = false;
};

// A position source that answers on the next turn of the event loop as scripted.
class ScriptedPositionSource final : public QGeoPositionInfoSource {
public:
    ScriptedPositionSource(SourceScript& script, QObject* parent) : QGeoPositionInfoSource(parent), script_(script) {}
    ~ScriptedPositionSource() override { script_.gone = true; }

    // The overrides from here to stopUpdates() give the base class fixed answers; the scripted
    // behaviour is all in requestUpdate().
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int) override {
        ++script_.asked;
        SourceScript& s = script_;
        // The script is read when the timer fires, not when the request is made. Passing this as
        // the context drops the callback if the source is destroyed first. The time-out argument
        // is ignored, so a silent source doesn't report one itself.
        QTimer::singleShot(0, this, [this, &s] {
            if (s.answer == SourceScript::Answer::fix)
                Q_EMIT positionUpdated(QGeoPositionInfo(s.at, QDateTime::currentDateTimeUtc()));
            else if (s.answer == SourceScript::Answer::error)
                Q_EMIT errorOccurred(s.error);
        });
    }

private:
    SourceScript& script_;
};

// The factory keeps a reference to the script, so the script has to live longer than any device
// built with it. The source is created under whatever parent the device passes in.
QtDeviceLocation::MakeSource scriptedSource(SourceScript& script) {
    return [&script](QObject* parent) -> QGeoPositionInfoSource* { return new ScriptedPositionSource(script, parent); };
}

TEST(QtDeviceLocationTest, OneFixOrNone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using SourceAnswer = SourceScript::Answer;
    // Qt accepts latitudes from -90 to 90 and longitudes from -180 to 180, ends included, so (90,
    // -180) is a place. Longitude 200, 1e300 or NaN gives an invalid coordinate, which must come
    // out as no position even though the source did send a fix.
    const struct {
        const char* name;
        SourceAnswer answer;
        QGeoCoordinate at;
        QGeoPositionInfoSource::Error error;
        std::optional<GeoPoint> expected;
    } cases[] = {
        {"a fix", SourceAnswer::fix, QGeoCoordinate(48.8584, 2.2945), {}, GeoPoint{48.8584, 2.2945}},
        {"a fix at the pole", SourceAnswer::fix, QGeoCoordinate(90, -180), {}, GeoPoint{90, -180}},
        {"NaN degrees", SourceAnswer::fix, QGeoCoordinate(nan, nan), {}, std::nullopt},
        {"a NaN longitude", SourceAnswer::fix, QGeoCoordinate(10, nan), {}, std::nullopt},
        {"1e300 degrees", SourceAnswer::fix, QGeoCoordinate(1e300, 0), {}, std::nullopt},
        {"past the date line", SourceAnswer::fix, QGeoCoordinate(0, 200), {}, std::nullopt},
        {"no permission", SourceAnswer::error, {}, QGeoPositionInfoSource::AccessError, std::nullopt},
        {"the source closed", SourceAnswer::error, {}, QGeoPositionInfoSource::ClosedError, std::nullopt},
        {"the source's own time-out", SourceAnswer::error, {}, QGeoPositionInfoSource::UpdateTimeoutError, std::nullopt},
        {"a source that never answers", SourceAnswer::silence, {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Declared before the device so that it is destroyed after it: the source writes to the
        // script as it goes.
        SourceScript script;
        script.answer = c.answer;
        script.at = c.at;
        script.error = c.error;
        // The silent case waits out this limit in full, so it is kept short.
        QtDeviceLocation device(scriptedSource(script), std::chrono::milliseconds(100));
        // Two optionals are nested here. The outer one is empty if the ask never ended, the inner
        // one if it ended without a position.
        const auto got = runGuarded(device.position());
        ASSERT_TRUE(got) << c.name << ": the ask did not end";
        EXPECT_EQ(*got, c.expected) << c.name;
        EXPECT_EQ(script.asked, 1) << c.name;
        // The next ask asks the source again.
        script.answer = SourceAnswer::fix;
        // A different point from those in the table, so a remembered answer can't pass for a new
        // one. This also shows that an error or a time-out leaves the device able to ask again.
        script.at = QGeoCoordinate(1, 2);
        const auto again = runGuarded(device.position());
        ASSERT_TRUE(again) << c.name;
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // comma inside the braces.
        EXPECT_EQ(*again, (GeoPoint{1, 2})) << c.name;
        EXPECT_EQ(script.asked, 2) << c.name;
    }
}

// A null source is an answer too: both asks end with no position, and the factory isn't called
// again for the second.
TEST(QtDeviceLocationTest, WithoutASourceThereIsNoPosition) {
    int made = 0;
    QtDeviceLocation device([&made](QObject*) -> QGeoPositionInfoSource* {
        ++made;
        return nullptr;
    });
    for (int i = 0; i < 2; ++i) {
        const auto got = runGuarded(device.position());
        ASSERT_TRUE(got) << "the ask did not end";
        EXPECT_FALSE(*got);
    }
    EXPECT_EQ(made, 1) << "the source is made once";
}

TEST(QtDeviceLocationTest, AsksMeanwhileShareOneFixAndAGoneDeviceEndsItsWaiters) {
    SourceScript script;
    script.answer = SourceScript::Answer::silence;
    // The outer optional is filled only if the co_await returns, so an ask that ended with no
    // position (outer set, inner empty) stays distinct from a waiter that was never resumed with a
    // value.
    std::optional<std::optional<GeoPoint>> first;
    std::optional<std::optional<GeoPoint>> second;
    auto ask = [](QtDeviceLocation& d, std::optional<std::optional<GeoPoint>>& out) -> QCoro::Task<void> {
        auto asking = d.position();
        out = co_await std::move(asking);
    };
    {
        // Sixty seconds is far longer than the test runs, so the time limit can't be what ends the
        // waiters.
        auto device = std::make_unique<QtDeviceLocation>(scriptedSource(script), std::chrono::seconds(60));
        auto a = ask(*device, first);
        auto b = ask(*device, second);
        // The second ask joined the one in flight; a request of its own would make this 2.
        EXPECT_EQ(script.asked, 1);
        device.reset();
        EXPECT_TRUE(script.gone) << "the source goes with it";
        // Gives anything queued by the destruction a chance to run, so a late resumption would
        // show up in first or second.
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    // The waiters ended without a value (their scope was cancelled), and nothing crashed.
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

// A QGeoPositionInfo is valid only with both a valid time and a valid coordinate, so (1, 2)
// without a time gives nothing.
TEST(QtDeviceLocationTest, ReadsAFixsPoint) {
    const struct {
        const char* name;
        QGeoPositionInfo fix;
        std::optional<GeoPoint> point;
    } cases[] = {
        {"valid", QGeoPositionInfo(QGeoCoordinate(-33.86, 151.21), QDateTime::currentDateTimeUtc()), GeoPoint{-33.86, 151.21}},
        {"no time", QGeoPositionInfo(QGeoCoordinate(1, 2), QDateTime()), std::nullopt},
        {"empty", QGeoPositionInfo(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(devicePointOf(c.fix), c.point) << c.name;
}

} // namespace
} // namespace tolm::test
