#include "features/auth/sign_in.h"
#include "features/passcode/held_app_links.h"

#include "data/deployment.h"
#include "features/auth/sign_in_browser.h"
#include "platform/app_links.h"
#include "widgets/link_opener.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <coroutine>
#include <vector>

namespace tolm {

QString newNonce() {
    QByteArray bytes(24, Qt::Uninitialized);
    auto* random = QRandomGenerator::system();
    for (auto& b : bytes) b = static_cast<char>(random->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl signInUri(const QString& nonce, const QString& host) {
    // The setting is host[:port]; a page on this machine (the local demo's)
    // has no certificate, and nothing leaves the machine, so it gets http.
    QUrl url(QStringLiteral("//") + host);
    const QString name = url.host();
    const bool loopback = name == QLatin1String("127.0.0.1") || name == QLatin1String("::1") ||
                          name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    url.setScheme(loopback ? QStringLiteral("http") : QStringLiteral("https"));
    url.setPath(QStringLiteral("/auth/google"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("chat"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("app_nonce"), nonce);
    url.setQuery(query);
    return url;
}

std::optional<QString> tokenFromCallback(const QString& link, const QString& nonce) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String(kAppLinkScheme) || url.host() != QLatin1String("auth"))
        return std::nullopt;
    const QUrlQuery query(url);
    if (nonce.isEmpty() || query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != nonce)
        return std::nullopt;
    QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (token.isEmpty()) return std::nullopt;
    return token;
}

bool isCallbackWithoutToken(const QString& link, const QString& nonce) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String(kAppLinkScheme) || url.host() != QLatin1String("auth"))
        return false;
    const QUrlQuery query(url);
    return !nonce.isEmpty() && query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == nonce &&
           query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).isEmpty();
}

SignInBrowserFailed::SignInBrowserFailed(SignInBrowserFailure why)
    : std::runtime_error("the sign-in browser failed"), failure(why) {}

namespace {

// The app's incoming links plus the ones the in-app browser caught, the
// browser's closing, which counts as coming back to the app, and its
// failures.
struct DesktopBrowser final : AppLinks {
    explicit DesktopBrowser(std::shared_ptr<AppLinks> appLinks) : outer(std::move(appLinks)) {}

    Subscription listen(std::function<void(const QString&)> onLink) override {
        auto shared = std::make_shared<std::function<void(const QString&)>>(std::move(onLink));
        auto both = std::make_shared<std::pair<Subscription, Subscription>>();
        if (outer) both->first = outer->listen([shared](const QString& link) { (*shared)(link); });
        both->second = caught.listen([shared](const QString& link) { (*shared)(link); });
        return Subscription([both] {
            both->first.cancel();
            both->second.cancel();
        });
    }

    std::shared_ptr<AppLinks> outer;
    EventStream<QString> caught;
    EventStream<bool> closed;
    EventStream<SignInBrowserFailure> failed;
    // The program started ahead for the next attempt, while a handle holds it.
    struct Standby {
        std::unique_ptr<BrowserProcess> process;
    };
    std::weak_ptr<Standby> standby;
};

bool inAppBrowserRuns(const QUrl& url) {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

SignInPlatform SignInPlatform::desktop(std::shared_ptr<AppLinks> links, QString host,
                                       std::function<std::unique_ptr<BrowserProcess>()> processes) {
    auto browser = std::make_shared<DesktopBrowser>(std::move(links));
    if (!processes) processes = [] { return systemBrowserProcess(); };
    SignInPlatform p;
    p.links = browser;
    // The sign-in page opens in the in-app browser's program; its last
    // navigation, the app link, is caught there and handed back. Without
    // widgets the desktop's browser opens it, and the link comes back
    // through the app's links. Nobody to ask during sign-in: a page of a
    // scheme that needs asking stays shut.
    std::weak_ptr<DesktopBrowser> weak = browser;
    p.prepareBrowser = [weak, processes]() -> Subscription {
        auto b = weak.lock();
        if (!b || !inAppBrowserRuns(QUrl(QStringLiteral("https://")))) return {};
        // One program for every handle; it ends with the last, unless an attempt took it.
        auto held = b->standby.lock();
        if (!held || !held->process) {
            held = std::make_shared<DesktopBrowser::Standby>();
            held->process = prestartBrowser(processes(), signInBrowserProgram());
            b->standby = held;
        }
        return Subscription([held] {});
    };
    p.openBrowser = [weak, processes = std::move(processes)](const QUrl& url) -> OpenedBrowser {
        if (inAppBrowserRuns(url)) {
            SignInBrowserRun::Reports reports;
            reports.link = [weak](const QString& link) {
                if (auto b = weak.lock()) b->caught.emit(link);
            };
            reports.closed = [weak] {
                if (auto b = weak.lock()) b->closed.emit(true);
            };
            reports.failed = [weak](SignInBrowserFailure why) {
                if (auto b = weak.lock()) b->failed.emit(why);
            };
            // Owned by the attempt: the program ends when the attempt does.
            // The one started ahead is taken when there is one.
            std::shared_ptr<DesktopBrowser::Standby> held;
            if (auto b = weak.lock()) held = b->standby.lock();
            std::unique_ptr<BrowserProcess> process = held && held->process ? std::move(held->process) : processes();
            auto run = std::make_shared<std::unique_ptr<SignInBrowserRun>>(std::make_unique<SignInBrowserRun>(
                std::move(process), signInBrowserProgram(), signInBrowserRequest(url), std::move(reports)));
            return OpenedBrowser(Subscription([run] { run->reset(); }));
        }
        ExternalLinkOpener opener;
        return launchLink(opener, url, {}) == LinkLaunchResult::opened;
    };
    p.browserFailures = [weak](std::function<void(SignInBrowserFailure)> onFailure) {
        if (auto b = weak.lock()) return b->failed.listen(std::move(onFailure));
        return Subscription();
    };
    p.resumes = [weak](std::function<void()> onResume) {
        auto shared = std::make_shared<std::function<void()>>(std::move(onResume));
        Subscription closing;
        if (auto b = weak.lock()) closing = b->closed.listen([shared](bool) { (*shared)(); });
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        QMetaObject::Connection connection;
        if (app)
            connection = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                          [shared](Qt::ApplicationState state) {
                                              if (state == Qt::ApplicationActive) (*shared)();
                                          });
        auto held = std::make_shared<Subscription>(std::move(closing));
        return Subscription([connection, held] {
            QObject::disconnect(connection);
            held->cancel();
        });
    };
    p.clock = SystemClock::shared();
    p.host = std::move(host);
    return p;
}

namespace {

// The one result of an attempt: the first finish wins.
struct Outcome {
    bool done = false;
    bool sawEmptyCallback = false;
    std::optional<SignInBrowserFailure> failure;
    std::optional<QString> token;
    std::coroutine_handle<> waiter;
    // The waiting coroutine's frame holds the outcome: a resume still queued
    // when the frame goes is dropped with this object.
    QObject resumer;

    void finish(std::optional<QString> value) {
        if (done) return;
        done = true;
        token = std::move(value);
        // Resumed on a later turn, not from inside the caller's listener.
        if (auto h = std::exchange(waiter, {})) QTimer::singleShot(0, &resumer, [h] { h.resume(); });
    }
};

// Holds a plain pointer: the awaiter may be copied or destroyed twice.
struct OutcomeAwaiter {
    Outcome* outcome;
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { outcome->waiter = h; }
    void await_resume() const noexcept {}
};

} // namespace

VantorGoogleSignIn::VantorGoogleSignIn(SignInPlatform platform) : platform_(std::move(platform)) {}

Subscription VantorGoogleSignIn::prepare() {
    // Without a sign-in page there is nothing to open.
    if (platform_.host.isEmpty() || !platform_.prepareBrowser) return {};
    return platform_.prepareBrowser();
}

QCoro::Task<std::optional<QString>> VantorGoogleSignIn::obtainToken() {
    const QString nonce = newNonce();
    auto outcome = std::make_shared<Outcome>();
    std::weak_ptr<Outcome> weak = outcome;
    auto clock = platform_.clock ? platform_.clock : SystemClock::shared();

    Subscription links;
    if (platform_.links)
        links = platform_.links->listen([weak, nonce](const QString& link) {
            auto o = weak.lock();
            if (!o) return;
            if (auto token = tokenFromCallback(link, nonce)) o->finish(std::move(token));
            else if (isCallbackWithoutToken(link, nonce)) o->sawEmptyCallback = true;
        });
    // Coming back without finishing in the browser ends the attempt, but a
    // callback that follows the resume closely still wins.
    auto graceTimers = std::make_shared<std::vector<std::unique_ptr<TimerHandle>>>();
    Subscription resumes;
    if (platform_.resumes)
        resumes = platform_.resumes([weak, clock, graceTimers] {
            graceTimers->push_back(clock->startTimer(resumeGrace, [weak] {
                if (auto o = weak.lock()) o->finish(std::nullopt);
            }));
        });

    // A failing browser ends the attempt at once.
    Subscription failures;
    if (platform_.browserFailures)
        failures = platform_.browserFailures([weak](SignInBrowserFailure why) {
            auto o = weak.lock();
            if (!o || o->done) return;
            o->failure = why;
            o->finish(std::nullopt);
        });

    if (platform_.host.isEmpty() || !platform_.openBrowser) co_return std::nullopt;
    // The browser ends with the attempt, before the listeners go.
    OpenedBrowser browser = platform_.openBrowser(signInUri(nonce, platform_.host));
    if (!browser.opened) co_return std::nullopt;

    auto limit = clock->startTimer(timeLimit, [weak] {
        if (auto o = weak.lock()) o->finish(std::nullopt);
    });
    co_await OutcomeAwaiter{outcome.get()};
    browser.window.cancel();
    if (!outcome->token && outcome->failure) throw SignInBrowserFailed(*outcome->failure);
    if (!outcome->token && outcome->sawEmptyCallback) throw SignInWithoutToken();
    co_return outcome->token;
}

namespace {

std::shared_ptr<AppLinks>& processAppLinks() {
    static std::shared_ptr<AppLinks> links;
    return links;
}

} // namespace

void setProcessAppLinks(std::shared_ptr<AppLinks> links) {
    processAppLinks() = std::move(links);
}

const Provider<std::shared_ptr<AppLinks>> appLinksProvider(
    QStringLiteral("appLinksProvider"), [](Ref& ref) -> std::shared_ptr<AppLinks> {
        std::shared_ptr<AppLinks> links = processAppLinks();
        if (!links) links = std::make_shared<NoAppLinks>();
        // No link reaches the app while the passcode lock is on.
        return heldWhileLocked(ref, std::move(links));
    });

const Provider<QString> signInHostProvider(QStringLiteral("signInHostProvider"),
                                           [](Ref&) { return deploymentSignInHost(); });

const Provider<std::shared_ptr<GoogleSignInFlow>> googleSignInProvider(
    QStringLiteral("googleSignInProvider"), [](Ref& ref) -> std::shared_ptr<GoogleSignInFlow> {
        return std::make_shared<VantorGoogleSignIn>(
            SignInPlatform::desktop(ref.watch(appLinksProvider), ref.watch(signInHostProvider)));
    });

} // namespace tolm
