// The desktop HTTP client against a small local server: statuses pass
// through, a connection that dies is a network error, a redirect never takes
// the token to another host.
#include "qt_print.h"
#include "wait.h"

#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include "support/temp_home.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>

using namespace tolm::mx;
using tolm::mx::test::wait;

namespace {

// Answers each request with what respond() writes, then (maybe) closes.
class LocalServer {
public:
    std::function<void(QTcpSocket*, const QByteArray& request)> respond;
    std::vector<QByteArray> received;

    LocalServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (auto* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const auto end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    received.push_back(*buffer);
                    respond(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    QTcpServer server_;
};

HttpRequest get(const QUrl& url) {
    HttpRequest r;
    r.url = url;
    r.headers.emplace_back("Authorization", "Bearer tok-SECRET");
    r.timeout = std::chrono::seconds(10);
    return r;
}

MatrixException failureOf(QCoro::Task<HttpResponse> task) {
    try {
        wait(std::move(task));
    } catch (const MatrixException& e) {
        return e;
    }
    ADD_FAILURE() << "no failure";
    return MatrixException::local(QString());
}

} // namespace

TEST(QtHttpClientTest, StatusesAndBodiesPassThrough) {
    LocalServer server;
    server.respond = [](QTcpSocket* s, const QByteArray&) {
        s->write("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 25\r\n\r\n"
                 "{\"errcode\":\"M_NOT_FOUND\"}");
        s->disconnectFromHost();
    };
    QtHttpClient http;
    const auto response = wait(http.send(get(server.url(QStringLiteral("/_matrix/client/v3/x")))));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, QByteArray("{\"errcode\":\"M_NOT_FOUND\"}"));
    EXPECT_EQ(response.header("content-type"), QByteArray("application/json"));
    ASSERT_EQ(server.received.size(), 1u);
    EXPECT_TRUE(server.received[0].contains("Authorization: Bearer tok-SECRET"));
}

TEST(QtHttpClientTest, AConnectionThatDiesIsANetworkError) {
    struct Case {
        const char* name;
        std::function<void(QTcpSocket*)> respond;
    };
    const Case cases[] = {
        {"closed before an answer", [](QTcpSocket* s) { s->disconnectFromHost(); }},
        {"cut in the body", [](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"next_batch\":");
             s->flush();
             s->disconnectFromHost();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server;
        server.respond = [&](QTcpSocket* s, const QByteArray&) { c.respond(s); };
        QtHttpClient http;
        const auto e = failureOf(http.send(get(server.url(QStringLiteral("/sync")))));
        EXPECT_EQ(e.kind(), MatrixException::Kind::network);
        EXPECT_TRUE(e.isTransient());
        EXPECT_FALSE(e.message().contains(QStringLiteral("SECRET")));
    }
}

TEST(QtHttpClientTest, NoAnswerAtAllIsANetworkError) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    QtHttpClient http;
    const auto e = failureOf(http.send(get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)))));
    EXPECT_EQ(e.kind(), MatrixException::Kind::network);
}

TEST(QtHttpClientTest, AnAbortedRequestEndsAsCancelled) {
    LocalServer server;
    server.respond = [](QTcpSocket*, const QByteArray&) {}; // never answers
    QtHttpClient http;
    auto request = get(server.url(QStringLiteral("/slow")));
    request.abort = std::make_shared<HttpAbort>();
    auto abort = request.abort;
    auto task = http.send(std::move(request));
    tolm::mx::test::spinUntil([&] { return !server.received.empty(); });
    abort->abort();
    const auto e = failureOf(std::move(task));
    EXPECT_EQ(e.kind(), MatrixException::Kind::network);
    EXPECT_EQ(e.message(), QStringLiteral("Request cancelled"));
}

TEST(QtHttpClientTest, ARedirectToAnotherHostIsNotFollowed) {
    LocalServer elsewhere;
    elsewhere.respond = [](QTcpSocket* s, const QByteArray&) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
        s->disconnectFromHost();
    };
    LocalServer server;
    const QByteArray target = elsewhere.url(QStringLiteral("/steal")).toEncoded();
    server.respond = [&](QTcpSocket* s, const QByteArray&) {
        s->write("HTTP/1.1 302 Found\r\nLocation: " + target + "\r\nContent-Length: 0\r\n\r\n");
        s->disconnectFromHost();
    };
    QtHttpClient http;
    try {
        const auto response = wait(http.send(get(server.url(QStringLiteral("/x")))));
        EXPECT_EQ(response.status, 302);
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.kind(), MatrixException::Kind::network); // refused, which is fine too
    }
    tolm::mx::test::spinUntil([] { return false; }, 50);
    EXPECT_TRUE(elsewhere.received.empty());
}

namespace {

// Writes chunk every interval until the client goes.
void keepWriting(QTcpSocket* s, QByteArray chunk, int intervalMs) {
    auto* timer = new QTimer(s);
    QObject::connect(timer, &QTimer::timeout, s, [s, chunk] {
        if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < (1 << 20)) s->write(chunk);
    });
    timer->start(intervalMs);
}

} // namespace

// A server cannot make an answer grow without end or last for ever: each
// request has a size cap and a deadline, whatever pace the bytes come at.
TEST(QtHttpClientTest, EndlessOrSlowAnswersStopAtTheirCapOrDeadline) {
    struct Case {
        const char* name;
        std::function<void(QTcpSocket*)> respond;
        QString failure;
    };
    const Case cases[] = {
        {"endless body", [](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"x\":\"");
             keepWriting(s, QByteArray(64 * 1024, 'a'), 1);
         }, QStringLiteral("The answer is too large")},
        {"huge declared length", [](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n{");
         }, QStringLiteral("The answer is too large")},
        {"one byte at a time", [](QTcpSocket* s) {
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
             keepWriting(s, "a", 20);
         }, QStringLiteral("Request timed out")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server;
        server.respond = [&](QTcpSocket* s, const QByteArray&) { c.respond(s); };
        QtHttpClient http;
        auto request = get(server.url(QStringLiteral("/sync")));
        request.maxBodySize = 1 << 20;
        request.deadline = std::chrono::milliseconds(400);
        const auto e = failureOf(http.send(std::move(request)));
        EXPECT_EQ(e.kind(), MatrixException::Kind::network);
        EXPECT_EQ(e.message(), c.failure);
    }
}

// A download to a file streams there within its cap; a failed one leaves no file.
TEST(QtHttpClientTest, ADownloadToAFileStreamsWithinItsCap) {
    tolm::test::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/media/file.bin");
    const QByteArray body(3 << 20, 'b');
    LocalServer server;
    server.respond = [&](QTcpSocket* s, const QByteArray&) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        s->write(body);
        s->disconnectFromHost();
    };
    QtHttpClient http;
    auto request = get(server.url(QStringLiteral("/media")));
    request.saveTo = path;
    request.maxBodySize = 4 << 20;
    const auto response = wait(http.send(request));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.isEmpty());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);
    saved.close();

    request.maxBodySize = 1 << 20;
    request.saveTo = path + QStringLiteral(".2");
    const auto e = failureOf(http.send(request));
    EXPECT_EQ(e.message(), QStringLiteral("The answer is too large"));
    EXPECT_FALSE(QFile::exists(request.saveTo));
    EXPECT_FALSE(QFile::exists(request.saveTo + QStringLiteral(".part")));
}

// A file whose length was announced (the message's size, or the answer's
// Content-Length) is kept only when it has exactly that length; a body cut
// short or running past it fails clearly and leaves neither file nor part.
TEST(QtHttpClientTest, ADownloadOfAnotherLengthThanAnnouncedKeepsNoFile) {
    struct Case {
        const char* name;
        QByteArray contentLength;  // as sent; empty: none, the connection's end closes the body
        int sent;                  // bytes actually sent
        qint64 expected;           // the size the caller was told; -1: none
        QString failure;           // empty: the file is kept
    };
    const std::vector<Case> cases = {
        {"as announced", "1000", 1000, 1000, {}},
        {"no size told, length kept", "1000", 1000, -1, {}},
        // Qt itself may see the connection end first and say so in its words.
        {"cut short of its Content-Length", "1000", 600, -1, QStringLiteral("*")},
        {"shorter than the told size", "600", 600, 1000, QStringLiteral("The answer was cut short")},
        {"longer than the told size", "1000", 1000, 600, QStringLiteral("The answer is longer than announced")},
        {"no Content-Length, longer than told", "", 5000, 1000, QStringLiteral("The answer is longer than announced")},
        {"no Content-Length, shorter than told", "", 500, 1000, QStringLiteral("The answer was cut short")},
    };
    tolm::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server;
        server.respond = [&](QTcpSocket* s, const QByteArray&) {
            QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
            if (!c.contentLength.isEmpty()) head += "Content-Length: " + c.contentLength + "\r\n";
            s->write(head + "\r\n");
            s->write(QByteArray(c.sent, 'x'));
            s->disconnectFromHost();
        };
        QtHttpClient http;
        auto request = get(server.url(QStringLiteral("/media")));
        request.saveTo = dir.path() + QStringLiteral("/m/") + QString::fromLatin1(c.name);
        request.maxBodySize = 1 << 20;
        request.expectedSize = c.expected;
        if (c.failure.isEmpty()) {
            wait(http.send(request));
            EXPECT_EQ(QFileInfo(request.saveTo).size(), c.sent);
        } else {
            const auto e = failureOf(http.send(request));
            EXPECT_EQ(e.kind(), MatrixException::Kind::network);
            if (c.failure != QStringLiteral("*")) {
                EXPECT_EQ(e.message(), c.failure);
            }
            EXPECT_FALSE(QFile::exists(request.saveTo));
        }
        EXPECT_FALSE(QFile::exists(request.saveTo + QStringLiteral(".part")));
    }
}
