// The loopback relay that carries a stream's headers for players that send
// none: what reaches the upstream, what the player gets back, which
// addresses it refuses, and a real player that opens a video through it.

#include "features/media/video_playback.h"
#include "features/media/video_relay.h"

#include "data/media_video_file.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

namespace tolm {
namespace video_relay_cases {
namespace {

// A media proxy of its own, on a thread of its own (a player may wait on
// the UI thread for its first bytes): a bearer token it knows and ranges;
// after its first kFirst bytes an answer trickles, kPiece bytes every 40 ms.
class RelayUpstream {
public:
    static constexpr qint64 kFirst = 24 * 1024;
    // One piece every 40 ms is 25 a second, about 50 KB, slow enough for a reader to ask for other
    // ranges while an answer is still running.
    static constexpr qint64 kPiece = 2048;
    explicit RelayUpstream(QByteArray file) : file_(std::move(file)) {
        // The thread has to run before the blocking call below, which waits for that thread's
        // event loop and would otherwise never return.
        thread_.start();
        anchor_ = new QObject;
        anchor_->moveToThread(&thread_);
        // Runs the setup on the upstream's thread, because the server must be created in the
        // thread of its parent. Blocking makes port_ set before the constructor returns, so
        // address() can read it without a lock.
        QMetaObject::invokeMethod(
            anchor_,
            [this] {
                auto* server = new QTcpServer(anchor_);
                // Port 0 lets the system pick a free port, so tests running side by side do not
                // collide.
                server->listen(QHostAddress::LocalHost, 0);
                port_ = server->serverPort();
                QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
                    while (QTcpSocket* s = server->nextPendingConnection())
                        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~RelayUpstream() {
        // The anchor is deleted on its own thread and takes the server, its sockets and their
        // timers with it. This must finish before quit(): once the event loop has ended, a queued
        // call would no longer run. wait() then makes sure the thread is over before its QThread
        // and the other members are destroyed.
        QMetaObject::invokeMethod(anchor_, [this] { delete anchor_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    QUrl address() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/api/media/v1/download/hs/clip").arg(port_));
    }
    // One entry in auths and in ranges per request, in order of arrival, so the same index in both
    // is the same request. A header that was not sent is kept as an empty array.
    struct Seen {
        qint64 sent = 0;  // body bytes written, all answers together
        std::vector<QByteArray> auths;
        std::vector<QByteArray> ranges;
        std::vector<QByteArray> extra;  // headers that should never come
    };
    // Returns a copy made under the lock, since the upstream's thread may be adding to it
    // meanwhile.
    Seen seen() const {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    // Runs for each batch of bytes from a socket and gathers them per socket until the blank line
    // that ends the headers. It then records the request, checks the token and answers with the
    // range asked for.
    void answer(QTcpSocket* s) {
        QByteArray& head = heads_[s];
        head += s->readAll();
        if (!head.contains("\r\n\r\n")) return;
        QByteArray auth, range;
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            // Header names are lowercased because HTTP ignores their case. A line without a colon,
            // such as the request line, gets an empty name and matches nothing.
            const QByteArray name = l.left(std::max<qsizetype>(0, l.indexOf(':'))).trimmed().toLower();
            if (name == "authorization") auth = l.mid(l.indexOf(':') + 1).trimmed();
            else if (name == "range") range = l.mid(l.indexOf(':') + 1).trimmed();
            else if (name == "cookie" || name == "x-vantor-silent") {
                const std::lock_guard lock(mutex_);
                seen_.extra.push_back(l);
            }
        }
        {
            // Recorded before the token is checked, so refused requests show up in seen() too.
            const std::lock_guard lock(mutex_);
            seen_.auths.push_back(auth);
            seen_.ranges.push_back(range);
        }
        if (auth != "Bearer good") {
            s->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        const qint64 size = file_.size();
        // Without a usable range the whole file is sent, still as a 206. For a file of 10000
        // bytes, "bytes=5000-" gives first 5000, last 9999 and a length of 5000; "bytes=0-99"
        // gives a length of 100.
        qint64 first = 0;
        static const QRegularExpression bytes(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
        const auto m = bytes.match(QString::fromLatin1(range));
        if (m.hasMatch()) first = m.captured(1).toLongLong();
        qint64 last = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toLongLong() : size - 1;
        // An end beyond the file is cut back to its last byte, so the announced length matches the
        // bytes that follow.
        last = std::min(last, size - 1);
        QByteArray out = "HTTP/1.1 206 Partial Content\r\nContent-Type: video/x-msvideo\r\nAccept-Ranges: bytes\r\n";
        out += "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
               QByteArray::number(size) + "\r\nContent-Length: " + QByteArray::number(last - first + 1) +
               "\r\nConnection: close\r\n\r\n";
        const QByteArray body = file_.mid(first, last - first + 1);
        s->write(out + body.left(kFirst));
        note(std::min<qint64>(kFirst, body.size()));
        // The timer is a child of the socket, so a player that hangs up ends the trickle once the
        // socket is deleted. The position is shared because it has to last from one tick to the
        // next.
        auto* trickle = new QTimer(s);
        auto at = std::make_shared<qint64>(kFirst);
        QObject::connect(trickle, &QTimer::timeout, s, [this, s, body, at, trickle] {
            // Closing also happens on a tick: a body of 10000 bytes is written at once and the
            // socket closes 40 ms later. A body of 28672 bytes leaves 4096 after the first 24576,
            // so two ticks send pieces and the third closes.
            if (*at >= body.size()) {
                trickle->stop();
                s->disconnectFromHost();
                return;
            }
            const QByteArray piece = body.mid(*at, kPiece);
            *at += piece.size();
            s->write(piece);
            note(piece.size());
        });
        trickle->start(40);
    }
    void note(qint64 bytes) {
        const std::lock_guard lock(mutex_);
        seen_.sent += bytes;
    }

    QByteArray file_;
    QThread thread_;
    QObject* anchor_ = nullptr;
    quint16 port_ = 0;
    // Guards seen_, which the test's thread reads while the upstream's thread writes; mutable so
    // that the const seen() can lock it.
    mutable std::mutex mutex_;
    Seen seen_;
    std::map<QTcpSocket*, QByteArray> heads_;  // the upstream thread's
};

struct RelayAnswer {
    int status = 0;
    QByteArray contentRange;
    QByteArray body;
};

// Fetches an address the way a player without headers would: a range at most, no token. A request
// that has not finished after 10 seconds fails the test but still returns, with status 0 if no
// answer came.
RelayAnswer relayGet(const QUrl& address, const QByteArray& range = {}) {
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    if (!range.isEmpty()) request.setRawHeader("Range", range);
    QNetworkReply* reply = network.get(request);
    // Waits with the event loop running, which the network manager needs to make progress on this
    // thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
    RelayAnswer out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Content-Range"),
                    reply->readAll()};
    reply->deleteLater();
    return out;
}

TEST(VideoRelay, CarriesTheHeadersAndPassesRangesBack) {
    QByteArray file(10000, '\0');  // under kFirst: answered at once
    // The pattern repeats every 97 bytes, which divides none of the offsets used, so a slice from
    // the wrong place differs. Byte 5000, for one, is 5000 % 97 = 53 and not 0.
    for (int i = 0; i < file.size(); ++i) file[i] = char(i % 97);
    RelayUpstream upstream(file);
    VideoRelay relay;
    auto lease = relay.lease(upstream.address(), {{QStringLiteral("Authorization"), QStringLiteral("Bearer good")}});
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->local().host(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(lease->local().toString().contains(QStringLiteral("good"))) << "the token never goes into the address";

    struct Case {
        QByteArray range;
        QByteArray contentRange;
        qint64 first;
        qint64 length;
    };
    // The last row sends no range at all: the upstream must see none either, and its 206 for the
    // whole file comes back as it is.
    const Case cases[] = {
        {"bytes=0-99", "bytes 0-99/10000", 0, 100},
        {"bytes=5000-", "bytes 5000-9999/10000", 5000, 5000},
        {"", "bytes 0-9999/10000", 0, 10000},
    };
    for (const Case& c : cases) {
        const RelayAnswer got = relayGet(lease->local(), c.range);
        EXPECT_EQ(got.status, 206) << c.range.constData();
        EXPECT_EQ(got.contentRange, c.contentRange) << c.range.constData();
        EXPECT_EQ(got.body, file.mid(c.first, c.length)) << c.range.constData();
        // The upstream records a request before answering it, so once the reply is finished the
        // last entry belongs to this case.
        EXPECT_EQ(upstream.seen().ranges.back(), c.range) << "the player's range travels on";
    }
    // relayGet never sets a token, so each one seen here was added by the relay.
    for (const QByteArray& auth : upstream.seen().auths) EXPECT_EQ(auth, QByteArray("Bearer good"));
    EXPECT_TRUE(upstream.seen().extra.empty());

    // Keeps the relay's real host and port and changes only the path, so the 404 comes from the
    // relay itself.
    QUrl guessed = lease->local();
    guessed.setPath(QStringLiteral("/0123456789abcdef"));
    EXPECT_EQ(relayGet(guessed).status, 404) << "an address not leased";
    // Copied first, because the lease cannot be asked for its address after the reset.
    const QUrl local = lease->local();
    lease.reset();
    EXPECT_EQ(relayGet(local).status, 404) << "a lease ends with its handle";
    // One per row of the table: neither of the two 404 requests got as far as the upstream.
    EXPECT_EQ(upstream.seen().auths.size(), 3u);
}

TEST(VideoRelay, RelaysOnlyHttpsOrLoopback) {
    struct Case {
        const char* address;
        bool relays;
    };
    // Over https any host will do, while plain http is relayed to this machine only, by number or
    // by name. A user and password in the address are refused even over https, and so are other
    // schemes and bare paths.
    const Case cases[] = {
        {"https://chat.example/api/media/v1/download/hs/a", true},
        {"http://127.0.0.1:8080/api/media/v1/download/hs/a", true},
        {"http://localhost:8080/x", true},
        {"http://chat.example/api/media/v1/download/hs/a", false},
        {"ftp://chat.example/a", false},
        {"https://user:pw@chat.example/a", false},
        {"/tmp/file.mp4", false},
    };
    VideoRelay relay;
    for (const Case& c : cases) {
        const QUrl address(QString::fromLatin1(c.address));
        EXPECT_EQ(VideoRelay::relays(address), c.relays) << c.address;
        // The lease must follow the same rule as the static check: a null handle exactly where
        // relays() says no.
        EXPECT_EQ(relay.lease(address, {{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}}) != nullptr, c.relays)
            << c.address;
    }
}

// The device player opens a stream that needs a bearer token, reading it in
// ranges as it wants them, with no file on disk.
TEST(VideoRelay, ARealPlayerStartsAStreamThatNeedsItsToken) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia";
#else
    const QByteArray clip = test::rawAvi(64, 48, 10, 10, qRgb(30, 200, 30));
    RelayUpstream upstream(clip);
    DeviceVideoPlayback playback;
    auto c = playback.open(VideoSource::network(upstream.address(), {{QStringLiteral("Authorization"), QStringLiteral("Bearer good")}}),
                           true, false, true);
    int frames = 0;
    auto sub = c->frames().listen([&](const QImage& picture) {
        // A null picture does not count as a frame.
        if (!picture.isNull()) ++frames;
    });
    // A timeout and a reported failure both skip the test, since a machine without a fitting
    // decoder says nothing about the relay.
    if (!QTest::qWaitFor([&] { return c->value().ready || c->value().failed; }, 10000) || c->value().failed)
        GTEST_SKIP() << "this machine's media back end does not open the stream";
    // Being ready does not mean a picture has arrived, so the first frame gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 10000));
    // Copied once: each call of seen() returns a new vector, and begin() and end() must come from
    // the same one.
    const auto ranges = upstream.seen().ranges;
    EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(), [](const QByteArray& r) { return r.startsWith("bytes="); }))
        << "the player's own ranges reach the upstream";
    EXPECT_EQ(c->value().size, QSizeF(64, 48));
    // Without this, the loop below would pass on an empty list without checking a thing.
    ASSERT_FALSE(upstream.seen().auths.empty());
    for (const QByteArray& auth : upstream.seen().auths) EXPECT_EQ(auth, QByteArray("Bearer good"));
    EXPECT_TRUE(upstream.seen().extra.empty()) << "the silent marker stays inside";
#endif
}

} // namespace
} // namespace video_relay_cases
} // namespace tolm
