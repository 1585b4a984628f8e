// The demo's answering peer as a program: signs in with the session the
// demo wrote for it, follows /sync and answers calls (call_peer.h) with a
// test tone and a test picture. Runs until SIGTERM or SIGINT.
//
//   tolm-demo-call-peer --session-file FILE
//
// FILE (mode 0600, written by the demo) holds {"homeserver", "user_id",
// "device_id", "access_token"}; the token never goes on a command line.

#include "call_peer/call_peer.h"

#include "base/task_scope.h"
#include "matrix_client/api.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/http_client.h"
#include "platform/gst_webrtc.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <QCoroTimer>

#include <chrono>
#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolm;

namespace {

Q_LOGGING_CATEGORY(lcPeerProgram, "tolm.demo.callpeer")

struct PeerSession {
    QUrl homeserver;
    QString userId;
    QString deviceId;
    QString accessToken;
};

std::optional<PeerSession> readSession(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the session file");
        return std::nullopt;
    }
    // A token others can read is not one to use.
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                              QFileDevice::WriteOther)) {
        error = QStringLiteral("the session file is readable by others");
        return std::nullopt;
    }
    const auto doc = nlohmann::json::parse(file.read(64 * 1024).toStdString(), nullptr, false);
    auto text = [&](const char* key) {
        const auto it = doc.is_object() ? doc.find(key) : doc.end();
        return doc.is_object() && it != doc.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                                      : QString();
    };
    PeerSession s{QUrl(text("homeserver")), text("user_id"), text("device_id"), text("access_token")};
    if (!s.homeserver.isValid() || s.homeserver.scheme().isEmpty() || s.userId.isEmpty() || s.accessToken.isEmpty()) {
        error = QStringLiteral("the session file lacks the home server, the user or the token");
        return std::nullopt;
    }
    return s;
}

class PeerProgram {
public:
    explicit PeerProgram(const PeerSession& session)
        : api_(std::make_shared<mx::QtHttpClient>()),
          signalling_(api_, session.userId, session.deviceId),
          engine_(rtc::makeGstEngine(rtc::GstEngineOptions{.testSources = true, .silentOutput = true})),
          peer_(signalling_, *engine_, SystemClock::shared()) {
        api_.setHomeServer(session.homeserver);
        api_.setAccessToken(session.accessToken);
        // A token the server no longer knows will not come back by waiting.
        api_.setUnknownTokenHandler([](const mx::MatrixException&) {
            qCCritical(lcPeerProgram) << "the home server refused the session; stopping";
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(2); });
        });
        // Candidates on the machine's own interfaces, as the app gathers
        // them: libnice leaves the loopback out of those, and a loopback
        // candidate cannot reach one on another interface.
    }
    ~PeerProgram() { tasks_.cancel(); }

    void start() { tasks_.spawn(follow()); }
    void stop() { peer_.hangupAll(); }

private:
    QCoro::Task<void> follow() {
        QString since;
        for (;;) {
            mx::Query query{{QStringLiteral("timeout"), since.isEmpty() ? QStringLiteral("0") : QStringLiteral("30000")}};
            if (!since.isEmpty()) query.emplace_back(QStringLiteral("since"), since);
            mx::RequestOptions options;
            options.timeout = std::chrono::seconds(90);
            bool failed = false;
            try {
                auto asking = api_.request("GET", mx::ApiPath::v3() / "sync", std::move(query), std::nullopt,
                                           std::move(options));
                const nlohmann::json sync = co_await tasks_.run(std::move(asking));
                const auto next = sync.find("next_batch");
                if (next != sync.end() && next->is_string()) since = QString::fromStdString(next->get<std::string>());
                peer_.handleSync(sync);
            } catch (const TaskCancelled&) {
                throw;
            } catch (const std::exception& e) {
                qCWarning(lcPeerProgram) << "sync failed:" << e.what();
                failed = true;
            }
            if (failed) {
                auto pause = QCoro::sleepFor(std::chrono::seconds(3));
                co_await tasks_.run(std::move(pause));
            }
        }
    }

    mx::MatrixApi api_;
    demo::ApiCallSignalling signalling_;
    std::unique_ptr<rtc::Engine> engine_;
    demo::CallPeer peer_;
    TaskScope tasks_; // last: cancelled first
};

int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(stopPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv) {
    // No screen is needed: frames are only sent.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // Not "--session": the GUI application takes that for session management.
    const QCommandLineOption sessionOption(QStringLiteral("session-file"),
                                           QStringLiteral("The session file the demo wrote."), QStringLiteral("file"));
    parser.addOption(sessionOption);
    parser.process(app);
    if (!parser.isSet(sessionOption)) {
        qCCritical(lcPeerProgram) << "--session-file is required";
        return 2;
    }
    QString error;
    const auto session = readSession(parser.value(sessionOption), error);
    if (!session) {
        qCCritical(lcPeerProgram).noquote() << error;
        return 2;
    }
    if (const QStringList missing = rtc::missingGstElements(); !missing.isEmpty()) {
        qCCritical(lcPeerProgram) << "GStreamer elements missing for calls:" << missing;
        return 3;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0) return 4;
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);

    PeerProgram program(*session);
    QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&] {
        stopNotifier.setEnabled(false);
        // The caller hears the hang-up rather than a call that fades out.
        program.stop();
        QTimer::singleShot(std::chrono::seconds(1), &app, [] { QCoreApplication::quit(); });
    });
    program.start();
    qCInfo(lcPeerProgram).noquote() << session->userId << "answers calls";
    return app.exec();
}
