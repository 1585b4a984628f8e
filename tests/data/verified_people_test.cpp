/*
 * Checks how the set of verified people is loaded, refreshed and stored, using a real provider
 * container with a scripted directory, a recording store and a fake clock. A Rig starts with a
 * stored set and begins watching at once, which sends the first directory request. That request
 * stays open until the test calls release or fail and then lets the event loop run with settle.
 * What watchers saw, what was saved and how often the directory was asked are then compared. The
 * sign-in and connection feeds drive the later requests.
 */
#include "data/verified_people.h"

#include "base/pause.h"
#include "data/chat_service_core.h"
#include "support/not_built.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"

#include <QCoroSignal>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolm {
namespace verified_people_cases {
namespace {

using People = std::set<QString>;

// Holds the directory's answer until the test releases it.
class HeldDirectory final : public NotBuiltDirectory {
public:
    // The call is counted before it waits, so asked includes requests still held. The failure flag
    // and the answer are read only after the gate fires, so a test may set them while the call is
    // pending.
    QCoro::Task<People> verifiedPeople() override {
        ++asked;
        auto released = untilFired(gate);
        co_await std::move(released);
        if (failure) throw ChatException(ChatError::network, QStringLiteral("directory: HTTP 502"));
        People out = answer;  // a copy: every waiting call gets the same answer
        co_return out;
    }
    // The answer is set before the timer starts, and the timer fires from the event loop, so
    // nothing reaches the waiting call until the test runs settle.
    void release(People people) {
        answer = std::move(people);
        // A repeating timer would go on firing and answer later requests that the test means to
        // hold.
        gate.setSingleShot(true);
        gate.start(0);
    }
    // The flag is not cleared again, so later calls on this directory fail as well once the gate
    // fires.
    void fail() {
        failure = true;
        gate.setSingleShot(true);
        gate.start(0);
    }

    int asked = 0;
    People answer;
    bool failure = false;
    QTimer gate;
};

class DirectoryService final : public NotBuiltSession, public NotBuiltChatService {
public:
    // The answers point into this object, so the service has to outlive whatever uses them; Rig
    // holds it in a shared pointer declared before the container.
    DirectoryService() {
        Answers answers;
        answers.session = this;
        answers.directory = &directory;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    Feed<ConnectionStatus>& connectionStatus() override { return connection_; }
    Feed<bool> loggedIn_{true};
    // Starts as connecting, so the first connected a test emits is a real change of status.
    Feed<ConnectionStatus> connection_{ConnectionStatus::connecting};
    HeldDirectory directory;
};

// Saving only records the document and leaves initial() as it was, so a test can count writes
// without changing the stored set.
class RecordingStore final : public VerifiedStore {
public:
    explicit RecordingStore(People stored) : stored_(std::move(stored)) {}
    const People& initial() const override { return stored_; }
    QCoro::Task<void> save(People document) override {
        saved.push_back(std::move(document));
        co_return;
    }
    std::vector<People> saved;

private:
    People stored_;
};

void settle() { EXPECT_TRUE(test::runUntilIdle()); }

const QString kAnn = QStringLiteral("@ann:vantor.chat");
const QString kBob = QStringLiteral("@bob:vantor.chat");

// Members are destroyed in reverse order: the subscription goes first, then the list its callback
// fills, then the container, and last the clock, store and service it was given.
struct Rig {
    std::shared_ptr<DirectoryService> service = std::make_shared<DirectoryService>();
    std::shared_ptr<RecordingStore> store;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();  // before the container that holds it
    ProviderContainer container;
    std::vector<People> seen;
    Subscription watching;

    explicit Rig(People stored)
        : store(std::make_shared<RecordingStore>(std::move(stored))),
          container({chatServiceProvider.overrideWithValue(service), verifiedStoreProvider.overrideWithValue(store),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}) {
        watching = container.listen<AsyncValue<People>>(
            verifiedPeopleProvider,
            [this](const AsyncValue<People>& v) {
                // Loading and error states without a value are left out, so seen lists only sets
                // that a watcher could show.
                if (v.value()) seen.push_back(*v.value());
            },
            true);
    }
};

} // namespace

TEST(VerifiedPeopleTest, TheStoredSetComesFirstThenTheDirectorysWhichIsKept) {
    Rig rig({kAnn});
    ASSERT_FALSE(rig.seen.empty());
    EXPECT_EQ(rig.seen.back(), People{kAnn}) << "the stored set at once, before the directory answers";
    EXPECT_EQ(rig.service->directory.asked, 1);

    rig.service->directory.release({kAnn, kBob});
    settle();
    EXPECT_EQ(rig.seen.back(), (People{kAnn, kBob}));
    ASSERT_EQ(rig.store->saved.size(), 1u);
    EXPECT_EQ(rig.store->saved[0], (People{kAnn, kBob}));
}

// Both halves expect no write, for different reasons: the first has no answer, the second has one
// equal to the stored set.
TEST(VerifiedPeopleTest, AFailedFetchOrTheSameAnswerLeavesTheStoredSetAndStoresNothing) {
    {
        Rig rig({kAnn});
        rig.service->directory.fail();
        settle();
        EXPECT_EQ(rig.seen.back(), People{kAnn});
        EXPECT_FALSE(rig.container.read(verifiedPeopleProvider).hasError()) << "no error for a rosette";
        EXPECT_TRUE(rig.store->saved.empty());
    }
    {
        Rig rig({kAnn});
        rig.service->directory.release({kAnn});
        settle();
        EXPECT_EQ(rig.seen.back(), People{kAnn});
        EXPECT_TRUE(rig.store->saved.empty()) << "an unchanged set is not written again";
    }
}

TEST(VerifiedPeopleTest, OnePersonsWatcherIsToldOnlyWhenTheirMembershipChanges) {
    Rig rig({kAnn});
    std::vector<bool> bob;
    auto watchBob = rig.container.listen<bool>(
        verifiedPersonProvider(kBob), [&](const bool& v) { bob.push_back(v); }, true);
    std::vector<bool> ann;
    auto watchAnn = rig.container.listen<bool>(
        verifiedPersonProvider(kAnn), [&](const bool& v) { ann.push_back(v); }, true);
    // Each watcher is told the current value once on subscribing, so the later lists start with
    // that entry.
    EXPECT_EQ(bob, std::vector<bool>{false});
    EXPECT_EQ(ann, std::vector<bool>{true});

    rig.service->directory.release({kAnn, kBob});
    settle();
    EXPECT_EQ(bob, (std::vector<bool>{false, true}));
    EXPECT_EQ(ann, std::vector<bool>{true}) << "Ann stayed verified: her watcher is not told";
}

TEST(VerifiedPeopleTest, SigningOutWhileTheDirectoryIsAskedDropsTheAnswer) {
    Rig rig({kAnn});
    // The first request is still held at this point, so the change of session meets a run in the
    // middle of its fetch.
    rig.service->loggedIn_.emit(false);
    settle();
    // The first run's fetch was cancelled with it; the new run asks again.
    EXPECT_EQ(rig.service->directory.asked, 2);
    rig.service->directory.release({kBob});
    settle();
    EXPECT_EQ(rig.seen.back(), People{kBob});
    // The release wakes whatever still waits on the shared gate; a first run left alive would have
    // saved a second time.
    EXPECT_EQ(rig.store->saved.size(), 1u) << "one answer stored, by the live run only";
}

TEST(VerifiedPeopleTest, AReconnectionAsksAgainOnlyAfterTenMinutes) {
    using namespace std::chrono_literals;
    Rig rig({kAnn});
    rig.service->directory.release({kAnn});
    settle();
    ASSERT_EQ(rig.service->directory.asked, 1);
    struct Step {
        std::chrono::minutes after;
        ConnectionStatus status;
        int asked;
    };
    // The clock adds up across the steps: 1 + 1 + 8 minutes reach exactly ten after the first
    // answer, so the limit is inclusive. The second request then stays held, which is why the last
    // connected asks nothing new.
    const Step steps[] = {
        {1min, ConnectionStatus::connected, 1},   // fresh: no request
        {1min, ConnectionStatus::connecting, 1},  // not a reconnection
        {8min, ConnectionStatus::connected, 2},   // ten minutes after the answer: asked
        {0min, ConnectionStatus::updating, 2},
        {0min, ConnectionStatus::connected, 2},   // while that request runs: nothing more
    };
    for (const Step& step : steps) {
        rig.clock->advance(step.after);
        rig.service->connection_.emit(step.status);
        settle();
        EXPECT_EQ(rig.service->directory.asked, step.asked) << int(step.status) << " after " << step.after.count();
    }
    rig.service->directory.release({kAnn, kBob});
    settle();
    EXPECT_EQ(rig.seen.back(), (People{kAnn, kBob}));
}

TEST(VerifiedPeopleTest, AFailedRefreshLeavesTheNextReconnectionFreeToAsk) {
    Rig rig({kAnn});
    rig.service->directory.fail();
    settle();
    // The clock has not moved since the failure, so only the missing time of a successful answer
    // can let this request through.
    rig.service->connection_.emit(ConnectionStatus::connected);
    settle();
    EXPECT_EQ(rig.service->directory.asked, 2) << "no time was stored for the failed one";
}

} // namespace verified_people_cases
} // namespace tolm
