/*
 * Runs the real app view, from the root down to the login and home pages, on test doubles placed
 * in a provider scope, and checks what the user would see. A test typically emits a login state on
 * the service's feed, settles the event loop so the gate can swap pages, then finds widgets by
 * object name or reads what the doubles recorded. Checks placed before a settle are deliberate:
 * they look at the state while an attempt is still under way. Time-dependent looks are reached by
 * advancing the rig's fake clock. Some of the rule tests call the locale and theme functions
 * directly, with no view at all.
 */
#include "app/auth_gate.h"
#include "app/root_view.h"
#include "app/vantor_chat_app.h"
#include "base/pause.h"

#include "data/matrix/matrix_chat_service.h"
#include "support/settle.h"
#include "support/not_built.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/accounts_metrics.h"
#include "widgets/theme/theme.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "data/push_handoff.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "data/telegram/telegram_contacts.h"
#include "features/auth/login_screen.h"
#include "features/auth/sign_in.h"
#include "features/connection/connection_providers.h"
#include "matrix_client/client.h"
#include "matrix_client/secret_store.h"
#include "platform/error_log.h"
#include "platform/network_monitor.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_wallpaper.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tolm;
using namespace std::chrono_literals;

namespace {

// A session whose login state the test drives.
class GateService final : public NotBuiltSession, public NotBuiltChatService {
public:
    GateService() {
        Answers answers;
        answers.session = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    // Records the token before deciding, so a refused token is in `tokens` as well. Success only
    // emits the new login state; the gate's move to the home page follows from that feed, not from
    // this call's return.
    QCoro::Task<void> loginWithToken(QString token) override {
        tokens.push_back(token);
        // The code in the second argument is what the error log test looks for behind the error's
        // name.
        if (refuse) throw ChatException(ChatError::signInRejected, QStringLiteral("M_FORBIDDEN"));
        loggedIn_.emit(true);
        co_return;
    }
    QCoro::Task<void> logout() override {
        loggedIn_.emit(false);
        co_return;
    }
    // Keeps every value in order, so a test can check the first report and each later change, not
    // just the last state.
    void setNetworkAvailable(bool available) override { network.push_back(available); }

    Feed<bool> loggedIn_;
    std::vector<QString> tokens;
    std::vector<bool> network;
    bool refuse = false;
};

// A network the test switches.
class SwitchedNetwork final : public NetworkMonitor {
public:
    // Reports the current state at once and only then subscribes to changes. The call has to come
    // before the move, which hands the listener over to the stream.
    Subscription availability(AvailabilityListener onValue, ErrorListener = {}) override {
        onValue(up);
        return feed.listen(std::move(onValue));
    }
    // The listener is never called and the subscription is empty: these tests switch availability
    // only, not the kind of network.
    Subscription kind(KindListener, ErrorListener = {}) override { return {}; }
    std::optional<NetworkKind> lastKind() const override { return std::nullopt; }
    // The state is stored before it is emitted, so whoever subscribes during or after the emission
    // starts from the new value.
    void set(bool available) {
        up = available;
        feed.emit(available);
    }
    bool up = true;
    EventStream<bool> feed;
};

class TokenFlow final : public GoogleSignInFlow {
public:
    // The outcome is chosen after the pause, from the fields as they stand then: a missing token
    // in the callback comes first, then a browser failure, then `token`. An empty `token` stands
    // for a user who closed the browser without signing in.
    QCoro::Task<std::optional<QString>> obtainToken() override {
        // Counted before the pause, so it tells how many attempts were started, whether or not
        // they ended in a token.
        ++calls;
        // Like the browser, answer on a later turn of the event loop.
        co_await pauseFor(std::chrono::milliseconds(0));
        if (callbackWithoutToken) throw SignInWithoutToken();
        if (browserFailure) throw SignInBrowserFailed(*browserFailure);
        co_return token;
    }
    std::optional<QString> token = QStringLiteral("login-token");
    bool callbackWithoutToken = false;
    std::optional<SignInBrowserFailure> browserFailure;
    // Compared with the number of taps, this shows whether a second tap during an attempt started
    // another one.
    int calls = 0;
    // The browser readied ahead: how often, and how many handles hold it.
    Subscription prepare() override {
        ++prepared;
        ++*held;
        // The handle shares ownership of the counter instead of pointing back at the flow, so
        // letting it go late is still valid after the flow is destroyed.
        return Subscription([held = held] { --*held; });
    }
    // Only ever rises, while `held` falls again as handles are let go; the two together tell a
    // renewed handle from a kept one.
    int prepared = 0;
    std::shared_ptr<int> held = std::make_shared<int>(0);
};

// Both bounds are minutes after midnight: 1320 is 22 * 60, so 22:00, and 480 is 8:00. `from` may
// be greater than `to`, which makes a night that runs past midnight.
AppSettings scheduled(int from, int to) {
    AppSettings s;
    s.themeMode = AppThemeMode::scheduled;
    s.nightFrom = from;
    s.nightTo = to;
    return s;
}

using test::settle;

struct Rig {
    std::shared_ptr<GateService> service = std::make_shared<GateService>();
    std::shared_ptr<TokenFlow> flow = std::make_shared<TokenFlow>();
    // Ten seconds before 22:00, so a night that starts at minute 1320 is a short advance away.
    std::shared_ptr<test::FakeClock> clock =
        std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 1, 1), QTime(21, 59, 50)));
    std::unique_ptr<ProviderScope> scope;
    VantorChatApp* app = nullptr;

    std::shared_ptr<SwitchedNetwork> network = std::make_shared<SwitchedNetwork>();

    // Puts up the whole view on the given settings. A `chat` passed in takes the place of the gate
    // service in the tree; `service` still exists then, but emitting on it no longer moves the
    // gate.
    explicit Rig(AppSettings settings = {}, std::shared_ptr<ChatService> chat = nullptr) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(chat ? chat : service));
        overrides.push_back(networkMonitorProvider.overrideWithValue(std::shared_ptr<NetworkMonitor>(network)));
        overrides.push_back(googleSignInProvider.overrideWithValue(flow));
        overrides.push_back(clockProvider.overrideWithValue(clock));
        // The settings are in the store before the app is created, so the first look is already
        // built from them.
        overrides.push_back(settingsStoreProvider.overrideWithValue(std::make_shared<MemorySettingsStore>(settings)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        app = new VantorChatApp;
        scope->setChild(app);
        scope->resize(480, 640);
        scope->show();
    }
    // Searches all descendants of the scope by object name. Gives null both when the name is
    // absent and when the widget is of another type than `W`, so tests use it to prove that a page
    // is gone.
    template <class W = QWidget>
    W* find(const char* key) const {
        return scope->findChild<W*>(QString::fromLatin1(key));
    }
};

} // namespace

TEST(AuthGateTest, FollowsTheLoginState) {
    Rig rig;
    ASSERT_NE(rig.app->gate(), nullptr);
    // No login state has been emitted yet, and the gate shows that as loading rather than guessing
    // signed out.
    EXPECT_EQ(rig.app->gate()->page(), AuthGate::Page::loading);
    // The loading page's spinner is the app's turning ring, not a bar.
    EXPECT_NE(rig.find<BusyRing>("auth-spinner"), nullptr);
    EXPECT_EQ(rig.find("login-screen"), nullptr);

    rig.service->loggedIn_.emit(false);
    settle(5);
    EXPECT_EQ(rig.app->gate()->page(), AuthGate::Page::login);
    EXPECT_NE(rig.find("login-google"), nullptr);
    EXPECT_EQ(rig.find("auth-loading"), nullptr);

    rig.service->loggedIn_.emit(true);
    settle(5);
    EXPECT_EQ(rig.app->gate()->page(), AuthGate::Page::home);
    EXPECT_NE(rig.find("home-screen"), nullptr);
    EXPECT_EQ(rig.find("login-screen"), nullptr);

    // Signing out drops the home with what was opened on it.
    auto* opened = new QWidget(rig.find("home-screen"));
    opened->setObjectName(QStringLiteral("chat-page"));
    rig.service->loggedIn_.emit(false);
    settle(5);
    EXPECT_EQ(rig.find("home-screen"), nullptr);
    EXPECT_EQ(rig.find("chat-page"), nullptr);
    EXPECT_NE(rig.find("login-screen"), nullptr);

    // The error arrives while the gate is already signed out, so this checks that it stays on the
    // login page and does not fall back to loading.
    rig.service->loggedIn_.emitError(std::make_exception_ptr(std::runtime_error("store")));
    settle(5);
    EXPECT_EQ(rig.app->gate()->page(), AuthGate::Page::login) << "a failing login state shows the login screen";
}

TEST(RootViewWallpaperTest, EveryRouteSeesTheChatWallpaperOfTheThemeInForce) {
    struct Case {
        AppThemeMode mode;
        std::uint32_t shown;
    };
    // Both wallpapers are set in each case and differ in colour, so taking the wrong one shows:
    // dark mode must give 0xFF445566 and light mode 0xFF112233.
    for (const Case& c : {Case{AppThemeMode::dark, 0xFF445566u}, Case{AppThemeMode::light, 0xFF112233u}}) {
        AppSettings settings;
        settings.themeMode = c.mode;
        settings.wallpaperLight = Wallpaper{{0xFF112233}, false, std::nullopt, false};
        settings.wallpaperDark = Wallpaper{{0xFF445566}, false, std::nullopt, false};
        Rig rig(settings);
        rig.service->loggedIn_.emit(true);
        settle(5);
        // Made as a child of the home screen, because the wallpaper is to be found from a widget's
        // place in the tree. The home screen owns it and deletes it.
        auto* wallpaper = new ChatWallpaper(rig.find("home-screen"));
        EXPECT_EQ(wallpaper->shownLook().colors, std::vector<std::uint32_t>{c.shown});
        EXPECT_FALSE(wallpaper->shownLook().patternColor) << "the pattern was switched off";
    }
}

TEST(LoginScreenTest, ShowsTheAppIconAtItsSizeWithRoundedCorners) {
    Rig rig;
    rig.service->loggedIn_.emit(false);
    settle(5);
    auto* icon = rig.find<QLabel>("login-icon");
    ASSERT_NE(icon, nullptr);
    const QImage picture = icon->pixmap().toImage();
    ASSERT_FALSE(picture.isNull()) << "the icon ships inside the program";
    // The picture is measured in device pixels and the metric in logical ones, hence the division:
    // at a ratio of 2, a picture 160 wide counts as 80.
    const qreal ratio = icon->pixmap().devicePixelRatio();
    EXPECT_EQ(QSizeF(picture.size()) / ratio, QSizeF(kAccountsMetrics.signIn.icon, kAccountsMetrics.signIn.icon));
    const int side = picture.width();
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "the corner is rounded off";
    // The middle of the top edge region must be opaque, so the transparent corner comes from
    // rounding and not from an empty margin around the icon.
    EXPECT_EQ(qAlpha(picture.pixel(side / 2, side / 10)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(side / 2, side / 2)), 255);
}

TEST(LoginScreenTest, SignsInWithTheFlowsTokenAndShowsARefusal) {
    Rig rig;
    rig.service->loggedIn_.emit(false);
    settle(5);
    // Set before the click, since the service reads it when the token arrives.
    rig.service->refuse = true;
    auto* button = rig.find<QPushButton>("login-google");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle(5);
    // The token reached the service even though it was refused, so the check that the message does
    // not show it has something to catch.
    EXPECT_EQ(rig.service->tokens, std::vector<QString>{"login-token"});
    auto* error = rig.find<QLabel>("login-error");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().contains(QStringLiteral("login-token"))) << "the token is never shown";
    // The rig sets no language here, so the text of either language passes.
    EXPECT_TRUE(error->text() == QStringLiteral("Couldn't sign in. Try again") ||
                error->text() == QStringLiteral("Не удалось войти. Попробуйте ещё раз"))
        << error->text().toStdString();

    // The next attempt clears the failure; a successful login swaps to home.
    rig.service->refuse = false;
    auto* screen = rig.find<LoginScreen>("login-screen");
    screen->signIn();
    // Checked before settling: the old message must go as the attempt starts, not when it ends.
    EXPECT_FALSE(error->isVisible());
    settle(5);
    EXPECT_EQ(rig.app->gate()->page(), AuthGate::Page::home);
    // One refused attempt and one that succeeded.
    EXPECT_EQ(rig.flow->calls, 2);
}

TEST(LoginScreenTest, TheBrowserIsReadiedWhileTheScreenShowsAndAgainAfterAnAttemptThatDidNotSignIn) {
    Rig rig;
    rig.service->loggedIn_.emit(false);
    settle(5);
    EXPECT_EQ(rig.flow->prepared, 1) << "readied as the screen shows";
    EXPECT_EQ(*rig.flow->held, 1);
    // The user closes the browser without signing in.
    rig.flow->token.reset();
    auto* screen = rig.find<LoginScreen>("login-screen");
    screen->signIn();
    settle(5);
    // Two readied in all but still only one held, so the handle from the first showing was let go
    // and not kept beside the new one.
    EXPECT_EQ(rig.flow->prepared, 2) << "readied again for the next tap";
    EXPECT_EQ(*rig.flow->held, 1);
    rig.flow->token = QStringLiteral("login-token");
    screen->signIn();
    settle(5);
    EXPECT_EQ(rig.app->gate()->page(), AuthGate::Page::home);
    EXPECT_EQ(rig.flow->prepared, 2) << "nothing readied once signed in";
    EXPECT_EQ(*rig.flow->held, 0) << "the login screen lets the browser go as it goes";
}

// The second call comes while the first waits for the flow's later turn, so it has to be ignored:
// one call is counted, not two. Ending without a token leaves no failure and never reaches the
// service.
TEST(LoginScreenTest, OneAttemptAtATimeAndNoTokenIsNoFailure) {
    Rig rig;
    rig.service->loggedIn_.emit(false);
    settle(5);
    rig.flow->token.reset();
    auto* screen = rig.find<LoginScreen>("login-screen");
    screen->signIn();
    screen->signIn();
    EXPECT_TRUE(screen->busy());
    settle(5);
    EXPECT_FALSE(screen->busy());
    EXPECT_FALSE(screen->failure());
    EXPECT_EQ(rig.flow->calls, 1);
    EXPECT_TRUE(rig.service->tokens.empty());
}

// While busy the button shows a small turning ring in its label's colour,
// not the toolkit's square progress box.
TEST(LoginScreenTest, TheBusyButtonShowsARingInPlaceOfItsLabel) {
    Rig rig;
    rig.service->loggedIn_.emit(false);
    settle(5);
    auto* screen = rig.find<LoginScreen>("login-screen");
    auto* button = rig.find<QPushButton>("login-google");
    ASSERT_NE(button, nullptr);
    // There is no settle after this until the end: the flow answers on a later turn, so everything
    // checked in between is the busy state.
    screen->signIn();
    ASSERT_TRUE(screen->busy());
    EXPECT_TRUE(button->text().isEmpty());
    auto* ring = dynamic_cast<BusyRing*>(rig.find("login-spinner"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisibleTo(button));
    EXPECT_EQ(ring->size(), QSize(kAccountsMetrics.signIn.spinner, kAccountsMetrics.signIn.spinner));

    const Theme& theme = Theme::of(button);
    const QImage picture = button->grab().toImage();
    // The grabbed picture is in device pixels while widget positions are logical, so `at` scales
    // each point before reading its colour.
    const double ratio = picture.devicePixelRatio();
    const QPoint centre = ring->geometry().center();
    auto at = [&](QPoint p) { return picture.pixelColor(int(p.x() * ratio), int(p.y() * ratio)); };
    // Compares by the summed difference of the three channels, which must stay under 24: 7 off in
    // each gives 21 and passes, 8 in each gives 24 and fails.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
    };
    // One pixel of slack covers whole-number rounding: a ring 20 wide at x = 90 has its centre at
    // 99, while half of a 200 wide button is 100.
    EXPECT_LE(std::abs(centre.x() - button->width() / 2), 1) << "centred in the button";
    EXPECT_LE(std::abs(centre.y() - button->height() / 2), 1);
    EXPECT_TRUE(near(at(centre), theme.colors.accent)) << "a ring is hollow";
    // Nine left and nine up is about 12.7 from the centre, out in the corner where a square box
    // would paint but a round ring does not.
    EXPECT_TRUE(near(at(centre + QPoint(-9, -9)), theme.colors.accent)) << "and has no square frame";
    // Counts matching points in a 20 by 20 square around the centre instead of probing fixed ones,
    // because where the arc stands depends on how far the ring has turned.
    int onAccent = 0;
    for (int y = -10; y < 10; ++y)
        for (int x = -10; x < 10; ++x) onAccent += near(at(centre + QPoint(x, y)), theme.colors.onAccent) ? 1 : 0;
    EXPECT_GT(onAccent, 10) << "the arc takes the label's colour";
    // Lets the started attempt finish while the rig is still there.
    settle(5);
}

TEST(LoginScreenTest, ACallbackWithoutATokenIsSaidAndTheNextTapClearsIt) {
    Rig rig;
    rig.service->loggedIn_.emit(false);
    settle(5);
    rig.flow->callbackWithoutToken = true;
    auto* screen = rig.find<LoginScreen>("login-screen");
    auto* error = rig.find<QLabel>("login-error");
    ASSERT_NE(error, nullptr);
    screen->signIn();
    settle(5);
    EXPECT_FALSE(screen->busy()) << "the screen stays usable";
    EXPECT_TRUE(screen->noTokenShown());
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text() == QStringLiteral("The sign-in page sent no token. Try again") ||
                error->text() == QStringLiteral("Страница входа не передала токен. Попробуйте ещё раз"))
        << error->text().toStdString();
    // The flow threw before there was a token to pass on, so the service was never asked.
    EXPECT_TRUE(rig.service->tokens.empty());

    rig.flow->callbackWithoutToken = false;
    // The message and its flag are both cleared before the flow answers, so the two checks below
    // come ahead of the settle.
    screen->signIn();
    EXPECT_FALSE(error->isVisible());
    EXPECT_FALSE(screen->noTokenShown());
    settle(5);
    EXPECT_EQ(rig.app->gate()->page(), AuthGate::Page::home);
}

TEST(LoginScreenTest, AFailingSignInBrowserIsSaidAndTheNextTapTriesAgain) {
    struct Case {
        SignInBrowserFailure failure;
        const char* english;
        const char* russian;
    };
    // Three of the four failures share one message. The text alone cannot tell them apart, so the
    // test also compares the failure the screen keeps.
    const Case cases[] = {
        {SignInBrowserFailure::missing, "Couldn't open the sign-in window. Try again",
         "Не удалось открыть окно входа. Попробуйте ещё раз"},
        {SignInBrowserFailure::crashed, "The sign-in window closed unexpectedly. Try again",
         "Окно входа неожиданно закрылось. Попробуйте ещё раз"},
        {SignInBrowserFailure::noLink, "The sign-in window closed unexpectedly. Try again",
         "Окно входа неожиданно закрылось. Попробуйте ещё раз"},
        {SignInBrowserFailure::badLine, "The sign-in window closed unexpectedly. Try again",
         "Окно входа неожиданно закрылось. Попробуйте ещё раз"},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so the two calls counted at its end are this case's failed
        // attempt and its retry.
        Rig rig;
        rig.service->loggedIn_.emit(false);
        settle(5);
        rig.flow->browserFailure = c.failure;
        auto* screen = rig.find<LoginScreen>("login-screen");
        auto* error = rig.find<QLabel>("login-error");
        ASSERT_NE(error, nullptr);
        screen->signIn();
        settle(5);
        EXPECT_FALSE(screen->busy()) << "the screen stays usable";
        EXPECT_EQ(screen->browserFailure(), c.failure);
        EXPECT_TRUE(error->isVisible());
        EXPECT_TRUE(error->text() == QString::fromUtf8(c.english) || error->text() == QString::fromUtf8(c.russian))
            << error->text().toStdString();
        EXPECT_TRUE(rig.service->tokens.empty()) << "nobody signed in";
        EXPECT_EQ(rig.app->gate()->page(), AuthGate::Page::login);

        rig.flow->browserFailure.reset();
        screen->signIn();
        EXPECT_FALSE(error->isVisible());
        EXPECT_FALSE(screen->browserFailure());
        settle(5);
        EXPECT_EQ(rig.app->gate()->page(), AuthGate::Page::home);
        EXPECT_EQ(rig.flow->calls, 2);
    }
}

TEST(LoginScreenTest, AFailedSignInIsInTheErrorLogWithoutTheToken) {
    test::TempDir dir;
    // The log's directory is declared before the log and the rig, so it is destroyed after both.
    // The log is installed before the view exists and covers it from the start.
    ErrorLog log(dir.file(QStringLiteral("errors.log")));
    log.install();
    Rig rig;
    rig.service->loggedIn_.emit(false);
    settle(5);
    auto* screen = rig.find<LoginScreen>("login-screen");
    rig.service->refuse = true;
    screen->signIn();
    settle(5);
    rig.service->refuse = false;
    rig.flow->callbackWithoutToken = true;
    screen->signIn();
    settle(5);
    // Reading is asynchronous; this runs the event loop until the whole text is there.
    const QString text = QCoro::waitFor(log.read());
    // Exactly two entries for two failed attempts, one refused by the service and one ended by the
    // callback without a token.
    EXPECT_EQ(text.count(QStringLiteral("(sign-in)")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("signInRejected, M_FORBIDDEN"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("without a token")));
    EXPECT_FALSE(text.contains(QStringLiteral("login-token"))) << "the token never reaches the log";
}

TEST(RootViewRulesTest, LocalesResolveToRussianOrEnglish) {
    struct Case {
        QStringList preferred;
        QLocale::Language expected;
    };
    // The first supported language in the order of preference wins and unsupported ones are
    // skipped: de-DE then en-GB gives English, and en-US ahead of ru-RU also gives English. With
    // no match at all the answer is Russian.
    const Case cases[] = {
        {{"de-DE"}, QLocale::Russian},
        {{"de-DE", "en-GB"}, QLocale::English},
        {{"en-US", "ru-RU"}, QLocale::English},
        {{"ru"}, QLocale::Russian},
        {{}, QLocale::Russian},
        // The C locale of a bare system (LANG=C) names no language: Russian.
        {{"C"}, QLocale::Russian},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appLocaleFor(c.preferred).language(), c.expected) << c.preferred.join(',').toStdString();
    // The older code for Hebrew is mapped to the current one, and the region is dropped.
    EXPECT_EQ(languageCodeOf(QStringLiteral("iw-IL")), QStringLiteral("he"));
    ASSERT_EQ(supportedAppLocales().size(), 2u);
    EXPECT_EQ(supportedAppLocales()[0].language(), QLocale::Russian);
    EXPECT_EQ(supportedAppLocales()[1].language(), QLocale::English);

    AppSettings en;
    en.language = AppLanguage::en;
    // An explicit choice in the settings outranks the system's list, which asks for Russian here.
    EXPECT_EQ(localeForSetting(en, {"ru"}).language(), QLocale::English);
}

TEST(RootViewRulesTest, ThemeModeFollowsTheSchedule) {
    const auto at = [](int h, int m) { return QDateTime(QDate(2026, 1, 1), QTime(h, m)); };
    // The start of the night is included and its end is not: 22:00 is minute 1320 and already
    // dark, 8:00 is minute 480 and light again. This pair also crosses midnight.
    EXPECT_EQ(themeModeOf(scheduled(1320, 480), at(22, 0)), ThemeMode::dark);
    EXPECT_EQ(themeModeOf(scheduled(1320, 480), at(8, 0)), ThemeMode::light);
    EXPECT_EQ(themeModeOf(scheduled(600, 600), at(10, 0)), ThemeMode::light) << "equal bounds: never night";
    AppSettings system;
    system.themeMode = AppThemeMode::system;
    // In system mode the hour plays no part, and the choice is passed on undecided even at 22:00.
    EXPECT_EQ(themeModeOf(system, at(22, 0)), ThemeMode::system);
}

TEST(RootViewRulesTest, NightBeginsWithinTwentySeconds) {
    Rig rig(scheduled(1320, 480));  // clock at 21:59:50
    EXPECT_FALSE(rig.app->darkTheme());
    rig.clock->advance(20s);  // 22:00:10
    settle(5);
    EXPECT_TRUE(rig.app->darkTheme());
    EXPECT_EQ(rig.app->themeMode(), ThemeMode::dark);
    // The widgets' theme blends over to the dark one on the same clock.
    rig.clock->advance(100ms);
    EXPECT_FALSE(ThemeScope::appTheme().isDark());
    EXPECT_NE(ThemeScope::appTheme().colors.background, Theme::light(true).colors.background);
    rig.clock->advance(120ms);
    EXPECT_EQ(ThemeScope::appTheme(), Theme::dark(true));
}

// A theme or language chosen while the app runs shows at once, not at the
// next start (the main menu's Night Mode).
TEST(RootViewRulesTest, TheLookFollowsSettingsChangedWhileRunning) {
    AppSettings light;
    light.themeMode = AppThemeMode::light;
    light.language = AppLanguage::en;
    Rig rig(light);
    EXPECT_FALSE(rig.app->darkTheme());
    // Taken from the container the running app uses, so a change made through it reaches this
    // app's view.
    auto settings = rig.scope->container().notifier(settingsProvider);
    settings->setThemeMode(AppThemeMode::dark);
    settle(5);
    EXPECT_TRUE(rig.app->darkTheme());
    settings->setLanguage(AppLanguage::ru);
    settle(5);
    EXPECT_EQ(rig.app->locale().language(), QLocale::Russian);
}

// The interface scale reaches the app's theme: its text sizes and measures
// (the offscreen screen's own ratio is 1).
TEST(RootViewRulesTest, TheInterfaceScaleScalesTheAppTheme) {
    AppSettings light;
    light.themeMode = AppThemeMode::light;
    Rig rig(light);
    auto settings = rig.scope->container().notifier(settingsProvider);
    const Theme& base = Theme::light(true);
    // Each scale is checked against the unscaled theme, not the one before: after 125, choosing
    // 150 must give 1.5 times the base and not 1.25 * 1.5 = 1.875. Ending on 100 shows that the
    // way back leaves nothing behind.
    for (const auto& [percent, k] : {std::pair{125, 1.25}, std::pair{150, 1.5}, std::pair{100, 1.0}}) {
        SCOPED_TRACE(percent);
        settings->setInterfaceScale(percent);
        settle(5);
        rig.clock->advance(250ms);  // past the theme's blend
        const Theme& now = ThemeScope::appTheme();
        EXPECT_DOUBLE_EQ(*now.text.headerTitle.size, *base.text.headerTitle.size * k);
        EXPECT_DOUBLE_EQ(now.metrics.toolbarHeight, base.metrics.toolbarHeight * k);
        // Scaling touches sizes only, so the palette stays equal to the base.
        EXPECT_EQ(now.colors, base.colors);
    }
    // Zero is not a factor but the choice to follow the system, whose ratio is 1 here, so the
    // result equals the unscaled theme.
    settings->setInterfaceScale(0);
    settle(5);
    rig.clock->advance(250ms);
    EXPECT_EQ(ThemeScope::appTheme(), base) << "the system's ratio";
}

TEST(AuthGateTest, PassesTheNetworkAndTheLanguageOnToTheService) {
    Rig rig;
    // One entry already, without any switch: the monitor reports its state on subscribing, and
    // that first value is passed on too.
    EXPECT_EQ(rig.service->network, std::vector<bool>{true});
    rig.network->set(false);
    rig.network->set(true);
    EXPECT_EQ(rig.service->network, (std::vector<bool>{true, false, true}));

    test::TempDir dir;
    mx::ClientOptions options;
    options.databasePath = dir.file(QStringLiteral("matrix.sqlite"));
    options.outboxDir = dir.file(QStringLiteral("outbox"));
    options.secrets = std::make_shared<mx::MemorySecretStore>();
    auto matrix = std::make_shared<MatrixChatService>(
        std::make_shared<mx::Client>(options), dir.path(), ClientInfo{}, dir.file(QStringLiteral("media")),
        std::make_shared<FilePushHandoff>(dir.file(QStringLiteral("push"))), [] { return true; },
        std::make_shared<FileTelegramContactsStore>(dir.file(QStringLiteral("contacts.json"))));
    // The service's language before any view has been given it, so the change to English below can
    // only come from the view.
    EXPECT_EQ(matrix->language(), QStringLiteral("ru"));
    AppSettings english;
    english.language = AppLanguage::en;
    {
        // Nothing is emitted or settled here: the language reaches the service while the rig is
        // being built. The inner scope ends the view before the service and its temporary
        // directory go.
        Rig withMatrix(english, matrix);
        EXPECT_EQ(matrix->language(), QStringLiteral("en"));
    }
}
