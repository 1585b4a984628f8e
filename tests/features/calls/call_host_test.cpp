/*
 * Drives a CallHost with a fake call service, fake permissions and a recording platform layer,
 * then checks what the host asked of each. A test feeds in call states through play() or platform
 * taps through RecordingSystem::tap(), lets pending work run with test::settle(), and compares the
 * logs of the fakes with the expected lines. The callbacks given to the host read the fixture's
 * fields at the moment they run, so a test can steer a live host by changing answer or asked. What
 * the host looks at when it starts must be arranged before makeHost() is called.
 */
#include "features/calls/call_host.h"

#include "driven_calls.h"
#include "support/settle.h"

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolm {
namespace {

// Writes down every platform request.
class RecordingSystem final : public CallSystem {
public:
    void ring(const RingRequest& request) override {
        // The whole request is kept for tests that check its fields; the log line fixes its place
        // among the other platform calls.
        rings.push_back(request);
        log.push_back("ring " + request.callId.toStdString());
    }
    void stopRinging(bool missed) override { log.push_back(missed ? "stopRinging missed" : "stopRinging"); }
    void ongoing(const std::optional<QByteArray>&, const QString& callId, const QString& channel, const QString& name,
                 const QString& title, bool video) override {
        // Only the id, the name and the kind go into the log. The channel and title of the latest
        // notice replace those of the one before.
        log.push_back("ongoing " + callId.toStdString() + " " + name.toStdString() + (video ? " video" : " voice"));
        ongoingTexts = {channel, title};
    }
    void stopOngoing() override { log.push_back("stopOngoing"); }
    void tone(CallTone tone) override {
        // Indexed by the enum's value, so the names must stand in the order of CallTone's
        // enumerators, with one name for each.
        static const char* const names[] = {"ringback", "busy", "end", "stop"};
        log.push_back(std::string("tone ") + names[static_cast<int>(tone)]);
    }
    void proximity(bool on) override { log.push_back(on ? "proximity on" : "proximity off"); }
    void overLockScreen(bool on) override { log.push_back(on ? "overLock on" : "overLock off"); }
    // Returns a copy and leaves pending set, so a second host made on the same system would be
    // handed the same tap again.
    QCoro::Task<std::optional<CallAction>> takePending() override { co_return pending; }
    QCoro::Task<LockScreenAccess> lockScreenAccess() override { co_return access; }
    void openLockScreenSettings(LockScreenAccess) override { log.push_back("openLockScreenSettings"); }

    // Plays the part of a notification button: the action goes out on the stream inherited from
    // CallSystem, which the host listens to.
    void tap(const CallAction& action) { actions().emit(action); }

    std::vector<std::string> log;
    std::vector<RingRequest> rings;
    std::vector<QString> ongoingTexts;
    std::optional<CallAction> pending;
    LockScreenAccess access = LockScreenAccess::granted;
};

class CallHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->show();
    }
    // Builds the host from the fixture's present fields and can be called again within a test. The
    // permission is fixed per host, through a fresh ToldPermissions whose request list starts
    // empty.
    void makeHost(CallPermission permission = CallPermission::granted) {
        CallHost::Uses uses;
        // The host gets copies of the shared pointers. A test that replaces calls or system
        // afterwards must call makeHost() again, or the host goes on with the old ones.
        uses.entry.calls = calls;
        permissions = std::make_shared<test::ToldPermissions>(permission);
        uses.entry.permissions = permissions;
        uses.system = system;
        uses.makeCallScreen = [this](QWidget* parent) {
            ++screensMade;
            auto* screen = new QWidget(parent);
            // The name lets a test search the window and prove that no screen widget was left
            // behind.
            screen->setObjectName(QStringLiteral("stand-in-call-screen"));
            return screen;
        };
        uses.lockScreenAsked = [this] { return asked; };
        // Both records matter: marked shows the order and number of the marks, while the flag in
        // asked is what the host reads back next time through lockScreenAsked. Without the flag
        // the same question would come up again at the next check.
        uses.markLockScreenAsked = [this](LockScreenAccess access) {
            marked.push_back(access);
            if (access == LockScreenAccess::miui) asked.miuiAsked = true;
            else asked.fullScreenAsked = true;
        };
        // The reply is read when the question is put, so a test can change answer between two
        // questions of the same host.
        uses.entry.ask = [this](QWidget*, CallQuestion question) -> QCoro::Task<bool> {
            questions.push_back(question);
            co_return answer;
        };
        // The exception is thrown inside the coroutine, so it reaches the host when it awaits the
        // task and not at the call itself. The address ending in "broken" selects this path;
        // others get avatarBytes.
        uses.loadAvatar = [this](QString mxc) -> QCoro::Task<std::optional<QByteArray>> {
            if (mxc == QStringLiteral("mxc://x/broken")) throw std::runtime_error("no picture");
            co_return avatarBytes;
        };
        // The new host is complete before the assignment destroys the previous one, so for a
        // moment both exist. A test that must not have two at once resets host first.
        host = std::make_unique<CallHost>(std::move(uses), window.get());
        // Lets the start-up work finish, such as taking a pending tap or asking about the lock
        // screen, so tests can check its results right after makeHost().
        test::settle();
    }
    // Each state in turn, as the service would tell them.
    void play(const std::vector<CallInfoPtr>& states) {
        for (const CallInfoPtr& s : states) {
            // Settling after each state lets the host finish its asynchronous work, such as
            // loading the picture, before the next state arrives. Setting them all at once would
            // test a different sequence.
            calls->set(s);
            test::settle();
        }
    }
    // Keeps the sound lines of the log in their order. Both tests match at position 0, so
    // "stopRinging missed" is taken and "ring c1" is left out.
    std::vector<std::string> tones() const {
        std::vector<std::string> out;
        for (const std::string& line : system->log)
            if (line.rfind("tone ", 0) == 0 || line.rfind("stopRinging", 0) == 0) out.push_back(line);
        return out;
    }

    // Declared first and therefore destroyed last: the host holds a plain pointer to this window
    // and must be gone before it.
    std::unique_ptr<QWidget> window;
    std::shared_ptr<test::DrivenCallService> calls = std::make_shared<test::DrivenCallService>();
    std::shared_ptr<RecordingSystem> system = std::make_shared<RecordingSystem>();
    std::shared_ptr<test::ToldPermissions> permissions;
    std::unique_ptr<CallHost> host;
    int screensMade = 0;
    std::optional<QByteArray> avatarBytes = QByteArray("picture");
    // The notification question counts as already asked and neither lock screen question does. In
    // this state the host is free to ask about the lock screen as soon as it starts.
    LockScreenAsked asked{true, false, false};
    std::vector<LockScreenAccess> marked;
    std::vector<CallQuestion> questions;
    // False stands for "Not now", true for going on to the settings.
    bool answer = false;
};

// Leaves the name, the peer and the video flag at their defaults. The room decides what an answer
// tap can do: with one the host prepares the answer at once, without one it can only remember the
// call id.
CallAction act(const char* action, const char* callId, std::optional<QString> roomId = std::nullopt) {
    CallAction a;
    a.action = QString::fromLatin1(action);
    a.callId = QString::fromLatin1(callId);
    a.roomId = std::move(roomId);
    return a;
}

// Derives the new state from the call passed in, so the id stays the same and the host sees a
// further state of that call instead of a new one. The end is written only when given.
CallInfoPtr phased(const CallInfoPtr& call, CallPhase phase, std::optional<CallEnd> end = std::nullopt) {
    CallChange change;
    change.phase = phase;
    if (end) change.end = *end;
    return test::withChange(call, change);
}

TEST_F(CallHostTest, ANewCallOpensTheScreenOnceAndItsEndClosesIt) {
    makeHost();
    const CallInfoPtr call = test::callIn(CallPhase::requesting);
    play({call, phased(call, CallPhase::waiting)});
    EXPECT_EQ(screensMade, 1) << "a second state of the same call pushes no other screen";
    ASSERT_TRUE(host->screenOpen());
    EXPECT_EQ(host->screen()->parentWidget(), window.get());
    EXPECT_EQ(host->screen()->geometry(), window->rect()) << "the screen covers the window";

    // Ending and clearing are separate steps: the ended state leaves the screen up, and the null
    // state that follows takes it down.
    play({phased(call, CallPhase::ended, CallEnd::hungUp)});
    EXPECT_TRUE(host->screenOpen()) << "the ended call stays readable until it is cleared";
    play({nullptr});
    EXPECT_FALSE(host->screenOpen());
    // Searching the window as well proves that the widget itself is gone, not just that the host
    // reports no open screen.
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("stand-in-call-screen")), nullptr);

    // The new id "c2" makes this another call, which is why a second screen is due.
    play({test::callIn(CallPhase::incoming, true, false, QStringLiteral("Anna"), QStringLiteral("c2"))});
    EXPECT_EQ(screensMade, 2) << "the next call opens a new screen";
}

struct ToneCase {
    const char* name;
    // The states in order, each with its end if it has one. The first pair gives the starting
    // phase alone; an end set there would be ignored.
    std::vector<std::pair<CallPhase, std::optional<CallEnd>>> phases;
    bool incoming;
    std::vector<std::string> expected;
};

TEST_F(CallHostTest, TonesFollowThePhases) {
    using P = CallPhase;
    // In the first case requesting and waiting are silent, ringing starts the ringback, connecting
    // stops it and the hang-up after a connected call plays the end tone. A decline just stops the
    // ringback, a busy peer adds the busy tone, and a call that failed before ringing makes no
    // sound at all, not even a stop.
    const std::vector<ToneCase> cases = {
        {"answered outgoing call hung up", {{P::requesting, {}}, {P::waiting, {}}, {P::ringing, {}},
                                            {P::connecting, {}}, {P::connected, {}}, {P::ended, CallEnd::hungUp}},
         false, {"tone ringback", "tone stop", "tone end"}},
        {"peer busy while ringing", {{P::requesting, {}}, {P::ringing, {}}, {P::ended, CallEnd::busy}}, false,
         {"tone ringback", "tone stop", "tone busy"}},
        {"failed before it rang", {{P::requesting, {}}, {P::ended, CallEnd::failed}}, false, {}},
        {"declined while ringing there", {{P::requesting, {}}, {P::ringing, {}}, {P::ended, CallEnd::declined}}, false,
         {"tone ringback", "tone stop"}},
        {"missed while ringing here", {{P::incoming, {}}, {P::ended, CallEnd::missed}}, true, {"stopRinging missed"}},
        {"answered here", {{P::incoming, {}}, {P::exchangingKeys, {}}, {P::connected, {}}, {P::ended, CallEnd::hungUp}},
         true, {"stopRinging", "tone end"}},
    };
    for (const ToneCase& c : cases) {
        // A new service and a new system for each case, so the log compared below holds the lines
        // of this case alone and no call is left over from the one before.
        calls = std::make_shared<test::DrivenCallService>();
        system = std::make_shared<RecordingSystem>();
        makeHost();
        const CallInfoPtr call = test::callIn(c.phases.front().first, c.incoming);
        calls->set(call);
        test::settle();
        // Starts at 1 because the first phase was set above. Each state is derived from that first
        // call, not from the state before it.
        for (std::size_t i = 1; i < c.phases.size(); ++i) play({phased(call, c.phases[i].first, c.phases[i].second)});
        EXPECT_EQ(tones(), c.expected) << c.name;
    }
}

TEST_F(CallHostTest, AnIncomingCallRingsWithItsNameTitleAndPicture) {
    makeHost();
    // Built by hand with peerName left empty, to reach the fallback that shows the peer's id as
    // the name.
    CallInfo::Start s;
    s.callId = QStringLiteral("c9");
    s.chatId = QStringLiteral("!room:x");
    s.peerId = QStringLiteral("@boris:x");
    s.peerAvatar = QStringLiteral("mxc://x/face");
    s.isIncoming = true;
    s.video = true;
    CallChange change;
    change.phase = CallPhase::incoming;
    play({std::make_shared<const CallInfo>(CallInfo(s).copyWith(change))});
    ASSERT_EQ(system->rings.size(), 1u);
    const RingRequest& ring = system->rings[0];
    EXPECT_EQ(ring.callId, QStringLiteral("c9"));
    EXPECT_EQ(ring.roomId, QStringLiteral("!room:x"));
    EXPECT_EQ(ring.name, QStringLiteral("@boris:x")) << "no name: the id";
    EXPECT_TRUE(ring.video);
    EXPECT_EQ(ring.title, QStringLiteral("Vantor Video Call"));
    EXPECT_EQ(ring.lifetime, std::chrono::milliseconds(90'000));
    EXPECT_EQ(ring.channel, QStringLiteral("Incoming calls"));
    EXPECT_EQ(ring.missedText, QStringLiteral("Missed Call"));
    EXPECT_EQ(ring.missedChannel, QStringLiteral("Missed calls"));
    EXPECT_EQ(ring.acceptText, QStringLiteral("Accept"));
    EXPECT_EQ(ring.declineText, QStringLiteral("Decline"));
    EXPECT_EQ(ring.avatar, std::optional<QByteArray>("picture"));

    // The start data is reused with a new id, a name, a failing picture and no video. The null
    // state played first clears c9, so c10 comes in as a call of its own.
    s.callId = QStringLiteral("c10");
    s.peerName = QStringLiteral("Boris");
    s.peerAvatar = QStringLiteral("mxc://x/broken");
    s.video = false;
    play({nullptr, std::make_shared<const CallInfo>(CallInfo(s).copyWith(change))});
    ASSERT_EQ(system->rings.size(), 2u);
    EXPECT_EQ(system->rings[1].name, QStringLiteral("Boris"));
    EXPECT_EQ(system->rings[1].title, QStringLiteral("Vantor Call"));
    EXPECT_FALSE(system->rings[1].avatar) << "a picture that fails to load still rings";
}

TEST_F(CallHostTest, PlatformTapsActOnTheCurrentCall) {
    makeHost();
    const CallInfoPtr call = test::callIn(CallPhase::incoming, true);
    play({call});
    // The first two taps name the current call and reach the service in order, a decline being
    // passed on as busy. The third carries another id and must leave no line.
    system->tap(act("answer", "c1"));
    system->tap(act("decline", "c1"));
    system->tap(act("hangUp", "other"));
    test::settle();
    EXPECT_EQ(calls->log, (std::vector<std::string>{"answer", "decline busy"}))
        << "a tap for another call does nothing";

    // Emptied so that the next comparison shows just what the taps do once the call has left the
    // incoming phase.
    calls->log.clear();
    play({phased(call, CallPhase::connecting)});
    system->tap(act("answer", "c1"));
    system->tap(act("hangUp", "c1"));
    test::settle();
    EXPECT_EQ(calls->log, (std::vector<std::string>{"hangUp"})) << "answering a call already answered does nothing";

    // Deletes the widget behind the host's back, as a screen that closes itself would. The host
    // has to notice this, or screenOpen() would go by a pointer to a dead widget.
    delete host->screen();
    EXPECT_FALSE(host->screenOpen()) << "minimised";
    system->tap(act("show", "c1"));
    // Checked without settling, so the show tap has to open the screen before the emit returns.
    EXPECT_TRUE(host->screenOpen());
    EXPECT_EQ(screensMade, 2);
}

TEST_F(CallHostTest, AnAnswerTapBeforeTheInviteAnswersWithoutRinging) {
    makeHost();
    // There is no call yet and the tap names no room, so nothing can be sent. The host keeps the
    // id and answers when a call with that id comes in.
    system->tap(act("answer", "c7"));
    test::settle();
    EXPECT_TRUE(calls->log.empty());
    play({test::callIn(CallPhase::incoming, true, false, QStringLiteral("Anna"), QStringLiteral("c7"))});
    EXPECT_EQ(calls->log, (std::vector<std::string>{"answer"}));
    EXPECT_TRUE(system->rings.empty());

    // Only once: the next ring of another call rings.
    play({nullptr, test::callIn(CallPhase::incoming, true, false, QStringLiteral("Anna"), QStringLiteral("c8"))});
    EXPECT_EQ(system->rings.size(), 1u);
}

TEST_F(CallHostTest, AnAnswerTapWithARoomPreparesTheAnswer) {
    makeHost();
    // Filled by position: action, call id, room, caller's name, caller's id, video. The log line
    // below has the caller's id before the name.
    CallAction tap{QStringLiteral("answer"), QStringLiteral("c5"), QStringLiteral("!r:x"), QStringLiteral("Anna"),
                   QStringLiteral("@anna:x"), true};
    system->tap(tap);
    test::settle();
    EXPECT_EQ(calls->log, (std::vector<std::string>{"expectAnswer c5 !r:x @anna:x Anna video"}));
    EXPECT_EQ(permissions->requests, (std::vector<bool>{true}));

    calls->log.clear();
    permissions = nullptr;
    // Destroyed before makeHost() builds the next one, so that two hosts never listen to the same
    // service and system at the same time.
    host.reset();
    makeHost(CallPermission::denied);
    system->tap(tap);
    test::settle();
    EXPECT_TRUE(calls->log.empty()) << "refused: the call rings on and nothing is sent";
}

TEST_F(CallHostTest, APendingTapIsTakenAtStart) {
    // Set before makeHost(), since the host asks for a pending tap while it starts and would miss
    // one stored later.
    system->pending = act("answer", "c3", QStringLiteral("!r:x"));
    makeHost();
    // Peer and name are empty here, which leaves three spaces in a row before "voice".
    EXPECT_EQ(calls->log, (std::vector<std::string>{"expectAnswer c3 !r:x   voice"}));
}

TEST_F(CallHostTest, OngoingNoticeProximityAndLockScreenFollowTheCall) {
    makeHost();
    const CallInfoPtr call = test::callIn(CallPhase::incoming, true);
    play({call, phased(call, CallPhase::connecting), phased(call, CallPhase::connected)});
    // Turning the speaker on and off does not change the phase. The proximity sensor is released
    // while the speaker is on and taken back when it goes off.
    CallChange loud;
    loud.speaker = true;
    const CallInfoPtr speaker = test::withChange(phased(call, CallPhase::connected), loud);
    CallChange quiet;
    quiet.speaker = false;
    play({speaker, test::withChange(speaker, quiet)});
    play({phased(call, CallPhase::ended, CallEnd::hungUp)});
    // The lock screen flag is set before the ring. The middle "proximity off" and "proximity on"
    // come from the two speaker states, and the ended state adds the last four lines. The ongoing
    // notice appears once although several states of the call follow it.
    EXPECT_EQ(system->log, (std::vector<std::string>{
                               "overLock on", "ring c1", "stopRinging", "ongoing c1 Anna voice", "proximity on",
                               "proximity off", "proximity on", "tone end", "stopOngoing", "proximity off",
                               "overLock off"}));
    EXPECT_EQ(system->ongoingTexts, (std::vector<QString>{QStringLiteral("Ongoing calls"),
                                                          QStringLiteral("Ongoing Vantor call")}));
}

TEST_F(CallHostTest, TheLockScreenQuestionComesOncePerKindAnsweredNotNow) {
    system->access = LockScreenAccess::fullScreen;
    makeHost();
    ASSERT_EQ(questions.size(), 1u) << "asked at start";
    EXPECT_EQ(questions[0].title, QString()) << "no title";
    EXPECT_EQ(questions[0].text, QStringLiteral("Please allow Tolm by Vantor to be shown on the lock screen so "
                                                "that calls can work properly."));
    EXPECT_EQ(questions[0].yesKey, QStringLiteral("call-lock-screen-settings"));
    EXPECT_EQ(marked, (std::vector<LockScreenAccess>{LockScreenAccess::fullScreen})) << "Not now is remembered";

    // Emitting the application's own signal stands for the app coming back to the foreground, upon
    // which the host looks at the lock screen access again.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    test::settle();
    EXPECT_EQ(questions.size(), 1u) << "asked before: not again";

    // The other kind of access has its own flag, still unset, so a question is due again. The
    // running call set below is then the one thing that holds it back.
    system->access = LockScreenAccess::miui;
    answer = true;
    // Assigned directly and not through set(), so the host has to look at the current call at the
    // moment it would ask.
    calls->current = test::callIn(CallPhase::connected);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    test::settle();
    EXPECT_EQ(questions.size(), 1u) << "never during a call";

    calls->current = nullptr;
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    test::settle();
    EXPECT_EQ(questions.size(), 2u);
    // With answer now true the host opens the settings. It marks nothing, so marked still holds
    // the single entry from the earlier "Not now".
    EXPECT_EQ(system->log.back(), "openLockScreenSettings");
    EXPECT_EQ(marked.size(), 1u) << "Settings marks nothing";
}

TEST_F(CallHostTest, TheLockScreenQuestionWaitsForTheNotificationQuestionAndAGrantedAccess) {
    asked.notificationPermissionAsked = false;
    system->access = LockScreenAccess::miui;
    // The access alone would call for a question; the unanswered notification question must hold
    // it back.
    makeHost();
    EXPECT_TRUE(questions.empty());
    asked.notificationPermissionAsked = true;
    // Now the first obstacle is gone and the granted access is the reason for silence, so each
    // condition is checked without the other.
    system->access = LockScreenAccess::granted;
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    test::settle();
    EXPECT_TRUE(questions.empty()) << "the desktop's access is always granted";
}

TEST_F(CallHostTest, WithoutACallServiceNothingHappens) {
    // Only the system is bound, so the service, the permissions and the screen maker are all
    // empty. Neither the tap nor openScreen() may rely on them.
    CallHost::Uses uses;
    uses.system = system;
    CallHost bare(std::move(uses), window.get());
    system->tap(act("answer", "c1"));
    bare.openScreen();
    test::settle();
    EXPECT_FALSE(bare.screenOpen()) << "no screen maker bound";
}

} // namespace
} // namespace tolm
