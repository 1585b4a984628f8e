// The Instagram account page's connect run against scripted bridge
// answers and a fake web login: start, proxy, web login, submission and
// refresh; the proxy closed exactly once in every case; a closed web login
// or a failed proxy cancels the started login; the state lines.

#include "features/accounts/instagram_account_model.h"

#include "features/accounts/account_rig.h"
#include "support/gate.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace instagram_account {

using accounts::AccountBody;
using accounts::InstagramAccountModel;
using accounts::StateTone;

InstagramStep cookiesStep() {
    InstagramStep s;
    s.loginId = QStringLiteral("IG1");
    s.stepId = QStringLiteral("fi.mau.meta.cookies");
    s.txnId = QStringLiteral("t1");
    s.url = QStringLiteral("https://www.instagram.com/");
    s.waitPattern = QStringLiteral("^https://www\\.instagram\\.com/$");
    s.fieldIds = {QStringLiteral("sessionid"), QStringLiteral("csrftoken")};
    return s;
}

InstagramStep doneStep() {
    InstagramStep s = cookiesStep();
    s.kind = InstagramStepKind::done;
    return s;
}

InstagramSession session() {
    InstagramSession s;
    s.cookies = {{QStringLiteral("sessionid"), QStringLiteral("sid")}, {QStringLiteral("csrftoken"), QStringLiteral("c")}};
    s.userAgent = QStringLiteral("Mozilla/5.0 test");
    return s;
}

BridgeStatus linked(BridgeLoginState state = BridgeLoginState::connected) {
    BridgeStatus st;
    st.reachable = true;
    st.doublePuppet = true;
    BridgeLogin l;
    l.id = QStringLiteral("99");
    l.name = QStringLiteral("Ann");
    l.username = QStringLiteral("ann");
    l.state = state;
    st.logins = {l};
    return st;
}

BridgeStatus none() {
    BridgeStatus st;
    st.reachable = true;
    return st;
}

struct Page : scripted::AccountRig {
    // What the web login answers; held while the gate is set.
    std::optional<InstagramSession> signedIn;
    std::optional<ChatError> webFailure;
    std::optional<Gate> webOpen;
    std::vector<InstagramStep> webSteps;
    std::vector<std::uint16_t> webPorts;
    std::unique_ptr<InstagramAccountModel> model;

    void open() {
        model = std::make_unique<InstagramAccountModel>(
            groupRef<NetworkLoginOps>(chat(), &ChatService::networkLogins), bridge.controller, clock,
            [this](InstagramStep step, InstagramProxy& proxy) { return web(std::move(step), proxy); });
        clock->advance(std::chrono::milliseconds(0));
        settle();
    }
    QCoro::Task<std::optional<InstagramSession>> web(InstagramStep step, InstagramProxy& proxy) {
        webSteps.push_back(step);
        webPorts.push_back(proxy.port());
        if (webOpen) co_await *webOpen;
        if (webFailure) throw ChatException(*webFailure);
        co_return signedIn;
    }
};

TEST(InstagramAccountModel, StateLineByLoginState) {
    struct Case {
        BridgeLoginState state;
        bool disconnecting;
        std::string_view key;
        StateTone tone;
    };
    const std::vector<Case> cases = {
        {BridgeLoginState::connected, false, "instagramStateConnected", StateTone::success},
        {BridgeLoginState::phoneOffline, false, "instagramStateConnected", StateTone::usual},
        {BridgeLoginState::confirm, false, "instagramStateConfirm", StateTone::danger},
        {BridgeLoginState::connecting, false, "instagramStateConnecting", StateTone::usual},
        {BridgeLoginState::offline, false, "instagramStateOffline", StateTone::usual},
        {BridgeLoginState::error, false, "instagramStateOffline", StateTone::usual},
        {BridgeLoginState::ended, false, "instagramStateEnded", StateTone::danger},
        {BridgeLoginState::confirm, true, "instagramStateDisconnecting", StateTone::usual},
    };
    for (const Case& c : cases) {
        const auto line = accounts::instagramStateLine(c.state, c.disconnecting);
        EXPECT_EQ(line.key, c.key) << static_cast<int>(c.state);
        EXPECT_EQ(line.tone, c.tone) << static_cast<int>(c.state);
    }
}

TEST(InstagramAccountModel, ASignedInSessionGoesToTheBridgeAndTheStatusIsAskedAgain) {
    Page p;
    p.bridge.then(none());
    p.open();
    EXPECT_EQ(p.model->body(), AccountBody::intro);
    p.logins().instagramStarts.then(cookiesStep());
    p.logins().instagramSubmits.then(doneStep());
    p.signedIn = session();
    p.webOpen = Gate();
    p.bridge.always(linked());
    p.model->connect();
    p.settle();
    EXPECT_TRUE(p.model->connecting());
    ASSERT_EQ(p.webSteps.size(), 1u);
    EXPECT_EQ(p.webSteps[0], cookiesStep());
    EXPECT_EQ(p.webPorts[0], 4242);
    EXPECT_EQ(*p.logins().proxyCloses, 0);  // open while the web login runs

    const int asked = p.bridge.asked;
    p.webOpen->open();
    p.settle();
    EXPECT_EQ(*p.logins().proxyCloses, 1);
    ASSERT_EQ(p.logins().instagramSubmitted.size(), 1u);
    EXPECT_EQ(p.logins().instagramSubmitted[0].first, cookiesStep());
    EXPECT_EQ(p.logins().instagramSubmitted[0].second.cookies, session().cookies);
    EXPECT_EQ(p.logins().instagramSubmitted[0].second.userAgent, session().userAgent);
    EXPECT_EQ(p.bridge.asked, asked + 1);
    EXPECT_FALSE(p.model->connecting());
    EXPECT_EQ(p.model->error(), std::nullopt);
    EXPECT_EQ(p.model->body(), AccountBody::account);
    EXPECT_TRUE(p.logins().instagramCancelled.empty());
}

TEST(InstagramAccountModel, ClosingTheWebLoginCancelsQuietly) {
    Page p;
    p.bridge.then(none());
    p.open();
    p.logins().instagramStarts.then(cookiesStep());
    p.logins().instagramCancels.fail(ChatError::instagramLoginExpired);  // ignored
    p.model->connect();
    p.settle();
    EXPECT_EQ(*p.logins().proxyCloses, 1);
    EXPECT_EQ(p.logins().instagramCancelled, std::vector<InstagramStep>{cookiesStep()});
    EXPECT_TRUE(p.logins().instagramSubmitted.empty());
    EXPECT_FALSE(p.model->connecting());
    EXPECT_EQ(p.model->error(), std::nullopt);
}

TEST(InstagramAccountModel, AProxyThatCannotStartCancelsTheLogin) {
    Page p;
    p.bridge.then(none());
    p.open();
    p.logins().instagramStarts.then(cookiesStep());
    p.logins().instagramCancels.then(scripted::None{});
    p.logins().proxies.push_back(ChatError::instagramUnavailable);
    p.model->connect();
    p.settle();
    EXPECT_EQ(p.model->error(), ChatError::instagramUnavailable);
    EXPECT_EQ(p.logins().instagramCancelled, std::vector<InstagramStep>{cookiesStep()});
    EXPECT_TRUE(p.webSteps.empty());
    EXPECT_FALSE(p.model->connecting());
}

TEST(InstagramAccountModel, FailuresOfEachStepReachTheErrorLine) {
    struct Case {
        const char* name;
        std::optional<ChatError> start, web, submit;
        ChatError shown;
        int proxyCloses;
    };
    const std::vector<Case> cases = {
        {"start", ChatError::instagramLoginsOff, std::nullopt, std::nullopt, ChatError::instagramLoginsOff, 0},
        {"already", ChatError::instagramAlreadyConnected, std::nullopt, std::nullopt,
         ChatError::instagramAlreadyConnected, 0},
        {"web login", std::nullopt, ChatError::network, std::nullopt, ChatError::network, 1},
        {"submit: cookies", std::nullopt, std::nullopt, ChatError::instagramSignInFailed,
         ChatError::instagramSignInFailed, 1},
        {"submit: confirm", std::nullopt, std::nullopt, ChatError::instagramConfirm, ChatError::instagramConfirm, 1},
        {"submit: elsewhere", std::nullopt, std::nullopt, ChatError::instagramConnectedElsewhere,
         ChatError::instagramConnectedElsewhere, 1},
    };
    for (const Case& c : cases) {
        Page p;
        p.bridge.then(none());
        p.open();
        if (c.start) p.logins().instagramStarts.fail(*c.start);
        else p.logins().instagramStarts.then(cookiesStep());
        if (c.submit) p.logins().instagramSubmits.fail(*c.submit);
        else p.logins().instagramSubmits.then(doneStep());
        p.webFailure = c.web;
        p.signedIn = session();
        p.model->connect();
        p.settle();
        EXPECT_EQ(p.model->error(), c.shown) << c.name;
        EXPECT_FALSE(p.model->connecting()) << c.name;
        EXPECT_EQ(*p.logins().proxyCloses, c.proxyCloses) << c.name;
        EXPECT_EQ(p.logins().proxiesOpened, c.proxyCloses) << c.name;
    }
}

TEST(InstagramAccountModel, ReconnectStartsWithTheEndedLoginsId) {
    Page p;
    p.bridge.then(linked(BridgeLoginState::ended));
    p.open();
    p.logins().instagramStarts.then(cookiesStep());
    p.logins().instagramCancels.then(scripted::None{});
    p.model->connect(*p.model->current());
    p.settle();
    EXPECT_EQ(p.logins().instagramStarted, (std::vector<std::optional<QString>>{QStringLiteral("99")}));
}

TEST(InstagramAccountModel, APageClosedDuringTheWebLoginStillClosesTheProxy) {
    Page p;
    p.bridge.then(none());
    p.open();
    p.logins().instagramStarts.then(cookiesStep());
    p.signedIn = session();
    p.webOpen = Gate();
    p.model->connect();
    p.settle();
    EXPECT_EQ(*p.logins().proxyCloses, 0);
    p.model.reset();
    EXPECT_EQ(*p.logins().proxyCloses, 0);
    p.webOpen->open();
    p.settle();
    EXPECT_EQ(*p.logins().proxyCloses, 1);
    EXPECT_TRUE(p.logins().instagramSubmitted.empty());
}

TEST(InstagramAccountModel, DisconnectEndsTheLoginAndWaitsAtTwoSeconds) {
    Page p;
    p.bridge.then(linked(BridgeLoginState::confirm));
    p.open();
    p.logins().instagramDisconnects.then(scripted::None{});
    p.bridge.answers = {linked(), none()};
    p.model->disconnect(*p.model->current(), []() -> QCoro::Task<bool> { co_return true; });
    p.settle();
    EXPECT_EQ(p.logins().instagramDisconnected, std::vector<QString>{QStringLiteral("99")});
    EXPECT_TRUE(p.model->disconnecting());
    EXPECT_EQ(p.model->refreshPeriod(), std::chrono::milliseconds(2000));
    p.clock->advance(std::chrono::milliseconds(2000));
    p.settle();
    EXPECT_FALSE(p.model->disconnecting());
    EXPECT_EQ(p.model->body(), AccountBody::intro);
}

TEST(InstagramAccountModel, DoublePuppetingUsesTheInstagramOperation) {
    Page p;
    BridgeStatus s = linked();
    s.doublePuppet = false;
    p.bridge.then(s);
    p.logins().instagramEnsures.then(scripted::None{});
    p.open();
    EXPECT_EQ(p.logins().instagramEnsured, 1);
    EXPECT_EQ(p.logins().whatsappEnsured, 0);
}

} // namespace instagram_account
} // namespace tolm::test
