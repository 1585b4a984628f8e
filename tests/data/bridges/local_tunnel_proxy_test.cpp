// The loopback proxy of the Instagram web login: CONNECT with its per-run
// credential to the tunnel's hosts on 443, relayed to a loopback TLS site;
// everything else refused and closed; close() ends it all.
#include "data/bridges/local_tunnel_proxy.h"

#include "data/bridges/instagram_tunnel_rig.h"
#include "data/chat_exception.h"
#include "support/run_task.h"

#include <QHostAddress>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using test::basicAuthorization;
using test::DirectTunnel;
using test::LoopbackTlsSite;
using test::ProxyClient;

QByteArray connectHead(const QByteArray& authority, const QByteArray& authorization) {
    QByteArray head = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (!authorization.isEmpty()) head += "Proxy-Authorization: " + authorization + "\r\n";
    return head + "\r\n";
}

QByteArray statusOf(const QByteArray& answerHead) {
    return answerHead.left(answerHead.indexOf("\r\n"));
}

struct Rig {
    LoopbackTlsSite site;
    std::shared_ptr<DirectTunnel::State> tunnel = std::make_shared<DirectTunnel::State>();
    std::unique_ptr<LocalTunnelProxy> proxy =
        LocalTunnelProxy::start(std::make_unique<DirectTunnel>(site.port(), tunnel));
    QByteArray auth() const { return basicAuthorization(proxy->user(), proxy->password()); }
};

TEST(LocalTunnelProxyTest, ListensOnTheLoopbackWithAFreshCredentialEachRun) {
    Rig a;
    Rig b;
    EXPECT_NE(a.proxy->port(), 0);
    EXPECT_NE(a.proxy->port(), b.proxy->port());
    EXPECT_NE(a.proxy->password(), b.proxy->password());
    EXPECT_GE(a.proxy->password().size(), 24);
    // The IPv4 loopback only, not every address of the machine.
    QTcpSocket v6;
    v6.connectToHost(QHostAddress::LocalHostIPv6, a.proxy->port());
    EXPECT_FALSE(v6.waitForConnected(2000));
}

TEST(LocalTunnelProxyTest, RelaysAConnectToTheLoopbackTlsSite) {
    Rig rig;
    ProxyClient client(rig.proxy->port());
    const QByteArray answer = client.ask(connectHead("www.instagram.com:443", rig.auth()));
    EXPECT_EQ(statusOf(answer), "HTTP/1.1 200 Connection established");
    ASSERT_EQ(rig.tunnel->asked, std::vector<QString>{QStringLiteral("www.instagram.com:443")});
    // TLS end to end: the site's certificate checked for Instagram's name.
    ASSERT_TRUE(client.startTls(QStringLiteral("www.instagram.com")));
    // More than the relay holds at once, both ways.
    const QByteArray big(1024 * 1024 + 7, 'q');
    EXPECT_EQ(client.echo(big), big);
    EXPECT_EQ(client.echo("GET / HTTP/1.1\r\n\r\n"), "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(rig.proxy->connections(), 1u);
}

TEST(LocalTunnelProxyTest, TheHostOfTheConnectIsTakenWithoutRegardToCase) {
    Rig rig;
    ProxyClient client(rig.proxy->port());
    EXPECT_EQ(statusOf(client.ask(connectHead("Scontent.CDNInstagram.com:443", rig.auth()))),
              "HTTP/1.1 200 Connection established");
    EXPECT_EQ(rig.tunnel->asked, std::vector<QString>{QStringLiteral("scontent.cdninstagram.com:443")});
}

TEST(LocalTunnelProxyTest, RefusesAndClosesWhatIsNotItsLoginsTraffic) {
    Rig rig;
    const QByteArray good = rig.auth();
    const QByteArray wrong = basicAuthorization(rig.proxy->user(), rig.proxy->password() + QLatin1Char('x'));
    struct Row {
        QByteArray head;
        QByteArray status;
    };
    const std::vector<Row> table = {
        {connectHead("www.instagram.com:443", {}), "HTTP/1.1 407 Proxy Authentication Required"},
        {connectHead("www.instagram.com:443", wrong), "HTTP/1.1 407 Proxy Authentication Required"},
        {connectHead("www.instagram.com:443", "Bearer " + rig.proxy->password().toUtf8()),
         "HTTP/1.1 407 Proxy Authentication Required"},
        {connectHead("example.com:443", good), "HTTP/1.1 403 Forbidden"},
        {connectHead("www.instagram.com:80", good), "HTTP/1.1 403 Forbidden"},
        {connectHead("www.instagram.com:8443", good), "HTTP/1.1 403 Forbidden"},
        {connectHead("instagram.com.evil.net:443", good), "HTTP/1.1 403 Forbidden"},
        {connectHead("evilinstagram.com:443", good), "HTTP/1.1 403 Forbidden"},
        {connectHead("127.0.0.1:443", good), "HTTP/1.1 403 Forbidden"},
        {connectHead("[::1]:443", good), "HTTP/1.1 403 Forbidden"},
        {connectHead("www.instagram.com", good), "HTTP/1.1 403 Forbidden"},
        {"GET http://www.instagram.com/ HTTP/1.1\r\nProxy-Authorization: " + good + "\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"CONNECT www.instagram.com:443\r\nProxy-Authorization: " + good + "\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"\r\n", "HTTP/1.1 400 Bad Request"},
        {"CONNECT www.instagram.com:443 HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const Row& row : table) {
        ProxyClient client(rig.proxy->port());
        const QByteArray answer = client.ask(row.head);
        EXPECT_EQ(statusOf(answer), row.status) << row.head.left(80).constData();
        if (row.status.contains("407")) {
            EXPECT_TRUE(answer.contains("Proxy-Authenticate: Basic"));
        }
        EXPECT_TRUE(client.closedByProxy()) << row.head.left(80).constData();
    }
    EXPECT_TRUE(rig.tunnel->asked.empty()) << "nothing refused reached the tunnel";
    EXPECT_TRUE(test::spinUntil([&] { return rig.proxy->connections() == 0; }));
}

TEST(LocalTunnelProxyTest, ATunnelRefusalIsABadGatewayAndCloses) {
    Rig rig;
    rig.tunnel->refuse = true;
    ProxyClient client(rig.proxy->port());
    EXPECT_EQ(statusOf(client.ask(connectHead("www.instagram.com:443", rig.auth()))), "HTTP/1.1 502 Bad Gateway");
    EXPECT_TRUE(client.closedByProxy());
}

TEST(LocalTunnelProxyTest, TheClientLeavingEndsItsConnectionToTheSite) {
    Rig rig;
    ProxyClient client(rig.proxy->port());
    ASSERT_EQ(statusOf(client.ask(connectHead("www.instagram.com:443", rig.auth()))),
              "HTTP/1.1 200 Connection established");
    ASSERT_TRUE(client.startTls(QStringLiteral("www.instagram.com")));
    client.socket().disconnectFromHost();
    EXPECT_TRUE(test::spinUntil([&] { return rig.site.open() == 0; }));
    EXPECT_TRUE(test::spinUntil([&] { return rig.proxy->connections() == 0; }));
}

TEST(LocalTunnelProxyTest, CloseEndsEveryConnectionAndTheListenerThenTheTunnelOnce) {
    Rig rig;
    ProxyClient relaying(rig.proxy->port());
    ASSERT_EQ(statusOf(relaying.ask(connectHead("www.instagram.com:443", rig.auth()))),
              "HTTP/1.1 200 Connection established");
    ASSERT_TRUE(relaying.startTls(QStringLiteral("www.instagram.com")));
    ProxyClient halfway(rig.proxy->port());
    halfway.socket().write("CONNECT www.instagram.com:443 HTTP/1.1\r\n");
    ASSERT_TRUE(test::spinUntil([&] { return rig.proxy->connections() == 2; }));
    const std::uint16_t port = rig.proxy->port();

    rig.proxy->close();
    EXPECT_TRUE(rig.tunnel->closed);
    EXPECT_TRUE(relaying.closedByProxy());
    EXPECT_TRUE(halfway.closedByProxy());
    EXPECT_TRUE(test::spinUntil([&] { return rig.site.open() == 0; }));
    EXPECT_EQ(rig.proxy->connections(), 0u);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(1000));
    rig.proxy->close();  // once only
    EXPECT_EQ(rig.tunnel->asked.size(), 1u);
}

TEST(LocalTunnelProxyTest, DroppingTheProxyClosesItToo) {
    Rig rig;
    ProxyClient relaying(rig.proxy->port());
    ASSERT_EQ(statusOf(relaying.ask(connectHead("www.instagram.com:443", rig.auth()))),
              "HTTP/1.1 200 Connection established");
    rig.proxy.reset();
    EXPECT_TRUE(rig.tunnel->closed);
    EXPECT_TRUE(relaying.closedByProxy());
}

// The whole way: proxy, the tunnel's upgrade at a loopback chat host, the site.
TEST(LocalTunnelProxyTest, RelaysThroughTheChatHostsTunnel) {
    LoopbackTlsSite site;
    test::FakeTunnelHost host(site.port());
    const QString token = QStringLiteral("tok-1");
    auto proxy = LocalTunnelProxy::start(std::make_unique<HttpInstagramTunnel>(
        QUrl(host.address()), [token] { return std::optional<QString>(token); },
        [] { return QStringLiteral("@ann:example.org"); }));
    ProxyClient client(proxy->port());
    ASSERT_EQ(statusOf(client.ask(connectHead("www.instagram.com:443", basicAuthorization(proxy->user(), proxy->password())))),
              "HTTP/1.1 200 Connection established");
    ASSERT_TRUE(client.startTls(QStringLiteral("www.instagram.com")));
    const QByteArray big(512 * 1024, 'z');
    EXPECT_EQ(client.echo(big), big);
    ASSERT_EQ(host.requests().size(), 1u);
    EXPECT_TRUE(host.requests()[0].line.contains("host=www.instagram.com&port=443"));
    proxy->close();
    EXPECT_TRUE(client.closedByProxy());
    EXPECT_TRUE(test::spinUntil([&] { return host.relaying() == 0 && site.open() == 0; }));
}

} // namespace
} // namespace tolm
