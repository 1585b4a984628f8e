#pragma once
// A loopback HTTP server of update files for the download tests: it serves
// one body, answers range requests (or ignores them), cuts the connection
// after a scripted number of bytes per request, redirects, and records what
// was asked.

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
    };
    // What one answer does; by default the whole (rest of the) body.
    struct Answer {
        std::optional<int> status;          // forced status (no body unless given)
        std::optional<qint64> cutAfter;     // close after this many body bytes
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
    std::vector<Request> requests;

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
        const std::size_t index = requests.size();
        requests.push_back(r);
        const Answer a = index < answers.size() ? answers[index] : Answer{};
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
            if (a.length) head += "Content-Length: " + QByteArray::number(*a.length) + "\r\n";
            else if (a.extra.isEmpty() && !a.cutAfter) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            if (a.cutAfter) body = body.left(*a.cutAfter);
        }
        head += "Connection: close\r\n\r\n";
        s->write(head + body);
        s->flush();
        s->disconnectFromHost();
    }

    QByteArray body_;
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

} // namespace tolm::test
