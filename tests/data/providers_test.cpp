/*
 * The tests run a ProviderContainer with the chat service either left unbound or replaced by a
 * fake, and check which providers are made again when the fake's feeds emit. The fake hands itself
 * out as its own session, so the login state and connection status that providers see are the
 * feeds a test emits on. Counters raised inside provider bodies and a dispose hook turn rebuilds
 * into numbers that can be compared after an emit. The subscriptions from listen are kept in
 * locals, so the providers stay listened to while the feeds change.
 */
#include "data/providers.h"

#include "base/clock.h"
#include "data/call_service.h"
#include "support/not_built.h"
#include "data/preference_stores.h"
#include "data/telegram/telegram_documents.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

// A service whose session's login state and status the test drives.
class FakeChatService final : public NotBuiltSession, public NotBuiltChatService {
public:
    // The session answer points back at this same object, so code that asks the service for its
    // session reaches the two feeds below.
    FakeChatService() {
        Answers answers;
        answers.session = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    Feed<ConnectionStatus>& connectionStatus() override { return status_; }

    // Starts signed out and connecting; public so that a test can emit on the feeds directly.
    Feed<bool> loggedIn_{false};
    Feed<ConnectionStatus> status_{ConnectionStatus::connecting};
};

TEST(Providers, ServiceSlotsHaveTheirDefaults) {
    ProviderContainer container;
    try {
        // This read has to throw. Reaching FAIL means that an unbound service slipped through with
        // some default.
        container.read(chatServiceProvider);
        FAIL() << "the chat service must be bound by the composition root";
    } catch (const UnimplementedError& e) {
        EXPECT_STREQ(e.what(), "chatServiceProvider must be overridden");
    }
    auto calls = container.read(callServiceProvider);
    ASSERT_TRUE(calls);
    EXPECT_EQ(calls->call(), nullptr);
    EXPECT_EQ(container.read(clockProvider), SystemClock::shared());
    // The casts give null for any other concrete type, so this pins the in-memory stores as the
    // defaults.
    EXPECT_TRUE(std::dynamic_pointer_cast<MemorySettingsStore>(container.read(settingsStoreProvider)));
    EXPECT_TRUE(std::dynamic_pointer_cast<MemoryTelegramFoldersStore>(container.read(telegramFoldersStoreProvider)));
}

// A provider over per-user data, and one that is not.
struct Counts {
    // For perUserProvider, subscribed minus cancelled is the number of live runs: after one
    // sign-in that is 2 - 1 = 1.
    int subscribed = 0;
    int cancelled = 0;
};

class LoginRule : public ::testing::Test {
protected:
    std::shared_ptr<FakeChatService> service = std::make_shared<FakeChatService>();
    EventStream<int> perUser;
    Counts login, plain;

    StreamProvider<int> perUserProvider{QStringLiteral("perUser"), [this](Ref& ref) {
        // This call is what ties the provider to the login state. notPerUser leaves it out and is
        // otherwise bound to the same service.
        watchLogin(ref);
        ref.watch(chatServiceProvider);
        ++login.subscribed;
        ref.onDispose([this] { ++login.cancelled; });
        return StreamSource<int>::of(perUser);
    }};
    Provider<int> notPerUser{QStringLiteral("notPerUser"), [this](Ref& ref) {
        ref.watch(chatServiceProvider);
        ++plain.subscribed;
        return 0;
    }};
    // Declared last, so it is destroyed first: a dispose hook that runs at that point still finds
    // the counters and the stream alive.
    ProviderContainer container{{chatServiceProvider.overrideWithValue(service)}};
};

TEST_F(LoginRule, SignInAndSignOutMakeLoginProvidersAgainAndNothingElse) {
    auto a = container.listen<AsyncValue<int>>(perUserProvider, [](const auto&) {});
    auto b = container.listen<int>(notPerUser, [](const int&) {});
    int statusValues = 0;
    auto c = container.listen<AsyncValue<ConnectionStatus>>(connectionStatusProvider,
                                                             [&](const auto&) { ++statusValues; });
    ASSERT_EQ(login.subscribed, 1);
    // Gives the provider data before the sign-in, so that there is an old value to keep while it
    // reloads.
    perUser.emit(7);
    EXPECT_EQ(container.read(perUserProvider).value(), std::optional<int>(7));

    service->loggedIn_.emit(true);  // sign-in
    EXPECT_EQ(login.subscribed, 2);
    EXPECT_EQ(login.cancelled, 1) << "the old subscription is cancelled";
    // A count of 2 would mean that the first run is still attached to the stream.
    EXPECT_EQ(perUser.listenerCount(), 1u);
    EXPECT_TRUE(container.read(perUserProvider).isReloading()) << "it keeps the old data while it starts over";

    service->loggedIn_.emit(true);  // no change of the login state
    EXPECT_EQ(login.subscribed, 2);

    service->loggedIn_.emit(false);  // sign-out
    EXPECT_EQ(login.subscribed, 3);
    EXPECT_EQ(login.cancelled, 2);

    EXPECT_EQ(plain.subscribed, 1) << "a provider that does not watch the login is left alone";
    EXPECT_EQ(statusValues, 0) << "so is the connection state";
}

TEST_F(LoginRule, LoginProviderMadeWhileSignedOutStartsOnce) {
    auto a = container.listen<AsyncValue<int>>(perUserProvider, [](const auto&) {});
    EXPECT_EQ(container.read(loggedInProvider), AsyncValue<bool>::data(false));
    EXPECT_EQ(login.subscribed, 1) << "the stream gives the current state at once: no extra start";
}

TEST(Providers, ConnectedFollowsTheConnectionStateWithoutRepeats) {
    auto service = std::make_shared<FakeChatService>();
    ProviderContainer container({chatServiceProvider.overrideWithValue(service)});
    std::vector<bool> seen;
    auto sub = container.listen<AsyncValue<bool>>(connectedProvider, [&](const AsyncValue<bool>& v) {
        // Values without data, such as loading, are skipped, which also guards the dereference.
        if (v.hasData()) seen.push_back(*v.value());
    }, true);
    for (auto s : {ConnectionStatus::connecting, ConnectionStatus::updating, ConnectionStatus::connected,
                   ConnectionStatus::waitingForNetwork, ConnectionStatus::connecting, ConnectionStatus::connected})
        service->status_.emit(s);
    // Six emitted states collapse to four values: for instance, the two states between the
    // connected ones give a single false.
    EXPECT_EQ(seen, std::vector<bool>({false, true, false, true}));
}

} // namespace
} // namespace tolm
