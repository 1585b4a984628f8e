// The desktop HTTP client against a small local server: statuses pass
// through, a connection that dies is a network error, a redirect never takes
// the token to another host.
#include "qt_print.h"
#include "wait.h"

#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"

#include <QTcpServer>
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
