#include "features/chat/message_flight.h"

#include "features/diagnostics/send_timings.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/message_list_metrics.h"

#include <QImage>
#include <QPainter>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace tolm {
namespace message_flight_cases {
namespace {

using namespace std::chrono_literals;

class SteppedLanding final : public LandingAnimation {
public:
    double value() const override { return value_; }
    Subscription listen(std::function<void()> onTick) override {
        ticks_ = std::move(onTick);
        return Subscription([this] { ticks_ = nullptr; });
    }
    void set(double v) {
        value_ = v;
        if (ticks_) ticks_();
    }

private:
    double value_ = 0;
    std::function<void()> ticks_;
};

std::shared_ptr<QTextLayout> laidOut(const QString& text) {
    auto layout = std::make_shared<QTextLayout>(text, QFont());
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(200);
    layout->endLayout();
    return layout;
}

Flight aFlight() {
    Flight f;
    f.from = QRectF(10, 500, 300, 40);
    f.to = QRectF(100, 300, 200, 50);
    f.startText = QPointF(16, 510);
    f.endText = QPointF(110, 310);
    f.scale = 1.2;
    f.shape.outgoing = true;
    f.shape.hasTail = true;
    f.colors = {QColor(0, 0, 255)};
    f.viewport = QRectF(0, 0, 400, 600);
    f.rowText = laidOut(QStringLiteral("hello"));
    f.color = QColor(255, 0, 0);
    return f;
}

struct Rig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    AnimationTicker ticker{clock};
    TraceTime now = 0;
    SendTimings timings{SendTimings::Links{[this] { return now; }, false, {}, [](auto) {
                                               return std::function<void()>([] {});
                                           }}};
    MessageFlight flight{ticker, timings};
    QWidget window;
    QTextEdit* field = new QTextEdit(&window);
    std::vector<double> shown;
    Subscription watching = flight.shown().listen([this](const double& v) { shown.push_back(v); });

    Rig() {
        window.resize(400, 600);
        field->setGeometry(10, 520, 300, 40);
        window.show();
        EXPECT_TRUE(window.isVisible());
    }
    FlightOrigin origin(const QString& text = QStringLiteral("hello")) {
        field->setPlainText(text);
        auto o = FlightOrigin::of(field, text);
        EXPECT_TRUE(o.has_value());
        return o ? *o : FlightOrigin{};
    }
    void frame() { clock->advance(AnimationTicker::kFrame); }
    QWidget* overlay() const { return window.findChild<QWidget*>(QStringLiteral("message-flight")); }
};

TEST(MessageFlightTest, TheBubbleStartsAtTheFieldAndEndsOnTheRowsBubble) {
    const Flight f = aFlight();
    const QRectF start = flightBubbleAt(f, 0);
    EXPECT_DOUBLE_EQ(start.top(), f.from.top());
    EXPECT_DOUBLE_EQ(start.bottom(), f.from.bottom());
    EXPECT_DOUBLE_EQ(start.right(), f.to.right() + kMessageListMetrics.flightStartPast);
    EXPECT_DOUBLE_EQ(start.left(), f.to.left() + (f.startText.x() - f.endText.x()));
    EXPECT_EQ(flightBubbleAt(f, 1), f.to);
    EXPECT_EQ(flightTextAt(f, 0), f.startText);
    EXPECT_EQ(flightTextAt(f, 1), f.endText);
    // Curves clamp outside 0..1, and the fade-in is done at 0.4.
    struct Case {
        double t, alpha;
    };
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{0.2, 0.5}, Case{0.4, 1}, Case{0.7, 1}, Case{2, 1}})
        EXPECT_DOUBLE_EQ(flightAlpha(c.t), c.alpha) << c.t;
    EXPECT_DOUBLE_EQ(flightAcross(-3), 0);
    EXPECT_DOUBLE_EQ(flightUp(5), 1);
}

TEST(MessageFlightTest, AFieldWithAnInlinePictureHasNoOrigin) {
    Rig rig;
    rig.field->setPlainText(QStringLiteral("hi "));
    QTextCursor cursor(rig.field->document());
    cursor.movePosition(QTextCursor::End);
    QTextImageFormat emoji;
    emoji.setName(QStringLiteral("emoji:1"));
    cursor.insertImage(emoji);
    EXPECT_FALSE(FlightOrigin::of(rig.field, QStringLiteral("hi x")).has_value());

    rig.field->setPlainText(QStringLiteral("two\nlines"));
    auto origin = FlightOrigin::of(rig.field, QStringLiteral("two\nlines"));
    ASSERT_TRUE(origin.has_value());
    EXPECT_TRUE(origin->field.contains(origin->textOrigin));
}

TEST(MessageFlightTest, ASecondSendEndsTheFirstAtOnceAndStartsAnother) {
    Rig rig;
    rig.flight.launch(rig.origin(QStringLiteral("one")), &rig.window);
    auto first = rig.flight.running();
    ASSERT_TRUE(first && first->draws());
    EXPECT_EQ(rig.shown.back(), 0.0) << "the field fades while the text stands in the overlay";
    rig.flight.launch(rig.origin(QStringLiteral("two")), &rig.window);
    EXPECT_TRUE(first->closed());
    EXPECT_NE(rig.flight.running(), first);
    EXPECT_EQ(rig.shown, (std::vector<double>{1.0, 0.0, 1.0, 0.0}));
    ASSERT_EQ(rig.timings.records().size(), 1u);
    EXPECT_EQ(rig.timings.records()[0].notes, QStringLiteral("3 chars, 1 lines"));
    EXPECT_EQ(rig.timings.records()[0].how, QStringLiteral("no flight"));
}

TEST(MessageFlightTest, ARunNotTakenWithinTwoFramesEndsWithNoRow) {
    Rig rig;
    rig.flight.launch(rig.origin(), &rig.window);
    rig.frame();
    EXPECT_TRUE(rig.flight.running());
    rig.frame();
    EXPECT_FALSE(rig.flight.running());
    EXPECT_EQ(rig.timings.open()->how, QStringLiteral("no row"));
    EXPECT_EQ(rig.shown.back(), 1.0);
    EXPECT_EQ(rig.overlay(), nullptr) << "the overlay goes with the run";
}

TEST(MessageFlightTest, TakenFlownAndLandedTheFieldFollowsTheLandingAndTheTimingsSeeEveryStep) {
    Rig rig;
    rig.flight.launch(rig.origin(), &rig.window);
    rig.now = 5000;
    auto run = rig.flight.take();
    ASSERT_TRUE(run);
    EXPECT_EQ(rig.flight.take(), nullptr) << "taken once";
    rig.frame();
    rig.frame();
    EXPECT_EQ(rig.flight.running(), run) << "a taken run does not end after two frames";

    auto landing = std::make_shared<SteppedLanding>();
    int builds = 0;
    rig.flight.fly(run, [] {}, landing, [&]() -> std::optional<Flight> {
        ++builds;
        return aFlight();
    });
    rig.now = 9000;
    ASSERT_NE(run->flightNow(), nullptr);
    run->flightNow();
    EXPECT_EQ(builds, 1) << "the geometry is built once";
    landing->set(0.5);
    EXPECT_EQ(rig.shown.back(), 0.5);
    rig.flight.land(run);
    EXPECT_TRUE(run->closed());
    EXPECT_EQ(rig.shown.back(), 1.0);
    const auto& record = *rig.timings.open();
    EXPECT_EQ(record.rowAt, 5000);
    EXPECT_EQ(record.flightAt, 9000);
    EXPECT_EQ(record.how, QStringLiteral("flew"));
    landing->set(0.9);
    EXPECT_EQ(rig.shown.back(), 1.0) << "a landed run no longer moves the field";
}

TEST(MessageFlightTest, WithoutAFlightTheListsCallbackLandsItAfterTheFrame) {
    Rig rig;
    rig.flight.launch(rig.origin(), &rig.window);
    auto run = rig.flight.take();
    bool missed = false;
    rig.flight.fly(run, [&] { rig.flight.land(run); missed = true; }, std::make_shared<SteppedLanding>(),
                   [] { return std::optional<Flight>(); });
    EXPECT_EQ(run->flightNow(), nullptr);
    EXPECT_TRUE(run->noFlight());
    EXPECT_FALSE(missed) << "not inside the paint";
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(run->closed());
    EXPECT_EQ(rig.timings.open()->how, QStringLiteral("no flight"));
}

TEST(MessageFlightTest, AWeakMachineDrawsNothingButTheSendIsStillTimed) {
    Rig rig;
    for (int i = 0; i < 3; ++i) {
        rig.timings.tapped({});
        rig.timings.flightStarted();
        for (int f = 0; f < 3; ++f) rig.timings.frame(SendFrame{rig.now + f, 30'000, 0});
        rig.now += 100;
        rig.timings.ended(true);
    }
    rig.timings.tapped({});  // the third stuttering send is closed
    rig.flight.launch(rig.origin(), &rig.window);
    EXPECT_FALSE(rig.flight.running()->draws());
    EXPECT_EQ(rig.overlay(), nullptr);
    rig.flight.skip();
    EXPECT_EQ(rig.shown, std::vector<double>{1.0}) << "the field never fades";
    EXPECT_TRUE(rig.timings.open()->rowAt.has_value());
    EXPECT_EQ(rig.timings.open()->how, QStringLiteral("no slide"));
}

TEST(MessageFlightTest, EarlyInTheLandingThePlainFillShowsUnderTheHalfFadedGradient) {
    Rig rig;
    rig.flight.launch(rig.origin(), &rig.window);
    auto run = rig.flight.take();
    auto landing = std::make_shared<SteppedLanding>();
    Flight f = aFlight();
    f.rowText.reset();  // only the bubble
    rig.flight.fly(run, [] {}, landing, [f] { return std::optional<Flight>(f); });

    auto middle = [&](double t) {
        landing->set(t);
        QImage image(400, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        paintFlightRun(p, *run);
        p.end();
        return QColor(image.pixel(flightBubbleAt(f, t).center().toPoint()));
    };
    const QColor early = middle(0.2);
    EXPECT_NEAR(early.red(), 128, 3);
    EXPECT_NEAR(early.blue(), 127, 3);
    const QColor later = middle(0.4);
    EXPECT_EQ(later, QColor(0, 0, 255));
}

} // namespace
} // namespace message_flight_cases
} // namespace tolm
