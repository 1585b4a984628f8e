// The desktop sign-in through the real sign-in browser program (Qt WebEngine,
// offscreen, in a process of its own) against a loopback page that ends on a
// callback link, as the service's sign-in page does: by a redirect, or by a
// script that navigates there.

#include "features/auth/sign_in.h"
#include "features/auth/sign_in_browser.h"
#include "platform/app_links.h"
#include "support/run_task.h"
#include "support/told.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tolm;

namespace {

// The program's engine may not sandbox as root (the child inherits this).
const bool kProgramReady = [] {
    // Set only where the variable is unset or empty, so a value given from outside stays in force.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // This setting holds for the whole test process. The test for a missing program changes it and
    // has to put it back.
    setSignInBrowserProgram(QStringLiteral(TOLM_SIGN_IN_BROWSER));
    return true;
}();

// Answers every GET with what answer makes of the nonce in the request: a
// redirect or a page.
class LoopbackPage {
public:
    explicit LoopbackPage(std::function<QByteArray(const QString& nonce)> answer) : answer_(std::move(answer)) {
        // With no port given the system picks a free one, which host() reads back, so pages never
        // compete for a fixed port.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // there are none left.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    // The second word of the request line is the target: "GET
                    // /auth/google?chat=1&app_nonce=abc HTTP/1.1" gives
                    // "/auth/google?chat=1&app_nonce=abc". With fewer words value(1) is empty,
                    // which leads to the 404 below.
                    const QByteArray target = head.split(' ').value(1);
                    // The target has no scheme or host, so a dummy one is put in front to let QUrl
                    // split path and query.
                    const QUrl url(QStringLiteral("http://x") + QString::fromLatin1(target));
                    // A browser may ask for other things by itself, such as an icon. Those get a
                    // 404 and aren't counted, so requests tells how often the sign-in page itself
                    // was loaded.
                    if (url.path() != QLatin1String("/auth/google")) {
                        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    } else {
                        ++requests;
                        socket->write(answer_(QUrlQuery(url).queryItemValue(QStringLiteral("app_nonce"))));
                    }
                    // The socket closes only after the written bytes have gone out, so the answer
                    // isn't cut off. Each connection carries one request.
                    socket->disconnectFromHost();
                });
                // Without this the sockets would pile up as children of the server until the page
                // is destroyed.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    int requests = 0;

private:
    std::function<QByteArray(const QString&)> answer_;
    QTcpServer server_;
};

// The link goes into the header as it is, so it must not contain a line break.
QByteArray redirectTo(const QString& link) {
    return "HTTP/1.1 302 Found\r\nLocation: " + link.toUtf8() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// The page arrives as an ordinary 200 and leaves for the link 50 ms later, so the navigation comes
// from the script and not from an HTTP answer. The link stands inside a single-quoted script
// string and must hold no quote or backslash.
QByteArray pageThatGoesTo(const QString& link) {
    const QByteArray body = "<!doctype html><html><body><script>setTimeout(function(){location.href='" +
                            link.toUtf8() + "';},50);</script></body></html>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The sign-in browser programs this process started that still run, with
// their command lines and environments.
struct Child {
    qint64 pid;
    // Raw bytes from /proc, where the single arguments and variables are separated by zero bytes.
    // The tests only search them for a piece of text.
    QByteArray commandLine;
    QByteArray environment;
};
// Finds them through /proc, which ties these tests to Linux. A process counts when its parent is
// this test process and its executable is the sign-in browser, so the engine's helper processes,
// being children of the program, are left out.
std::vector<Child> browserChildren() {
    std::vector<Child> out;
    // The exe link in /proc names the real file, so symbolic links in the configured path have to
    // be resolved before comparing.
    const QString program = QFileInfo(QStringLiteral(TOLM_SIGN_IN_BROWSER)).canonicalFilePath();
    const QByteArray me = QByteArray::number(qint64(::getpid()));
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        const QString base = QStringLiteral("/proc/") + entry;
        QFile stat(base + QStringLiteral("/stat"));
        // A process can end between the listing and this read. It is then skipped like one that
        // was never there.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        const QByteArray line = stat.readAll();
        // For "42 (a b) S 7 1" the rest begins after ") ", so rest[0] is "S" and rest[1] is "7",
        // the parent. Searching for the last bracket also copes with a name that holds one.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // State Z is a process that has ended but hasn't been waited for yet. It counts as gone,
        // or the checks for no children left could fail on it.
        if (rest.size() < 2 || rest[0] == "Z" || rest[1] != me) continue;
        // A child that has been forked but hasn't yet loaded the program still shows the test's
        // own executable here, so it isn't counted too early.
        if (QFileInfo(base + QStringLiteral("/exe")).canonicalFilePath() != program) continue;
        QFile cmd(base + QStringLiteral("/cmdline"));
        QFile env(base + QStringLiteral("/environ"));
        cmd.open(QIODevice::ReadOnly);
        env.open(QIODevice::ReadOnly);
        out.push_back({pid, cmd.readAll(), env.readAll()});
    }
    return out;
}

// Whether the program has its engine up: the engine's own processes run
// under it.
bool engineStarted(qint64 pid) {
    // Here me is the program's pid, not the test's as in browserChildren. A single process with
    // that parent is enough.
    const QByteArray me = QByteArray::number(pid);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() >= 2 && rest[1] == me) return true;
    }
    return false;
}

} // namespace

TEST(SignInBrowserTest, TheProgramStartedAheadWaitsWithoutThePageAndOpensItOnTheTap) {
    ASSERT_TRUE(kProgramReady);
    LoopbackPage page([](const QString& nonce) {
        return redirectTo(QStringLiteral("com.vantor.chat://auth?state=%1&token=ahead").arg(nonce));
    });
    VantorGoogleSignIn flow(SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), page.host()));
    // The handle is kept for the whole attempt, since cancelling it ends the waiting program, as
    // the next test shows.
    Subscription ready = flow.prepare();
    ASSERT_TRUE(test::spinUntil([] { return browserChildren().size() == 1; }, 10000));
    const qint64 waiting = browserChildren().front().pid;
    // Loaded, its engine up, and still no page asked for.
    ASSERT_TRUE(test::spinUntil([waiting] { return engineStarted(waiting); }, 20000));
    EXPECT_EQ(page.requests, 0);
    auto task = flow.obtainToken();
    // The tap gives the waiting program the address (on its standard input,
    // never on its command line or into its environment) and starts no other.
    const std::vector<Child> children = browserChildren();
    ASSERT_EQ(children.size(), 1u);
    // The same pid proves that the tap used the waiting program and didn't replace it with a new
    // one.
    EXPECT_EQ(children.front().pid, waiting);
    EXPECT_FALSE(children.front().commandLine.contains("app_nonce"));
    EXPECT_FALSE(children.front().environment.contains("app_nonce"));
    // The loopback page lives in this same thread, so the wait has to keep handling events or the
    // program would never get its answer.
    EXPECT_EQ(test::run(std::move(task)), QStringLiteral("ahead"));
    EXPECT_EQ(page.requests, 1);
    // Checked at once, without spinning: the program must already be gone when the attempt gives
    // its result.
    EXPECT_TRUE(browserChildren().empty()) << "the program outlived the attempt";
}

TEST(SignInBrowserTest, AProgramWaitingAheadEndsWhenTheAppLetsGoOfIt) {
    LoopbackPage page([](const QString& nonce) {
        return redirectTo(QStringLiteral("com.vantor.chat://auth?state=%1&token=t").arg(nonce));
    });
    {
        // The login screen goes: its handle ends the program.
        VantorGoogleSignIn flow(SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), page.host()));
        Subscription ready = flow.prepare();
        ASSERT_TRUE(test::spinUntil([] { return browserChildren().size() == 1; }, 10000));
        const qint64 waiting = browserChildren().front().pid;
        ASSERT_TRUE(test::spinUntil([waiting] { return engineStarted(waiting); }, 20000));
        // Cancelled before any tap, so no address was ever given to the program. Its end may take
        // a moment, which is why the next line waits for it.
        ready.cancel();
        EXPECT_TRUE(test::spinUntil([] { return browserChildren().empty(); }, 10000));
    }
    {
        // The app goes away: the program's input ends before any request,
        // and it ends without opening a page or writing anything.
        QProcess program;
        program.setProgram(QStringLiteral(TOLM_SIGN_IN_BROWSER));
        program.start();
        ASSERT_TRUE(program.waitForStarted(10000));
        program.write(signinbrowser::encodePreparation(QStringLiteral("com.vantor.chat")));
        // Waiting for the engine makes the input end while the program stands ready for a request,
        // and not while it is still starting.
        ASSERT_TRUE(test::spinUntil([&] { return engineStarted(program.processId()); }, 20000));
        program.closeWriteChannel();
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        // The end of input without a request gives the same exit code as an unreadable one.
        // Together with NormalExit it shows an orderly end and not a crash.
        EXPECT_EQ(program.exitCode(), signinbrowser::kBadRequest);
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    }
    EXPECT_EQ(page.requests, 0);
}

TEST(SignInBrowserTest, TheRedirectToTheCallbackIsCaughtAndTheProgramEnds) {
    ASSERT_TRUE(kProgramReady);
    // A program that wasn't built fails here by name, and not as a timeout further down.
    ASSERT_TRUE(QFileInfo(QStringLiteral(TOLM_SIGN_IN_BROWSER)).isExecutable());
    LoopbackPage page([](const QString& nonce) {
        return redirectTo(QStringLiteral("com.vantor.chat://auth?state=%1&token=the-token").arg(nonce));
    });
    VantorGoogleSignIn flow(SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), page.host()));
    // Nothing was prepared here, so this call has to start the program itself.
    auto task = flow.obtainToken();
    // The start address (and its nonce) goes on the program's standard
    // input, never on its command line or into its environment.
    ASSERT_TRUE(test::spinUntil([] { return !browserChildren().empty(); }, 10000));
    // This has to happen before the task is run, because the program is gone once the attempt has
    // its token.
    for (const Child& c : browserChildren()) {
        EXPECT_FALSE(c.commandLine.contains("app_nonce")) << c.commandLine.toStdString();
        EXPECT_FALSE(c.commandLine.contains(page.host().toUtf8()));
        EXPECT_FALSE(c.environment.contains("app_nonce"));
    }
    EXPECT_EQ(test::run(std::move(task)), QStringLiteral("the-token"));
    EXPECT_EQ(page.requests, 1);
    EXPECT_TRUE(browserChildren().empty()) << "the program outlived the attempt";
}

TEST(SignInBrowserTest, APageThatNavigatesToTheCallbackIsCaughtToo) {
    LoopbackPage page([](const QString& nonce) {
        return pageThatGoesTo(QStringLiteral("com.vantor.chat://auth?state=%1&token=by-script").arg(nonce));
    });
    VantorGoogleSignIn flow(SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), page.host()));
    // The result must be the same as for a redirect, although the link is reached from a page that
    // has already loaded.
    EXPECT_EQ(test::run(flow.obtainToken()), QStringLiteral("by-script"));
    EXPECT_TRUE(browserChildren().empty());
}

TEST(SignInBrowserTest, AForgedOrEmptyCallbackEndsTheAttemptWhenTheProgramEnds) {
    struct Case {
        const char* name;
        std::function<QString(const QString&)> callback;
        bool withoutToken;
    };
    // Both links come back from the program but give no token. A foreign state ends the attempt
    // with an empty result, while the right state with an empty token ends it with
    // SignInWithoutToken.
    const Case cases[] = {
        {"other state", [](const QString&) { return QStringLiteral("com.vantor.chat://auth?state=forged&token=t"); },
         false},
        {"empty token",
         [](const QString& nonce) { return QStringLiteral("com.vantor.chat://auth?state=%1&token=").arg(nonce); }, true},
    };
    for (const auto& c : cases) {
        // The page keeps a reference to c, which is fine because the table outlives each page.
        LoopbackPage page([&c](const QString& nonce) { return redirectTo(c.callback(nonce)); });
        VantorGoogleSignIn flow(SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), page.host()));
        if (c.withoutToken) {
            EXPECT_THROW(test::run(flow.obtainToken()), SignInWithoutToken) << c.name;
        } else {
            EXPECT_EQ(test::run(flow.obtainToken()), std::nullopt) << c.name;
        }
        // One request shows that the page was reached, so the result stems from its callback and
        // not from a failed start.
        EXPECT_EQ(page.requests, 1) << c.name;
        EXPECT_TRUE(browserChildren().empty()) << c.name;
    }
}

TEST(SignInBrowserTest, AMissingProgramIsAFailureOfItsOwn) {
    setSignInBrowserProgram(QDir::tempPath() + QStringLiteral("/no-such-sign-in-browser"));
    LoopbackPage page([](const QString& nonce) {
        return redirectTo(QStringLiteral("com.vantor.chat://auth?state=%1&token=t").arg(nonce));
    });
    VantorGoogleSignIn flow(SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), page.host()));
    std::optional<SignInBrowserFailure> failure;
    try {
        test::run(flow.obtainToken());
    } catch (const SignInBrowserFailed& e) {
        failure = e.failure;
    }
    // Put back before the checks, so that later tests in this process find the real program again.
    setSignInBrowserProgram(QStringLiteral(TOLM_SIGN_IN_BROWSER));
    // If nothing was thrown, failure is still empty and compares unequal, so a silent end fails
    // the test as well.
    EXPECT_EQ(failure, SignInBrowserFailure::missing);
    EXPECT_EQ(page.requests, 0);
}

TEST(SignInBrowserTest, AnOverlongCallbackIsNotHandedBack) {
    LoopbackPage page([](const QString& nonce) {
        // The padding alone is as long as the limit, one byte per letter, so the link with its
        // front part is over it whatever the limit is. State and token are valid, which leaves the
        // length as the only reason to refuse it.
        const QString padding(int(signinbrowser::kMaxLinkBytes), u'a');
        return redirectTo(QStringLiteral("com.vantor.chat://auth?state=%1&token=t&pad=%2").arg(nonce, padding));
    });
    VantorGoogleSignIn flow(SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), page.host()));
    std::optional<SignInBrowserFailure> failure;
    try {
        test::run(flow.obtainToken());
    } catch (const SignInBrowserFailed& e) {
        failure = e.failure;
    }
    // The overlong link is reported as a failure and not as an attempt that ended without a token,
    // although the page was loaded.
    EXPECT_EQ(failure, SignInBrowserFailure::noLink);
    EXPECT_EQ(page.requests, 1);
    EXPECT_TRUE(browserChildren().empty());
}

TEST(SignInBrowserTest, TheProgramRefusesARequestItCannotReadWithoutOpeningAPage) {
    struct Case {
        const char* name;
        QByteArray input;
    };
    signinbrowser::Request fileStart;
    // The scheme matches the preparation used below, so after a preparation the file address is
    // the one thing wrong with this request.
    fileStart.start = QUrl(QStringLiteral("file:///etc/passwd"));
    fileStart.scheme = QStringLiteral("com.vantor.chat");
    fileStart.size = QSize(480, 680);
    fileStart.background = QStringLiteral("#ffffff");
    const QByteArray prepared = signinbrowser::encodePreparation(QStringLiteral("com.vantor.chat"));
    // Copies the size and background and gets an https address, so here only the scheme differs
    // from what was prepared.
    signinbrowser::Request otherScheme = fileStart;
    otherScheme.start = QUrl(QStringLiteral("https://id.example.org/auth/google"));
    otherScheme.scheme = QStringLiteral("com.other.app");
    const Case cases[] = {
        {"not JSON", "hello"},
        {"nothing", ""},
        {"a request without its preparation", signinbrowser::encodeRequest(fileStart)},
        {"a file to start on", prepared + signinbrowser::encodeRequest(fileStart)},
        {"a scheme it was not prepared for", prepared + signinbrowser::encodeRequest(otherScheme)},
        {"a preparation alone", prepared},
    };
    for (const auto& c : cases) {
        QByteArray output;
        std::optional<BrowserProcess::End> end;
        int status = -1;
        test::Told<int> ends;  // wakes the wait as the program ends
        // The callbacks write to the locals above by reference. The process is declared after them
        // and so destroyed first, and can't call into variables that are gone.
        BrowserProcess::Events events;
        events.output = [&output](const QByteArray& b) { output += b; };
        events.ended = [&](BrowserProcess::End how, int code) {
            end = how;
            status = code;
            // Told last, because the wait below wakes on it and then reads end and status.
            ends.tell(code);
        };
        auto process = systemBrowserProcess();
        process->start(QStringLiteral(TOLM_SIGN_IN_BROWSER), c.input, std::move(events));
        ASSERT_TRUE(ends.waitForAny(20000) && end.has_value()) << c.name;
        // A refusal has to be a regular exit with its own code, and the empty output shows that no
        // link was written.
        EXPECT_EQ(*end, BrowserProcess::End::exited) << c.name;
        EXPECT_EQ(status, signinbrowser::kBadRequest) << c.name;
        EXPECT_TRUE(output.isEmpty()) << c.name;
    }
}
