/*
 * Checks when the call bar shows, which colours it takes and where a tap on it leads. A small call
 * service stands in for the real one: a test sets a call on it, the change stream tells the bar,
 * and the bar updates itself. The second input is the shared CallScreenOpen state, which hides the
 * bar while the call screen is up and also carries the bar's request to open that screen. Both
 * have to outlive the bar, so each test creates them first.
 */
#include "features/calls/call_bar.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

namespace tolm {
namespace {

// Holds one call and announces its changes. The actions do nothing, as the bar is tested only on
// what it reads.
class BarCalls final : public CallService {
public:
    CallInfoPtr call() const override { return call_; }
    EventStream<CallInfoPtr>& changes() override { return changes_; }
    // The call is stored before the event goes out, so a listener that asks call() instead of
    // using the event's value gets the new one too.
    void set(CallInfoPtr call) {
        call_ = std::move(call);
        changes_.emit(call_);
    }
    QCoro::Task<void> start(QString, bool) override { co_return; }
    QCoro::Task<void> answer() override { co_return; }
    QCoro::Task<void> decline(bool) override { co_return; }
    QCoro::Task<void> hangUp() override { co_return; }
    QCoro::Task<void> expectAnswer(QString, QString, QString, QString, bool) override { co_return; }
    QCoro::Task<void> setMuted(bool) override { co_return; }
    QCoro::Task<void> setCamera(bool) override { co_return; }
    QCoro::Task<void> flipCamera() override { co_return; }
    QCoro::Task<void> setSpeaker(bool) override { co_return; }

private:
    CallInfoPtr call_;
    EventStream<CallInfoPtr> changes_;
};

// Builds a fresh, unchangeable call that differs from a plain start only in the fields named in
// change, so each test states just what matters to it.
CallInfoPtr barCall(CallChange change) {
    CallInfo base(CallInfo::Start{QStringLiteral("c1"), QStringLiteral("!dm:vantor.chat"),
                                  QStringLiteral("@anna:vantor.chat"), QStringLiteral("Anna")});
    return std::make_shared<const CallInfo>(base.copyWith(change));
}

// Walks one bar through a call's life. isHidden() asks for the widget's own state, where
// isVisible() would depend on its parents as well. An ended call hides the bar even while the
// service still holds it.
TEST(CallBar, ShowsOnlyForARunningCallWhileTheScreenIsAway) {
    BarCalls calls;
    auto open = std::make_shared<CallScreenOpen>();
    CallBar bar(CallBar::Uses{&calls, open, {}});
    EXPECT_TRUE(bar.isHidden()) << "no call";
    calls.set(barCall({.phase = CallPhase::ringing}));
    EXPECT_FALSE(bar.isHidden());
    open->set(true);
    EXPECT_TRUE(bar.isHidden()) << "the screen shows";
    open->set(false);
    EXPECT_FALSE(bar.isHidden()) << "minimised";
    calls.set(barCall({.phase = CallPhase::ended}));
    EXPECT_TRUE(bar.isHidden()) << "ended, not yet cleared";
    calls.set(nullptr);
    EXPECT_TRUE(bar.isHidden());
}

TEST(CallBar, ColoursTellTheCallsState) {
    struct Case {
        const char* name;
        CallInfoPtr call;
        QRgb from;
        QRgb to;
    };
    // Colours are opaque ARGB. Calls that aren't connected yet, or not any more, have the same
    // grey at both ends; a connected call runs between two colours, and muting changes both.
    const Case cases[] = {
        {"ringing", barCall({.phase = CallPhase::ringing}), 0xFF8599AAu, 0xFF8599AAu},
        {"reconnecting", barCall({.phase = CallPhase::reconnecting}), 0xFF8599AAu, 0xFF8599AAu},
        {"connected", barCall({.phase = CallPhase::connected}), 0xFF52CE5Du, 0xFF00B1C0u},
        {"muted", barCall({.phase = CallPhase::connected, .muted = true}), 0xFF60C7FBu, 0xFF519FF9u},
    };
    for (const Case& c : cases) {
        const QGradientStops stops = callBarGradient(*c.call, QRectF(0, 0, 300, 36)).stops();
        ASSERT_EQ(stops.size(), 2) << c.name;
        EXPECT_EQ(stops.front().second.rgb(), c.from) << c.name;
        EXPECT_EQ(stops.back().second.rgb(), c.to) << c.name;
    }
    BarCalls calls;
    calls.set(barCall({.phase = CallPhase::connected}));
    CallBar bar(CallBar::Uses{&calls, nullptr, {}});
    bar.resize(300, bar.height());
    // A pixel next to the corner still has the gradient's first colour, 52CE5D, which shows that
    // the bar paints with what callBarGradient returns. The bar is built without an open state,
    // which it has to accept.
    EXPECT_EQ(bar.grab().toImage().pixelColor(1, 1).rgb(), 0xFF52CE5Du);
}

TEST(CallBar, ATapOpensTheScreen) {
    BarCalls calls;
    calls.set(barCall({.phase = CallPhase::connected}));
    auto open = std::make_shared<CallScreenOpen>();
    int opened = 0;
    CallBar bar(CallBar::Uses{&calls, open, [&opened] { ++opened; }});
    bar.resize(300, bar.height());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(opened, 1);

    // Without its own opener the tap asks the call host.
    int asked = 0;
    // Starts listening only now, so the count covers the taps below. The bar without an opener
    // sends one request through the shared state; the last bar has neither opener nor state, so
    // the count stays at 1.
    Subscription requests = open->openRequests().listen([&asked](bool) { ++asked; });
    CallBar plain(CallBar::Uses{&calls, open, {}});
    plain.resize(300, plain.height());
    QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(asked, 1);
    // With nobody to ask, nothing happens.
    CallBar alone(CallBar::Uses{&calls, nullptr, {}});
    alone.resize(300, alone.height());
    QTest::mouseClick(&alone, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace tolm
