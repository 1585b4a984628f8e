// The sign-in browser: a small program of the app's that shows the service's
// sign-in page in Qt WebEngine, so that the app's own process never loads
// the engine. The app starts it ahead of a sign-in; it loads the engine and
// waits, its window hidden, until the request comes, then shows the page and
// hands back only the link the page ends on
// (features/auth/sign_in_browser_protocol.h). Cookies and storage live only
// as long as this process.
#include "features/auth/sign_in_browser_protocol.h"
#include "web_program/web_program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace tolm::signinbrowser;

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
    CatchingPage(QWebEngineProfile* profile, QString scheme, std::function<void(const QUrl&)> onAppLink,
                 QObject* parent)
        : QWebEnginePage(profile, parent), scheme_(std::move(scheme)), onAppLink_(std::move(onAppLink)) {}

protected:
    // Redirects come here too, so the sign-in page's final 302 is caught.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (isCaughtLink(url, scheme_)) {
            onAppLink_(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    QString scheme_;
    std::function<void(const QUrl&)> onAppLink_;
};

// Made hidden at the start, with the engine loaded; shown with the page once
// the request comes.
class BrowserWindow final : public QWidget {
public:
    BrowserWindow(const QString& scheme, int linkFd) : linkFd_(linkFd) {
        setObjectName(QStringLiteral("sign-in-browser"));
        setAutoFillBackground(true);
        profile_ = new QWebEngineProfile(this);  // off the record: nothing kept on disk
        view_ = new QWebEngineView(this);
        auto catchLink = [this](const QUrl& url) { handBack(url); };
        profile_->installUrlSchemeHandler(scheme.toLatin1(), new CatchingScheme(catchLink, profile_));
        view_->setPage(new CatchingPage(profile_, scheme, catchLink, view_));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view_);
    }

    ~BrowserWindow() override {
        // The page must go before its profile.
        delete view_;
    }

    void open(const Request& request) {
        setWindowTitle(request.title);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(request.background));
        setPalette(p);
        resize(request.size);
        tolm::webprogram::placeOver(*this, request.size, request.centre);
        view_->load(request.start);
        show();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (!done_) {
            done_ = true;
            QCoreApplication::exit(kClosedByUser);
        }
    }

private:
    // One window, one link: the first one the page ends on.
    void handBack(const QUrl& url) {
        if (done_) return;
        done_ = true;
        const QByteArray link = url.toString(QUrl::FullyEncoded).toUtf8();
        int status = kHandedBack;
        if (link.size() > kMaxLinkBytes) status = kLinkTooLong;
        else if (!tolm::webprogram::writeAll(linkFd_, link + '\n')) status = kBadRequest;
        ::close(linkFd_);
        QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
    }

    int linkFd_;
    bool done_ = false;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
};

// Reads the request from standard input as it comes, without blocking the
// engine, up to the input's end; then opens the window, or ends the program
// when the request cannot be read (also when the app went away first).
class RequestReader final : public QObject {
public:
    RequestReader(QByteArray begun, QString scheme, BrowserWindow& window)
        : bytes_(std::move(begun)), scheme_(std::move(scheme)), window_(window),
          notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readSome(); });
    }

private:
    void readSome() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) return;
        if (n > 0) {
            bytes_.append(chunk, qsizetype(n));
            if (bytes_.size() <= kMaxRequestBytes) return;
        }
        notifier_.setEnabled(false);
        const std::optional<Request> request = decodeRequest(bytes_);
        if (!request || request->scheme != scheme_) {
            std::fputs("sign-in browser: the request could not be read\n", stderr);
            QCoreApplication::exit(kBadRequest);
            return;
        }
        window_.open(*request);
    }

    QByteArray bytes_;
    QString scheme_;
    BrowserWindow& window_;
    QSocketNotifier notifier_;
};

} // namespace

int main(int argc, char** argv) {
    // Standard output carries the link only.
    const int linkFd = tolm::webprogram::takeAnswerChannel();
    if (linkFd < 0) return kBadRequest;
    QByteArray begun;
    const std::optional<QByteArray> first = tolm::webprogram::readFirstInputLine(kMaxRequestBytes, begun);
    const std::optional<QString> scheme = first ? decodePreparation(*first) : std::nullopt;
    if (!scheme) {
        std::fputs("sign-in browser: the request could not be read\n", stderr);
        return kBadRequest;
    }
    // The request, with the attempt's nonce, comes later on standard input:
    // the engine's processes, which run the page, must not hold it.
    if (::fcntl(STDIN_FILENO, F_SETFD, FD_CLOEXEC) != 0) return kBadRequest;
    // The engine must know the scheme before the application exists.
    QWebEngineUrlScheme catching(scheme->toLatin1());
    catching.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    catching.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(catching);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon.png")));
    BrowserWindow window(*scheme, linkFd);
    RequestReader reader(std::move(begun), *scheme, window);
    return app.exec();
}
