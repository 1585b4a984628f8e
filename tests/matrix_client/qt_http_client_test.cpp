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

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <optional>
#include <thread>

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
    // A followed redirect would have been asked for before the answer came:
    // what the other host got by now is all it gets.
    EXPECT_TRUE(tolm::test::runUntilIdle());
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

namespace {

// The gzip form of data; crc, when given, takes the place of its right check.
QByteArray gzip(const QByteArray& data, std::optional<quint32> crc = std::nullopt) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    if (crc) {
        // The trailer: CRC-32 then the length, both little-endian.
        for (int i = 0; i < 4; ++i) out[out.size() - 8 + i] = char((*crc >> (8 * i)) & 0xff);
    }
    return out;
}

} // namespace

// A body that fails on the way -- one that would not decompress, a gzip bomb
// Qt stops under status 200, a body cut short -- is a failure, in memory or
// on disk, and leaves neither the file nor its part.
TEST(QtHttpClientTest, ABodyThatFailsOnTheWayIsAFailureAndKeepsNoFile) {
    const QByteArray hello = gzip(QByteArray("hello, world"));
    struct Case {
        const char* name;
        QByteArray encoding;
        QByteArray body;
        qint64 length;  // the Content-Length sent; -1: the body's own
        // In memory Qt hands on what inflated before a compressed body's
        // end went missing, unseen (a JSON reader then finds it broken).
        bool onlyToFile = false;
    };
    const std::vector<Case> cases = {
        {"a gzip bomb", "gzip", gzip(QByteArray(48 << 20, '\0')), -1},
        {"not gzip at all", "gzip", QByteArray(4096, 'x'), -1},
        {"a gzip stream whose check is wrong", "gzip", gzip(QByteArray("hello, world"), 0x12345678u), -1},
        {"a gzip stream cut short", "gzip", hello.left(hello.size() / 2), hello.size(), true},
        {"a whole answer of a gzip stream without its end", "gzip", hello.left(hello.size() / 2), -1, true},
        {"a plain body cut short", "", QByteArray(4096, 'p'), 8192},
    };
    tolm::test::TempDir dir;
    for (const auto& c : cases) {
        for (const bool toFile : {false, true}) {
            if (c.onlyToFile && !toFile) continue;
            SCOPED_TRACE(std::string(c.name) + (toFile ? ", to a file" : ", in memory"));
            LocalServer server;
            server.respond = [&](QTcpSocket* s, const QByteArray&) {
                QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
                if (!c.encoding.isEmpty()) head += "Content-Encoding: " + c.encoding + "\r\n";
                head += "Content-Length: " + QByteArray::number(c.length >= 0 ? c.length : c.body.size()) + "\r\n\r\n";
                s->write(head);
                s->write(c.body);
                s->disconnectFromHost();
            };
            QtHttpClient http;
            auto request = get(server.url(QStringLiteral("/media")));
            request.maxBodySize = 1 << 30;
            if (toFile) request.saveTo = dir.path() + QStringLiteral("/m/") + QString::fromLatin1(c.name);
            try {
                const auto response = wait(http.send(request));
                ADD_FAILURE() << "answered " << response.status << " with " << response.body.size() << " bytes";
            } catch (const MatrixException& e) {
                EXPECT_EQ(e.kind(), MatrixException::Kind::network) << e.message().toStdString();
            }
            if (toFile) {
                EXPECT_FALSE(QFile::exists(request.saveTo));
                EXPECT_FALSE(QFile::exists(request.saveTo + QStringLiteral(".part")));
            }
        }
    }
    // A whole compressed body in memory comes decompressed; a file is asked
    // for as it is, so that its length can be checked.
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "whole, to a file" : "whole, in memory");
        LocalServer server;
        server.respond = [&](QTcpSocket* s, const QByteArray& asked) {
            if (asked.contains("Accept-Encoding: identity\r\n")) {
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nhello, world");
            } else {
                s->write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(hello.size())
                         + "\r\n\r\n" + hello);
            }
            s->disconnectFromHost();
        };
        QtHttpClient http;
        auto request = get(server.url(QStringLiteral("/media")));
        if (toFile) request.saveTo = dir.path() + QStringLiteral("/m/whole");
        const auto response = wait(http.send(request));
        EXPECT_EQ(response.status, 200);
        if (toFile) {
            QFile saved(request.saveTo);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), QByteArray("hello, world"));
        } else {
            EXPECT_EQ(response.body, QByteArray("hello, world"));
        }
    }
}

namespace {

// A server on a thread of its own that sends an endless body as fast as the
// connection takes it, and says how much went before the connection stopped
// taking more (or that it never stopped before `enough`).
class EndlessServer {
public:
    explicit EndlessServer(qint64 enough) : enough_(enough) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~EndlessServer() {
        done_ = true;
        thread_.join();
        ::close(listener_);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/sync").arg(port_)); }
    // The bytes of body sent before the connection stopped taking more;
    // nullopt when it took `enough` (or the connection failed first).
    std::optional<qint64> stalledAt() {
        auto told = stalled_.get_future();
        if (told.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
        return told.get();
    }
    std::atomic<bool> sending{false};

private:
    void serve() {
        pollfd accepting{listener_, POLLIN, 0};
        while (!done_ && ::poll(&accepting, 1, 100) == 0) {
        }
        if (done_) return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        char buf[4096];
        QByteArray request;
        while (!request.contains("\r\n\r\n")) {
            const auto got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0) break;
            request.append(buf, qsizetype(got));
        }
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"x\":\"";
        ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        sending = true;
        const QByteArray chunk(1 << 20, 'a');
        qint64 sent = 0;
        bool told = false;
        while (!done_) {
            pollfd out{fd, POLLOUT, 0};
            const int ready = ::poll(&out, 1, 500);
            if (ready == 0) {
                if (!told) stalled_.set_value(sent);
                told = true;
                continue;
            }
            if (ready < 0 || (out.revents & (POLLERR | POLLHUP))) break;
            const auto wrote = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
            if (wrote > 0) sent += wrote;
            if (!told && sent >= enough_) {
                stalled_.set_value(std::nullopt);
                told = true;
            }
        }
        if (!told) stalled_.set_value(std::nullopt);
        ::close(fd);
    }

    qint64 enough_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> done_{false};
    std::promise<std::optional<qint64>> stalled_;
    std::thread thread_;
};

} // namespace

// A server sending an endless body faster than this thread takes it: the
// connection is read no further ahead than the reader, so while the thread
// is busy elsewhere the answer waits in the connection, not in memory; and
// the body still stops at its cap.
TEST(QtHttpClientTest, AnEndlessBodyIsReadNoFasterThanItIsTaken) {
    constexpr qint64 kEnough = qint64(256) << 20;
    EndlessServer server(kEnough);
    QtHttpClient http;
    auto request = get(server.url());
    request.maxBodySize = qint64(64) << 20;
    auto task = http.send(std::move(request));
    ASSERT_TRUE(tolm::mx::test::spinUntil([&] { return server.sending.load(); }, 10000));
    // This thread takes nothing now: what the server gets rid of meanwhile
    // is held between the connection and the reply.
    const auto stalled = server.stalledAt();
    ASSERT_TRUE(stalled.has_value()) << "the connection took " << kEnough << " bytes nobody read";
    EXPECT_LT(*stalled, qint64(32) << 20);
    const auto e = failureOf(std::move(task));
    EXPECT_EQ(e.message(), QStringLiteral("The answer is too large"));
}

// A success's body handed over piece by piece as it arrives, past the body
// cap, after the head; a refusal's body collected as usual; an abort from
// inside a piece ends the request.
TEST(QtHttpClientTest, AStreamedBodyComesInPiecesAfterTheHead) {
    LocalServer server;
    std::vector<QTcpSocket*> open;
    server.respond = [&](QTcpSocket* s, const QByteArray& request) {
        if (request.contains("/refused")) {
            s->write("HTTP/1.1 409 Conflict\r\nContent-Type: application/json\r\nContent-Length: 17\r\n\r\n"
                     "{\"error\":\"busy\"}\n");
            s->disconnectFromHost();
            return;
        }
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "6\r\nfirst\n\r\n");
        s->flush();
        open.push_back(s);
    };
    QtHttpClient http;
    auto request = get(server.url(QStringLiteral("/stream")));
    request.maxBodySize = 8;
    std::vector<int> heads;
    QByteArray streamed;
    request.onHead = [&](int status, const HttpHeaders&) { heads.push_back(status); };
    request.onChunk = [&](const QByteArray& piece) {
        EXPECT_EQ(heads.size(), 1u) << "the head comes first";
        streamed += piece;
    };
    auto task = http.send(std::move(request));
    ASSERT_TRUE(tolm::mx::test::spinUntil([&] { return streamed == "first\n"; }));
    ASSERT_EQ(open.size(), 1u);
    open[0]->write("14\r\nsecond, past the cap\r\n0\r\n\r\n");
    open[0]->flush();
    const HttpResponse done = wait(std::move(task));
    EXPECT_EQ(done.status, 200);
    EXPECT_TRUE(done.body.isEmpty()) << "a streamed body is not kept";
    EXPECT_EQ(streamed, "first\nsecond, past the cap");
    EXPECT_EQ(heads, std::vector<int>{200});

    auto refusal = get(server.url(QStringLiteral("/refused")));
    bool piece = false;
    refusal.onChunk = [&](const QByteArray&) { piece = true; };
    const HttpResponse refused = wait(http.send(std::move(refusal)));
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body, "{\"error\":\"busy\"}\n");
    EXPECT_FALSE(piece);

    auto stopped = get(server.url(QStringLiteral("/stream")));
    stopped.abort = std::make_shared<HttpAbort>();
    int pieces = 0;
    stopped.onChunk = [&, abort = stopped.abort](const QByteArray&) {
        ++pieces;
        abort->abort();
    };
    const auto e = failureOf(http.send(std::move(stopped)));
    EXPECT_EQ(e.message(), QStringLiteral("Request cancelled"));
    EXPECT_EQ(pieces, 1);
}
