// The composer bar's swap of send and microphone on the stepped ticker, and
// the strip above the field with its keys, taps and one-line texts.

#include "features/input/composer_strips.h"

#include "features/chat/bubble_shape.h"
#include "support/fake_clock.h"
#include "widgets/animation_ticker.h"
#include "widgets/power_saving.h"
#include "widgets/theme/composer_metrics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tolm::test::composer_strips_cases {
namespace {

// Drives the motion object by hand with millisecond steps, so each value is exact. The key names
// the target: true brings the send button in, false the microphone. Calling swapTo with the key
// already held starts nothing and leaves incoming at 1, the resting value.
TEST(ButtonSwapMotion, TowardSendAndBackWithTheirOwnCurvesAndTimes) {
    ButtonSwapMotion m(false);
    m.swapTo(false);
    EXPECT_FALSE(m.swapping()) << "the same key changes nothing";
    EXPECT_EQ(m.incoming(), 1);

    m.swapTo(true);
    EXPECT_EQ(m.duration(), 220);
    EXPECT_EQ(m.coming().opacity(), 0);
    EXPECT_DOUBLE_EQ(m.coming().scale(), 0.1);
    EXPECT_FALSE(m.coming().outgoing);
    EXPECT_EQ(m.going().opacity(), 1);
    EXPECT_EQ(m.going().scale(), 1);
    // 110 of 220 ms is progress 0.5, which the curve toward send then bends; the second 110 ms
    // completes the time and ends the swap.
    m.advance(110);
    EXPECT_DOUBLE_EQ(m.incoming(), bubble::easeOutQuint(0.5));
    m.advance(110);
    EXPECT_FALSE(m.swapping());
    EXPECT_EQ(m.incoming(), 1);

    // Flipped twice quickly: the second key's curve and time, from 0.
    m.swapTo(false);
    // The 50 ms already played must not carry over: each flip restarts progress at 0, and only the
    // last key decides the duration.
    m.advance(50);
    m.swapTo(true);
    m.swapTo(false);
    EXPECT_EQ(m.duration(), 150);
    EXPECT_EQ(m.incoming(), 0);
    // Half of 150 ms gives exactly 0.5 here, where half of the way toward send gives the
    // easeOutQuint value instead.
    m.advance(75);
    EXPECT_DOUBLE_EQ(m.incoming(), 0.5);
    EXPECT_TRUE(m.going().outgoing);
}

// Member order matters: the ticker is built from the clock, and the widgets need scope as their
// root. Destruction runs in reverse, so scope deletes bar and both buttons while the ticker still
// exists.
struct Rig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    AnimationTicker ticker{clock};
    PowerSavingScope scope;
    QWidget* bar = new QWidget(&scope);
    QToolButton* send = new QToolButton(bar);
    QToolButton* mic = new QToolButton(bar);
    ButtonSwap* swap;

    explicit Rig(bool motion = true) : scope(PowerSaving{true, true, motion}) {
        auto* row = new QHBoxLayout(bar);
        row->addWidget(send);
        row->addWidget(mic);
        swap = new ButtonSwap(send, mic, bar, &ticker);
        // This first call settles the starting look before anything is shown, so later calls are
        // real changes that can animate.
        swap->showSend(false);
        scope.resize(200, 60);
        bar->resize(200, 60);
        scope.show();
    }
    void run(int ms) {
        // Steps in whole frames, so the time played is ms rounded up to a full frame. With a 16 ms
        // frame, for example, run(200) would take 13 steps and play 208 ms.
        for (int t = 0; t < ms; t += int(AnimationTicker::kFrame.count())) clock->advance(AnimationTicker::kFrame);
    }
};

TEST(ButtonSwap, TheSendButtonGrowsInOverTheMicrophonesLeavingPicture) {
    Rig rig;
    EXPECT_FALSE(rig.swap->motion().swapping()) << "the first look comes without motion";
    EXPECT_TRUE(rig.mic->isVisible());
    EXPECT_FALSE(rig.send->isVisible());

    rig.swap->showSend(true);
    EXPECT_TRUE(rig.swap->motion().swapping());
    EXPECT_TRUE(rig.send->isVisible()) << "the coming button takes taps at once";
    EXPECT_FALSE(rig.mic->isVisible());
    EXPECT_TRUE(rig.swap->isVisible());
    EXPECT_TRUE(rig.send->graphicsEffect()) << "unseen while its picture grows in";
    // 200 ms stays short of the 220 ms swap, and the further 40 ms carries it past the end, where
    // the overlay hides, the effect is removed and the ticker stops.
    rig.run(200);
    EXPECT_TRUE(rig.swap->motion().swapping());
    rig.run(40);
    EXPECT_FALSE(rig.swap->motion().swapping());
    EXPECT_FALSE(rig.swap->isVisible());
    EXPECT_FALSE(rig.send->graphicsEffect());
    EXPECT_FALSE(rig.ticker.running());

    rig.swap->showSend(false);
    rig.run(160);
    EXPECT_FALSE(rig.swap->motion().swapping()) << "back to the microphone in 150 ms";
    EXPECT_TRUE(rig.mic->isVisible());
}

TEST(ButtonSwap, WithoutChatMotionTheButtonsSwapAtOnce) {
    // Passing false clears the third PowerSaving flag. The clock is never advanced here, so the
    // end state has to be reached inside showSend itself.
    Rig rig(false);
    rig.swap->showSend(true);
    EXPECT_FALSE(rig.swap->motion().swapping());
    EXPECT_TRUE(rig.send->isVisible());
    EXPECT_FALSE(rig.mic->isVisible());
    EXPECT_FALSE(rig.send->graphicsEffect());
}

TEST(AttachFade, TheAttachRowFadesAwayWhileTheBarWouldSendAndComesBack) {
    Rig rig;
    // A child made after its parent was shown stays hidden at first, so the visibility check below
    // proves that set showed it.
    auto* attach = new QToolButton(rig.bar);
    rig.bar->layout()->addWidget(attach);
    // Declared after rig, so the fade is destroyed before the ticker and the button it points to.
    AttachFade fade(attach, &rig.ticker);
    fade.set(true, false);
    EXPECT_TRUE(attach->isVisible());
    EXPECT_EQ(fade.shown(), 1);

    // The first argument says whether the row is available at all, the second whether the bar
    // would send. Here only the second changes, which fades the row instead of dropping it.
    fade.set(true, true);
    rig.run(48);
    EXPECT_GT(fade.shown(), 0);
    EXPECT_LT(fade.shown(), 1);
    EXPECT_TRUE(attach->isVisible()) << "still fading";
    EXPECT_TRUE(attach->graphicsEffect());
    // 48 ms left the fade partway; these 64 ms bring the total to 112 ms, by which it must be
    // complete.
    rig.run(64);
    EXPECT_EQ(fade.shown(), 0);
    EXPECT_FALSE(attach->isVisible()) << "gone: no taps";
    EXPECT_FALSE(rig.ticker.running());

    fade.set(true, false);
    EXPECT_TRUE(attach->isVisible()) << "coming back at once, faded";
    rig.run(112);
    EXPECT_EQ(fade.shown(), 1);
    EXPECT_FALSE(attach->graphicsEffect());

    // No time is run before the check: losing availability hides the row immediately, even with
    // motion on.
    fade.set(false, false);
    EXPECT_FALSE(attach->isVisible()) << "no attach row while editing or recording";
}

TEST(AttachFade, WithoutChatMotionTheRowGoesAndComesAtOnce) {
    Rig rig(false);
    auto* attach = new QToolButton(rig.bar);
    AttachFade fade(attach, &rig.ticker);
    fade.set(true, true);
    EXPECT_EQ(fade.shown(), 0);
    EXPECT_FALSE(attach->isVisible());
    fade.set(true, false);
    EXPECT_TRUE(attach->isVisible());
    EXPECT_FALSE(rig.ticker.running());
}

// The first constructor argument prefixes the child object names, so the parts are found as prefix
// plus -words, -text, -title or -close. The counters are declared before the strips because the
// callbacks capture them by reference.
TEST(ComposeStrip, KeysTapsAndOneLineTexts) {
    int closed = 0;
    int tapped = 0;
    ComposeStrip plain(QStringLiteral("compose-strip"), QStringLiteral("\u21B5"), false, [&] { ++closed; });
    plain.resize(300, kComposerMetrics.strip.height);
    // 21 characters repeated 20 times make 420, far too wide for 300 pixels, so the text has to be
    // shortened, and the strip must keep its height.
    plain.setContent(QStringLiteral("Reply to"), QString(QStringLiteral("a long line of words ")).repeated(20));
    plain.show();
    EXPECT_EQ(plain.height(), kComposerMetrics.strip.height);
    EXPECT_FALSE(plain.findChild<QWidget*>(QStringLiteral("compose-strip-words"))) << "no tap area without a tap";
    auto* text = plain.findChild<QLabel*>(QStringLiteral("compose-strip-text"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().endsWith(QChar(0x2026))) << "cut to one line";
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("compose-strip-title"))->text(), QStringLiteral("Reply to"));
    auto* close = plain.findChild<QToolButton*>(QStringLiteral("compose-strip-close"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closed, 1);

    // The optional last callback is what creates the words area; no content is set here, so the
    // area does not depend on any text.
    ComposeStrip tappable(QStringLiteral("link-strip"), QStringLiteral("\U0001F517"), true, [] {}, [&] { ++tapped; });
    tappable.resize(300, kComposerMetrics.strip.height);
    tappable.show();
    auto* words = tappable.findChild<QWidget*>(QStringLiteral("link-strip-words"));
    ASSERT_TRUE(words);
    EXPECT_EQ(words->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(words, Qt::LeftButton);
    EXPECT_EQ(tapped, 1);
}

} // namespace
} // namespace tolm::test::composer_strips_cases
