#include "features/auth/sign_in_browser.h"

#include "platform/app_links.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace tolm {

bool isCaughtLink(const QUrl& url) {
    return url.scheme().compare(QLatin1String(kAppLinkScheme), Qt::CaseInsensitive) == 0;
}

void registerSignInBrowserScheme() {
    QWebEngineUrlScheme scheme(kAppLinkScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace {

// A server redirect to the app's scheme never reaches the navigation check:
// the engine asks the scheme's handler for it instead.
class CatchingScheme final : public QWebEngineUrlSchemeHandler {
public:
    CatchingScheme(std::function<void(const QUrl&)> onAppLink, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), onAppLink_(std::move(onAppLink)) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
        onAppLink_(url);
    }

private:
    std::function<void(const QUrl&)> onAppLink_;
};

class CatchingPage final : public QWebEnginePage {
public:
    CatchingPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> onAppLink, QObject* parent)
        : QWebEnginePage(profile, parent), onAppLink_(std::move(onAppLink)) {}

protected:
    // Redirects come here too, so the sign-in page's final 302 is caught.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (isCaughtLink(url)) {
            onAppLink_(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    std::function<void(const QUrl&)> onAppLink_;
};

} // namespace

SignInBrowser::SignInBrowser(const QUrl& start, std::function<void(const QString&)> onAppLink, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("sign-in-browser"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 680);
    profile_ = new QWebEngineProfile(this);  // off the record: nothing kept on disk
    view_ = new QWebEngineView(this);
    auto handedOn = std::make_shared<bool>(false);
    std::function<void(const QUrl&)> catchLink = [this, handedOn, onAppLink = std::move(onAppLink)](const QUrl& url) {
        if (*handedOn) return;  // one attempt, one link
        *handedOn = true;
        onAppLink(url.toString(QUrl::FullyEncoded));
        QTimer::singleShot(0, this, &QDialog::accept);
    };
    profile_->installUrlSchemeHandler(kAppLinkScheme, new CatchingScheme(catchLink, profile_));
    auto* page = new CatchingPage(profile_, catchLink, view_);
    view_->setPage(page);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view_);
    view_->load(start);
}

SignInBrowser::~SignInBrowser() {
    // The page must go before its profile.
    delete view_;
}

} // namespace tolm
