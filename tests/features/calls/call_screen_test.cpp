/*
 * Drives a real CallScreen with a recording call service, a hand-moved clock and fake streams,
 * then reads back which widgets are unhidden, what they say and which actions were asked for.
 * State flows one way: a test puts a call into the service with set(), the change event reaches
 * the screen, and a click comes back as an entry in the service's list. The service never alters
 * the call in answer to an action, so a new state takes a further set() by the test. The first
 * call is set before the screen is built, and work the screen queues needs settle() before it can
 * be checked.
 */
#include "features/calls/call_screen.h"

#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/fake_webrtc.h"
#include "support/settle.h"
#include "widgets/avatar.h"
#include "widgets/connection_title.h"
#include "widgets/theme/call_metrics.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <set>
#include <vector>

namespace tolm {
namespace {

// The service the screen drives: it keeps the current call and records
// each action as a short text.
class ScreenCalls final : public CallService {
public:
    CallInfoPtr call() const override { return call_; }
    EventStream<CallInfoPtr>& changes() override { return changes_; }
    // The new call is stored before the event goes out, so a listener that asks call() from inside
    // the event gets the same call it was handed.
    void set(CallInfoPtr call) {
        call_ = std::move(call);
        // Emits the field and not the parameter, which is null once it has been moved from.
        changes_.emit(call_);
    }

    QCoro::Task<void> start(QString, bool) override { co_return; }
    // QCoro runs a task's body at once up to its first suspension. The recording bodies here have
    // none, so the entry is in the list when the call returns and a test can compare it right
    // after a click.
    QCoro::Task<void> answer() override {
        done.push_back(QStringLiteral("answer"));
        co_return;
    }
    // The flag changes the recorded text, so a decline sent with the wrong flag fails the
    // comparison instead of passing for a plain one.
    QCoro::Task<void> decline(bool busy) override {
        done.push_back(busy ? QStringLiteral("decline busy") : QStringLiteral("decline"));
        co_return;
    }
    QCoro::Task<void> hangUp() override {
        done.push_back(QStringLiteral("hangUp"));
        co_return;
    }
    QCoro::Task<void> expectAnswer(QString, QString, QString, QString, bool) override { co_return; }
    // The bool is written as a number: setMuted(false) records "muted 0". The camera and speaker
    // entries have the same form.
    QCoro::Task<void> setMuted(bool on) override {
        done.push_back(QStringLiteral("muted %1").arg(on));
        co_return;
    }
    QCoro::Task<void> setCamera(bool on) override {
        done.push_back(QStringLiteral("camera %1").arg(on));
        co_return;
    }
    QCoro::Task<void> flipCamera() override {
        done.push_back(QStringLiteral("flip"));
        co_return;
    }
    QCoro::Task<void> setSpeaker(bool on) override {
        done.push_back(QStringLiteral("speaker %1").arg(on));
        co_return;
    }

    // One list for all recorded actions, in the order they were called, so comparing it whole also
    // catches an extra or swapped action.
    std::vector<QString> done;

private:
    // Null until the first set(), and again after set(nullptr), which the screen takes as the call
    // being gone.
    CallInfoPtr call_;
    EventStream<CallInfoPtr> changes_;
};

// Starts from one fixed call and lays the change over it. The id is the same each time, so two
// results set one after the other look like two states of one call. The video flag belongs to the
// start of the call and is separate from cameraOn in the change: a video call can ring with no
// camera on.
CallInfoPtr screenCall(CallChange change, bool video = false) {
    CallInfo base(CallInfo::Start{QStringLiteral("c1"), QStringLiteral("!dm:vantor.chat"),
                                  QStringLiteral("@anna:vantor.chat"), QStringLiteral("Anna"), std::nullopt, false,
                                  video});
    return std::make_shared<const CallInfo>(base.copyWith(change));
}

// The stream holds a single video track named after it, so "remote" carries the track "remote-v".
std::shared_ptr<rtc::MediaStream> screenStream(const QString& id) {
    return std::make_shared<test::FakeStream>(
        id, std::vector<std::shared_ptr<rtc::MediaTrack>>{
                std::make_shared<test::FakeTrack>(id + QStringLiteral("-v"), rtc::TrackKind::video)});
}

// Owns what the screen uses. The screen gets raw pointers to these members and a close hook that
// captures this, so a rig must stay in place and outlive its screen; the tests declare the rig
// first, which makes the screen go first.
struct ScreenRig {
    ScreenCalls calls;
    test::FakeClock clock;
    WebRtcVideoViews views;
    std::shared_ptr<CallScreenOpen> open = std::make_shared<CallScreenOpen>();
    // Counts the requests to close. The hook does nothing else, so the screen is still there to be
    // inspected afterwards.
    int closes = 0;

    // Call set() on the service first if the screen is to start with a call.
    std::unique_ptr<CallScreen> make(bool overLock = false) {
        CallScreen::Uses uses;
        uses.calls = &calls;
        uses.clock = &clock;
        uses.views = &views;
        uses.open = open;
        uses.close = [this] { ++closes; };
        uses.overLock = overLock;
        auto screen = std::make_unique<CallScreen>(std::move(uses));
        // A fixed locale keeps texts such as "Line busy" from depending on the computer the tests
        // run on.
        screen->setLocale(QLocale(QLocale::English));
        // The video layer test computes its expected positions from this same 390 by 800 page.
        screen->resize(390, 800);
        return screen;
    }
};

// Asks isHidden() because the screen itself is never shown, which would make isVisible() false for
// every child. It reports the button's own flag, so the screen has to hide the buttons themselves
// and not just a widget around them. The result is a set: order does not matter.
std::set<QString> shownControls(const CallScreen& screen) {
    std::set<QString> out;
    for (const auto* b : screen.findChildren<QAbstractButton*>())
        if (!b->isHidden()) out.insert(b->objectName());
    return out;
}

// Joins the name and text of the first unhidden status text, as in "call-timer 00:00", so a test
// can tell the timer from a phase text even where the words might agree. With none unhidden it
// gives an empty string.
QString statusLine(const CallScreen& screen) {
    for (const auto* t : screen.findChildren<AnimatedEllipsisText*>())
        if (!t->isHidden()) return t->objectName() + QStringLiteral(" ") + t->text();
    return {};
}

TEST(CallScreen, ShowsTheControlsOfEachPhase) {
    const auto ended = CallChange{.phase = CallPhase::ended, .end = CallEnd::busy};
    struct Case {
        const char* name;
        CallInfoPtr call;
        std::set<QString> controls;
    };
    // With the camera off, the speaker button sits among the call's controls as "call-speaker".
    const std::set<QString> voiceRow{QStringLiteral("call-minimize"), QStringLiteral("call-speaker"),
                                     QStringLiteral("call-camera"), QStringLiteral("call-mute"),
                                     QStringLiteral("call-end")};
    // With the camera on, "call-speaker" gives way to "call-flip", and the speaker is offered as
    // "call-speaker-top" instead. The two speaker buttons are never expected together.
    const std::set<QString> videoRow{QStringLiteral("call-minimize"), QStringLiteral("call-speaker-top"),
                                     QStringLiteral("call-flip"), QStringLiteral("call-camera"),
                                     QStringLiteral("call-mute"), QStringLiteral("call-end")};
    // The phase is decided before the camera: a ringing video call gets the accept and decline
    // pair, and an ended call keeps nothing but minimize even with cameraOn still set. Between
    // those, cameraOn picks the row, not the video flag the call started with.
    const Case cases[] = {
        {"ringing for us", screenCall({.phase = CallPhase::incoming}),
         {QStringLiteral("call-minimize"), QStringLiteral("call-accept"), QStringLiteral("call-decline")}},
        {"a video call ringing for us keeps the corner speaker away", screenCall({.phase = CallPhase::incoming}, true),
         {QStringLiteral("call-minimize"), QStringLiteral("call-accept"), QStringLiteral("call-decline")}},
        {"placing a call", screenCall({.phase = CallPhase::requesting}), voiceRow},
        {"the peer rings", screenCall({.phase = CallPhase::ringing}), voiceRow},
        {"connecting", screenCall({.phase = CallPhase::connecting}), voiceRow},
        {"connected", screenCall({.phase = CallPhase::connected}), voiceRow},
        {"connected with the camera on", screenCall({.phase = CallPhase::connected, .cameraOn = true}), videoRow},
        {"reconnecting", screenCall({.phase = CallPhase::reconnecting}), voiceRow},
        {"ended", screenCall(ended), {QStringLiteral("call-minimize")}},
        {"ended with the camera on", screenCall({.phase = CallPhase::ended, .cameraOn = true}),
         {QStringLiteral("call-minimize")}},
    };
    // A new rig and screen for each case, so no button left over from an earlier phase can make a
    // later one pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRig rig;
        rig.calls.set(c.call);
        auto screen = rig.make();
        EXPECT_EQ(shownControls(*screen), c.controls);
        for (const auto* b : screen->findChildren<QAbstractButton*>())
            if (!b->isHidden()) {
                // A control that cannot be used must be hidden; showing it greyed out fails here.
                EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
            }
    }
}

// Tests the wording function directly, without a screen. The end reason matters in the ended
// phase, where a declined call and one with no reason share the same text, and the video flag
// matters while the call is incoming.
TEST(CallScreen, StatusTextsOfEachPhase) {
    struct Case {
        CallInfoPtr call;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {screenCall({.phase = CallPhase::requesting}), "Requesting...", "Запрос..."},
        {screenCall({.phase = CallPhase::waiting}), "Waiting...", "Ожидание..."},
        {screenCall({.phase = CallPhase::ringing}), "Ringing...", "Вызов..."},
        {screenCall({.phase = CallPhase::incoming}), "Vantor Call", "Звонок Vantor"},
        {screenCall({.phase = CallPhase::incoming}, true), "Vantor Video Call", "Видеозвонок через Vantor"},
        {screenCall({.phase = CallPhase::exchangingKeys}), "Exchanging encryption keys...", "Обмен ключами шифрования..."},
        {screenCall({.phase = CallPhase::connecting}), "Connecting...", "Соединение..."},
        {screenCall({.phase = CallPhase::reconnecting}), "Reconnecting...", "Переподключение..."},
        {screenCall({.phase = CallPhase::ended, .end = CallEnd::busy}), "Line busy", "Линия занята"},
        {screenCall({.phase = CallPhase::ended, .end = CallEnd::failed}), "Failed to connect", "Не удалось соединиться"},
        {screenCall({.phase = CallPhase::ended, .end = CallEnd::peerOutdated}), "Old version of Telegram",
         "Старая версия Telegram"},
        {screenCall({.phase = CallPhase::ended, .end = CallEnd::privacy}), "Doesn't accept calls", "Не принимает звонки"},
        {screenCall({.phase = CallPhase::ended, .end = CallEnd::declined}), "Call ended", "Звонок завершён"},
        {screenCall({.phase = CallPhase::ended}), "Call ended", "Звонок завершён"},
    };
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        // The table holds UTF-8 bytes, so they are decoded as such; a Latin-1 conversion would
        // garble the Russian column.
        EXPECT_EQ(callStatusText(en, *c.call), QString::fromUtf8(c.english));
        EXPECT_EQ(callStatusText(ru, *c.call), QString::fromUtf8(c.russian));
    }
    // A connected call has no status text at all, which is not the same as an empty one: the
    // running timer takes its place.
    EXPECT_EQ(callStatusText(en, *screenCall({.phase = CallPhase::connected})), std::nullopt);
}

TEST(CallScreen, RunningTimeWording) {
    using std::chrono::milliseconds;
    // Part seconds are cut off, so 7999 ms is still 00:07, and a negative time counts as zero.
    // Hours appear from 3600 s on and are not padded: 3725 s is 3600 + 120 + 5, hence 1:02:05.
    const std::pair<milliseconds, const char*> cases[] = {
        {milliseconds(-5000), "00:00"},  {milliseconds(0), "00:00"},        {milliseconds(7999), "00:07"},
        {milliseconds(3599000), "59:59"}, {milliseconds(3600000), "1:00:00"}, {milliseconds(3725000), "1:02:05"},
        {milliseconds(36000000 + 61000), "10:01:01"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(callTimer(ms), QLatin1String(text)) << ms.count();
}

TEST(CallScreen, TheTimerCountsFromTheConnectionAndTheDotsWhileReconnecting) {
    ScreenRig rig;
    // Connected at the clock's current time, so the elapsed time starts at zero and equals the sum
    // of the advances below.
    rig.calls.set(screenCall({.phase = CallPhase::connected, .connectedAt = rig.clock.now()}));
    auto screen = rig.make();
    EXPECT_EQ(statusLine(*screen), QStringLiteral("call-timer 00:00"));
    // Refreshed every 300 ms: the first refresh past a second shows it.
    rig.clock.advance(std::chrono::milliseconds(900));
    EXPECT_EQ(statusLine(*screen), QStringLiteral("call-timer 00:00"));
    rig.clock.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(statusLine(*screen), QStringLiteral("call-timer 00:01"));
    // Brings the total to 3725300 ms. The last refresh before that falls at 12417 * 300 = 3725100
    // ms, already inside second 3725, so the line reads 1:02:05.
    rig.clock.advance(std::chrono::milliseconds(3725300 - 1200));
    EXPECT_EQ(statusLine(*screen), QStringLiteral("call-timer 1:02:05"));

    // The connection time is still given, yet the phase wins: the timer is replaced by the
    // reconnecting text.
    rig.calls.set(screenCall({.phase = CallPhase::reconnecting, .connectedAt = rig.clock.now()}));
    EXPECT_EQ(statusLine(*screen), QStringLiteral("call-status-reconnecting Reconnecting..."));
}

TEST(CallScreen, ControlsCallTheService) {
    ScreenRig rig;
    // A click asks for the opposite of the call's state. Starting muted with the speaker off
    // therefore gives "muted 0" and "speaker 1".
    rig.calls.set(screenCall({.phase = CallPhase::connected, .muted = true, .speaker = false}));
    auto screen = rig.make();
    for (const char* key : {"call-mute", "call-speaker", "call-camera", "call-end"})
        screen->findChild<QAbstractButton*>(QLatin1String(key))->click();
    // The recorded hangUp did not end the call, so the same screen can go on. Turning the camera
    // on here brings out the flip and corner speaker buttons, and makes the next camera click ask
    // for "camera 0".
    rig.calls.set(screenCall({.phase = CallPhase::connected, .cameraOn = true}));
    screen->findChild<QAbstractButton*>(QStringLiteral("call-flip"))->click();
    screen->findChild<QAbstractButton*>(QStringLiteral("call-speaker-top"))->click();
    screen->findChild<QAbstractButton*>(QStringLiteral("call-camera"))->click();
    const std::vector<QString> expected{QStringLiteral("muted 0"),  QStringLiteral("speaker 1"),
                                        QStringLiteral("camera 1"), QStringLiteral("hangUp"),
                                        QStringLiteral("flip"),     QStringLiteral("speaker 1"),
                                        QStringLiteral("camera 0")};
    EXPECT_EQ(rig.calls.done, expected);
}

TEST(CallScreen, TheCameraStaysOffWhenRefusedAndTheAnswerGoesThroughItsHook) {
    ScreenRig rig;
    rig.calls.set(screenCall({.phase = CallPhase::incoming}));
    int answered = 0;
    int asked = 0;
    // Filled by hand because the rig's make() sets neither of the two hooks tested here.
    CallScreen::Uses uses;
    uses.calls = &rig.calls;
    uses.clock = &rig.clock;
    // The hook stands in for the service's answer(), which is why no "answer" appears in the list
    // at the end. The capture lives in the lambda object and not in the coroutine, so this body
    // must not suspend unless that object is sure to outlive it.
    uses.answer = [&answered]() -> QCoro::Task<void> {
        ++answered;
        co_return;
    };
    uses.allowCamera = [&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    CallScreen screen(std::move(uses));
    screen.findChild<QAbstractButton*>(QStringLiteral("call-accept"))->click();
    EXPECT_EQ(answered, 1);
    // Accepting changed nothing in the service, so the call still rings and can be declined on the
    // same screen.
    screen.findChild<QAbstractButton*>(QStringLiteral("call-decline"))->click();
    rig.calls.set(screenCall({.phase = CallPhase::connected}));
    screen.findChild<QAbstractButton*>(QStringLiteral("call-camera"))->click();
    // The click reached the permission hook, and its false stopped the request there: no "camera
    // 1" is recorded.
    EXPECT_EQ(asked, 1);
    // The ringing call's decline is never a busy one, and a refused camera stays off.
    EXPECT_EQ(rig.calls.done, std::vector<QString>{QStringLiteral("decline")});
}

TEST(CallScreen, VideoLayers) {
    const auto remote = screenStream(QStringLiteral("remote"));
    const auto local = screenStream(QStringLiteral("local"));
    ScreenRig rig;
    rig.calls.set(screenCall({.phase = CallPhase::connected, .cameraOn = true, .frontCamera = true, .localVideo = local}));
    auto screen = rig.make();
    // Only the own camera: it fills the page mirrored, the header keeps the avatar.
    ASSERT_NE(screen->bigVideo(), nullptr);
    EXPECT_EQ(screen->bigVideo()->objectName(), QStringLiteral("call-local-video"));
    // The cast holds because the rig gives the screen WebRtcVideoViews, whose views are
    // RendererViews. Mirroring follows frontCamera, so the preview below, with the back camera, is
    // not mirrored.
    EXPECT_TRUE(static_cast<RendererView*>(screen->bigVideo())->mirrored());
    EXPECT_EQ(screen->preview(), nullptr);
    EXPECT_FALSE(screen->findChild<Avatar*>(QStringLiteral("call-avatar"))->isHidden());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("call-shade-top"))->isHidden());

    // Both cameras: the peer fills the page, the own video floats bottom right.
    rig.calls.set(screenCall({.phase = CallPhase::connected, .cameraOn = true, .frontCamera = false,
                              .remoteCameraOn = true, .localVideo = local, .remoteVideo = remote}));
    ASSERT_NE(screen->bigVideo(), nullptr);
    EXPECT_EQ(screen->bigVideo()->objectName(), QStringLiteral("call-remote-video"));
    ASSERT_NE(screen->preview(), nullptr);
    EXPECT_FALSE(static_cast<RendererView*>(screen->preview())->mirrored());
    const QRect box = screen->preview()->geometry();
    // QRect::right() is the last column inside the box, one less than the edge, hence the + 1;
    // bottom() works the same way.
    EXPECT_EQ(box.right() + 1, 390 - kCallMetrics.previewRight);
    EXPECT_EQ(box.bottom() + 1, 800 - kCallMetrics.previewBottom);
    // The metric is a fraction of the page width, and the result is cut to whole pixels.
    EXPECT_EQ(box.width(), static_cast<int>(kCallMetrics.previewWidth * 390));
    EXPECT_TRUE(screen->findChild<Avatar*>(QStringLiteral("call-avatar"))->isHidden()) << "the header is compact";
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("call-name"))->y(), 12);

    // The peer's camera alone, but its stream gone: no big video, no shades.
    rig.calls.set(screenCall({.phase = CallPhase::connected, .remoteCameraOn = true}));
    // A camera flag is not enough for a video layer; there must be a stream to draw. The views of
    // the previous state have to go as well.
    EXPECT_EQ(screen->bigVideo(), nullptr);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("call-shade-top"))->isHidden());
}

// An ended call is still a call and keeps its closing text on screen. It is the null call that
// closes the screen, through the event loop and not inside the change event, and a repeated null
// must not close it twice.
TEST(CallScreen, ClosesOnceWhenTheCallIsGone) {
    ScreenRig rig;
    rig.calls.set(screenCall({.phase = CallPhase::ended, .end = CallEnd::busy}));
    auto screen = rig.make();
    EXPECT_EQ(statusLine(*screen), QStringLiteral("call-status-ended Line busy"));
    rig.calls.set(nullptr);
    rig.calls.set(nullptr);
    EXPECT_EQ(rig.closes, 0) << "after the current step";
    test::settle();
    EXPECT_EQ(rig.closes, 1);
    EXPECT_TRUE(screen->closing());
}

// The open mark is set from the event loop after construction, so it is checked on both sides of
// settle(). Minimize, unlike a vanished call, asks to close at once.
TEST(CallScreen, MarksItselfOpenUnlessOverTheLock) {
    ScreenRig rig;
    rig.calls.set(screenCall({.phase = CallPhase::connected}));
    {
        auto screen = rig.make();
        EXPECT_FALSE(rig.open->open()) << "never while being built";
        test::settle();
        EXPECT_TRUE(rig.open->open());
        screen->findChild<QAbstractButton*>(QStringLiteral("call-minimize"))->click();
        EXPECT_EQ(rig.closes, 1);
    }
    // The screen is gone by now, but the rig shares ownership of the mark, so it can still be
    // cleared and read.
    test::settle();
    EXPECT_FALSE(rig.open->open());
    {
        auto locked = rig.make(true);
        test::settle();
        EXPECT_FALSE(rig.open->open());
    }
    // A disposed notifier takes no more changes.
    rig.open->dispose();
    // Ignoring this keeps an update that arrives after disposal from marking a screen as open.
    rig.open->set(true);
    EXPECT_FALSE(rig.open->open());
}

} // namespace
} // namespace tolm
