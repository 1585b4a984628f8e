#include "features/auth/sign_in.h"

#include "data/deployment.h"
#include "platform/app_links.h"
#include "widgets/link_opener.h"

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
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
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

SignInPlatform SignInPlatform::desktop(std::shared_ptr<AppLinks> links, QString host) {
    SignInPlatform p;
    p.links = std::move(links);
    // Nobody to ask during sign-in: a page of a scheme that needs asking stays shut.
    p.openBrowser = [](const QUrl& url) {
        ExternalLinkOpener opener;
        return launchLink(opener, url, {}) == LinkLaunchResult::opened;
    };
    p.resumes = [](std::function<void()> onResume) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app) return Subscription();
        auto connection = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                           [onResume = std::move(onResume)](Qt::ApplicationState state) {
                                               if (state == Qt::ApplicationActive) onResume();
                                           });
        return Subscription([connection] { QObject::disconnect(connection); });
    };
    p.clock = SystemClock::shared();
    p.host = std::move(host);
    return p;
}

namespace {

// The one result of an attempt: the first finish wins.
struct Outcome : std::enable_shared_from_this<Outcome> {
    bool done = false;
    std::optional<QString> token;
    std::coroutine_handle<> waiter;

    void finish(std::optional<QString> value) {
        if (done) return;
        done = true;
        token = std::move(value);
        // The outcome lives in the waiting coroutine's frame: alive means
        // the coroutine is still there to resume.
        if (auto h = std::exchange(waiter, {}))
            QTimer::singleShot(0, [h, alive = weak_from_this()] {
                if (alive.lock()) h.resume();
            });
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

QCoro::Task<std::optional<QString>> VantorGoogleSignIn::obtainToken() {
    const QString nonce = newNonce();
    auto outcome = std::make_shared<Outcome>();
    std::weak_ptr<Outcome> weak = outcome;
    auto clock = platform_.clock ? platform_.clock : SystemClock::shared();

    Subscription links;
    if (platform_.links)
        links = platform_.links->listen([weak, nonce](const QString& link) {
            if (auto token = tokenFromCallback(link, nonce))
                if (auto o = weak.lock()) o->finish(std::move(token));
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

    if (platform_.host.isEmpty() || !platform_.openBrowser || !platform_.openBrowser(signInUri(nonce, platform_.host)))
        co_return std::nullopt;

    auto limit = clock->startTimer(timeLimit, [weak] {
        if (auto o = weak.lock()) o->finish(std::nullopt);
    });
    co_await OutcomeAwaiter{outcome.get()};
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
    QStringLiteral("appLinksProvider"), [](Ref&) -> std::shared_ptr<AppLinks> {
        if (auto links = processAppLinks()) return links;
        return std::make_shared<NoAppLinks>();
    });

const Provider<QString> signInHostProvider(QStringLiteral("signInHostProvider"),
                                           [](Ref&) { return deploymentSignInHost(); });

const Provider<std::shared_ptr<GoogleSignInFlow>> googleSignInProvider(
    QStringLiteral("googleSignInProvider"), [](Ref& ref) -> std::shared_ptr<GoogleSignInFlow> {
        return std::make_shared<VantorGoogleSignIn>(
            SignInPlatform::desktop(ref.watch(appLinksProvider), ref.watch(signInHostProvider)));
    });

} // namespace tolm
