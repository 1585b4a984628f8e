#pragma once
// A loopback HTTP server of update files for the download tests: it serves
// one body, answers range requests (or ignores them), cuts the connection
// after a scripted number of bytes per request, redirects, and records what
// was asked, telling the downloader's requests from the network layer's
// own resends of a cut one.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace tolm::test {

class FakeUpdateServer : public QObject {
public:
    struct Request {
        QByteArray path;
        QByteArray range;  // the "range" header, empty when none
        // The same request again right after its answer was cut: the
        // network layer sent it again by itself (Qt does, when it sees the
        // close before the end of the answer), not the downloader.
        bool resent = false;
    };
    // What one answer does; by default the whole (rest of the) body.
    struct Answer {
        std::optional<int> status;          // forced status (no body unless given)
        std::optional<qint64> cutAfter;     // close after this many body bytes (the length says all)
        bool ignoreRange = false;           // answer 200 with the whole body
        std::optional<qint64> rangeStart;   // a content-range that starts elsewhere
        std::optional<qint64> length;       // a content-length that lies
        QByteArray extra;                   // bytes past the body
        QByteArray location;                // a redirect target
        bool dropAtOnce = false;            // close without any answer
    };

    explicit FakeUpdateServer(QByteArray body) : body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString& path = QStringLiteral("/files/tolm.dmg"), const QString& host = QStringLiteral("127.0.0.1")) const {
        QUrl u;
        u.setScheme(QStringLiteral("http"));
        u.setHost(host);
        u.setPort(server_.serverPort());
        u.setPath(path);
        return u;
    }
    // Answers in order; after the last one, the plain answer.
    std::vector<Answer> answers;
    // Every request that came, the network layer's own resends included.
    std::vector<Request> requests;
    // The requests the downloader made.
    std::vector<Request> asked() const {
        std::vector<Request> out;
        for (const Request& r : requests)
            if (!r.resent) out.push_back(r);
        return out;
    }

private:
    void read(QTcpSocket* s) {
        QByteArray& buffer = buffers_[s];
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.clear();
        Request r;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.path = first.value(1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "range") r.range = line.mid(colon + 1).trimmed();
        }
        r.resent = lastCut_ && !requests.empty() && requests.back().path == r.path && requests.back().range == r.range;
        requests.push_back(r);
        if (r.resent) {
            // Such a resend takes no scripted answer, and its connection is
            // dropped: the downloader never meant to ask it.
            s->disconnectFromHost();
            return;
        }
        const std::size_t index = answered_++;
        const Answer a = index < answers.size() ? answers[index] : Answer{};
        lastCut_ = a.cutAfter.has_value();
        answer(s, r, a);
    }

    void answer(QTcpSocket* s, const Request& r, const Answer& a) {
        if (a.dropAtOnce) {
            s->disconnectFromHost();
            return;
        }
        QByteArray head;
        QByteArray body;
        if (!a.location.isEmpty()) {
            head = "HTTP/1.1 302 Found\r\nLocation: " + a.location + "\r\nContent-Length: 0\r\n";
        } else if (a.status) {
            head = "HTTP/1.1 " + QByteArray::number(*a.status) + " Status\r\nContent-Length: 0\r\n";
        } else {
            qint64 from = 0;
            if (!a.ignoreRange && r.range.startsWith("bytes=")) from = r.range.mid(6).split('-').value(0).toLongLong();
            body = body_.mid(from) + a.extra;
            if (from > 0) {
                const qint64 start = a.rangeStart.value_or(from);
                head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(start) + "-" +
                       QByteArray::number(body_.size() - 1) + "/" + QByteArray::number(body_.size()) + "\r\n";
            } else {
                head = "HTTP/1.1 200 OK\r\n";
            }
            // A cut answer promises the whole rest and closes early, as a
            // dropped connection does. (A body without a length that ends
            // by closing is a whole answer to HTTP, and the network layer
            // may send such a request again by itself when the close comes
            // first, which would take the next scripted answer.)
            if (a.length) head += "Content-Length: " + QByteArray::number(*a.length) + "\r\n";
            else if (a.extra.isEmpty()) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            if (a.cutAfter) body = body.left(*a.cutAfter);
        }
        head += "Connection: close\r\n\r\n";
        s->write(head + body);
        s->flush();
        s->disconnectFromHost();
    }

    QByteArray body_;
    std::size_t answered_ = 0;
    bool lastCut_ = false;
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

} // namespace tolm::test
