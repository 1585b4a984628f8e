// The Instagram web login page's logic over a fake web view: the store wiped
// before and after, the sign-in detection and what it hands over, the
// navigation decisions, the progress line and the failure panel.
#include "features/accounts/instagram_web_login_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tolm::instagramweb {
namespace {

class FakeSurface final : public WebSurface {
public:
    std::map<QString, QString> jar;
    std::optional<QString> agent = QStringLiteral("Mozilla/5.0 TestEngine");
    int wipes = 0;
    std::vector<QUrl> loads;
    // Answers held back until released, as a real view answers later.
    bool holdAgent = false;
    std::vector<std::function<void()>> held;

    std::map<QString, QString> homeCookies() override { return jar; }
    void deleteAllCookies(std::function<void()> done) override {
        ++wipes;
        jar.clear();
        done();
    }
    void userAgent(std::function<void(std::optional<QString>)> done) override {
        if (holdAgent) {
            held.push_back([this, done] { done(agent); });
            return;
        }
        done(agent);
    }
    void load(const QUrl& url) override { loads.push_back(url); }
    void release() {
        auto h = std::exchange(held, {});
        for (auto& f : h) f();
    }
};

const QStringList kFields{QStringLiteral("sessionid"), QStringLiteral("csrftoken"), QStringLiteral("ds_user_id"),
                          QStringLiteral("mid")};
const QString kPattern = QStringLiteral("^https://www\\.instagram\\.com/(\\?.*)?$");

std::map<QString, QString> signedIn() {
    return {{QStringLiteral("sessionid"), QStringLiteral("s1")},
            {QStringLiteral("csrftoken"), QStringLiteral("c1")},
            {QStringLiteral("ds_user_id"), QStringLiteral("42")}};
}

struct Rig {
    FakeSurface surface;
    std::vector<InstagramSession> handed;
    int changes = 0;
    WebLoginPage page;

    explicit Rig(std::optional<QString> pattern = kPattern, QStringList fields = kFields)
        : page(surface, std::move(pattern), std::move(fields),
               {[this] { ++changes; }, [this](const InstagramSession& s) { handed.push_back(s); }}) {
        page.prepare();
    }
};

QUrl url(const char* text) {
    return QUrl(QString::fromLatin1(text));
}

TEST(InstagramWebLoginPageTest, StartsWithAWipedStoreOnInstagramsHome) {
    FakeSurface surface;
    surface.jar = signedIn();  // left over from an earlier login
    WebLoginPage page(surface, kPattern, kFields, {});
    EXPECT_FALSE(page.state().ready);
    page.prepare();
    EXPECT_TRUE(page.state().ready);
    EXPECT_TRUE(surface.jar.empty());
    ASSERT_EQ(surface.loads.size(), 1u);
    EXPECT_EQ(surface.loads[0], url("https://www.instagram.com/"));
}

TEST(InstagramWebLoginPageTest, HandsTheAskedCookiesAndTheUserAgentOverOnceTheAddressMatches) {
    Rig rig;
    rig.surface.jar = signedIn();
    rig.surface.jar[QStringLiteral("mid")] = QStringLiteral("m1");
    rig.surface.jar[QStringLiteral("rur")] = QStringLiteral("not asked");
    const int wipesBefore = rig.surface.wipes;
    rig.page.loadStopped(url("https://www.instagram.com/"));
    ASSERT_EQ(rig.handed.size(), 1u);
    const std::map<QString, QString> expected{{QStringLiteral("sessionid"), QStringLiteral("s1")},
                                              {QStringLiteral("csrftoken"), QStringLiteral("c1")},
                                              {QStringLiteral("ds_user_id"), QStringLiteral("42")},
                                              {QStringLiteral("mid"), QStringLiteral("m1")}};
    EXPECT_EQ(rig.handed[0].cookies, expected);
    EXPECT_EQ(rig.handed[0].userAgent, QStringLiteral("Mozilla/5.0 TestEngine"));
    EXPECT_TRUE(rig.page.state().done);
    EXPECT_EQ(rig.surface.wipes, wipesBefore + 1) << "the store is wiped before the hand-over";
    // Later loads hand nothing more over, and closing wipes nothing more.
    rig.surface.jar = signedIn();
    rig.page.historyUpdated(url("https://www.instagram.com/"));
    bool closed = false;
    rig.page.close([&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_EQ(rig.handed.size(), 1u);
    EXPECT_EQ(rig.surface.wipes, wipesBefore + 1);
}

TEST(InstagramWebLoginPageTest, NoHandOverOnTheLoginAndChallengePagesEvenWhenSignedIn) {
    Rig rig;
    rig.surface.jar = signedIn();
    for (const char* u : {"https://www.instagram.com/accounts/login/", "https://www.instagram.com/accounts/login/two_factor",
                          "https://www.instagram.com/challenge/123/", "https://www.instagram.com/challenge"})
        rig.page.loadStopped(url(u));
    EXPECT_TRUE(rig.handed.empty());
}

TEST(InstagramWebLoginPageTest, TheOneTapPageCountsAsArrivedWhateverThePattern) {
    Rig rig;
    rig.surface.jar = signedIn();
    rig.page.historyUpdated(url("https://www.instagram.com/accounts/onetap/?next=%2F"));
    EXPECT_EQ(rig.handed.size(), 1u);
}

TEST(InstagramWebLoginPageTest, AnotherPathWaitsForALaterMatchingAddress) {
    Rig rig;
    rig.surface.jar = signedIn();
    rig.page.loadStopped(url("https://www.instagram.com/explore/"));
    EXPECT_TRUE(rig.handed.empty());
    EXPECT_FALSE(rig.page.state().done);
    rig.page.historyUpdated(url("https://www.instagram.com/?utm=1"));
    EXPECT_EQ(rig.handed.size(), 1u);
}

TEST(InstagramWebLoginPageTest, WithoutAPatternAnyCheckedPageOfTheSignedInUserHandsOver) {
    Rig rig(std::nullopt);
    rig.surface.jar = signedIn();
    rig.page.loadStopped(url("https://www.instagram.com/explore/"));
    EXPECT_EQ(rig.handed.size(), 1u);
}

TEST(InstagramWebLoginPageTest, NotSignedInUntilAllThreeCookiesHoldValues) {
    for (const char* missing : {"sessionid", "csrftoken", "ds_user_id"}) {
        Rig rig;
        rig.surface.jar = signedIn();
        rig.surface.jar.erase(QString::fromLatin1(missing));
        rig.page.loadStopped(url("https://www.instagram.com/"));
        rig.surface.jar = signedIn();
        rig.surface.jar[QString::fromLatin1(missing)] = QString();
        rig.page.loadStopped(url("https://www.instagram.com/"));
        EXPECT_TRUE(rig.handed.empty()) << missing;
    }
}

TEST(InstagramWebLoginPageTest, OnlyInstagramsWwwHostOverHttpsIsChecked) {
    Rig rig;
    rig.surface.jar = signedIn();
    for (const char* u : {"https://instagram.com/", "https://www.facebook.com/", "http://www.instagram.com/",
                          "https://www.instagram.com.evil.net/", ""})
        rig.page.loadStopped(url(u));
    EXPECT_TRUE(rig.handed.empty());
}

TEST(InstagramWebLoginPageTest, CookieFieldsTheStoreLacksOrHoldsEmptyAreLeftOut) {
    Rig rig(kPattern, {QStringLiteral("sessionid"), QStringLiteral("mid"), QStringLiteral("ig_did")});
    rig.surface.jar = signedIn();
    rig.surface.jar[QStringLiteral("mid")] = QString();
    rig.page.loadStopped(url("https://www.instagram.com/"));
    ASSERT_EQ(rig.handed.size(), 1u);
    // Only asked cookies travel: csrftoken and ds_user_id were not asked for.
    EXPECT_EQ(rig.handed[0].cookies, (std::map<QString, QString>{{QStringLiteral("sessionid"), QStringLiteral("s1")}}));
}

TEST(InstagramWebLoginPageTest, AnUnreadableUserAgentTravelsAsEmpty) {
    Rig rig;
    rig.surface.agent = std::nullopt;
    rig.surface.jar = signedIn();
    rig.page.loadStopped(url("https://www.instagram.com/"));
    ASSERT_EQ(rig.handed.size(), 1u);
    EXPECT_EQ(rig.handed[0].userAgent, QString());
}

TEST(InstagramWebLoginPageTest, OverlappingChecksHandOverOnce) {
    Rig rig;
    rig.surface.holdAgent = true;
    rig.surface.jar = signedIn();
    rig.page.loadStopped(url("https://www.instagram.com/"));
    rig.page.historyUpdated(url("https://www.instagram.com/"));
    rig.page.loadStopped(url("https://www.instagram.com/accounts/onetap/"));
    EXPECT_TRUE(rig.handed.empty());
    rig.surface.release();
    EXPECT_EQ(rig.handed.size(), 1u);
}

TEST(InstagramWebLoginPageTest, ClosingBeforeSigningInWipesTheStoreAndHandsNothingOver) {
    Rig rig;
    rig.surface.jar = signedIn();
    bool closed = false;
    rig.page.close([&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(rig.surface.jar.empty());
    // A check arriving after the page went does nothing.
    rig.surface.jar = signedIn();
    rig.page.loadStopped(url("https://www.instagram.com/"));
    EXPECT_TRUE(rig.handed.empty());
}

TEST(InstagramWebLoginPageTest, ASessionReadyAfterThePageWentIsNotHandedOver) {
    Rig rig;
    rig.surface.holdAgent = true;
    rig.surface.jar = signedIn();
    rig.page.loadStopped(url("https://www.instagram.com/"));
    rig.page.close({});
    rig.surface.release();
    EXPECT_TRUE(rig.handed.empty());
}

TEST(InstagramWebLoginPageTest, MainFrameNavigationsStayOnTheTunnelsHostsOverHttps) {
    Rig rig;
    struct Row {
        bool mainFrame;
        const char* url;
        bool allowed;
    };
    const Row table[] = {
        {true, "https://www.instagram.com/accounts/login/", true},
        {true, "https://instagram.com/", true},
        {true, "https://www.facebook.com/login", true},
        {true, "https://static.cdninstagram.com/x.js", true},
        {true, "http://www.instagram.com/", false},
        {true, "https://example.com/", false},
        {true, "https://instagram.com.evil.net/", false},
        {true, "file:///etc/passwd", false},
        {true, "javascript:alert(1)", false},
        {true, "", false},
        {false, "https://example.com/frame", true},
        {false, "http://ads.example.net/", true},
    };
    for (const Row& row : table)
        EXPECT_EQ(rig.page.allowNavigation(row.mainFrame, url(row.url)), row.allowed) << row.url;
}

TEST(InstagramWebLoginPageTest, ProgressLineAndFailurePanel) {
    Rig rig;
    EXPECT_TRUE(rig.page.state().progressShown());
    EXPECT_TRUE(rig.page.state().progressIndeterminate());
    rig.page.progress(40);
    EXPECT_DOUBLE_EQ(rig.page.state().progress, 0.4);
    EXPECT_FALSE(rig.page.state().progressIndeterminate());
    rig.page.progress(100);
    EXPECT_FALSE(rig.page.state().progressShown());

    // Sub-frame errors, cancelled loads and statuses below 400 are no failure.
    rig.page.resourceError(false, false);
    rig.page.resourceError(true, true);
    rig.page.httpError(false, 500);
    rig.page.httpError(true, 399);
    rig.page.httpError(true, 0);
    EXPECT_FALSE(rig.page.state().failed);

    const int before = rig.changes;
    rig.page.httpError(true, 404);
    EXPECT_TRUE(rig.page.state().failed);
    EXPECT_FALSE(rig.page.state().progressShown());
    rig.page.resourceError(true, false);
    EXPECT_EQ(rig.changes, before + 1) << "the panel shows once";

    const auto loads = rig.surface.loads.size();
    rig.page.retry();
    EXPECT_FALSE(rig.page.state().failed);
    EXPECT_TRUE(rig.page.state().progressShown());
    EXPECT_TRUE(rig.page.state().progressIndeterminate());
    ASSERT_EQ(rig.surface.loads.size(), loads + 1);
    EXPECT_EQ(rig.surface.loads.back(), url("https://www.instagram.com/"));
}

TEST(InstagramWebLoginPageTest, TheWaitPatternIsMatchedWithinItsCaps) {
    struct Row {
        const char* pattern;
        const char* url;
        bool reached;
    };
    const Row table[] = {
        {"^https://www\\.instagram\\.com/", "https://www.instagram.com/direct/inbox/", true},
        {"^https://www\\.instagram\\.com/", "https://evil.net/?https://www.instagram.com/", false},
        {"^https://www\\.instagram\\.com/?$", "https://www.instagram.com", true},
        {"www\\.instagram\\.com/$", "https://www.instagram.com/", true},  // somewhere in the address
        {"^https://www\\.instagram\\.com/(\\?.*)?$", "https://www.instagram.com/?a=1", true},
        {"^https://www\\.instagram\\.com/(\\?.*)?$", "https://www.instagram.com/explore/", false},
        {"^https://www\\.instagram\\.com/(\\?.*)?$", "https://www.instagram.org/", false},
        {"^(a+)+$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", false},  // a runaway match is no match
        {"([", "https://www.instagram.com/", false},                         // not a regular expression
    };
    for (const Row& row : table)
        EXPECT_EQ(waitPatternReached(QString::fromLatin1(row.pattern), QString::fromLatin1(row.url)), row.reached)
            << row.pattern << " " << row.url;
    // Past the caps nothing matches.
    EXPECT_FALSE(waitPatternReached(QStringLiteral("^https://www"),
                                    QStringLiteral("https://www.instagram.com/?") + QString(9000, QLatin1Char('a'))));
    EXPECT_FALSE(waitPatternReached(QStringLiteral("https") + QString(600, QLatin1Char('x')) + QStringLiteral("|."),
                                    QStringLiteral("https://www.instagram.com/")));
}

TEST(InstagramWebLoginPageTest, AnInvalidPatternLeavesOnlyTheOneTapPage) {
    Rig rig(QStringLiteral("(["));
    rig.surface.jar = signedIn();
    rig.page.loadStopped(url("https://www.instagram.com/"));
    EXPECT_TRUE(rig.handed.empty());
    rig.page.loadStopped(url("https://www.instagram.com/accounts/onetap/"));
    EXPECT_EQ(rig.handed.size(), 1u);
}

} // namespace
} // namespace tolm::instagramweb
