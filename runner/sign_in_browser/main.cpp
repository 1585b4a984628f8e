// The sign-in browser: a small program of the app's that shows the service's
// sign-in page in Qt WebEngine, so that the app's own process never loads
// the engine. The app starts it for one sign-in and reads back only the link
// the page ends on (features/auth/sign_in_browser_protocol.h). Cookies and
// storage live only as long as this process.
#include "features/auth/sign_in_browser_protocol.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QScreen>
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

#include <fcntl.h>
#include <unistd.h>

using namespace tolm::signinbrowser;

namespace {

// The request, up to its limit and the end of standard input.
QByteArray readRequest() {
    QByteArray bytes;
    char chunk[4096];
    while (bytes.size() <= kMaxRequestBytes) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n > 0) bytes.append(chunk, qsizetype(n));
        else if (n == 0) break;
        else if (errno != EINTR) return {};
    }
    return bytes;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) done += qsizetype(n);
        else if (n < 0 && errno != EINTR) return false;
    }
    return true;
}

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

class BrowserWindow final : public QWidget {
public:
    BrowserWindow(const Request& request, int linkFd) : linkFd_(linkFd) {
        setObjectName(QStringLiteral("sign-in-browser"));
        setWindowTitle(request.title);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(request.background));
        setPalette(p);
        setAutoFillBackground(true);
        resize(request.size);
        if (request.centre) {
            QRect frame(QPoint(), request.size);
            frame.moveCenter(*request.centre);
            if (QScreen* screen = QGuiApplication::screenAt(*request.centre)) {
                const QRect room = screen->availableGeometry();
                frame.moveLeft(qBound(room.left(), frame.left(), qMax(room.left(), room.right() - frame.width())));
                frame.moveTop(qBound(room.top(), frame.top(), qMax(room.top(), room.bottom() - frame.height())));
            }
            move(frame.topLeft());
        }
        profile_ = new QWebEngineProfile(this);  // off the record: nothing kept on disk
        view_ = new QWebEngineView(this);
        auto catchLink = [this](const QUrl& url) { handBack(url); };
        profile_->installUrlSchemeHandler(request.scheme.toLatin1(), new CatchingScheme(catchLink, profile_));
        view_->setPage(new CatchingPage(profile_, request.scheme, catchLink, view_));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view_);
        view_->load(request.start);
    }

    ~BrowserWindow() override {
        // The page must go before its profile.
        delete view_;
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
        else if (!writeAll(linkFd_, link + '\n')) status = kBadRequest;
        ::close(linkFd_);
        QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
    }

    int linkFd_;
    bool done_ = false;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    // Standard output carries the link only: it moves to a descriptor of its
    // own, which the engine's processes do not inherit, and whatever else
    // writes to standard output lands on standard error.
    const int linkFd = ::dup(STDOUT_FILENO);
    if (linkFd < 0 || ::fcntl(linkFd, F_SETFD, FD_CLOEXEC) != 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return kBadRequest;
    const std::optional<Request> request = decodeRequest(readRequest());
    if (!request) {
        std::fputs("sign-in browser: the request could not be read\n", stderr);
        return kBadRequest;
    }
    // The engine must know the scheme before the application exists.
    QWebEngineUrlScheme scheme(request->scheme.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon.png")));
    BrowserWindow window(*request, linkFd);
    window.show();
    return app.exec();
}
