/*
 * Checks the sign-in links and whole sign-in attempts without a real browser or real time. The
 * link tests feed fixed strings to the functions that build the start address and read callbacks.
 * The flow tests go through a rig that records the address an attempt opens, reads the nonce back
 * out of it and delivers callback links. Waiting runs on a fake clock that a test moves by hand.
 * An attempt has to start before the rig can make a matching callback, since the nonce is read
 * from the opened address.
 */
#include "features/auth/sign_in.h"

#include "support/run_task.h"
#include "platform/app_links.h"
#include "support/fake_clock.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolm;
using namespace std::chrono_literals;

TEST(SignInLinksTest, NonceIsThirtyTwoUrlSafeCharacters) {
    // These characters need no percent-encoding in a query, so the nonce reads the same in the
    // start address and in the callback's state.
    const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{32}$"));
    std::set<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString nonce = newNonce();
        EXPECT_TRUE(shape.match(nonce).hasMatch()) << nonce.toStdString();
        seen.insert(nonce);
    }
    // The set drops duplicates, so its size is 50 only if no two draws were equal.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(SignInLinksTest, StartAddressCarriesChatBeforeNonce) {
    const QUrl url = signInUri(QStringLiteral("abc"), QStringLiteral("id.example.org"));
    EXPECT_EQ(url.toString(), QStringLiteral("https://id.example.org/auth/google?chat=1&app_nonce=abc"));
}

TEST(SignInLinksTest, StartAddressKeepsThePortAndUsesHttpOnlyOnLoopback) {
    struct Case {
        const char* host;
        const char* start;
    };
    const Case cases[] = {
        {"id.example.org:8443", "https://id.example.org:8443/auth/google?chat=1&app_nonce=n"},
        {"127.0.0.1:8765", "http://127.0.0.1:8765/auth/google?chat=1&app_nonce=n"},
        {"localhost:8765", "http://localhost:8765/auth/google?chat=1&app_nonce=n"},
        {"[::1]:8765", "http://[::1]:8765/auth/google?chat=1&app_nonce=n"},
        // Only the exact loopback names: a look-alike stays on https.
        {"127.0.0.1.example.org", "https://127.0.0.1.example.org/auth/google?chat=1&app_nonce=n"},
        {"localhost.example.org", "https://localhost.example.org/auth/google?chat=1&app_nonce=n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(signInUri(QStringLiteral("n"), QString::fromUtf8(c.host)).toString(), QString::fromUtf8(c.start))
            << c.host;
}

TEST(SignInLinksTest, OnlyACallbackForThisNonceGivesItsToken) {
    const QString nonce = QStringLiteral("N0nce_-x");
    struct Case {
        const char* link;
        std::optional<QString> token;
    };
    // The token comes back percent-decoded (tok%2Bx gives tok+x) and the order of the parameters
    // is free. Scheme, host and state must each match, and an empty token counts as no token.
    const Case cases[] = {
        {"com.vantor.chat://auth?state=N0nce_-x&token=tok%2Bx", QStringLiteral("tok+x")},
        {"com.vantor.chat://auth?token=t&state=N0nce_-x", QStringLiteral("t")},
        {"com.vantor.chat://auth?state=other&token=t", std::nullopt},
        {"com.vantor.chat://auth?state=N0nce_-x&token=", std::nullopt},
        {"com.vantor.chat://auth?state=N0nce_-x", std::nullopt},
        {"com.vantor.chat://auth?token=t", std::nullopt},
        {"com.vantor.chat://join?state=N0nce_-x&token=t", std::nullopt},
        {"https://auth?state=N0nce_-x&token=t", std::nullopt},
        {"com.vantor.chat.evil://auth?state=N0nce_-x&token=t", std::nullopt},
        {"not a link", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(tokenFromCallback(QString::fromUtf8(c.link), nonce), c.token) << c.link;
    // A null QString equals an empty one, so comparing state with nonce alone would accept this
    // link. An empty nonce has to match nothing.
    EXPECT_FALSE(tokenFromCallback(QStringLiteral("com.vantor.chat://auth?state=&token=t"), QString()));
}

namespace {

// The flow's callbacks hold a pointer to the rig, so the rig must stay in place and outlive the
// flow. The tests declare it first, which destroys it last.
struct FlowRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<QueuedAppLinks> links = std::make_shared<QueuedAppLinks>();
    std::vector<QUrl> opened;
    bool browserOpens = true;
    // Holds the attempt's resume listener while there is one. Calling it plays the user's return
    // to the app.
    std::function<void()> resume;

    VantorGoogleSignIn flow() {
        SignInPlatform p;
        p.links = links;
        p.clock = clock;
        p.host = QStringLiteral("id.example.org");
        p.openBrowser = [this](const QUrl& url) {
            opened.push_back(url);
            return browserOpens;
        };
        p.resumes = [this](std::function<void()> onResume) {
            resume = std::move(onResume);
            // Ending the subscription empties resume, which lets a test see whether the attempt
            // has stopped listening.
            return Subscription([this] { resume = nullptr; });
        };
        return VantorGoogleSignIn(std::move(p));
    }
    // Needs at least one opened address, because back() on an empty vector is undefined.
    QString nonce() const { return QUrlQuery(opened.back()).queryItemValue(QStringLiteral("app_nonce")); }
    void callback(const QString& state, const QString& token) {
        links->deliver(QStringLiteral("com.vantor.chat://auth?state=%1&token=%2").arg(state, token));
    }
};

} // namespace

TEST(SignInFlowTest, FirstMatchingCallbackWins) {
    FlowRig rig;
    auto flow = rig.flow();
    auto task = flow.obtainToken();
    // The address is there before the task is run, so obtainToken opens the browser at once. The
    // calls to nonce() below rely on that.
    ASSERT_EQ(rig.opened.size(), 1u);
    rig.callback(QStringLiteral("forged"), QStringLiteral("attacker"));
    // The right state with an empty token doesn't end the attempt: the good token that follows
    // still counts.
    rig.callback(rig.nonce(), QString());
    rig.callback(rig.nonce(), QStringLiteral("good"));
    rig.callback(rig.nonce(), QStringLiteral("late"));
    EXPECT_EQ(test::run(std::move(task)), QStringLiteral("good"));
    rig.callback(rig.nonce(), QStringLiteral("after"));
    // A link that finds no listener stays queued. One pending link means the four before it were
    // taken and only this last one was left over.
    EXPECT_EQ(rig.links->pending().size(), 1) << "nobody listens for links after the attempt";
    EXPECT_FALSE(rig.resume) << "the resume listener is gone after the attempt";
}

TEST(SignInFlowTest, ResumeWithoutCallbackEndsAfterTwoSecondsButACloseCallbackWins) {
    {
        FlowRig rig;
        auto flow = rig.flow();
        auto task = flow.obtainToken();
        rig.resume();
        rig.resume();  // a second resume schedules a second, harmless end
        // One millisecond before the end. The callback arrives at 1999 ms, and the next step to
        // 2009 ms passes both scheduled ends, which must not replace the result.
        rig.clock->advance(1999ms);
        rig.callback(rig.nonce(), QStringLiteral("in-time"));
        rig.clock->advance(10ms);
        EXPECT_EQ(test::run(std::move(task)), QStringLiteral("in-time"));
    }
    {
        FlowRig rig;
        auto flow = rig.flow();
        auto task = flow.obtainToken();
        rig.resume();
        rig.clock->advance(2000ms);
        EXPECT_EQ(test::run(std::move(task)), std::nullopt);
        rig.callback(rig.nonce(), QStringLiteral("after"));  // changes nothing
    }
}

TEST(SignInLinksTest, ACallbackOfThisAttemptWithoutATokenIsRecognised) {
    const QString nonce = QStringLiteral("N0nce");
    struct Case {
        const char* link;
        bool withoutToken;
    };
    // tokenFromCallback gives nothing for a foreign state and for a missing token alike. This
    // check tells the two apart, so only the first two rows are true.
    const Case cases[] = {
        {"com.vantor.chat://auth?state=N0nce", true},
        {"com.vantor.chat://auth?state=N0nce&token=", true},
        {"com.vantor.chat://auth?state=N0nce&token=t", false},
        {"com.vantor.chat://auth?state=other", false},
        {"com.vantor.chat://join?state=N0nce", false},
        {"https://auth?state=N0nce", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isCallbackWithoutToken(QString::fromUtf8(c.link), nonce), c.withoutToken) << c.link;
    EXPECT_FALSE(isCallbackWithoutToken(QStringLiteral("com.vantor.chat://auth?state="), QString()));
}

TEST(SignInFlowTest, AnAttemptEndingAfterOnlyCallbacksWithoutTokenSaysSo) {
    {
        FlowRig rig;
        auto flow = rig.flow();
        auto task = flow.obtainToken();
        rig.links->deliver(QStringLiteral("com.vantor.chat://auth?state=") + rig.nonce());
        rig.resume();
        rig.clock->advance(2000ms);
        // The exception comes when the attempt ends, not when the empty callback arrives, since a
        // token could still follow it.
        EXPECT_THROW(test::run(std::move(task)), SignInWithoutToken);
    }
    {
        // Someone else's empty callback is no reason to complain.
        FlowRig rig;
        auto flow = rig.flow();
        auto task = flow.obtainToken();
        rig.callback(QStringLiteral("forged"), QString());
        rig.resume();
        rig.clock->advance(2000ms);
        EXPECT_EQ(test::run(std::move(task)), std::nullopt);
    }
}

TEST(SignInFlowTest, GivesUpWhenTheBrowserFailsOrTimeRunsOut) {
    {
        FlowRig rig;
        rig.browserOpens = false;
        auto flow = rig.flow();
        // No callback comes and the clock stands still, so the failed opening must end the attempt
        // by itself.
        EXPECT_EQ(test::run(flow.obtainToken()), std::nullopt);
    }
    {
        FlowRig rig;
        auto flow = rig.flow();
        auto task = flow.obtainToken();
        // Nothing resumes here, so the two-second end is never scheduled and only the overall
        // limit can finish the task.
        rig.clock->advance(VantorGoogleSignIn::timeLimit);
        EXPECT_EQ(test::run(std::move(task)), std::nullopt);
    }
}
