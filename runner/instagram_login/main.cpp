// The Instagram login program: a small program of the app's that shows
// Instagram's web login in Qt WebEngine, so that the app's own process never
// loads the engine. The app starts it with one request on standard input
// (features/accounts/instagram_web_login_protocol.h); every request of its
// pages goes through the app's loopback proxy with the proxy's credential;
// once the user is signed in it writes the asked cookies and the browser's
// user agent on standard output and exits. Its profile is off the record,
// and its cookie store is wiped before the page loads and again when it ends.
#include "data/bridges/instagram_tunnel_hosts.h"
#include "features/accounts/instagram_web_login_frame.h"
#include "features/accounts/instagram_web_login_page.h"
#include "features/accounts/instagram_web_login_protocol.h"
#include "web_program/web_program.h"

#include <QApplication>
#include <QAuthenticator>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QIcon>
#include <QKeyEvent>
#include <QSslCertificate>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include <unistd.h>

using namespace tolm;
using namespace tolm::instagramweb;

namespace {

// Chromium's error for a load that was cut off by another one.
constexpr int kAborted = -3;

// The test site's certificate the demo and the tests name, by the hex
// SHA-256 of its DER form; empty: none is trusted beyond the system's.
QByteArray pinnedTestCertificate() {
    return qgetenv("TOLM_INSTAGRAM_TEST_CERT").trimmed().toLower();
}

class LoginPage final : public QWebEnginePage {
public:
    LoginPage(QWebEngineProfile* profile, const Request& request, QObject* parent)
        : QWebEnginePage(profile, parent), request_(request) {
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [this](const QUrl&, QAuthenticator* auth, const QString& proxyHost) {
                    // Only the app's own proxy gets the credential, and only a few times.
                    if (proxyHost != QLatin1String("127.0.0.1") || ++proxyAsks_ > 3) return;
                    auth->setUser(request_.proxyUser);
                    auth->setPassword(request_.proxyPassword);
                });
        connect(this, &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError error) {
            const QByteArray pin = pinnedTestCertificate();
            const QList<QSslCertificate> chain = error.certificateChain();
            if (!pin.isEmpty() && !chain.isEmpty() && viaInstagramTunnel(error.url().host()) &&
                chain.first().digest(QCryptographicHash::Sha256).toHex() == pin)
                error.acceptCertificate();
            else
                error.rejectCertificate();
        });
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
    }

    std::function<bool(bool mainFrame, const QUrl& url)> decide;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return decide ? decide(isMainFrame, url) : false;
    }

private:
    const Request& request_;
    int proxyAsks_ = 0;
};

// The view's cookie store, as the page logic reads and wipes it.
class Surface final : public WebSurface {
public:
    Surface(QWebEngineProfile& profile, LoginPage& page) : profile_(profile), page_(page) {
        QWebEngineCookieStore* store = profile_.cookieStore();
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &page_, [this](const QNetworkCookie& c) {
            jar_[key(c)] = c;
        });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, &page_,
                         [this](const QNetworkCookie& c) { jar_.erase(key(c)); });
    }

    std::map<QString, QString> homeCookies() override {
        const QString host = QString::fromLatin1(kInstagramWebHost);
        std::map<QString, QString> out;
        for (const auto& [k, c] : jar_) {
            QString domain = c.domain().toLower();
            const bool hostOnly = !domain.startsWith(QLatin1Char('.'));
            if (!hostOnly) domain.remove(0, 1);
            const bool matches = domain == host || (!hostOnly && host.endsWith(QLatin1Char('.') + domain));
            const bool pathOk = c.path().isEmpty() || c.path() == QLatin1String("/");
            if (matches && pathOk) out[QString::fromUtf8(c.name())] = QString::fromUtf8(c.value());
        }
        return out;
    }

    void deleteAllCookies(std::function<void()> done) override {
        profile_.cookieStore()->deleteAllCookies();
        jar_.clear();
        QTimer::singleShot(0, &page_, [done = std::move(done)] {
            if (done) done();
        });
    }

    void userAgent(std::function<void(std::optional<QString>)> done) override {
        page_.runJavaScript(QStringLiteral("navigator.userAgent"), [done = std::move(done)](const QVariant& v) {
            done(v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt);
        });
    }

    void load(const QUrl& url) override { page_.load(url); }

private:
    static std::tuple<QByteArray, QString, QString> key(const QNetworkCookie& c) {
        return {c.name(), c.domain(), c.path()};
    }

    QWebEngineProfile& profile_;
    LoginPage& page_;
    std::map<std::tuple<QByteArray, QString, QString>, QNetworkCookie> jar_;
};

class LoginWindow final : public QWidget {
public:
    LoginWindow(const Request& request, int sessionFd) : request_(request), sessionFd_(sessionFd) {
        setObjectName(QStringLiteral("instagram-web-login"));
        setWindowTitle(request.title);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(request.background));
        p.setColor(QPalette::WindowText, QColor(request.titleColour));
        setPalette(p);

        profile_ = new QWebEngineProfile(this);  // off the record: nothing kept on disk
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        connect(profile_, &QWebEngineProfile::downloadRequested, this, [](QWebEngineDownloadRequest* d) { d->cancel(); });
        page_ = new LoginPage(profile_, request_, this);
        QWebEngineSettings* settings = page_->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        surface_ = std::make_unique<Surface>(*profile_, *page_);
        logic_ = std::make_unique<WebLoginPage>(*surface_, request.waitPattern, request.fields,
                                                WebLoginPage::Reports{[this] { showState(); },
                                                                      [this](const InstagramSession& session) { handOver(session); }});
        page_->decide = [this](bool mainFrame, const QUrl& url) { return logic_->allowNavigation(mainFrame, url); };
        connect(page_, &QWebEnginePage::loadProgress, this, [this](int percent) { logic_->progress(percent); });
        connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) { logic_->loadStopped(page_->url()); });
        connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) { logic_->historyUpdated(url); });
        connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                logic_->httpError(true, info.errorCode());
                return;
            }
            if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                logic_->resourceError(true, info.errorCode() == kAborted);
            else if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
                logic_->resourceError(true, true);
        });

        build();
        resize(request.size);
        webprogram::placeOver(*this, request_.size, request_.centre);
        showState();
        logic_->prepare();
    }

    ~LoginWindow() override {
        // The page must go before its profile.
        delete view_;
        delete page_;
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        closeWithNothing();
    }

    void keyPressEvent(QKeyEvent* event) override {
        // The system's back action.
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back ||
            (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier)) {
            closeWithNothing();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void build() {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        view_ = new QWebEngineView;
        view_->setPage(page_);
        frame_ = new WebLoginFrame(request_, view_,
                                   {[this] { closeWithNothing(); }, [this] { logic_->retry(); }}, this);
        column->addWidget(frame_);
    }

    void showState() { frame_->showState(logic_->state()); }

    void handOver(const InstagramSession& session) {
        if (ended_) return;
        ended_ = true;
        const int status = webprogram::writeAll(sessionFd_, encodeSession(session)) ? kHandedBack : kBadRequest;
        ::close(sessionFd_);
        QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
    }

    void closeWithNothing() {
        if (ended_) return;
        ended_ = true;
        logic_->close([] { QCoreApplication::exit(kClosedByUser); });
    }

    const Request& request_;
    int sessionFd_;
    bool ended_ = false;
    QWebEngineProfile* profile_ = nullptr;
    LoginPage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    WebLoginFrame* frame_ = nullptr;
    std::unique_ptr<Surface> surface_;
    std::unique_ptr<WebLoginPage> logic_;
};

} // namespace

int main(int argc, char** argv) {
    // Standard output carries the session only.
    const int sessionFd = webprogram::takeAnswerChannel();
    if (sessionFd < 0) return kBadRequest;
    const std::optional<QByteArray> bytes = webprogram::readInputToEnd(kMaxRequestBytes);
    const std::optional<Request> request = bytes ? decodeRequest(*bytes) : std::nullopt;
    if (!request) {
        std::fputs("instagram login: the request could not be read\n", stderr);
        return kBadRequest;
    }
    // Every request of the engine goes through the app's loopback proxy.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --proxy-server=http://127.0.0.1:" + QByteArray::number(request->proxyPort) +
             " --proxy-bypass-list=<-loopback>";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon.png")));
    LoginWindow window(*request, sessionFd);
    window.show();
    return app.exec();
}
