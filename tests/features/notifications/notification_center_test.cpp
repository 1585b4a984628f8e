/*
 * Feeds messages, read counts, preference changes and answers to the notification centre and
 * compares what it posts, withdraws and saves. Fakes that record their calls stand in for the
 * desktop notifier, the stored memory, the answers and the background keeper, while a fake clock
 * sets the time. The centre changes its piles at once, but its calls to the fakes may still be
 * queued, so a test settles before reading them. Later tests cover the slot that passes update
 * holds to an attached centre and the answers that send a reply and mark the chat read.
 */
#include "data/group_ref.h"
#include "data/matrix/push.h"
#include "data/ops/session_ops.h"
#include "features/notifications/notification_center.h"
#include "features/notifications/notifications_host.h"
#include "support/not_built.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace tolm {
namespace {

// Notes what the centre asks for, in the order it asks. Its coroutines never wait, so a call is
// finished as soon as it is made.
class RecordingNotifier final : public SystemNotifier {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> show(ChatNotification n) override {
        shown.push_back(n);
        co_return;
    }
    QCoro::Task<void> cancel(QString roomId) override {
        cancelled.push_back(roomId);
        co_return;
    }
    QCoro::Task<void> cancelAll() override {
        ++allCancelled;
        co_return;
    }
    QCoro::Task<bool> requestPermission() override {
        ++requests;
        co_return true;
    }
    // Answers no unless a test sets allowed, while requestPermission says yes and counts the
    // request.
    QCoro::Task<bool> isAllowed() override { co_return allowed; }
    QCoro::Task<void> keepConversations(std::set<QString> ids) override {
        kept.push_back(ids);
        co_return;
    }
    EventStream<QString>& taps() override { return taps_; }

    std::vector<ChatNotification> shown;
    std::vector<QString> cancelled;
    std::vector<std::set<QString>> kept;
    int allCancelled = 0;
    int requests = 0;
    bool allowed = false;

private:
    EventStream<QString> taps_;
};

// Starts with nothing stored and keeps each snapshot it is given, so a test can take the last one
// and build a second centre from it.
class RecordingMemory final : public NotificationMemory {
public:
    QCoro::Task<std::shared_ptr<const NotificationSnapshot>> load() override { co_return std::shared_ptr<const NotificationSnapshot>(); }
    QCoro::Task<void> save(NotificationSnapshot s) override {
        saved.push_back(std::move(s));
        co_return;
    }
    std::vector<NotificationSnapshot> saved;
};

// Records a reply before giving the verdict in takes, so a refused reply is counted too.
// lastNewest is overwritten by reply and read alike.
class RecordingAnswers final : public ChatAnswers {
public:
    QCoro::Task<bool> reply(QString roomId, QString text, std::optional<NewestMessage> newest) override {
        replies.push_back({roomId, text});
        lastNewest = newest;
        co_return takes;
    }
    QCoro::Task<void> read(QString roomId, std::optional<NewestMessage> newest) override {
        reads.push_back(roomId);
        lastNewest = newest;
        co_return;
    }
    std::vector<std::pair<QString, QString>> replies;
    std::vector<QString> reads;
    std::optional<NewestMessage> lastNewest;
    bool takes = true;
};

// One centre with its fakes. The centre's callback captures this, so the rig must not move. centre
// is declared last and is destroyed before the fakes it was given.
struct Rig {
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<RecordingMemory> memory = std::make_shared<RecordingMemory>();
    std::shared_ptr<ChatVisibility> visibility = std::make_shared<ChatVisibility>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    bool hidden = false;
    std::unique_ptr<NotificationCenter> centre;

    explicit Rig(NotificationPrefs prefs = {}, std::shared_ptr<const NotificationSnapshot> snapshot = nullptr,
                 AppLocalizations strings = AppLocalizations::forLanguageTag(u"en")) {
        // Set before the centre exists, so a test begins in the background, where no chat counts
        // as being on screen.
        visibility->setForeground(false);
        centre = make(prefs, std::move(snapshot), strings);
    }
    std::unique_ptr<NotificationCenter> make(NotificationPrefs prefs, std::shared_ptr<const NotificationSnapshot> snapshot,
                                             AppLocalizations strings) {
        NotificationCenter::Uses uses;
        // Read afresh on each ask; a test flips hidden and then has to call relock for the posted
        // notifications to change.
        uses.hides = [this] { return hidden; };
        uses.memory = memory;
        uses.notifier = notifier;
        uses.visibility = visibility;
        uses.clock = clock;
        return std::make_unique<NotificationCenter>(uses, prefs, PushMode::unavailable, std::move(snapshot), strings);
    }
    void settle() { test::runUntilIdle(); }
};

// Shared by the whole file, so two messages never carry the same event id. The centre takes an id
// once, so a repeated one would vanish without a trace.
int gEvent = 0;

// A plain message in a private chat that can be answered, on the network IncomingMessage starts
// with. Tests change single fields from here.
IncomingMessage message(const QString& room, const QString& text = QStringLiteral("hello")) {
    IncomingMessage m;
    m.chatId = room;
    m.title = QStringLiteral("Anna");
    m.isDirect = true;
    m.canReply = true;
    m.eventId = QStringLiteral("$e%1").arg(++gEvent);
    m.senderId = QStringLiteral("@anna:s");
    m.senderName = QStringLiteral("Anna");
    m.time = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    m.text = text;
    return m;
}

// The same message as from a group: the title names the group, and the sender stays Anna.
IncomingMessage groupMessage(const QString& room, const QString& text = QStringLiteral("hi all")) {
    IncomingMessage m = message(room, text);
    m.isDirect = false;
    m.title = QStringLiteral("Team");
    return m;
}

// Each row sets the preferences, the message and the screen, and says whether a notification is
// due. Pairs of rows differ in one thing, such as the always list, to show which rule wins.
TEST(NotificationCenterTest, RulesSwitchesAndTheChatOnScreenDecideWhoNotifies) {
    struct Case {
        const char* name;
        std::function<void(NotificationPrefs&)> prefs;
        std::function<IncomingMessage()> make;
        bool inFront;
        std::optional<QString> open;
        bool notifies;
    };
    const QString room = QStringLiteral("!r:s");
    const auto privateOff = [](NotificationPrefs& p) { p.notify.privateChats.enabled = false; };
    const std::vector<Case> cases{
        {"a private chat with everything on", [](NotificationPrefs&) {}, [&] { return message(room); }, false, {}, true},
        {"private chats off", privateOff, [&] { return message(room); }, false, {}, false},
        {"private chats off, chat in the always list",
         [&](NotificationPrefs& p) {
             p.notify.privateChats.enabled = false;
             // The list of single chats outranks the switch of the whole type.
             p.notify.always.insert(room);
         },
         [&] { return message(room); }, false, {}, true},
        {"groups off, a group", [](NotificationPrefs& p) { p.notify.groups.enabled = false; },
         [&] { return groupMessage(room); }, false, {}, false},
        {"groups off, a private chat", [](NotificationPrefs& p) { p.notify.groups.enabled = false; },
         [&] { return message(room); }, false, {}, true},
        {"channels off, a channel", [](NotificationPrefs& p) { p.notify.channels.enabled = false; },
         [&] {
             auto m = groupMessage(room);
             // A channel is a group message with isBroadcast set, so it falls under the channels
             // switch here, not the one for groups.
             m.isBroadcast = true;
             return m;
         },
         false, {}, false},
        {"Telegram switched off", [](NotificationPrefs& p) { p.telegramNotifications = false; },
         [&] {
             auto m = message(room);
             m.network = ChatNetwork::telegram;
             return m;
         },
         false, {}, false},
        {"WhatsApp off does not stop Telegram", [](NotificationPrefs& p) { p.whatsappNotifications = false; },
         [&] {
             auto m = message(room);
             m.network = ChatNetwork::telegram;
             return m;
         },
         false, {}, true},
        {"Instagram switched off", [](NotificationPrefs& p) { p.instagramNotifications = false; },
         [&] {
             auto m = message(room);
             m.network = ChatNetwork::instagram;
             return m;
         },
         false, {}, false},
        {"the own network ignores the network switches",
         [](NotificationPrefs& p) {
             // The message keeps the app's own network, which none of the three switches covers.
             p.telegramNotifications = p.whatsappNotifications = p.instagramNotifications = false;
         },
         [&] { return message(room); }, false, {}, true},
        {"in front with the chat on screen", [](NotificationPrefs&) {}, [&] { return message(room); }, true, room, false},
        {"chat open but the app in the background", [](NotificationPrefs&) {}, [&] { return message(room); }, false, room,
         true},
        {"in front with another chat on screen", [](NotificationPrefs&) {}, [&] { return message(room); }, true,
         QStringLiteral("!other:s"), true},
    };
    for (const auto& c : cases) {
        NotificationPrefs prefs;
        c.prefs(prefs);
        Rig rig(prefs);
        // The chat is entered first and the app brought to the front after, so both facts hold
        // when the message arrives. The message is made inside the loop and has a new event id in
        // each row.
        if (c.open) rig.visibility->enter(*c.open);
        rig.visibility->setForeground(c.inFront);
        rig.notifier->cancelled.clear();
        rig.centre->onIncoming(c.make());
        rig.settle();
        EXPECT_EQ(!rig.notifier->shown.empty(), c.notifies) << c.name;
    }
}

TEST(NotificationCenterTest, TimedMutesSilenceAllButMentions) {
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0));
    const QString me = QStringLiteral("@me:s");
    const auto later = std::optional<QDateTime>(now.addSecs(3600));
    const auto earlier = std::optional<QDateTime>(now.addSecs(-60));
    struct Case {
        const char* name;
        // nlohmann reads the nested braces as an object when each element is a pair beginning with
        // a string, and as an array otherwise: {{"user_ids", {"@me:s"}}} is an object holding a
        // list of one id.
        nlohmann::json content;
        std::optional<QDateTime> until;
        bool notifies;
    };
    const std::vector<Case> cases{
        {"no mute", {{"body", "x"}}, std::nullopt, true},
        {"a running mute", {{"body", "x"}}, later, false},
        {"a mute that ended", {{"body", "x"}}, earlier, true},
        {"a running mute, the room mentioned", {{"m.mentions", {{"room", true}}}}, later, true},
        {"a running mute, the user mentioned", {{"m.mentions", {{"user_ids", {"@me:s"}}}}}, later, true},
        {"a running mute, someone else mentioned", {{"m.mentions", {{"user_ids", {"@you:s"}}}}}, later, false},
        {"a running mute, user_ids a string", {{"m.mentions", {{"user_ids", "@me:s"}}}}, later, false},
        {"a running mute, mentions not an object", {{"m.mentions", "@me:s"}}, later, false},
    };
    // The function tells whether the mute silences, the table whether the message notifies, hence
    // the negation. Mentions of the wrong shape count as no mention, so a running mute holds.
    for (const auto& c : cases) EXPECT_EQ(!timedMuteSilences(c.content, now, c.until, me), c.notifies) << c.name;

    EXPECT_EQ(timedMuteContent(QDateTime::fromMSecsSinceEpoch(1234)), (nlohmann::json{{"until", 1234}}));
    // An end of 0 and an end written as text are both no mute; only a positive number of
    // milliseconds sets one here.
    EXPECT_EQ(timedMuteEnd(nlohmann::json{{"until", 0}}), std::nullopt);
    EXPECT_EQ(timedMuteEnd(nlohmann::json{{"until", "123"}}), std::nullopt);
    // One second past its end the mute is already gone.
    EXPECT_EQ(mutedUntilOf(nlohmann::json{{"until", now.addSecs(-1).toMSecsSinceEpoch()}}, now), std::nullopt);
}

TEST(NotificationCenterTest, APileKeepsTheNewestSevenLinesAndCountsEveryMessage) {
    Rig rig;
    const QString room = QStringLiteral("!r:s");
    for (int i = 1; i <= 9; ++i) rig.centre->onIncoming(message(room, QStringLiteral("line %1").arg(i)));
    rig.settle();
    const auto& last = rig.notifier->shown.back();
    ASSERT_EQ(last.lines.size(), 7u);
    EXPECT_EQ(last.lines.front().text, QStringLiteral("line 3"));
    EXPECT_EQ(last.lines.back().text, QStringLiteral("line 9"));
    EXPECT_EQ(last.body, QStringLiteral("line 9")) << "a direct chat shows the text alone";
    EXPECT_EQ(rig.centre->pile(room)->ids.size(), 9u);

    // Without preview the count covers every message taken, not only the lines kept.
    NotificationPrefs quiet;
    // Without preview the posted notification has no lines and its body is only a count.
    quiet.notify.groups.preview = false;
    Rig counting(quiet);
    const QString group = QStringLiteral("!g:s");
    counting.centre->onIncoming(groupMessage(group));
    counting.settle();
    EXPECT_EQ(counting.notifier->shown.back().body, QStringLiteral("New message"));
    EXPECT_TRUE(counting.notifier->shown.back().lines.empty());
    for (int i = 0; i < 11; ++i) counting.centre->onIncoming(groupMessage(group));
    counting.settle();
    // One message before and eleven now make 12. That is more than the seven lines a pile keeps,
    // so the number can't come from the lines.
    EXPECT_EQ(counting.notifier->shown.back().body, QStringLiteral("12 new messages"));
}

TEST(NotificationCenterTest, AChatAlertsAtMostOncePerFiveSeconds) {
    Rig rig;
    const QString room = QStringLiteral("!r:s");
    rig.centre->onIncoming(message(room));
    // The gap runs from the last alert, not from the last message. The second message at 4999 ms
    // stays quiet and must not restart it, so the third, 1 ms later, is 5000 ms after the first
    // and alerts.
    rig.clock->advance(std::chrono::milliseconds(4999));
    rig.centre->onIncoming(message(room));
    rig.clock->advance(std::chrono::milliseconds(1));
    rig.centre->onIncoming(message(room));
    auto silent = message(room);
    silent.silent = true;
    // Ten seconds leave the gap well behind, so what keeps this one quiet is its silent flag. The
    // message for the other chat follows at the same moment and alerts.
    rig.clock->advance(std::chrono::seconds(10));
    rig.centre->onIncoming(silent);
    rig.centre->onIncoming(message(QStringLiteral("!other:s")));
    rig.settle();
    ASSERT_EQ(rig.notifier->shown.size(), 5u);
    EXPECT_TRUE(rig.notifier->shown[0].attention);
    EXPECT_FALSE(rig.notifier->shown[1].attention) << "4.999 s after the first";
    EXPECT_TRUE(rig.notifier->shown[2].attention) << "5 s after the first";
    EXPECT_FALSE(rig.notifier->shown[3].attention) << "a silent message never alerts";
    EXPECT_FALSE(rig.notifier->shown[3].sound);
    EXPECT_TRUE(rig.notifier->shown[4].attention) << "each chat has its own gap";
}

TEST(NotificationCenterTest, EachEventIsTakenOnceAlsoAcrossARestart) {
    Rig rig;
    const auto m = message(QStringLiteral("!r:s"));
    rig.centre->onIncoming(m);
    // The same event a second time, as when it reaches the app by two ways, is dropped by its id.
    rig.centre->onIncoming(m);
    rig.settle();
    EXPECT_EQ(rig.notifier->shown.size(), 1u);
    ASSERT_FALSE(rig.memory->saved.empty());
    // The snapshot goes through encode and decode as it would on disk, so a field lost in the
    // stored form would show up below.
    auto snapshot = std::make_shared<const NotificationSnapshot>(FileNotificationMemory::decode(
        FileNotificationMemory::encode(rig.memory->saved.back())));
    Rig again({}, snapshot);
    again.centre->onIncoming(m);
    again.centre->onIncoming(message(QStringLiteral("!r:s"), QStringLiteral("second")));
    again.settle();
    ASSERT_EQ(again.notifier->shown.size(), 1u) << "the remembered id is not shown again";
    // One line comes from the restored pile and one from the new message.
    EXPECT_EQ(again.notifier->shown[0].lines.size(), 2u) << "the restored pile goes on";

    // With m and the second message before them, 1002 ids were taken. The list holds 1000, so the
    // two oldest, m among them, are gone.
    for (int i = 0; i < 1000; ++i) again.centre->onIncoming(message(QStringLiteral("!r:s")));
    EXPECT_EQ(again.centre->handled().size(), 1000u);
    EXPECT_NE(again.centre->handled().front(), m.eventId) << "the oldest id was pushed out";
}

TEST(NotificationCenterTest, AHiddenPileShowsNothingPrivate) {
    Rig rig;
    auto m = message(QStringLiteral("!r:s"), QStringLiteral("secret"));
    // Another network gives the first notification a subtitle, so there is something for the
    // hidden one to lose.
    m.network = ChatNetwork::telegram;
    rig.centre->onIncoming(m);
    rig.hidden = true;
    // relock posts the pile again under the new state of hidden; the flag alone changes nothing
    // that is already posted.
    rig.centre->relock();
    rig.settle();
    ASSERT_EQ(rig.notifier->shown.size(), 2u);
    EXPECT_EQ(rig.notifier->shown[0].subtitle, QStringLiteral("Telegram"));
    const auto& h = rig.notifier->shown[1];
    EXPECT_TRUE(h.hidden);
    EXPECT_EQ(h.title, QStringLiteral("Tolm by Vantor"));
    EXPECT_EQ(h.body, QStringLiteral("New message"));
    EXPECT_TRUE(h.lines.empty());
    EXPECT_FALSE(h.actions);
    EXPECT_FALSE(h.subtitle);
    // The network is set back to the app's own, since a badge would tell where the message came
    // from.
    EXPECT_EQ(h.network, ChatNetwork::vantor);
    EXPECT_FALSE(h.attention) << "re-posted quietly: no sound plays";
}

TEST(NotificationCenterTest, ReadChatsAndTheChatComingOnScreenLoseTheirNotification) {
    Rig rig;
    const QString a = QStringLiteral("!a:s"), b = QStringLiteral("!b:s");
    rig.centre->onIncoming(message(a));
    rig.centre->onIncoming(message(b));
    // Builds the row of a chat list with the two fields this test sets: the id and the unread
    // count.
    auto row = [](const QString& id, int unread) {
        auto s = std::make_shared<ChatSummary>();
        s->id = id;
        s->unreadCount = unread;
        return ChatSummaryPtr(s);
    };
    // An unread count of 0 means the chat was read elsewhere, and its pile goes. With 2 unread the
    // pile of b stays.
    rig.centre->onChats({row(a, 0), row(b, 2)});
    EXPECT_EQ(rig.centre->pile(a), nullptr);
    EXPECT_NE(rig.centre->pile(b), nullptr);
    rig.visibility->enter(b);
    // Entering the chat is not enough while the app is in the background; coming to the front is
    // what removes the pile.
    rig.visibility->setForeground(true);
    EXPECT_EQ(rig.centre->pile(b), nullptr) << "the chat on screen as the app comes to the front";
    rig.settle();
    // One withdrawal for each chat, in the order the piles went: a by the read count, b by coming
    // on screen.
    EXPECT_EQ(rig.notifier->cancelled, (std::vector<QString>{a, b}));
}

TEST(NotificationCenterTest, ARulesChangeDropsThePilesOfTypesSwitchedOffButKeepsTheAlwaysList) {
    Rig rig;
    const QString kept = QStringLiteral("!kept:s"), gone = QStringLiteral("!gone:s");
    rig.centre->onIncoming(message(kept));
    rig.centre->onIncoming(message(gone));
    NotificationPrefs prefs;
    prefs.notify.privateChats.enabled = false;
    prefs.notify.always.insert(kept);
    // The new preferences act on the piles at once, so they are compared without settling. Both
    // chats are private; the always list saves one of them.
    rig.centre->updatePrefs(prefs);
    EXPECT_NE(rig.centre->pile(kept), nullptr);
    EXPECT_EQ(rig.centre->pile(gone), nullptr);
}

// Each row is an answer with what the service says to it. A missing text means mark as read, a
// text means reply, and the pile goes only when the answer went through.
TEST(NotificationCenterTest, AnswersReplyReadOrShowAgain) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        bool takes;
        std::size_t replies, reads;
        bool pileLeft;
    };
    const std::vector<Case> cases{
        {"mark as read", std::nullopt, true, 0, 1, false},
        {"a taken reply", QStringLiteral("  ok  "), true, 1, 0, false},
        {"a refused reply", QStringLiteral("ok"), false, 1, 0, true},
        {"spaces only", QStringLiteral("   "), true, 0, 0, true},
    };
    for (const auto& c : cases) {
        Rig rig;
        const QString room = QStringLiteral("!r:s");
        const auto m = message(room);
        rig.centre->onIncoming(m);
        RecordingAnswers answers;
        answers.takes = c.takes;
        // A text is trimmed first: "  ok  " is sent as "ok", while three spaces leave nothing to
        // send, so neither reply nor read is called and the pile stays.
        test::run(answerNotification(NotificationAnswer{room, c.text}, *rig.centre, answers));
        EXPECT_EQ(answers.replies.size(), c.replies) << c.name;
        EXPECT_EQ(answers.reads.size(), c.reads) << c.name;
        EXPECT_EQ(rig.centre->pile(room) != nullptr, c.pileLeft) << c.name;
        if (c.replies) {
            EXPECT_EQ(answers.replies[0].second, QStringLiteral("ok")) << c.name;
            ASSERT_TRUE(answers.lastNewest) << c.name;
            // The newest message handed along is the one in the pile, so the read mark can name
            // the event the user saw.
            EXPECT_EQ(answers.lastNewest->eventId, m.eventId) << c.name;
        }
    }
    EXPECT_EQ(NotificationAnswer::fromAction(QStringLiteral("reply"), {}, QStringLiteral("x")), std::nullopt);
    // A reply without a text becomes an empty string, not a missing one, which would mean mark as
    // read.
    EXPECT_EQ(NotificationAnswer::fromAction(QStringLiteral("reply"), QStringLiteral("!r"), std::nullopt),
              (NotificationAnswer{QStringLiteral("!r"), QString()}));
    // An action other than the known ones gives no answer at all, as does the empty chat id above.
    EXPECT_EQ(NotificationAnswer::fromAction(QStringLiteral("open"), QStringLiteral("!r"), std::nullopt), std::nullopt);
}

// The read mark's request outlives the centre (the window closed while the
// server answered): the answer ends cancelled and touches nothing.
class HeldAnswers final : public ChatAnswers {
public:
    QCoro::Task<bool> reply(QString, QString, std::optional<NewestMessage>) override {
        auto waiting = held.wait();
        co_await std::move(waiting);
        co_return true;
    }
    QCoro::Task<void> read(QString, std::optional<NewestMessage>) override {
        auto waiting = held.wait();
        co_await std::move(waiting);
    }
    // Both calls wait on this one completion, so the test decides when the server has answered.
    Completion<void> held;
};

// Waits for the task and keeps what it threw instead of letting it out, so the test can look at it
// later. error is a reference and must outlive the returned task.
QCoro::Task<void> endOf(QCoro::Task<void> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

TEST(NotificationCenterTest, AnAnswerWhoseCentreGoesMeanwhileEndsCancelled) {
    // The missing text takes the way of the read mark, the other one the way of a reply.
    const std::optional<QString> texts[] = {std::nullopt, QStringLiteral("ok")};
    for (const auto& text : texts) {
        Rig rig;
        const QString room = QStringLiteral("!r:s");
        rig.centre->onIncoming(message(room));
        HeldAnswers answers;
        std::exception_ptr error;
        auto answering = endOf(answerNotification(NotificationAnswer{room, text}, *rig.centre, answers), error);
        // The answer is waiting inside the held call and was given the centre by reference. The
        // centre goes now, before the completion, so the code that resumes must notice this before
        // touching it.
        rig.centre.reset();
        answers.held.complete();
        rig.settle();
        ASSERT_TRUE(error) << text.value_or(QStringLiteral("read")).toStdString();
        // It has to end as TaskCancelled; a normal end would leave error empty and fail the check
        // above.
        EXPECT_THROW(std::rethrow_exception(error), TaskCancelled);
    }
}

TEST(NotificationCenterTest, SigningOutClearsEverythingAndPermissionIsAskedOnlyUntilMarked) {
    Rig rig;
    int asked = 0;
    NotificationCenter::Uses uses;
    uses.notifier = rig.notifier;
    // The second centre shares the rig's fakes but leaves hides unset; only it is told about
    // signing in.
    uses.memory = rig.memory;
    uses.visibility = rig.visibility;
    uses.clock = rig.clock;
    uses.onPermissionAsked = [&] { ++asked; };
    NotificationCenter centre(uses, {}, PushMode::unavailable, nullptr, AppLocalizations::forLanguageTag(u"en"));
    test::run(centre.onSignedIn(true));
    centre.onIncoming(message(QStringLiteral("!r:s")));
    test::run(centre.onSignedIn(false));
    // Piles and remembered ids go at once; the cancel at the notifier is looked at after settling.
    EXPECT_EQ(centre.pileCount(), 0u);
    EXPECT_TRUE(centre.handled().empty());
    rig.settle();
    EXPECT_EQ(rig.notifier->allCancelled, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rig.notifier->requests, 1);
    // The centre reports the question through onPermissionAsked, and the mark comes back to it in
    // the preferences, as here. With it set, the next signing in asks nothing.
    NotificationPrefs marked;
    marked.notificationPermissionAsked = true;
    centre.updatePrefs(marked);
    test::run(centre.onSignedIn(true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rig.notifier->requests, 1);
}

TEST(NotificationCenterTest, TitlesFollowSavedForumAndRussianTexts) {
    Rig rig({}, nullptr, AppLocalizations::forLanguageTag(u"ru"));
    auto saved = message(QStringLiteral("!saved:s"));
    saved.isSaved = true;
    auto topic = groupMessage(QStringLiteral("!topic:s"));
    topic.forumTitle = QStringLiteral("Club");
    // A general topic gets its name from the app's own texts, so the title joins the forum's title
    // with the translated word.
    topic.inGeneralTopic = true;
    rig.centre->onIncoming(saved);
    rig.centre->onIncoming(topic);
    rig.settle();
    ASSERT_EQ(rig.notifier->shown.size(), 2u);
    EXPECT_EQ(rig.notifier->shown[0].title, QStringLiteral("Избранное"));
    EXPECT_TRUE(rig.notifier->shown[0].avatar.saved);
    // message() sets canReply, so it is the saved flag that takes the reply away. The actions
    // themselves are still there and only lack the hint.
    EXPECT_FALSE(rig.notifier->shown[0].actions->replyHint) << "no replying to Saved Messages";
    EXPECT_EQ(rig.notifier->shown[1].title, QStringLiteral("Club › Общее"));
    EXPECT_EQ(rig.notifier->shown[1].actions->replyHint, QStringLiteral("Ответить"));
    // A group names the sender before the text; a direct chat shows the text alone.
    EXPECT_EQ(rig.notifier->shown[1].body, QStringLiteral("Anna: hi all"));
}

TEST(ChatVisibilityTest, TheChatOnTopIsTheLastOpened) {
    ChatVisibility v;
    int told = 0;
    auto sub = v.changes().listen([&](const int&) { ++told; });
    v.enter(QStringLiteral("!a"));
    v.enter(QStringLiteral("!b"));
    v.leave(QStringLiteral("!b"));
    EXPECT_EQ(v.openChat(), QStringLiteral("!a"));
    v.leave(QStringLiteral("!none"));
    // Two enters and one leave make three; leaving an unknown chat adds none.
    EXPECT_EQ(told, 3) << "closing a chat that is not open tells nobody";
    // Watching takes both: the chat on top and the app in front. A new ChatVisibility counts as in
    // front, so only the last check has to change that.
    EXPECT_TRUE(v.isWatching(QStringLiteral("!a")));
    v.setForeground(false);
    EXPECT_FALSE(v.isWatching(QStringLiteral("!a")));
}


// Writes down true for a start and false for a stop, so the list shows the order as well as the
// number of calls.
class CountingKeeper final : public BackgroundKeeper {
public:
    QCoro::Task<bool> start(QString, QString) override {
        calls.push_back(true);
        co_return true;
    }
    QCoro::Task<bool> stop() override {
        calls.push_back(false);
        co_return true;
    }
    std::vector<bool> calls;
};

TEST(NotificationCenterSlotTest, AnUpdateHoldReachesTheAttachedCentreAndOneGivenEarlier) {
    struct Case {
        const char* what;
        bool holdBeforeAttach;
    };
    for (const Case c : {Case{"held after the centre came", false}, Case{"held before the centre came", true}}) {
        SCOPED_TRACE(c.what);
        auto keeper = std::make_shared<CountingKeeper>();
        NotificationCenter::Uses uses;
        uses.keeper = keeper;
        uses.hides = [] { return false; };
        uses.memory = std::make_shared<RecordingMemory>();
        uses.notifier = std::make_shared<RecordingNotifier>();
        uses.visibility = std::make_shared<ChatVisibility>();
        uses.clock = std::make_shared<test::FakeClock>();
        NotificationPrefs prefs;
        prefs.stayConnected = false;  // only the update keeps it running
        NotificationCenter centre(uses, prefs, PushMode::push, nullptr, AppLocalizations::forLanguageTag(u"en"));
        test::runGuarded(centre.onSignedIn(true));
        test::runUntilIdle();
        // Signing in may already have called the keeper; from here on only the calls caused by the
        // hold are counted.
        keeper->calls.clear();
        NotificationCenterSlot slot;
        // The hold may be given while no centre is attached; the slot keeps it and hands it over
        // in attach.
        if (c.holdBeforeAttach) slot.holdForUpdate(true);
        slot.attach(&centre);
        if (!c.holdBeforeAttach) slot.holdForUpdate(true);
        test::runUntilIdle();
        EXPECT_EQ(keeper->calls, std::vector<bool>{true}) << "the keeper runs for the download";
        slot.holdForUpdate(false);
        test::runUntilIdle();
        // Letting go of the hold stops the keeper, since stayConnected is off and nothing else
        // asks for it.
        EXPECT_EQ(keeper->calls, (std::vector<bool>{true, false}));
        // The slot has a plain pointer to the centre, so it is detached before the centre is
        // disposed of.
        slot.detach(&centre);
        slot.holdForUpdate(true);
        test::runUntilIdle();
        EXPECT_EQ(keeper->calls.size(), 2u) << "a detached centre is not told";
        centre.dispose();
    }
}

// A timeline whose sends end as the test says; it counts the read marks.
class AnsweringTimeline final : public NotBuiltTimeline, public ChatService {
public:
    // The object is both the chat service and its timeline: it registers itself as the answer, so
    // a lookup of the timeline leads back here.
    AnsweringTimeline() {
        Answers answers;
        answers.timeline = this;
        answerWith(answers);
    }
    // Null lets the sends succeed; otherwise this is thrown for each one.
    std::exception_ptr sendFails;
    QStringList sent, read;
    QCoro::Task<void> sendText(QString chatId, QString, SendTextOptions) override {
        // Noted before the failure is thrown, so an attempt that fails still counts as sent.
        sent << chatId;
        if (sendFails) std::rethrow_exception(sendFails);
        co_return;
    }
    QCoro::Task<void> markRead(QString chatId) override {
        read << chatId;
        co_return;
    }
};

// A reply from a notification marks its chat read only once it was sent.
TEST(ServiceAnswersTest, AReplyMarksTheChatReadOnlyWhenItWasSent) {
    const struct {
        const char* what;
        std::exception_ptr failure;
        // read says whether the mark must follow, told whether the failure must reach the
        // callback. Only the chat that became encrypted is told.
        bool read;
        bool told;
    } cases[] = {
        {"sent", nullptr, true, false},
        {"the network failed", std::make_exception_ptr(ChatException(ChatError::network)), false, false},
        {"the server refused it", std::make_exception_ptr(ChatException(ChatError::notAllowed)), false, false},
        {"the chat became encrypted", std::make_exception_ptr(ChatException(ChatError::encryptedChat)), false, true},
        {"something else broke", std::make_exception_ptr(std::runtime_error("broken")), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto timeline = std::make_shared<AnsweringTimeline>();
        timeline->sendFails = c.failure;
        std::vector<ChatError> told;
        // The service and timeline are one object, so the reference reaches sendText and markRead
        // of the fake.
        ServiceAnswers answers(
            groupRef<TimelineOps>(timeline, &ChatService::timeline), [](const QString&) { return false; },
            [&](const ChatException& e) { told.push_back(e.error()); });
        // reply gives true in all five rows, also when sending failed: the result does not say
        // that the text arrived. That shows only in the read mark and the callback.
        EXPECT_TRUE(test::run(answers.reply(QStringLiteral("!room"), QStringLiteral("Hi"), std::nullopt)));
        // Lets work that is still queued finish first, so a read mark sent by mistake would be
        // seen below.
        test::runUntilIdle();
        EXPECT_EQ(timeline->sent, QStringList{QStringLiteral("!room")});
        EXPECT_EQ(timeline->read, c.read ? QStringList{QStringLiteral("!room")} : QStringList{});
        EXPECT_EQ(told.size(), c.told ? 1u : 0u);
    }
}

} // namespace
} // namespace tolm
