// The recording's screen elements and their host in the composer bar: the
// paused preview's bars, the targets of the floating controls, the cancel
// label, the desktop indicator, the round camera's growth, a held
// microphone button recording a voice message that reaches the chat, and a
// microphone slow to open, failing, or let go while it opens.

#include "data/chat_service_core.h"
#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "features/input/composer_bar.h"
#include "features/input/record_controls.h"
#include "features/input/record_painters.h"
#include "features/input/record_panel.h"
#include "support/fake_clock.h"
#include "support/fake_microphone.h"
#include "support/run_task.h"
#include "support/settle.h"
#include "support/sleep_until.h"
#include "support/temp_home.h"
#include "widgets/animation_ticker.h"
#include "widgets/dialogs.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme_scale.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <utility>

namespace tolm::test::record_controls_cases {
namespace {

using namespace std::chrono_literals;

// The bar count comes from the width: at 200 it is (200 + 2) / 5 = 40 in whole numbers. Longer
// recordings are thinned by picking samples at even steps, so what is shown is a real sample and
// not an average.
TEST(RecordedPreview, BarsFitTheWidth) {
    std::vector<double> many(500);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = double(i);
    const auto bars = previewSamples(many, 200);
    ASSERT_EQ(bars.size(), 40u);
    // The index is truncated: bar 1 shows sample 12 (500 / 40 = 12.5) and bar 39 shows sample 487.
    // With each sample equal to its own index, the value tells which one was picked.
    for (std::size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(bars[i], double(i * 500 / 40));
    const std::vector<double> few{0.1, 0.9, 0.4};
    // Fewer samples than bars that fit come back unchanged; they are not stretched over the width.
    EXPECT_EQ(previewSamples(few, 200), few);
    EXPECT_TRUE(previewSamples(few, 2).empty());  // (2 + 2) / 5: no bar fits
}

// Both the preview and the fitted line may keep a computed result between calls. The steps change
// one input at a time, first the width and then the content, so that a result kept too long shows
// up as a mismatch.
TEST(RecordedPreview, KeptBarsAndLinesFollowWhatTheyAreMadeOf) {
    std::vector<double> many(500, 0.5);
    RecordedPreview preview;
    // Lets show() lay the widget out, which gives the waveform its width, without putting a window
    // on the screen.
    preview.setAttribute(Qt::WA_DontShowOnScreen);
    preview.resize(300, 44);
    preview.show();
    preview.setRecording(many, QStringLiteral("0:05"));
    // Measured against the waveform child's own width, not the 300 given to the whole preview.
    EXPECT_EQ(preview.bars(), previewSamples(many, preview.waveform()->width()));
    const std::size_t wide = preview.bars().size();
    preview.resize(200, 44);
    EXPECT_LT(preview.bars().size(), wide) << "a narrower waveform has fewer bars";
    EXPECT_EQ(preview.bars(), previewSamples(many, preview.waveform()->width()));
    // The width stays the same here and just the samples change, so bars remembered by width alone
    // would fail. Two samples fit easily and are shown as they are.
    preview.setRecording({0.2, 0.3}, QStringLiteral("0:01"));
    EXPECT_EQ(preview.bars(), (std::vector<double>{0.2, 0.3}));

    const QFont font;
    FittedLine line;
    line.set(QStringLiteral("a rather long line of words"), font);
    const QString cut = line.elidedTo(40);
    EXPECT_NE(cut, QStringLiteral("a rather long line of words"));
    // This call also sets up the check on "hi" below: the same width of 10000 is asked for again
    // after the text has changed.
    EXPECT_EQ(line.elidedTo(10000), QStringLiteral("a rather long line of words"));
    line.set(QStringLiteral("hi"), font);
    EXPECT_EQ(line.elidedTo(10000), QStringLiteral("hi")) << "a new text at the same width is elided again";
    EXPECT_DOUBLE_EQ(line.advance(), QFontMetricsF(font).horizontalAdvance(QStringLiteral("hi")));
}

// Uses isVisibleTo, which tells whether the child would show if the parent did, so the controls
// can be examined without being shown. Null stands for both a missing and a hidden child: a check
// for null cannot tell a hidden target from a misspelt name.
QWidget* visibleChild(QWidget& parent, const char* key) {
    auto* w = parent.findChild<QWidget*>(QString::fromLatin1(key));
    return w && w->isVisibleTo(&parent) ? w : nullptr;
}

TEST(RecordControls, TargetsFollowTheLockAndThePause) {
    RecordMotion motion;
    motion.begin(true, false, true, false, 360);
    RecordControls controls(motion);
    // The first argument is the lock and the second the pause. While unlocked, the lock target is
    // offered and neither send nor pause is.
    controls.setState(false, false, false);
    EXPECT_NE(visibleChild(controls, "record-lock"), nullptr);
    EXPECT_EQ(visibleChild(controls, "message-send"), nullptr);
    EXPECT_EQ(visibleChild(controls, "record-pause"), nullptr);

    controls.setState(true, false, true);
    auto* send = visibleChild(controls, "message-send");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->geometry(), kComposerMetrics.record.sendTarget.toRect());
    // Taken through QRectF because QRect::center() works in whole pixels and lands half a pixel
    // off for even sizes.
    EXPECT_EQ(QRectF(send->geometry()).center(), RecordControlsPainter::kCentre) << "round the button's centre";
    EXPECT_DOUBLE_EQ(double(send->width()), 2 * kComposerMetrics.record.circleRadius) << "as wide as the circle at rest";
    EXPECT_EQ(send->accessibleName(), QStringLiteral("Send"));
    ASSERT_NE(visibleChild(controls, "record-pause"), nullptr);
    EXPECT_EQ(visibleChild(controls, "record-lock"), nullptr);

    // Paused: no send target; the pause target resumes.
    int resumed = 0;
    // The callback is set before the state that creates or shows the resume target; the click
    // below runs it before returning, so the counter can be read at once.
    controls.onResume = [&] { ++resumed; };
    controls.setState(true, true, true);
    EXPECT_EQ(visibleChild(controls, "message-send"), nullptr);
    auto* resume = qobject_cast<QAbstractButton*>(visibleChild(controls, "record-resume"));
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->accessibleName(), QStringLiteral("Resume recording"));
    resume->click();
    EXPECT_EQ(resumed, 1);

    // A locked round video cannot pause.
    RecordMotion round;
    // The fourth argument differs from the voice case above and goes with the round video; the
    // same locked, unpaused state then offers send but no pause.
    round.begin(false, false, true, true, 360);
    RecordControls roundControls(round);
    roundControls.setState(true, false, true);
    EXPECT_EQ(visibleChild(roundControls, "record-pause"), nullptr);
    EXPECT_NE(visibleChild(roundControls, "message-send"), nullptr);
}

// The label is read straight after construction, before any state is set, so it must be right from
// the start. It follows the widget's locale, not the system's.
TEST(RecordSlide, CancelInCapitalsOnceLocked) {
    for (const auto& [language, label] : {std::pair{QLocale::English, QStringLiteral("CANCEL")},
                                          std::pair{QLocale::Russian, QStringLiteral("ОТМЕНА")}}) {
        QWidget holder;
        // Set before the slide is made: a child widget takes over its parent's locale, and the
        // text is expected to be in that language already.
        holder.setLocale(QLocale(language));
        RecordMotion motion;
        motion.begin(true, false, true, false, 360);
        // Owned by the holder, which deletes it at the end of each round of the loop.
        auto* slide = new RecordSlide(motion, &holder);
        EXPECT_EQ(slide->cancelButton()->text(), label);
        EXPECT_EQ(slide->cancelButton()->objectName(), QStringLiteral("record-cancel"));
        slide->setState(false, false);
        // The holder is never shown, so isVisible() would be false in both states; isVisibleTo
        // tells the hidden button from the offered one.
        EXPECT_FALSE(slide->cancelButton()->isVisibleTo(&holder));
        EXPECT_DOUBLE_EQ(slide->hintOpacity(), 1);
        slide->setState(true, false);
        EXPECT_TRUE(slide->cancelButton()->isVisibleTo(&holder));
    }
}

// Hours appear when there are some: 7 s reads 0:07, while 3600 s reads 1:00:00 and not 60:00.
TEST(RecordingIndicator, ShowsMinutesAndHours) {
    RecordingIndicator indicator;
    EXPECT_EQ(indicator.timeText(), QStringLiteral("0:00"));
    indicator.setElapsed(7s);
    EXPECT_EQ(indicator.timeText(), QStringLiteral("0:07"));
    indicator.setElapsed(3600s);
    EXPECT_EQ(indicator.timeText(), QStringLiteral("1:00:00"));
    EXPECT_NE(indicator.findChild<QWidget*>(QStringLiteral("recording-dot")), nullptr);

    // The time is drawn after the dot.
    indicator.resize(400, 48);
    QImage image(indicator.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    indicator.render(&image);
    // Counts the pixels that are not white in the strip from x 30 to 69 over the full height, 1920
    // in all. More than 20 is enough to prove that text was drawn there, without tying the check
    // to a font.
    int inked = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 30; x < 70; ++x) inked += image.pixel(x, y) != QColor(Qt::white).rgb();
    EXPECT_GT(inked, 20);
}

// Two views on one fake clock: one with motion off, which is full size from the start, and one
// with motion on, which grows after its start time is set and shrinks when told to leave.
TEST(RoundCameraView, GrowsOutOfTheBarUnlessMotionIsOff) {
    auto clock = std::make_shared<FakeClock>();
    AnimationTicker ticker(clock);
    // Declared after the ticker, so it is destroyed first and takes the two views with it while
    // the ticker they were given still exists.
    QWidget screen;
    screen.resize(390, 800);
    auto* still = new RoundCameraView(ticker, clock, [] { return std::optional<int>(700); }, false, &screen);
    EXPECT_DOUBLE_EQ(still->shown(), 1);
    // The callback gives the bar's top as 700, and the view ends 8 above it: 800 - 108 = 692.
    EXPECT_EQ(still->height(), 800 - (800 - 700 + 8));
    auto* moving = new RoundCameraView(ticker, clock, [] { return std::optional<int>(); }, true, &screen);
    // Growth has not begun, as no start time has been set yet.
    EXPECT_DOUBLE_EQ(moving->shown(), 0);
    EXPECT_EQ(moving->height(), 800 - 128);  // no bar: 120 from the bottom
    moving->setStartedAt(clock->now());
    clock->advance(96ms);
    // Halfway through in time, at 96 ms, it is already past half its size; 192 ms completes the
    // growth.
    EXPECT_GT(moving->shown(), 0.5);
    EXPECT_LT(moving->shown(), 1);
    clock->advance(96ms);
    EXPECT_DOUBLE_EQ(moving->shown(), 1);
    clock->advance(30'000ms);
    // By now 30.192 s have passed since the start. On a ring that fills in a minute that is 0.503,
    // which is why the check allows a tolerance.
    EXPECT_NEAR(moving->progress(), 0.5, 0.01);
    moving->setLeaving(true);
    clock->advance(200ms);
    EXPECT_DOUBLE_EQ(moving->shown(), 0);
}

// ---- The composer bar hosting the recording

class StillVoice final : public VoiceRecorder {
public:
    // Nothing is awaited here, and a QCoro task runs at once when called, so the start is over
    // before the caller goes on. That lets tests read the counters right after moving the clock,
    // without waiting for an event loop.
    QCoro::Task<VoiceStart> start() override {
        ++starts;
        co_return VoiceStart::started;
    }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> resume() override { co_return; }
    // The same recording whatever time was spent holding, so a test can tell the recorder's 2500
    // ms from the time the indicator shows.
    QCoro::Task<std::optional<VoiceRecording>> stop() override {
        co_return VoiceRecording{QStringLiteral("/rec/voice-9.m4a"), 2500ms, {3, 600}, QStringLiteral("audio/mp4")};
    }
    // Counted because throwing a recording away leaves no other trace in these tests than this
    // call and an empty list of sent messages.
    QCoro::Task<void> cancel() override {
        ++cancels;
        co_return;
    }
    QCoro::Task<void> discard(VoiceRecording) override { co_return; }
    EventStream<double>& amplitude() override { return levels; }
    std::vector<int> waveformSoFar() const override { return {}; }
    QCoro::Task<void> openSettings() override { co_return; }
    int starts = 0;
    int cancels = 0;
    // amplitude() hands out a reference to this stream, so it has to live as long as the recorder.
    // No level is ever put into it by this class.
    EventStream<double> levels;
};

// A camera that starts at once and yields a known round video.
class StillCamera final : public RoundRecorder {
public:
    // Counts starts so that a test can prove which of the two recorders a hold reached; like the
    // voice, it finishes without suspending.
    QCoro::Task<RoundStart> start() override {
        ++starts;
        co_return RoundStart::started;
    }
    QCoro::Task<std::optional<RoundRecording>> stop() override {
        co_return RoundRecording{QStringLiteral("/rec/round-3.mp4"), 7s};
    }
    QCoro::Task<void> cancel() override { co_return; }
    QCoro::Task<void> flip() override { co_return; }
    QCoro::Task<void> openSettings() override { co_return; }
    int starts = 0;
};

// Keeps what sendVoice is given instead of sending it; anything else about media is left to the
// base class.
class VoiceMedia final : public NotBuiltMedia {
public:
    QCoro::Task<void> sendVoice(QString chatId, OutgoingFile file, std::chrono::milliseconds duration,
                                std::optional<QString> replyToId, std::vector<int> waveform) override {
        sent.push_back({chatId, file, duration, replyToId, waveform});
        co_return;
    }
    // Holds copies of the arguments, so they can be examined after the bar and its recording are
    // gone.
    struct Sent {
        QString chat;
        OutgoingFile file;
        std::chrono::milliseconds duration;
        std::optional<QString> reply;
        std::vector<int> waveform;
    };
    std::vector<Sent> sent;
};

// A chat service that offers media and nothing else on top of its base. The answers point into
// this object, so it must stay where it is for as long as a bar uses it.
class MediaService final : public NotBuiltChatService {
public:
    MediaService() {
        Answers answers;
        answers.media = &media;
        answerWith(answers);
    }
    VoiceMedia media;
};

// Builds a composer bar in a provider scope with fake recorders and a fake clock, 600 wide and
// never on the screen. Tests press the microphone button with synthetic mouse events and move time
// by hand, so the length of a hold is exact and no real time passes.
struct BarRig {
    // scale: the interface scale, for the window too (the overlay lies on it).
    // microphone: records instead of the still voice.
    explicit BarRig(bool desktop, double scale = 1, std::unique_ptr<VoiceRecorder> microphone = nullptr) {
        // At scale 1 the app's theme is left alone; appBefore then stays empty, and that is how
        // the destructor knows there is nothing to put back.
        if (scale != 1) {
            appBefore = ThemeScope::appTheme();
            ThemeScope::setAppTheme(scaledTheme(Theme::light(desktop), scale));
        }
        // The plain pointer is taken before ownership moves on to the recorders. When a test
        // brings its own microphone, voice stays null and must not be used.
        if (!microphone) {
            auto v = std::make_unique<StillVoice>();
            voice = v.get();
            microphone = std::move(v);
        }
        auto c = std::make_unique<StillCamera>();
        camera = c.get();
        recorders = std::make_shared<Recorders>(std::move(microphone), std::move(c));
        // The overrides have to be in place before the bar is made, because the bar's recording
        // uses are drawn from this scope's container.
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            recordersProvider.overrideWithValue(recorders),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        });
        auto* theme = new ThemeScope(scaledTheme(Theme::light(desktop), scale));
        scope->setChild(theme);
        bar = new ComposerBar(composerGroupsOf(test::borrowed(service)),
                              ComposerBarUses{recordUsesOf(scope->container())}, nullptr, QStringLiteral("!c:hs"), theme);
        // Placed by hand, since no layout manages the bar; tests that need room above it move it
        // down.
        bar->setGeometry(0, 0, 600, 60);
        scope->resize(600, 400);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        mic = bar->findChild<QToolButton*>(QStringLiteral("message-mic"));
    }
    // The widgets go first, while the service, clock and recorders they use still exist. The app
    // theme is restored after that, so nothing is still drawn with the scaled one when it changes
    // back.
    ~BarRig() {
        scope.reset();
        if (appBefore) ThemeScope::setAppTheme(*appBefore);
    }
    // Presses and waits exactly as long as a hold needs, then leaves the button down. The test
    // decides how it ends: release, slide or lift.
    void hold() {
        QTest::mousePress(mic, Qt::LeftButton);
        clock->advance(RecordPanel::kHold);
    }

    // The service, clock and recorders are declared before the scope, and so are destroyed after
    // it.
    MediaService service;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // The run's: they outlive the bar, as the app's do.
    std::shared_ptr<Recorders> recorders;
    // Borrowed from the recorders, which own it; null when the rig was given another microphone.
    StillVoice* voice = nullptr;
    StillCamera* camera = nullptr;
    std::unique_ptr<ProviderScope> scope;
    // Owned by the widget tree under the scope. A test that deletes the bar early must clear this
    // pointer and leave mic alone, as the button dies with the bar.
    ComposerBar* bar = nullptr;
    QToolButton* mic = nullptr;
    std::optional<Theme> appBefore;
};

TEST(ComposerRecording, DesktopHoldRecordsAndAReleaseInsideSends) {
    BarRig rig(true);
    ASSERT_NE(rig.mic, nullptr);
    ComposerView view;
    view.replyTo = QStringLiteral("$r");
    rig.bar->setView(view);
    QTest::mousePress(rig.mic, Qt::LeftButton);
    // Stops one millisecond short of the hold to pin the limit from both sides: no start before
    // it, one start on it.
    rig.clock->advance(RecordPanel::kHold - 1ms);
    EXPECT_EQ(rig.voice->starts, 0);
    rig.clock->advance(1ms);
    EXPECT_EQ(rig.voice->starts, 1);
    auto* field = rig.bar->findChild<QTextEdit*>(QStringLiteral("message-field"));
    auto* indicator = rig.bar->findChild<RecordingIndicator*>(QStringLiteral("recording-indicator"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_FALSE(field->isVisible());
    rig.clock->advance(2s);
    EXPECT_EQ(indicator->timeText(), QStringLiteral("0:02"));

    // Without a position QTest aims at the middle of the widget, so this counts as a release
    // inside the button and sends.
    QTest::mouseRelease(rig.mic, Qt::LeftButton);
    ASSERT_EQ(rig.service.media.sent.size(), 1u);
    const auto& sent = rig.service.media.sent[0];
    EXPECT_EQ(sent.chat, QStringLiteral("!c:hs"));
    EXPECT_EQ(sent.file.path, QStringLiteral("/rec/voice-9.m4a"));
    EXPECT_EQ(sent.file.name, QStringLiteral("voice-9.m4a"));
    EXPECT_EQ(sent.file.mimeType, QStringLiteral("audio/mp4"));
    // The recorder's own length is sent, not the 2 s counted by the indicator.
    EXPECT_EQ(sent.duration, 2500ms);
    // The reply set on the view before the press travels with the voice message.
    EXPECT_EQ(sent.reply, QStringLiteral("$r"));
    EXPECT_EQ(sent.waveform, (std::vector<int>{3, 600}));
    EXPECT_TRUE(field->isVisible());
    EXPECT_FALSE(indicator->isVisible());
}

TEST(ComposerRecording, DesktopReleaseOutsideCancelsAndAClickExplains) {
    BarRig rig(true);
    rig.hold();
    // The position is relative to the button, so this is far to its upper left, outside it.
    QTest::mouseRelease(rig.mic, Qt::LeftButton, {}, QPoint(-400, -300));
    EXPECT_TRUE(rig.service.media.sent.empty());
    EXPECT_EQ(rig.voice->cancels, 1);

    // Press and release with no time between them: the hold never matures, so the count of starts
    // stays at the one from the hold above and a hint is shown instead.
    QTest::mouseClick(rig.mic, Qt::LeftButton);
    EXPECT_EQ(rig.voice->starts, 1);
    const auto snack = SnackHost::of(rig.bar)->current();
    ASSERT_TRUE(snack.has_value());
    EXPECT_EQ(*snack, QStringLiteral("Please hold the mouse button pressed to record a voice message."));
}

TEST(ComposerRecording, TouchHoldShowsTheControlsAndTheSlideCancels) {
    BarRig rig(false);
    rig.hold();
    auto* panel = rig.bar->recordPanel();
    ASSERT_TRUE(panel->showing());
    ASSERT_NE(panel->controls(), nullptr);
    EXPECT_TRUE(panel->controls()->isVisible());
    // The circle's centre sits on the button's centre.
    const QPoint centre = rig.mic->mapTo(rig.bar->window(), rig.mic->rect().center());
    // Both sides are in window coordinates, and the button is measured after the hold because it
    // moves once recording begins.
    EXPECT_EQ(panel->controls()->pos() + RecordControlsPainter::kCentre.toPoint(), centre);
    EXPECT_NE(rig.bar->findChild<QWidget*>(QStringLiteral("recording-dot")), nullptr);

    QTest::mouseMove(rig.mic, rig.mic->rect().center() - QPoint(200, 0));
    // The slide past the cancel distance cancels; the exit then plays out.
    EXPECT_EQ(rig.voice->cancels, 1);
    // The recording was already cancelled by the slide; letting go afterwards must not send
    // anything.
    QTest::mouseRelease(rig.mic, Qt::LeftButton, {}, rig.mic->rect().center() - QPoint(200, 0));
    EXPECT_TRUE(rig.service.media.sent.empty());
    // Time moves frame by frame, so the ticker gets to play the exit. The panel counts as showing
    // until that ends, and then the controls are gone too.
    for (int i = 0; i < 80; ++i) rig.clock->advance(AnimationTicker::kFrame);
    EXPECT_FALSE(panel->showing());
    EXPECT_EQ(panel->controls(), nullptr);
}

// The slide and the lift are measured in app pixels: at 150 % the pointer
// goes half as far again to cancel or to lock, the controls stay centred on
// the button and the send circle's tap area sends.
TEST(ComposerRecording, TheSlideAndLiftFollowTheInterfaceScale) {
    // The move is in window pixels from the point of the press; the two flags say what it should
    // lead to.
    struct Case {
        double scale;
        QPoint move;
        bool cancels;
        bool locks;
    };
    // Dividing by the scale gives app pixels. Sideways, 200 / 1.5 = 133.3 does not cancel but 215
    // / 1.5 = 143.3 does. Upwards, 70 / 1.25 = 56 does not lock, while 72 / 1.25 = 57.6 and 90 /
    // 1.5 = 60 do. The cases lie close on both sides of the two limits, so changing a limit or
    // forgetting the scale breaks one of them.
    const std::vector<Case> cases = {
        {1.0, {-200, 0}, true, false},  {1.5, {-200, 0}, false, false}, {1.5, {-215, 0}, true, false},
        {1.0, {0, -60}, false, true},   {1.5, {0, -60}, false, false},  {1.5, {0, -90}, false, true},
        {1.25, {0, -72}, false, true},  {1.25, {0, -70}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %, moved %2, %3").arg(c.scale * 100).arg(c.move.x()).arg(c.move.y()).toStdString());
        BarRig rig(false, c.scale);
        rig.bar->move(0, 300);  // room above the button to lift into
        // The offset counts from the press; the button moves once recording.
        const QPoint pressed = rig.mic->mapToGlobal(rig.mic->rect().center());
        rig.hold();
        auto* panel = rig.bar->recordPanel();
        ASSERT_NE(panel->controls(), nullptr);
        const QPoint centre = rig.mic->mapTo(rig.bar->window(), rig.mic->rect().center());
        EXPECT_EQ(panel->controls()->pos() + (RecordControlsPainter::kCentre * c.scale).toPoint(), centre);
        // The target is fixed in global coordinates and turned into the button's own at the last
        // moment. Reusing the button's old coordinates would add its shift to the move and spoil
        // the close cases.
        const QPoint to = rig.mic->mapFromGlobal(pressed + c.move);
        QTest::mouseMove(rig.mic, to);
        EXPECT_EQ(rig.voice->cancels, c.cancels ? 1 : 0);
        EXPECT_EQ(panel->controller().locked(), c.locks);
        // Cancelled and merely held recordings have no send circle to press; the rest applies to
        // the locked ones.
        if (!c.locks) continue;
        QTest::mouseRelease(rig.mic, Qt::LeftButton, {}, to);
        EXPECT_TRUE(panel->showing()) << "locked: the release keeps recording";
        auto* send = panel->controls()->findChild<QAbstractButton*>(QStringLiteral("message-send"));
        ASSERT_NE(send, nullptr);
        // The target's size is in app pixels and widgets have whole ones, hence the rounding after
        // scaling.
        const int side = int(std::lround(kComposerMetrics.record.sendTarget.width() * c.scale));
        EXPECT_EQ(send->size(), QSize(side, side));
        QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
        EXPECT_EQ(rig.service.media.sent.size(), 1u) << "the scaled send circle sends";
    }
}

TEST(ComposerRecording, RoundVideosOnlyWithTheOwnersHook) {
    {
        // No hook: a tap explains, and a hold records voice.
        BarRig rig(false);
        // A click is too short for a hold, so it acts as a tap, which without a hook has no round
        // mode to switch to.
        QTest::mouseClick(rig.mic, Qt::LeftButton);
        const auto snack = SnackHost::of(rig.bar)->current();
        ASSERT_TRUE(snack.has_value());
        EXPECT_EQ(*snack, QStringLiteral("Hold to record a voice message"));
        rig.hold();
        EXPECT_EQ(rig.voice->starts, 1);
        EXPECT_EQ(rig.camera->starts, 0);
        EXPECT_FALSE(rig.bar->recordPanel()->controller().round());
    }
    BarRig rig(false);
    std::vector<RoundRecording> rounds;
    // With a hook set, the same tap switches the button to round video, and the finished recording
    // goes to this function instead of the media service.
    rig.bar->setOnRound([&rounds](RoundRecording recording) { rounds.push_back(recording); });
    QTest::mouseClick(rig.mic, Qt::LeftButton);  // switches to round video
    rig.hold();
    EXPECT_EQ(rig.camera->starts, 1);
    EXPECT_EQ(rig.voice->starts, 0);
    EXPECT_TRUE(rig.bar->recordPanel()->controller().round());
    EXPECT_NE(rig.bar->recordPanel()->camera(), nullptr);
    QTest::mouseRelease(rig.mic, Qt::LeftButton);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0], (RoundRecording{QStringLiteral("/rec/round-3.mp4"), 7s}));
    EXPECT_TRUE(rig.service.media.sent.empty()) << "a round is the owner's, not a voice note";
}

// Leaving the chat waits for a recording; a locked one that runs asks
// before it is thrown away, and only "Discard" ends it.
TEST(ComposerRecording, LeavingDuringALockedRecordingAsksToDiscardIt) {
    BarRig rig(false);
    rig.bar->move(0, 300);  // room above the button to lift into
    auto* panel = rig.bar->recordPanel();
    // holdsLeave does more than answer: during a locked recording the call also opens the
    // question. Each call in this test is therefore a step, not just a check.
    EXPECT_FALSE(panel->holdsLeave()) << "nothing records: the chat may go";
    const QPoint pressed = rig.mic->mapToGlobal(rig.mic->rect().center());
    rig.hold();
    // Looked up anew each time, because answering ends one dialog and the next attempt to leave
    // opens another.
    const auto dialog = [&rig] { return rig.scope->findChild<ThemedDialog*>(QStringLiteral("record-discard-dialog")); };
    EXPECT_TRUE(panel->holdsLeave()) << "held, not locked: the chat stays";
    EXPECT_EQ(dialog(), nullptr) << "only a locked recording asks";
    // A lift of 60 at scale 1 is enough to lock. As the button moves once recording, the point is
    // derived from where the press was.
    const QPoint up = rig.mic->mapFromGlobal(pressed + QPoint(0, -60));
    QTest::mouseMove(rig.mic, up);
    ASSERT_TRUE(panel->controller().locked());
    QTest::mouseRelease(rig.mic, Qt::LeftButton, {}, up);

    EXPECT_TRUE(panel->holdsLeave());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->titleLabel()->text(), QStringLiteral("Discard Voice Message"));
    // Asked a second time with the dialog still open; the count below shows that no second one is
    // stacked on it.
    EXPECT_TRUE(panel->holdsLeave());
    EXPECT_EQ(rig.scope->findChildren<ThemedDialog*>(QStringLiteral("record-discard-dialog")).size(), 1)
        << "one question at a time";
    auto* keep = dialog()->findChild<DialogButton*>(QStringLiteral("record-continue"));
    ASSERT_NE(keep, nullptr);
    EXPECT_FALSE(keep->destructive());
    QTest::mouseClick(keep, Qt::LeftButton);
    // The answer takes effect through queued work, so the event loop has to turn before the result
    // is read.
    settle(5);
    EXPECT_EQ(rig.voice->cancels, 0) << "Continue keeps recording";
    EXPECT_EQ(panel->controller().phase(), RecordingPhase::running);

    // Choosing to continue is not remembered: the next attempt to leave asks afresh.
    EXPECT_TRUE(panel->holdsLeave()) << "asked again";
    ASSERT_NE(dialog(), nullptr);
    auto* discard = dialog()->findChild<DialogButton*>(QStringLiteral("record-discard"));
    ASSERT_NE(discard, nullptr);
    EXPECT_TRUE(discard->destructive());
    QTest::mouseClick(discard, Qt::LeftButton);
    settle(5);
    EXPECT_EQ(rig.voice->cancels, 1);
    EXPECT_TRUE(rig.service.media.sent.empty()) << "discarded, not sent";
    EXPECT_FALSE(panel->holdsLeave()) << "idle again: the chat may go";
}

// A locked round video asks in its own words, and Continue keeps it.
TEST(ComposerRecording, ALockedRoundVideoAsksToDiscardTheVideoMessage) {
    BarRig rig(false);
    rig.bar->move(0, 300);
    // Does nothing with the recording; it just has to be there, since round video is offered when
    // a hook is set.
    rig.bar->setOnRound([](RoundRecording) {});
    QTest::mouseClick(rig.mic, Qt::LeftButton);  // switches to round video
    const QPoint pressed = rig.mic->mapToGlobal(rig.mic->rect().center());
    rig.hold();
    auto* panel = rig.bar->recordPanel();
    ASSERT_TRUE(panel->controller().round());
    const QPoint up = rig.mic->mapFromGlobal(pressed + QPoint(0, -60));
    QTest::mouseMove(rig.mic, up);
    ASSERT_TRUE(panel->controller().locked());
    // The button is still down here: being locked is enough for the question, without a release
    // first.
    EXPECT_TRUE(panel->holdsLeave());
    auto* dialog = rig.scope->findChild<ThemedDialog*>(QStringLiteral("record-discard-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Discard Video Message"));
    // The message label is found by its text, so the check does not depend on how the dialog
    // arranges its labels.
    bool asked = false;
    for (auto* label : dialog->findChildren<QLabel*>())
        asked = asked || label->text() == QStringLiteral(
                             "Are you sure you want to stop recording and discard your video message?");
    EXPECT_TRUE(asked);
    QTest::mouseClick(dialog->findChild<DialogButton*>(QStringLiteral("record-continue")), Qt::LeftButton);
    settle(5);
    EXPECT_EQ(panel->controller().phase(), RecordingPhase::running) << "Continue keeps recording";
}

// ---- A microphone slow to open, behind the device recorder

LevelForms plainForms() {
    // Maps -50 dBFS to 0, -25 to 0.5 and 0 to 1, with no clamping, so anything quieter turns
    // negative. The waveform is always empty, as the tests using it do not look at one.
    return {[](double dbfs) { return (dbfs + 50) / 50; }, [](const std::vector<double>&) { return std::vector<int>{}; }};
}

// Puts the device recorder over a scripted microphone in place of the still voice. Opening takes
// real time here, while holds and the shown time still run on the rig's fake clock, so tests wait
// for the one and advance the other.
struct SlowMicRig {
    explicit SlowMicRig(MicScript script)
        : rig(true, 1, makeVoiceRecorder(fakeMicrophone(notes, std::move(script), dir.path()), plainForms())) {
        field = rig.bar->findChild<QTextEdit*>(QStringLiteral("message-field"));
        // The recording line made and the window drawn once, so what the
        // stalls measure is the recording's.
        rig.bar->recordPanel()->controller();
        settle();
        rig.scope->grab();
    }
    // Goes through the bar, so it must not be called once the bar has been deleted.
    RecordController& recording() { return rig.bar->recordPanel()->controller(); }
    RecordingIndicator* indicator() const {
        return rig.bar->findChild<RecordingIndicator*>(QStringLiteral("recording-indicator"));
    }
    // Read atomically, as the device sets it while the test goes on.
    bool opening() const { return notes->opening.load(); }
    // Also true before a file has been made, so it says something about cleaning up just after the
    // recording has ended.
    bool noFilesLeft() const { return QDir(dir.path()).entryList(QDir::Files).isEmpty(); }

    // The directory and the notes must stay above the rig: members are built in the order they are
    // declared, and the rig's microphone is made from both.
    TempDir dir;
    std::shared_ptr<MicNotes> notes = std::make_shared<MicNotes>();
    BarRig rig;
    QTextEdit* field = nullptr;
};

// The device stays inside its open until the test lets it go: what the
// window does meanwhile, it does while the microphone still opens.
TEST(ComposerRecording, AMicrophoneSlowToOpenNeverHoldsTheWindow) {
    std::promise<void> letOpen;
    bool released = false;
    // Called by the test and again by the guard at the end. Setting a promise twice throws, so the
    // flag lets just the first call through.
    const auto release = [&] {
        if (!std::exchange(released, true)) letOpen.set_value();
    };
    struct ReleaseAtEnd {
        std::function<void()> release;
        ~ReleaseAtEnd() { release(); }
    } atEnd{release};
    MicScript script;
    // Shared because the script is copied into the rig, and a plain future cannot be copied.
    script.openGate = letOpen.get_future().share();
    SlowMicRig mic(script);
    mic.rig.hold();

    // Busy while it opens: the line covers the field and no time counts.
    ASSERT_TRUE(sleepUntil([&] { return mic.opening(); }));
    EXPECT_EQ(mic.recording().phase(), RecordingPhase::starting);
    ASSERT_NE(mic.indicator(), nullptr);
    EXPECT_TRUE(mic.indicator()->isVisible());
    EXPECT_FALSE(mic.field->isVisible());
    // The window goes on turning: queued work runs and the line repaints.
    bool turned = false;
    // A zero timer fires when the event loop next turns. If opening blocked the window's thread,
    // it could not run before the device was let go.
    QTimer::singleShot(0, mic.indicator(), [&] { turned = true; });
    ASSERT_TRUE(sleepUntil([&] { return turned; }));
    EXPECT_TRUE(mic.opening()) << "all that while the device was still opening";
    mic.rig.clock->advance(1s);
    // The clock has moved on a second, but time spent opening does not count as recorded.
    EXPECT_EQ(mic.indicator()->timeText(), QStringLiteral("0:00"));

    release();
    ASSERT_TRUE(sleepUntil([&] { return mic.recording().phase() == RecordingPhase::running; }));
    // Recording: the time counts.
    mic.rig.clock->advance(1s);
    // One second, not two: counting began when the recording did, and the second spent opening was
    // left out.
    EXPECT_EQ(mic.indicator()->timeText(), QStringLiteral("0:01"));

    QTest::mouseRelease(mic.rig.mic, Qt::LeftButton, {}, QPoint(-400, -300));
    // The file may be removed after the release has returned, so this waits for it.
    EXPECT_TRUE(sleepUntil([&] { return mic.noFilesLeft(); }));
    EXPECT_TRUE(mic.rig.service.media.sent.empty());
    EXPECT_TRUE(mic.field->isVisible());
}

TEST(ComposerRecording, AMicrophoneThatFailsToOpenSaysSo) {
    MicScript script;
    // Long enough for the test to catch the starting phase before the failure arrives.
    script.openTakes = 300ms;
    script.fails = true;
    SlowMicRig mic(script);
    mic.rig.hold();
    ASSERT_TRUE(spinUntil([&] { return mic.opening(); }));
    EXPECT_EQ(mic.recording().phase(), RecordingPhase::starting);
    EXPECT_TRUE(mic.indicator()->isVisible());

    ASSERT_TRUE(spinUntil([&] { return mic.recording().phase() == RecordingPhase::idle; }));
    const auto snack = SnackHost::of(mic.rig.bar)->current();
    ASSERT_TRUE(snack.has_value());
    EXPECT_EQ(*snack, QStringLiteral("No access to the microphone"));
    EXPECT_FALSE(mic.indicator()->isVisible());
    EXPECT_TRUE(mic.field->isVisible());
    // The button is still down when the failure comes. The late release finds no recording and
    // must not send one.
    QTest::mouseRelease(mic.rig.mic, Qt::LeftButton);
    settle();
    EXPECT_TRUE(mic.rig.service.media.sent.empty());
}

// An open that has begun is not broken off: the device finishes it and is then closed at once.
// This holds both for letting go of the button and for deleting the whole bar.
TEST(ComposerRecording, LettingGoWhileTheMicrophoneOpensCancelsItOnceOpen) {
    enum class Away { released, leftTheChat };
    for (const Away away : {Away::released, Away::leftTheChat}) {
        SCOPED_TRACE(away == Away::released ? "released" : "left the chat");
        MicScript script;
        script.openTakes = 300ms;
        SlowMicRig mic(script);
        mic.rig.hold();
        ASSERT_TRUE(spinUntil([&] { return mic.opening(); }));
        if (away == Away::released) {
            // Inside the button, where a running recording would be sent; while the microphone is
            // still opening there is nothing to send, and it is cancelled.
            QTest::mouseRelease(mic.rig.mic, Qt::LeftButton);
        } else {
            delete mic.rig.bar;
            // The tree no longer owns the bar once it is deleted by hand. Clearing the pointer
            // keeps the rig from holding a dead one.
            mic.rig.bar = nullptr;
        }
        ASSERT_TRUE(spinUntil([&] {
            const auto names = mic.notes->names();
            return !names.empty() && names.back() == "close";
        }));
        EXPECT_TRUE(spinUntil([&] { return mic.noFilesLeft(); }));
        // The full record of the device: made once, opened once and closed, with nothing in
        // between.
        EXPECT_EQ(mic.notes->names(), (std::vector<std::string>{"made", "open", "close"}));
        EXPECT_TRUE(mic.rig.service.media.sent.empty());
        // Both checks reach through the bar, which is gone when the chat was left.
        if (away == Away::released) {
            EXPECT_EQ(mic.recording().phase(), RecordingPhase::idle);
            EXPECT_TRUE(mic.field->isVisible());
        }
    }
}

} // namespace
} // namespace tolm::test::record_controls_cases
