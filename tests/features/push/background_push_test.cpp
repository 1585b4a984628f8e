/*
 * Checks what becomes of a push, or of an answer given on a notification, when it is handled
 * outside the running app. A push goes from payload and session to the ring check, then its
 * messages are read and shown through a notification centre built for that one push; an answer
 * gets a centre and a ChatAnswers object of its own. The stages are lambdas that count or record
 * their calls, so a test can tell how far the work came. Session and rooms come from hand-off
 * files in a temporary directory, and the entry functions ask a running app first.
 */
#include "features/push/background_push.h"

#include "data/models.h"
#include "features/notifications/notification_center.h"
#include "matrix_client/matrix_error.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <deque>

namespace tolm::background_push_test {

using namespace std::chrono_literals;

// Shared by pointer with the centre, so what was shown can still be read after the centre is gone.
class ShowingNotifier final : public SystemNotifier {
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
    QCoro::Task<void> cancelAll() override { co_return; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<bool> isAllowed() override { co_return true; }
    EventStream<QString>& taps() override { return taps_; }
    std::vector<ChatNotification> shown;
    std::vector<QString> cancelled;

private:
    EventStream<QString> taps_;
};

// Kept apart from TakingAnswers, which is handed over by unique_ptr and goes with the answer; the
// log stays with the test.
struct AnswerLog {
    std::vector<std::pair<QString, QString>> replies;
    std::vector<QString> reads;
};

class TakingAnswers final : public ChatAnswers {
public:
    explicit TakingAnswers(std::shared_ptr<AnswerLog> log) : log_(std::move(log)) {}
    QCoro::Task<bool> reply(QString roomId, QString text, std::optional<NewestMessage>) override {
        log_->replies.emplace_back(roomId, text);
        co_return true;
    }
    QCoro::Task<void> read(QString roomId, std::optional<NewestMessage>) override {
        log_->reads.push_back(roomId);
        co_return;
    }

private:
    std::shared_ptr<AnswerLog> log_;
};

TEST(PushPayloadTest, OnlyWellFormedIdsAreRead) {
    struct Case {
        const char* what;
        nlohmann::json data;
        bool read;
    };
    // The sign counts: "$" and 254 letters make 255 characters, the longest that is read; one more
    // letter makes 256 and is refused.
    const std::string longId = "$" + std::string(254, 'a');
    const std::vector<Case> cases = {
        {"a plain push", {{"room_id", "!r:s"}, {"event_id", "$e"}}, true},
        {"an event id with a slash", {{"room_id", "!r:s"}, {"event_id", "$a/b"}}, false},
        {"a room id without !", {{"room_id", "#r:s"}, {"event_id", "$e"}}, false},
        {"an event id without $", {{"room_id", "!r:s"}, {"event_id", "e1"}}, false},
        {"a space", {{"room_id", "!r s"}, {"event_id", "$e"}}, false},
        {"a control character", {{"room_id", "!r:s"}, {"event_id", "$e\n"}}, false},
        {"a DEL", {{"room_id", "!r\x7f"}, {"event_id", "$e"}}, false},
        {"only the sign", {{"room_id", "!"}, {"event_id", "$e"}}, false},
        {"255 characters", {{"room_id", "!r:s"}, {"event_id", longId}}, true},
        {"256 characters", {{"room_id", "!r:s"}, {"event_id", longId + "a"}}, false},
        {"a number", {{"room_id", "!r:s"}, {"event_id", 5}}, false},
        {"no event", {{"room_id", "!r:s"}}, false},
        {"not an object", nlohmann::json::array({"!r:s", "$e"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // fromData answers nullopt for a bad payload instead of throwing, also for a number in
        // place of an id or an array in place of the object.
        EXPECT_EQ(PushPayload::fromData(c.data).has_value(), c.read);
    }
    EXPECT_EQ(PushPayload::fromData({{"room_id", "!r:s"}, {"event_id", "$e"}})->toText(), QStringLiteral("PushPayload(!r:s, $e)"));
}

// A message ready to be shown: direct, with a sender and a text, at a fixed local time so that
// nothing depends on when the test runs.
IncomingMessage pushed(const QString& room, const QString& event) {
    IncomingMessage m;
    m.chatId = room;
    m.title = QStringLiteral("Anna");
    m.isDirect = true;
    m.canReply = true;
    m.eventId = event;
    m.senderId = QStringLiteral("@anna:example");
    m.senderName = QStringLiteral("Anna");
    m.time = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    m.text = QStringLiteral("hello");
    return m;
}

// The counters tell the stages apart: `rings` counts ring checks, `reads` message reads and
// `centres` the centres built, while `rings_` is the answer the ring check gives. The directory
// comes first, as the hand-off's path is made from it.
struct BackgroundRig {
    test::TempDir dir;
    std::shared_ptr<FilePushHandoff> handoff = std::make_shared<FilePushHandoff>(dir.path() + QStringLiteral("/push"));
    std::shared_ptr<ShowingNotifier> notifier = std::make_shared<ShowingNotifier>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    int reads = 0;
    int rings = 0;
    int centres = 0;
    bool rings_ = false;
    std::optional<PushPayload> readPayload;

    // Puts the session where a handler looks for it; a rig without this call behaves as if nobody
    // were signed in.
    void writeSession() {
        test::run(handoff->writeSession(PushSession{QUrl(QStringLiteral("https://chat.example")),
                                                    QStringLiteral("@me:example"), QStringLiteral("DEV"),
                                                    QStringLiteral("token")}));
    }
    BackgroundPush::Centre centre() {
        // The centre is handed over by unique_ptr, so it lives as long as the handler keeps it,
        // while the notifier and the clock are shared with the rig and stay.
        return [this](PushSession) -> QCoro::Task<std::unique_ptr<NotificationCenter>> {
            ++centres;
            NotificationCenter::Uses uses;
            uses.hides = [] { return false; };
            uses.memory = std::make_shared<NoNotificationMemory>();
            uses.notifier = notifier;
            auto visibility = std::make_shared<ChatVisibility>();
            visibility->setForeground(false);
            uses.visibility = visibility;
            uses.clock = clock;
            co_return std::make_unique<NotificationCenter>(uses, NotificationPrefs{}, PushMode::push, nullptr,
                                                           AppLocalizations::forLanguageTag(u"en"));
        };
    }
    // The messages are copied into the lambda, and its coroutine reads that capture while it runs,
    // so the returned BackgroundPush has to live until handle() is done.
    BackgroundPush push(std::vector<IncomingMessage> messages) {
        return BackgroundPush(
            handoff,
            [this, messages](PushSession, PushRooms, PushNames, PushPayload p) -> QCoro::Task<std::vector<IncomingMessage>> {
                ++reads;
                readPayload = p;
                co_return messages;
            },
            centre(),
            [this](PushSession, PushRooms, PushNames, PushPayload) -> QCoro::Task<bool> {
                ++rings;
                co_return rings_;
            });
    }
};

const nlohmann::json kData = {{"room_id", "!r:example"}, {"event_id", "$e1"}};

TEST(BackgroundPushTest, AReadPushIsShownThroughAShortLivedCentre) {
    BackgroundRig rig;
    rig.writeSession();
    auto push = rig.push({pushed(QStringLiteral("!r:example"), QStringLiteral("$e1"))});
    test::run(push.handle(kData));
    EXPECT_EQ(rig.reads, 1);
    ASSERT_TRUE(rig.readPayload);
    EXPECT_EQ(*rig.readPayload, (PushPayload{QStringLiteral("!r:example"), QStringLiteral("$e1")}));
    ASSERT_EQ(rig.notifier->shown.size(), 1u) << "shown before the centre went";
    EXPECT_EQ(rig.notifier->shown[0].roomId, QStringLiteral("!r:example"));
}

TEST(BackgroundPushTest, WhatStopsAPushEarly) {
    struct Case {
        const char* what;
        bool session;
        nlohmann::json data;
        bool rings;
        bool messages;
        // The expected counts show the order of the stages. Without a session or with a bad
        // payload nothing is asked (0, 0, 0); a ringing call stops after the ring check with
        // nothing read (0, 1, 0); an empty read stops before a centre is built (1, 1, 0).
        int reads, rings_asked, centres;
    };
    const std::vector<Case> cases = {
        {"no session file", false, kData, false, true, 0, 0, 0},
        {"a payload with a slash", true, {{"room_id", "!r:example"}, {"event_id", "$a/b"}}, false, true, 0, 0, 0},
        {"a call that rings", true, kData, true, true, 0, 1, 0},
        {"nothing worth showing", true, kData, false, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackgroundRig rig;
        if (c.session) rig.writeSession();
        rig.rings_ = c.rings;
        std::vector<IncomingMessage> messages;
        // The first three cases do have a message to show, so an empty notifier there comes from
        // stopping early and not from a lack of messages.
        if (c.messages) messages.push_back(pushed(QStringLiteral("!r:example"), QStringLiteral("$e1")));
        auto push = rig.push(messages);
        test::run(push.handle(c.data));
        EXPECT_EQ(rig.reads, c.reads);
        EXPECT_EQ(rig.rings, c.rings_asked);
        EXPECT_EQ(rig.centres, c.centres);
        EXPECT_TRUE(rig.notifier->shown.empty());
    }
}

TEST(BackgroundAnswerTest, WithoutASessionOnlyTheNotificationGoes) {
    BackgroundRig rig;
    std::vector<QString> cancelled;
    auto log = std::make_shared<AnswerLog>();
    // The last callback takes the notification away when there is no session to build a centre
    // with; in that case it alone runs, and the reply text goes nowhere.
    BackgroundAnswer answer(
        rig.handoff, rig.centre(),
        [log](PushSession, PushRooms) -> std::unique_ptr<ChatAnswers> { return std::make_unique<TakingAnswers>(log); },
        [&cancelled](QString room) -> QCoro::Task<void> {
            cancelled.push_back(room);
            co_return;
        });
    test::run(answer.handle(NotificationAnswer{QStringLiteral("!r:example"), QStringLiteral("hi")}));
    EXPECT_EQ(cancelled, std::vector<QString>{QStringLiteral("!r:example")});
    EXPECT_EQ(rig.centres, 0);
    EXPECT_TRUE(log->replies.empty());
}

TEST(BackgroundAnswerTest, AReplyIsCarriedOutWithTheSessionsAnswers) {
    BackgroundRig rig;
    rig.writeSession();
    PushRoom anna;
    anna.title = QStringLiteral("Anna");
    test::run(rig.handoff->writeRooms({{QStringLiteral("!r:example"), anna}}));
    auto log = std::make_shared<AnswerLog>();
    PushRooms given;
    BackgroundAnswer answer(
        rig.handoff, rig.centre(),
        [log, &given](PushSession, PushRooms rooms) -> std::unique_ptr<ChatAnswers> {
            given = rooms;
            return std::make_unique<TakingAnswers>(log);
        },
        [](QString) -> QCoro::Task<void> { co_return; });
    // With a text the answer is a reply; without one, as in the next line, it marks the chat as
    // read. Each of the two builds a centre of its own.
    test::run(answer.handle(NotificationAnswer{QStringLiteral("!r:example"), QStringLiteral("hi")}));
    test::run(answer.handle(NotificationAnswer{QStringLiteral("!r:example"), std::nullopt}));
    EXPECT_EQ(rig.centres, 2) << "a centre per answer";
    ASSERT_EQ(given.size(), 1u) << "the rooms of the hand-off";
    EXPECT_EQ(given[0].first, QStringLiteral("!r:example"));
    EXPECT_EQ(log->replies, (std::vector<std::pair<QString, QString>>{{QStringLiteral("!r:example"), QStringLiteral("hi")}}));
    EXPECT_EQ(log->reads, std::vector<QString>{QStringLiteral("!r:example")});
}

// ---- pictures

class MediaHttp final : public mx::HttpClient {
public:
    // Statuses are taken from the queue in order, and 200 is given once it is empty. The body
    // names the path asked for, so a test can tell the thumbnail's bytes from the whole file's.
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest request) override {
        requests.push_back(request);
        mx::HttpResponse r;
        r.status = 200;
        r.body = "bytes of " + request.url.path().toUtf8();
        if (!statuses.empty()) {
            r.status = statuses.front();
            statuses.pop_front();
        }
        co_return r;
    }
    std::deque<int> statuses;
    std::vector<mx::HttpRequest> requests;
};

struct AvatarRig {
    test::TempDir dir;
    std::shared_ptr<MediaHttp> http = std::make_shared<MediaHttp>();
    PushAvatars avatars{PushSession{QUrl(QStringLiteral("https://chat.example")), QStringLiteral("@me:example"),
                                    QStringLiteral("DEV"), QStringLiteral("token")},
                        dir.path(), http};
};

TEST(PushAvatarsTest, AddressesThatLoadNothingAskNothing) {
    // An address needs the mxc scheme, a server and a media id; lacking one of them it gives no
    // picture, and no request leaves with the token.
    for (const char* address : {"https://chat.example/pic.png", "mxc://", "mxc://server", "mxc://server/", "not a url"}) {
        SCOPED_TRACE(address);
        AvatarRig rig;
        EXPECT_EQ(test::run(rig.avatars.load(QString::fromLatin1(address))), std::nullopt);
        EXPECT_TRUE(rig.http->requests.empty());
    }
}

TEST(PushAvatarsTest, ThumbnailThenTheWholeFile) {
    struct Case {
        const char* what;
        std::deque<int> statuses;
        std::optional<QByteArray> bytes;
        std::vector<QString> paths;
        bool fails;
    };
    const QString thumb = QStringLiteral("/_matrix/client/v1/media/thumbnail/server/abc");
    const QString whole = QStringLiteral("/_matrix/client/v1/media/download/server/abc");
    // A 404 for the thumbnail is final and the whole file is not asked for. Another failure, such
    // as 500, moves on to the download; there 404 again means no picture, while 403 is thrown.
    const std::vector<Case> cases = {
        {"the thumbnail", {200}, "bytes of " + thumb.toUtf8(), {thumb}, false},
        {"no such picture", {404}, std::nullopt, {thumb}, false},
        {"a thumbnail answered with 500", {500, 200}, "bytes of " + whole.toUtf8(), {thumb, whole}, false},
        {"the whole file is gone too", {500, 404}, std::nullopt, {thumb, whole}, false},
        {"the whole file is refused", {500, 403}, std::nullopt, {thumb, whole}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig gives each case an empty cache directory, so a picture kept by an earlier case
        // cannot answer for this one.
        AvatarRig rig;
        rig.http->statuses = c.statuses;
        const QString address = QStringLiteral("mxc://server/abc");
        if (c.fails) {
            try {
                test::run(rig.avatars.load(address));
                ADD_FAILURE() << "no failure";
            } catch (const mx::MatrixException& e) {
                EXPECT_EQ(e.message(), QStringLiteral("media 403"));
            }
        } else {
            EXPECT_EQ(test::run(rig.avatars.load(address)), c.bytes);
        }
        std::vector<QString> paths;
        for (const auto& r : rig.http->requests) paths.push_back(r.url.path());
        EXPECT_EQ(paths, c.paths);
        ASSERT_FALSE(rig.http->requests.empty());
        // The thumbnail is asked for first in every case, so the size and the token are checked on
        // request 0.
        EXPECT_EQ(rig.http->requests[0].url.query(), QStringLiteral("width=640&height=640&method=scale"));
        EXPECT_EQ(rig.http->requests[0].header("authorization"), QByteArray("Bearer token"));
        // A file is kept just when bytes came back; a missing picture or a failure writes nothing.
        EXPECT_EQ(QFileInfo::exists(rig.avatars.cacheFile(address)), c.bytes.has_value());
    }
}

TEST(PushAvatarsTest, AKeptPictureIsReadFromTheCache) {
    AvatarRig rig;
    const QString address = QStringLiteral("mxc://server/abc");
    const auto first = test::run(rig.avatars.load(address));
    ASSERT_TRUE(first);
    // The read permission for other users must be unset on the file, as the picture was loaded
    // with the user's own token.
    EXPECT_EQ(QFileInfo(rig.avatars.cacheFile(address)).permissions() & QFileDevice::ReadOther, 0);
    // The empty status queue would answer 200 with the same body again, so equal bytes alone prove
    // nothing; the request count shows that the cache was used.
    const auto second = test::run(rig.avatars.load(address));
    EXPECT_EQ(second, first);
    EXPECT_EQ(rig.http->requests.size(), 1u) << "no second request";
}

// ---- the entries

TEST(BackgroundPushEntryTest, TheRunningAppIsAskedFirst) {
    struct Case {
        const char* what;
        bool port;             // the app runs
        std::optional<bool> answer;  // none: it never answers
        bool readHere;
    };
    const std::vector<Case> cases = {
        {"no running app", false, std::nullopt, true},
        {"the app takes it over", true, true, false},
        {"the app declines", true, false, true},
        {"the app never answers", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto clock = std::make_shared<test::FakeClock>();
        // Copies of a Completion share one state: the port waits on the captured copy, and
        // completing this one at the end releases it.
        Completion<bool> never;
        int asked = 0;
        TakeOver port;
        if (c.port)
            port = [&asked, &c, never](nlohmann::json data) -> QCoro::Task<bool> {
                ++asked;
                EXPECT_EQ(data, kData);
                if (c.answer) co_return *c.answer;
                auto waiting = never.wait();
                co_return co_await std::move(waiting);
            };
        int ran = 0;
        auto task = backgroundPushEntry(kData, port, clock, [&ran](nlohmann::json) -> QCoro::Task<void> {
            ++ran;
            co_return;
        });
        if (c.port && !c.answer) {
            // The entry has asked and is waiting. Time moves by the fake clock alone, so the limit
            // is exact: nothing at 24,999 ms, and the work is done here at 25,000.
            test::runUntilIdle();
            EXPECT_EQ(ran, 0) << "still waiting for the app";
            clock->advance(24999ms);
            EXPECT_EQ(ran, 0);
            clock->advance(1ms);
        }
        test::run(std::move(task));
        EXPECT_EQ(asked, c.port ? 1 : 0);
        EXPECT_EQ(ran, c.readHere ? 1 : 0);
        // Completed inside the loop body, while the port whose lambda the waiting coroutine
        // belongs to still exists.
        never.complete(false);  // lets the unanswered ask end
    }
}

TEST(NotificationAnswerEntryTest, RelayedFirstThenCarriedOutHere) {
    struct Case {
        const char* what;
        QString action;
        bool relays;
        std::optional<bool> relayed;  // none: a relay that fails
        int ran;
    };
    const std::vector<Case> cases = {
        {"the app takes it", QStringLiteral("reply"), true, true, 0},
        {"the app does not take it", QStringLiteral("read"), true, false, 1},
        {"the relay fails", QStringLiteral("read"), true, std::nullopt, 1},
        {"no relay", QStringLiteral("read"), false, false, 1},
        {"not an answer", QStringLiteral("open"), true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RelayAnswer relay;
        if (c.relays)
            relay = [&c](NotificationAnswer) -> QCoro::Task<bool> {
                // A relay that throws counts as one that did not take the answer, so the answer is
                // carried out here instead of being lost.
                if (!c.relayed) throw std::runtime_error("no port");
                co_return *c.relayed;
            };
        std::vector<NotificationAnswer> ran;
        // The entry gets the raw action name and turns "reply" or "read" into an answer; "open" is
        // neither, and nothing is run for it. The clock stands still, so no time limit can end a
        // relay.
        test::run(notificationAnswerEntry(c.action, QStringLiteral("!r:example"), QStringLiteral("hi"), relay,
                                          std::make_shared<test::FakeClock>(), [&ran](NotificationAnswer a) -> QCoro::Task<void> {
                                              ran.push_back(a);
                                              co_return;
                                          }));
        EXPECT_EQ(int(ran.size()), c.ran);
        if (!ran.empty()) {
            EXPECT_EQ(ran[0].chat, QStringLiteral("!r:example"));
        }
    }
}

} // namespace tolm::background_push_test
