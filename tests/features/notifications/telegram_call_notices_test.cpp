/*
 * Tests how TelegramCallNotices turns rings into notifications and takes them away when the call
 * ends or its ninety seconds are over. A test builds a NoticeRig, emits rings on the scripted
 * chats and moves the fake clock by hand, then reads what the notifier recorded and how many
 * timers are pending. Results are checked right after emit() or advance(), so nothing waits on
 * real time. Notices are looked up by call id but cancelled by room id, and the tests check both
 * sides.
 */
#include "data/calls/telegram_call_id.h"
#include "features/notifications/telegram_call_notices.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tolm {
namespace {

const QString kTgRoom = QStringLiteral("!tg-anna:vantor.test");
// The user id of the peer; it stands in for the title when the peer has no name.
const QString kTgGhost = QStringLiteral("@telegram_4242:vantor.test");

class NoticeNotifier final : public SystemNotifier {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> show(ChatNotification n) override {
        shown.push_back(n);
        // Thrown after the call is recorded, so a failed show still counts in shown. Inside a
        // coroutine the exception is kept in the task and surfaces where that task is awaited.
        if (failing) throw std::runtime_error("no notification service");
        co_return;
    }
    QCoro::Task<void> cancel(QString roomId) override {
        cancelled.push_back(roomId);
        if (failing) throw std::runtime_error("no notification service");
        co_return;
    }
    QCoro::Task<void> cancelAll() override { co_return; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<bool> isAllowed() override { co_return true; }
    EventStream<QString>& taps() override { return taps_; }

    std::vector<ChatNotification> shown;
    std::vector<QString> cancelled;
    bool failing = false;

private:
    EventStream<QString> taps_;
};

class ScriptedCallChats final : public TelegramCallChats {
public:
    EventStream<TelegramCallRing>& telegramCallRings() override { return rings; }
    std::optional<TelegramCallPeer> telegramCallPeer(const QString& roomId) const override {
        // Knows a single room; another room gets the answer of one that is not a Telegram direct
        // chat.
        if (roomId != peer.roomId) return std::nullopt;
        return peer;
    }

    EventStream<TelegramCallRing> rings;
    // Public and mutable, so a test can change the peer before it emits a ring.
    TelegramCallPeer peer{kTgRoom, kTgGhost, QStringLiteral("Anna"), QStringLiteral("mxc://vantor.test/anna")};
};

// Member order matters here. The notices are declared last because their initialiser uses the
// members above, and so they are destroyed first, while the ring stream they listen to still
// exists. The lambda holds this, so a rig has to stay where it was built.
struct NoticeRig {
    ScriptedCallChats chats;
    std::shared_ptr<NoticeNotifier> notifier = std::make_shared<NoticeNotifier>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    // Read through the lambda when the notices ask, so a test can set it after the rig is built.
    bool hides = false;
    std::unique_ptr<TelegramCallNotices> notices = std::make_unique<TelegramCallNotices>(
        chats, [this] { return hides; }, notifier, AppLocalizations::forRussian(false), clock);

    // Without ago the date stays unset. With it the ring is dated that far before the fake clock's
    // now: 30 gives a call that started half a minute ago, and -20 gives a date 20 seconds ahead.
    TelegramCallRing ring(QString callId, bool ringing, std::optional<std::chrono::seconds> ago = std::nullopt) const {
        TelegramCallRing r;
        r.roomId = kTgRoom;
        r.callId = std::move(callId);
        r.ringing = ringing;
        if (ago) r.date = clock->now().addSecs(-ago->count());
        return r;
    }
};

TEST(TelegramCallNotices, ShowsTheAnswerOnYourPhoneNotice) {
    NoticeRig rig;
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), true));
    ASSERT_EQ(rig.notifier->shown.size(), 1u);
    const ChatNotification& n = rig.notifier->shown[0];
    EXPECT_EQ(n.roomId, kTgRoom);
    EXPECT_EQ(n.title, QStringLiteral("Anna"));
    EXPECT_EQ(n.body, QStringLiteral("Telegram call — answer on your phone"));
    EXPECT_EQ(n.avatar, (NotificationAvatar{false, kTgGhost, QStringLiteral("Anna"),
                                            QStringLiteral("mxc://vantor.test/anna"), ChatNetwork::telegram}));
    EXPECT_EQ(n.network, ChatNetwork::telegram);
    EXPECT_FALSE(n.hidden);
    EXPECT_EQ(n.channelName, QStringLiteral("Incoming calls"));
    EXPECT_EQ(n.ownName, QStringLiteral("You"));
    EXPECT_TRUE(n.lines.empty());
    EXPECT_TRUE(n.direct);
    EXPECT_TRUE(n.attention);
    EXPECT_TRUE(n.sound);
    EXPECT_TRUE(n.alert.isStandard());
    EXPECT_TRUE(n.dark);
    // A call notice carries no reply or read buttons, unlike the notice of a chat message.
    EXPECT_FALSE(n.actions);
    EXPECT_FALSE(n.subtitle);
}

TEST(TelegramCallNotices, TextsFollowTheLanguageAndTheLock) {
    // With the lock on, the title becomes the app's name while the body stays the same, since it
    // names nobody.
    const struct Case {
        bool russian;
        bool hidden;
        const char16_t* title;
        const char16_t* body;
        const char16_t* channel;
        const char16_t* own;
    } cases[] = {
        {false, false, u"Anna", u"Telegram call — answer on your phone", u"Incoming calls", u"You"},
        {true, false, u"Anna", u"Звонок в Telegram — ответьте на телефоне", u"Оповещение о входящих звонках", u"Вы"},
        {false, true, u"Tolm by Vantor", u"Telegram call — answer on your phone", u"Incoming calls", u"You"},
        {true, true, u"Tolm by Vantor", u"Звонок в Telegram — ответьте на телефоне", u"Оповещение о входящих звонках", u"Вы"},
    };
    for (const Case& c : cases) {
        NoticeRig rig;
        rig.hides = c.hidden;
        // The rig starts with English strings, so the Russian rows also prove that strings swapped
        // in later are used by the next ring.
        rig.notices->setStrings(AppLocalizations::forRussian(c.russian));
        TelegramCallRing video = rig.ring(QStringLiteral("7"), true);
        video.video = true;  // a video call reads as a voice call
        rig.chats.rings.emit(video);
        ASSERT_EQ(rig.notifier->shown.size(), 1u);
        const ChatNotification& n = rig.notifier->shown[0];
        SCOPED_TRACE(n.title.toStdString());
        EXPECT_EQ(n.title, QString::fromUtf16(c.title));
        EXPECT_EQ(n.body, QString::fromUtf16(c.body));
        EXPECT_EQ(n.channelName, QString::fromUtf16(c.channel));
        EXPECT_EQ(n.ownName, QString::fromUtf16(c.own));
        EXPECT_EQ(n.hidden, c.hidden);
        if (c.hidden) {
            // Nothing of the caller shows while the lock hides content.
            EXPECT_EQ(n.avatar, (NotificationAvatar{false, {}, QStringLiteral("Tolm by Vantor"), std::nullopt,
                                                    ChatNetwork::vantor}));
            EXPECT_EQ(n.network, ChatNetwork::vantor);
        }
    }
}

// An empty name must not leave the notice blank, so the user id fills both the title and the
// avatar's name.
TEST(TelegramCallNotices, NamelessPeerShowsItsGhostId) {
    NoticeRig rig;
    rig.chats.peer.name.clear();
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), true));
    ASSERT_EQ(rig.notifier->shown.size(), 1u);
    EXPECT_EQ(rig.notifier->shown[0].title, kTgGhost);
    EXPECT_EQ(rig.notifier->shown[0].avatar.name, kTgGhost);
}

// How long a notice stays, by the ring's age when it arrives.
TEST(TelegramCallNotices, StaysUntilNinetySecondsAfterTheCallStarted) {
    using std::chrono::seconds;
    // The stay is 90 seconds minus the ring's age: 30 leaves 60 and 89 leaves 1. At 90 nothing is
    // left, so no notice is shown at all. A ring without a date counts as starting now.
    const struct Case {
        std::optional<seconds> ago;
        bool shown;
        seconds stays;
    } cases[] = {
        {std::nullopt, true, seconds(90)},
        {seconds(0), true, seconds(90)},
        {seconds(30), true, seconds(60)},
        {seconds(89), true, seconds(1)},
        {seconds(90), false, seconds(0)},
        {seconds(600), false, seconds(0)},
        {seconds(-20), true, seconds(90)},  // a date ahead of the clock counts as now
    };
    for (const Case& c : cases) {
        // The trace prints -1 for the row without a date.
        SCOPED_TRACE(c.ago ? c.ago->count() : -1);
        NoticeRig rig;
        rig.chats.rings.emit(rig.ring(QStringLiteral("42"), true, c.ago));
        ASSERT_EQ(rig.notifier->shown.size(), c.shown ? 1u : 0u);
        if (!c.shown) {
            // A ring that comes too late must not leave a timer behind either.
            EXPECT_EQ(rig.clock->pendingTimers(), 0u);
            continue;
        }
        // Stops one millisecond short of the limit and then takes that last step, which pins the
        // exact moment. For a ring 30 seconds old the notice is still there at 59.999 seconds and
        // gone at 60.
        rig.clock->advance(c.stays - std::chrono::milliseconds(1));
        EXPECT_TRUE(rig.notifier->cancelled.empty());
        EXPECT_TRUE(rig.notices->isShown(QStringLiteral("42")));
        rig.clock->advance(std::chrono::milliseconds(1));
        EXPECT_EQ(rig.notifier->cancelled, std::vector<QString>{kTgRoom});
        EXPECT_FALSE(rig.notices->isShown(QStringLiteral("42")));
    }
}

TEST(TelegramCallNotices, EndedRingTakesTheNoticeAwayOnce) {
    NoticeRig rig;
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), true));
    rig.clock->advance(std::chrono::seconds(10));
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), false));
    EXPECT_EQ(rig.notifier->cancelled, std::vector<QString>{kTgRoom});
    EXPECT_EQ(rig.clock->pendingTimers(), 0u);
    // Neither a second end nor the old timer cancels again.
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), false));
    // Goes well past the ninety seconds, so a timer that had outlived the end of the call would
    // fire here and add a second cancel.
    rig.clock->advance(std::chrono::seconds(120));
    EXPECT_EQ(rig.notifier->cancelled.size(), 1u);
}

TEST(TelegramCallNotices, EndOfAnUnknownCallDoesNothing) {
    NoticeRig rig;
    rig.chats.rings.emit(rig.ring(QStringLiteral("9"), false));
    EXPECT_TRUE(rig.notifier->shown.empty());
    EXPECT_TRUE(rig.notifier->cancelled.empty());
}

// The times add up from the first ring: 40 + 50 = 90. Had the second ring restarted the timer, the
// notice would last until 130 seconds and the cancelled list would still be empty here.
TEST(TelegramCallNotices, RepeatedRingKeepsTheFirstNoticeAndItsTimer) {
    NoticeRig rig;
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), true));
    rig.clock->advance(std::chrono::seconds(40));
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), true));
    EXPECT_EQ(rig.notifier->shown.size(), 1u);
    rig.clock->advance(std::chrono::seconds(50));
    EXPECT_EQ(rig.notifier->cancelled, std::vector<QString>{kTgRoom});
}

// A call that ended may ring again, but its age is still measured from the original start. At 20
// seconds the ring is shown a second time; at 20 + 70 = 90 it is too old, and the count stays at
// 2.
TEST(TelegramCallNotices, GoneCallRingsAgainOnlyWithinItsNinetySeconds) {
    NoticeRig rig;
    const QDateTime started = rig.clock->now();
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), true));
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), false));
    TelegramCallRing again = rig.ring(QStringLiteral("42"), true);
    // The date has to be set by hand, because an undated ring counts as new whenever it arrives
    // and would be shown the third time too.
    again.date = started;
    rig.clock->advance(std::chrono::seconds(20));
    rig.chats.rings.emit(again);
    EXPECT_EQ(rig.notifier->shown.size(), 2u);
    // Ends the second showing, so that the last ring is turned down for its age and not as a
    // repeat of a notice still on screen.
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), false));
    rig.clock->advance(std::chrono::seconds(70));
    rig.chats.rings.emit(again);
    EXPECT_EQ(rig.notifier->shown.size(), 2u);
}

// The peer lookup decides: without a peer for the room there is no notice, no timer and no memory
// of the call id.
TEST(TelegramCallNotices, RingOutsideATelegramDirectChatIsIgnored) {
    NoticeRig rig;
    TelegramCallRing elsewhere = rig.ring(QStringLiteral("42"), true);
    elsewhere.roomId = QStringLiteral("!group:vantor.test");
    rig.chats.rings.emit(elsewhere);
    EXPECT_TRUE(rig.notifier->shown.empty());
    EXPECT_EQ(rig.clock->pendingTimers(), 0u);
    EXPECT_FALSE(rig.notices->isShown(QStringLiteral("42")));
}

// State is kept per call id. Ending call 1 removes its own entry and timer, which leaves call 2
// shown and one of the two timers pending.
TEST(TelegramCallNotices, TwoCallsEachCancelTheirOwnChat) {
    NoticeRig rig;
    rig.chats.rings.emit(rig.ring(QStringLiteral("1"), true));
    rig.chats.rings.emit(rig.ring(QStringLiteral("2"), true));
    EXPECT_EQ(rig.notifier->shown.size(), 2u);
    rig.chats.rings.emit(rig.ring(QStringLiteral("1"), false));
    EXPECT_TRUE(rig.notices->isShown(QStringLiteral("2")));
    EXPECT_EQ(rig.clock->pendingTimers(), 1u);
}

// A throwing notifier must not upset the bookkeeping: the call still counts as shown, its timer
// still runs, and after 90 seconds the cancel is tried once and the entry dropped, although that
// cancel throws as well.
TEST(TelegramCallNotices, NotifierFailuresLeaveThePlanInPlace) {
    NoticeRig rig;
    rig.notifier->failing = true;
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), true));
    EXPECT_EQ(rig.notifier->shown.size(), 1u);
    EXPECT_TRUE(rig.notices->isShown(QStringLiteral("42")));
    rig.clock->advance(std::chrono::seconds(90));
    EXPECT_EQ(rig.notifier->cancelled, std::vector<QString>{kTgRoom});
    EXPECT_FALSE(rig.notices->isShown(QStringLiteral("42")));
}

// dispose() drops the subscription and the timers but cancels nothing. The two rings after it, a
// new call and the end of the shown one, therefore change neither list.
TEST(TelegramCallNotices, DisposeStopsListeningAndLeavesNoticesOnScreen) {
    NoticeRig rig;
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), true));
    rig.notices->dispose();
    EXPECT_FALSE(rig.chats.rings.hasListeners());
    EXPECT_EQ(rig.clock->pendingTimers(), 0u);
    rig.chats.rings.emit(rig.ring(QStringLiteral("43"), true));
    rig.chats.rings.emit(rig.ring(QStringLiteral("42"), false));
    rig.clock->advance(std::chrono::seconds(120));
    EXPECT_EQ(rig.notifier->shown.size(), 1u);
    EXPECT_TRUE(rig.notifier->cancelled.empty());
}

// The prefix at the very start of the id decides: "tg:" passes with nothing behind it, while
// "xtg:42" fails because the prefix comes later.
TEST(TelegramCallNotices, TelegramCallIdsAreToldApart) {
    const struct {
        const char* id;
        bool telegram;
    } cases[] = {{"tg:42", true}, {"tg:", true}, {"1735400000-abc", false}, {"", false}, {"xtg:42", false}};
    for (const auto& c : cases) EXPECT_EQ(isTelegramCallId(QString::fromLatin1(c.id)), c.telegram) << c.id;
}

} // namespace
} // namespace tolm
