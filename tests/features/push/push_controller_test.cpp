/*
 * Drives a PushController against in-memory fakes of the push service, the chat service and the
 * record store, and checks what it registers, stores and reports. Rig wires the fakes together,
 * starts the controller and waits for it to settle, so a test begins with a running controller and
 * nobody signed in. A test then sets fields on the fakes, signs in or emits events, and calls
 * settle() before it looks at results, because the work behind those calls is asynchronous.
 * Waiting for a push is played by advancing the fake clock. The last test leaves the controller
 * out and exercises the preferences-backed store directly.
 */
#include "features/push/push_controller.h"
#include "data/preferences.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolm::push_controller_cases {
namespace {

// Answers come from the public fields, so a test changes the behaviour by assigning to
// availability or token. The streams are public too, which lets a test emit token changes and
// deliveries by hand.
class ScriptedMessaging final : public PushMessaging {
public:
    QCoro::Task<PushAvailability> start() override { co_return availability; }
    QCoro::Task<QString> currentToken() override {
        // An empty token makes the request fail instead of returning an empty string. This body is
        // a coroutine, so the exception is kept in the task and surfaces where the task is
        // awaited.
        if (token.isEmpty()) throw std::runtime_error("no token");
        QString copy = token;
        co_return copy;
    }
    QCoro::Task<void> deleteToken() override {
        ++deleted;
        co_return;
    }
    EventStream<QString>& tokenChanges() override { return tokens; }
    EventStream<PushDelivery>& deliveries() override { return pushes; }
    PushAvailability availability = PushAvailability::available;
    QString token = QStringLiteral("token-1");
    int deleted = 0;
    EventStream<QString> tokens;
    EventStream<PushDelivery> pushes;
};

// The chat service and its pusher and incoming groups are one object here, so the constructor
// names itself as the answer for both groups. Accepted calls are kept in order for the tests to
// compare.
class PusherService final : public NotBuiltPusher, public NotBuiltIncoming, public NotBuiltChatService {
public:
    PusherService() {
        Answers answers;
        answers.pushers = this;
        answers.incoming = this;
        answerWith(answers);
    }
    QCoro::Task<void> registerPusher(QString pushkey, bool replace, QString lang) override {
        // Thrown before anything is recorded, so a refused registration leaves both registered and
        // language as they were.
        if (refuse) throw std::runtime_error("refused");
        registered.push_back({pushkey, replace});
        language = lang;
        co_return;
    }
    QCoro::Task<void> unregisterPusher(QString pushkey) override {
        unregistered.push_back(pushkey);
        co_return;
    }
    EventStream<IncomingMessage>& incomingMessages() override { return feed; }
    std::vector<std::pair<QString, bool>> registered;
    std::vector<QString> unregistered;
    QString language;
    bool refuse = false;
    EventStream<IncomingMessage> feed;
};

// Holds at most one record and counts the calls, so a test can tell a rewrite of an equal record
// from no write at all.
class MemoryRecords final : public PushRecordStore {
public:
    QCoro::Task<std::shared_ptr<const PushRecord>> read() override {
        // No record reads as a null pointer, not as a blank record. A present one is copied, so
        // later changes to the field do not reach whoever holds the result.
        co_return record ? std::make_shared<const PushRecord>(*record) : std::shared_ptr<const PushRecord>();
    }
    QCoro::Task<void> write(PushRecord r) override {
        record = r;
        ++writes;
        co_return;
    }
    QCoro::Task<void> clear() override {
        record.reset();
        ++clears;
        co_return;
    }
    std::optional<PushRecord> record;
    int writes = 0, clears = 0;
};

// Members are destroyed in reverse order, so the controller, declared last, goes before the fakes
// and the line buffer it logs into. The log callback captures this, so a Rig has to stay where it
// was built.
struct Rig {
    std::shared_ptr<ScriptedMessaging> messaging = std::make_shared<ScriptedMessaging>();
    std::shared_ptr<PusherService> service = std::make_shared<PusherService>();
    std::shared_ptr<MemoryRecords> records = std::make_shared<MemoryRecords>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::vector<QString> lines;
    std::unique_ptr<PushController> controller;

    // A messaging passed in takes the place of the scripted one in the controller; the messaging
    // member still exists then but is connected to nothing.
    explicit Rig(std::shared_ptr<PushMessaging> use = nullptr) {
        PushController::Uses uses;
        uses.messaging = use ? use : messaging;
        uses.incoming = groupRef(std::shared_ptr<ChatService>(service), &ChatService::incoming);
        uses.pushers = groupRef(std::shared_ptr<ChatService>(service), &ChatService::pushers);
        uses.store = records;
        uses.identity = [] { return std::optional<PusherIdentity>(PusherIdentity{QStringLiteral("@me:s"), QStringLiteral("DEV")}); };
        uses.language = [] { return QStringLiteral("ru"); };
        uses.clock = clock;
        uses.log = [this](const QString& l) { lines.push_back(l); };
        controller = std::make_unique<PushController>(uses);
        test::run(controller->start());
        settle();
    }
    // The idle loop is drained first, so that work started by a queued event is already known to
    // the controller when its settled() is awaited.
    void settle() {
        test::runUntilIdle();
        test::run(controller->settled());
    }
};

// With expectsPush set, this event counts as a miss unless a delivery with the same event id comes
// within kPushWait.
IncomingMessage announced(const QString& id) {
    IncomingMessage m;
    m.chatId = QStringLiteral("!r:s");
    m.eventId = id;
    m.expectsPush = true;
    return m;
}

TEST(PushControllerTest, WithoutAPushServiceNothingIsRegistered) {
    Rig rig(std::make_shared<NoPushMessaging>());
    rig.controller->onSignedIn(true);
    rig.controller->onConnected();
    rig.settle();
    EXPECT_TRUE(rig.service->registered.empty());
    EXPECT_EQ(rig.records->writes, 0);
    EXPECT_EQ(rig.controller->mode(), PushMode::unavailable);
    EXPECT_TRUE(rig.lines.empty()) << "no Push: line for an unchanged mode";
    // Planted directly, since no registration took place that could have written it. The field
    // assignment does not raise writes, and the clear counted below can come from the sign-out
    // alone.
    rig.records->record = PushRecord{QStringLiteral("@me:s"), QStringLiteral("DEV"), QStringLiteral("k")};
    rig.controller->onSignedIn(false);
    rig.settle();
    EXPECT_EQ(rig.records->clears, 1) << "signing out removes the record";
}

// The stored user and device decide the replace flag, and the stored key decides whether an old
// pusher is removed. With DEV and token-0 stored and token-1 current, token-1 is registered with
// replace false and token-0 is unregistered. A record of OTHER gives replace true and no
// unregistration.
TEST(PushControllerTest, RegistrationFollowsTheStoredRecord) {
    struct Case {
        const char* name;
        std::optional<PushRecord> stored;
        bool replace;
        std::vector<QString> unregistered;
    };
    const std::vector<Case> cases{
        {"no record", std::nullopt, true, {}},
        {"another device", PushRecord{QStringLiteral("@me:s"), QStringLiteral("OTHER"), QStringLiteral("token-1")}, true, {}},
        {"same session, same token", PushRecord{QStringLiteral("@me:s"), QStringLiteral("DEV"), QStringLiteral("token-1")},
         false, {}},
        {"same session, a new token", PushRecord{QStringLiteral("@me:s"), QStringLiteral("DEV"), QStringLiteral("token-0")},
         false, {QStringLiteral("token-0")}},
    };
    for (const auto& c : cases) {
        Rig rig;
        // Set after start() but before sign-in, so the expected results need the record to be read
        // at sign-in or later.
        rig.records->record = c.stored;
        rig.controller->onSignedIn(true);
        rig.settle();
        ASSERT_EQ(rig.service->registered.size(), 1u) << c.name;
        EXPECT_EQ(rig.service->registered[0], (std::pair<QString, bool>{QStringLiteral("token-1"), c.replace})) << c.name;
        EXPECT_EQ(rig.service->language, QStringLiteral("ru")) << c.name;
        EXPECT_EQ(rig.service->unregistered, c.unregistered) << c.name;
        EXPECT_EQ(rig.records->record, (PushRecord{QStringLiteral("@me:s"), QStringLiteral("DEV"), QStringLiteral("token-1")}))
            << c.name;
        EXPECT_EQ(rig.controller->mode(), PushMode::push) << c.name;
    }
}

TEST(PushControllerTest, ARefusedRegistrationKeepsPushOnlyWhenTheOldPusherStands) {
    Rig same;
    same.records->record = PushRecord{QStringLiteral("@me:s"), QStringLiteral("DEV"), QStringLiteral("token-1")};
    same.service->refuse = true;
    same.controller->onSignedIn(true);
    same.settle();
    EXPECT_EQ(same.controller->mode(), PushMode::push);
    EXPECT_EQ(same.records->writes, 0) << "the record is not rewritten";

    // Nothing is stored here, so there is no earlier pusher to rely on and the same refusal ends
    // in unavailable.
    Rig fresh;
    fresh.service->refuse = true;
    fresh.controller->onSignedIn(true);
    fresh.settle();
    EXPECT_EQ(fresh.controller->mode(), PushMode::unavailable);
    EXPECT_FALSE(fresh.controller->registered());
}

TEST(PushControllerTest, ThreeMissedPushesInARowGiveUpUntilSignOut) {
    Rig rig;
    rig.controller->onSignedIn(true);
    rig.settle();
    rig.service->feed.emit(announced(QStringLiteral("$1")));
    rig.service->feed.emit(announced(QStringLiteral("$2")));
    // Both messages were announced at the same fake time, so one advance ends both waits.
    rig.clock->advance(PushController::kPushWait);
    EXPECT_EQ(rig.controller->misses(), 2);
    rig.controller->onSignedIn(false);
    rig.settle();
    // If the two misses survived the sign-out, the check for exactly 3 further down would see 5.
    EXPECT_EQ(rig.controller->misses(), 0) << "sign-out starts the count again";
    EXPECT_EQ(rig.controller->mode(), PushMode::unknown);
    EXPECT_EQ(rig.messaging->deleted, 1);

    rig.controller->onSignedIn(true);
    rig.settle();
    rig.service->feed.emit(announced(QStringLiteral("$3")));
    // Of the four messages announced after the second sign-in this one is delivered in time, which
    // leaves three misses: $4, $5 and $6.
    rig.messaging->pushes.emit(PushDelivery{QStringLiteral("$3"), QStringLiteral("!r:s")});
    for (const char* id : {"$4", "$5", "$6"}) rig.service->feed.emit(announced(QString::fromLatin1(id)));
    ASSERT_TRUE(rig.controller->registered()) << QStringList(rig.lines.begin(), rig.lines.end()).join(u'|').toStdString();
    rig.clock->advance(PushController::kPushWait);
    EXPECT_EQ(rig.controller->misses(), 3);
    EXPECT_TRUE(rig.controller->givenUp());
    EXPECT_EQ(rig.controller->mode(), PushMode::unavailable);
    rig.messaging->tokens.emit(QStringLiteral("token-2"));
    rig.messaging->token = QStringLiteral("token-2");
    rig.settle();
    EXPECT_EQ(rig.controller->mode(), PushMode::unavailable) << "a new registration does not undo giving up";
}

TEST(PushControllerTest, RecordsReadBackOnlyWhole) {
    QTemporaryDir dir;
    SharedPrefsPushRecordStore store(preferencesIn(dir.path()));
    EXPECT_FALSE(test::run(store.read()));
    test::run(store.write(PushRecord{QStringLiteral("@me:s"), QStringLiteral("DEV"), QStringLiteral("secret-key")}));
    const auto back = test::run(store.read());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pushkey, QStringLiteral("secret-key"));
    EXPECT_FALSE(back->toText().contains(QStringLiteral("secret-key"))) << "the text form never names the key";
    // The device id is a number here. One field of the wrong type refuses the whole record instead
    // of yielding one with a gap.
    EXPECT_FALSE(PushRecord::fromJson(nlohmann::json{{"userId", "a"}, {"deviceId", 1}, {"pushkey", "k"}}));
    test::run(store.clear());
    EXPECT_FALSE(test::run(store.read()));
}

} // namespace
} // namespace tolm::push_controller_cases
