// The Instagram byte tunnel against a loopback chat host that upgrades the
// connection and relays it to a loopback TLS site.
#include "data/bridges/instagram_tunnel.h"

#include "data/bridges/instagram_tunnel_hosts.h"
#include "data/bridges/instagram_tunnel_rig.h"
#include "data/chat_exception.h"
#include "support/failure_of.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using test::FakeTunnelHost;
using test::LoopbackTlsSite;

const QString kToken = QStringLiteral("tok-secret-123");
const QString kUser = QStringLiteral("@ann:example.org");

std::unique_ptr<HttpInstagramTunnel> tunnelTo(const QString& address, std::optional<QString> token = kToken,
                                              std::chrono::milliseconds timeout = HttpInstagramTunnel::kOpenTimeout) {
    return std::make_unique<HttpInstagramTunnel>(
        QUrl(address), [token] { return token; }, [] { return kUser; }, timeout);
}

TEST(InstagramTunnelTest, AsksTheChatHostForAStreamAsTheUserWithTheToken) {
    LoopbackTlsSite site;
    FakeTunnelHost host(site.port());
    auto tunnel = tunnelTo(host.address());
    auto stream = test::run(tunnel->open(QStringLiteral("www.instagram.com"), 443));
    ASSERT_TRUE(stream);
    ASSERT_EQ(host.requests().size(), 1u);
    const auto& request = host.requests()[0];
    const QList<QByteArray> line = request.line.split(' ');
    ASSERT_EQ(line.size(), 3);
    EXPECT_EQ(line[0], "GET");
    EXPECT_EQ(line[2], "HTTP/1.1");
    const QUrl target(QString::fromLatin1(line[1]));
    EXPECT_EQ(target.path(), QStringLiteral("/api/instagram/tunnel/v1"));
    const QUrlQuery query(target);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("user_id"), kUser));  // the user first
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("host"), QStringLiteral("www.instagram.com")));
    EXPECT_EQ(items[2], qMakePair(QStringLiteral("port"), QStringLiteral("443")));
    EXPECT_EQ(request.header("authorization"), "Bearer " + kToken.toUtf8());
    EXPECT_EQ(request.header("upgrade"), "vantor-tunnel");
    EXPECT_EQ(request.header("connection").toLower(), "upgrade");
    EXPECT_EQ(request.header("host"), QStringLiteral("127.0.0.1:%1").arg(host.port()).toUtf8());
}

TEST(InstagramTunnelTest, BytesRightAfterTheUpgradeStayInTheStream) {
    LoopbackTlsSite site;
    FakeTunnelHost host(site.port());
    host.afterUpgrade = "early";
    auto tunnel = tunnelTo(host.address());
    auto stream = test::run(tunnel->open(QStringLiteral("www.instagram.com"), 443));
    QByteArray got;
    ASSERT_TRUE(test::spinUntil([&] {
        got += stream->readAll();
        return got.size() >= 5;
    }));
    EXPECT_EQ(got, "early");
}

struct Refusal {
    QByteArray answer;
    ChatError kind;
};

TEST(InstagramTunnelTest, RefusalsBecomeTheirKindsAndNeverNameTheToken) {
    const std::vector<Refusal> table = {
        {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", ChatError::signInRejected},
        {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", ChatError::instagramNotAllowed},
        {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", ChatError::instagramUnavailable},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", ChatError::instagramUnavailable},
        // A 101 to another protocol is no stream of ours.
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n", ChatError::instagramUnavailable},
        // A 200 is not an upgrade.
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ChatError::instagramUnavailable},
        {"SSH-2.0-OpenSSH\r\n\r\n", ChatError::instagramUnavailable},
    };
    LoopbackTlsSite site;
    for (const Refusal& row : table) {
        FakeTunnelHost host(site.port());
        host.refusal = row.answer;
        auto tunnel = tunnelTo(host.address());
        const ChatException e = test::failureOf(tunnel->open(QStringLiteral("www.instagram.com"), 443));
        EXPECT_EQ(e.error(), row.kind) << row.answer.constData();
        EXPECT_FALSE(e.toString().contains(kToken)) << row.answer.constData();
    }
}

TEST(InstagramTunnelTest, AnEndlessAnswerHeadIsCutOff) {
    LoopbackTlsSite site;
    FakeTunnelHost host(site.port());
    host.refusal = "HTTP/1.1 101 Switching Protocols\r\nX-Pad: " + QByteArray(64 * 1024, 'a') + "\r\n\r\n";
    auto tunnel = tunnelTo(host.address());
    EXPECT_EQ(test::failureOf(tunnel->open(QStringLiteral("www.instagram.com"), 443)).error(),
              ChatError::instagramUnavailable);
}

TEST(InstagramTunnelTest, AChatHostThatClosesOrIsAbsentIsANetworkFailure) {
    LoopbackTlsSite site;
    {
        FakeTunnelHost host(site.port());
        host.refusal = QByteArray();  // closes without a word
        auto tunnel = tunnelTo(host.address());
        EXPECT_EQ(test::failureOf(tunnel->open(QStringLiteral("www.instagram.com"), 443)).error(), ChatError::network);
    }
    QTcpServer gone;
    gone.listen(QHostAddress::LocalHost, 0);
    const QString address = QStringLiteral("http://127.0.0.1:%1/api/instagram/tunnel/v1").arg(gone.serverPort());
    gone.close();
    auto tunnel = tunnelTo(address);
    EXPECT_EQ(test::failureOf(tunnel->open(QStringLiteral("www.instagram.com"), 443)).error(), ChatError::network);
}

TEST(InstagramTunnelTest, AChatHostWhoseCertificateFailsIsNeverSentTheToken) {
    // A TLS server with a certificate of an authority the system does not
    // trust (and for other names): the handshake fails before any request.
    LoopbackTlsSite untrusted;
    auto tunnel = tunnelTo(QStringLiteral("https://127.0.0.1:%1/api/instagram/tunnel/v1").arg(untrusted.port()));
    const ChatException e = test::failureOf(tunnel->open(QStringLiteral("www.instagram.com"), 443));
    EXPECT_EQ(e.error(), ChatError::network);
    EXPECT_FALSE(e.toString().contains(kToken));
}

TEST(InstagramTunnelTest, AChatHostThatNeverAnswersTimesOut) {
    LoopbackTlsSite site;
    FakeTunnelHost host(site.port());
    host.silent = true;
    auto tunnel = tunnelTo(host.address(), kToken, std::chrono::milliseconds(50));
    const ChatException e = test::failureOf(tunnel->open(QStringLiteral("www.instagram.com"), 443));
    EXPECT_EQ(e.error(), ChatError::instagramUnavailable);
    EXPECT_EQ(e.message(), QStringLiteral("instagram: timeout"));
}

TEST(InstagramTunnelTest, SignedOutOrWithoutAChatHostNothingIsAsked) {
    LoopbackTlsSite site;
    FakeTunnelHost host(site.port());
    auto signedOut = tunnelTo(host.address(), std::nullopt);
    EXPECT_EQ(test::failureOf(signedOut->open(QStringLiteral("www.instagram.com"), 443)).error(),
              ChatError::signInRejected);
    auto nowhere = tunnelTo(QString());
    EXPECT_EQ(test::failureOf(nowhere->open(QStringLiteral("www.instagram.com"), 443)).error(),
              ChatError::instagramUnavailable);
    // Both were refused before anything was sent: what is in flight now is
    // all there is.
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(host.requests().empty());
}

TEST(InstagramTunnelTest, CloseEndsItsStreamsAndOpeningsAndRefusesLaterOnes) {
    LoopbackTlsSite site;
    FakeTunnelHost host(site.port());
    auto tunnel = tunnelTo(host.address());
    auto stream = test::run(tunnel->open(QStringLiteral("www.instagram.com"), 443));
    ASSERT_TRUE(test::spinUntil([&] { return host.relaying() == 1; }));

    FakeTunnelHost silentHost(site.port());
    silentHost.silent = true;
    auto waiting = tunnelTo(silentHost.address());
    std::optional<bool> ended;
    auto pending = [](HttpInstagramTunnel& t, std::optional<bool>& out) -> QCoro::Task<void> {
        try {
            co_await t.open(QStringLiteral("www.instagram.com"), 443);
            out = false;
        } catch (...) {
            out = true;
        }
    }(*waiting, ended);
    ASSERT_TRUE(test::spinUntil([&] { return silentHost.requests().size() == 1; }));
    waiting->close();
    ASSERT_TRUE(test::spinUntil([&] { return ended.has_value(); }));
    EXPECT_TRUE(*ended) << "an opening under way ends with a failure";

    tunnel->close();
    EXPECT_EQ(stream->state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(test::spinUntil([&] { return host.relaying() == 0; }));
    EXPECT_EQ(test::failureOf(tunnel->open(QStringLiteral("www.instagram.com"), 443)).error(),
              ChatError::instagramUnavailable);
    EXPECT_EQ(host.requests().size(), 1u);
}

TEST(InstagramTunnelTest, TheRouteLiesOnTheChatHost) {
    EXPECT_EQ(instagramTunnelAddress(QUrl(QStringLiteral("https://chat.example.org/"))),
              QUrl(QStringLiteral("https://chat.example.org/api/instagram/tunnel/v1")));
    EXPECT_EQ(instagramTunnelAddress(QUrl(QStringLiteral("http://127.0.0.1:8080"))),
              QUrl(QStringLiteral("http://127.0.0.1:8080/api/instagram/tunnel/v1")));
    EXPECT_TRUE(instagramTunnelAddress(QUrl()).isEmpty());
}

TEST(InstagramTunnelHostsTest, TheTunnelServesInstagramAndMetaDomainsOnly) {
    struct Row {
        const char* host;
        bool served;
    };
    const Row table[] = {
        {"www.instagram.com", true},    {"instagram.com", true},       {"WWW.Instagram.COM", true},
        {"www.instagram.com.", true},   {"scontent.cdninstagram.com", true}, {"static.xx.fbcdn.net", true},
        {"connect.facebook.net", true}, {"www.facebook.com", true},    {"lookaside.fbsbx.com", true},
        {"about.meta.com", true},       {"evilinstagram.com", false},  {"instagram.com.evil.net", false},
        {"instagram.co", false},        {"example.com", false},        {"", false},
        {".instagram.com", false},      {"a..instagram.com", false},   {"www.instagram.com:443", false},
        {"www.instagram.com/x", false}, {"127.0.0.1", false},          {"user@www.instagram.com", false},
    };
    for (const Row& row : table)
        EXPECT_EQ(viaInstagramTunnel(QString::fromLatin1(row.host)), row.served) << row.host;
    EXPECT_EQ(instagramTunnelDomains().size(), 7);
}

} // namespace
} // namespace tolm
