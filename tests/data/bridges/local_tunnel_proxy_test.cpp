// The loopback proxy of the Instagram web login: CONNECT with its per-run
// credential to the tunnel's hosts on 443, relayed to a loopback TLS site;
// everything else refused and closed; close() ends it all; idle sockets
// cannot pile up.
#include "data/bridges/local_tunnel_proxy.h"

#include "data/bridges/instagram_tunnel_rig.h"
#include "data/chat_exception.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using test::basicAuthorization;
using test::DirectTunnel;
using test::LoopbackTlsSite;
using test::ProxyClient;

// Builds a whole request head, closed by the blank line that tells the proxy it is complete. An
// empty authorization leaves the Proxy-Authorization line out altogether instead of sending it
// blank, which is how the first refused row below asks without a credential.
QByteArray connectHead(const QByteArray& authority, const QByteArray& authorization) {
    QByteArray head = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (!authorization.isEmpty()) head += "Proxy-Authorization: " + authorization + "\r\n";
    return head + "\r\n";
}

// Cuts the answer at its first CRLF, so a comparison covers the version, code and reason phrase
// but none of the headers that follow.
QByteArray statusOf(const QByteArray& answerHead) {
    return answerHead.left(answerHead.indexOf("\r\n"));
}

// Member order matters: the proxy's initializer uses site, tunnel and clock, so they must be
// declared before it. Destruction runs the other way round, so the proxy is gone before the site
// it relays to.
struct Rig {
    LoopbackTlsSite site;
    // Shared with the DirectTunnel that is moved into the proxy. The test keeps its own reference,
    // so it can set refuse beforehand and still read asked and closed after the proxy has been
    // destroyed.
    std::shared_ptr<DirectTunnel::State> tunnel = std::make_shared<DirectTunnel::State>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<LocalTunnelProxy> proxy =
        LocalTunnelProxy::start(std::make_unique<DirectTunnel>(site.port(), tunnel), clock);
    // Reads the credential from the running proxy at each call, so it must not be used once proxy
    // has been reset.
    QByteArray auth() const { return basicAuthorization(proxy->user(), proxy->password()); }
};

// Both proxies are alive at the same time, so they cannot share a port, and equal passwords would
// mean that the credential is not made anew for each instance.
TEST(LocalTunnelProxyTest, ListensOnTheLoopbackWithAFreshCredentialEachRun) {
    Rig a;
    Rig b;
    EXPECT_NE(a.proxy->port(), 0);
    EXPECT_NE(a.proxy->port(), b.proxy->port());
    EXPECT_NE(a.proxy->password(), b.proxy->password());
    EXPECT_GE(a.proxy->password().size(), 24);
    // The IPv4 loopback only, not every address of the machine.
    QTcpSocket v6;
    // A listener on all addresses, or one on both loopbacks, would take this connection to ::1.
    // waitForConnected returns false on a refusal as well as after two seconds, so either outcome
    // passes.
    v6.connectToHost(QHostAddress::LocalHostIPv6, a.proxy->port());
    EXPECT_FALSE(v6.waitForConnected(2000));
}

TEST(LocalTunnelProxyTest, RelaysAConnectToTheLoopbackTlsSite) {
    Rig rig;
    ProxyClient client(rig.proxy->port());
    // The CONNECT exchange is plain text and has to finish before startTls: from the 200 on, the
    // proxy passes bytes through, and the handshake runs between the client and the site.
    const QByteArray answer = client.ask(connectHead("www.instagram.com:443", rig.auth()));
    EXPECT_EQ(statusOf(answer), "HTTP/1.1 200 Connection established");
    // Exactly one entry is expected: one CONNECT opens one connection through the tunnel, with
    // host and port handed on together.
    ASSERT_EQ(rig.tunnel->asked, std::vector<QString>{QStringLiteral("www.instagram.com:443")});
    // TLS end to end: the site's certificate checked for Instagram's name.
    ASSERT_TRUE(client.startTls(QStringLiteral("www.instagram.com")));
    // More than the relay holds at once, both ways.
    const QByteArray big(1024 * 1024 + 7, 'q');
    // The size comes to 1048583 bytes, 7 more than a mebibyte, so the last piece does not fill a
    // power-of-two block. A relay that lost, repeated or reordered its tail would fail this
    // comparison.
    EXPECT_EQ(client.echo(big), big);
    // A second exchange on the same connection shows that nothing was left over from the large
    // one. The text looks like a request head, but inside the tunnel it is only payload and must
    // come back unchanged.
    EXPECT_EQ(client.echo("GET / HTTP/1.1\r\n\r\n"), "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(rig.proxy->connections(), 1u);
}

// The host is not only matched without regard to case but also lowered before it goes to the
// tunnel: Scontent.CDNInstagram.com is asked for as scontent.cdninstagram.com.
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
    // The real password with one character more, so a check that compared only a prefix would let
    // it in.
    const QByteArray wrong = basicAuthorization(rig.proxy->user(), rig.proxy->password() + QLatin1Char('x'));
    struct Row {
        QByteArray head;
        QByteArray status;
    };
    // The rows fall into three groups: a credential that is absent, wrong or of another scheme
    // gives 407; a valid credential with a target or method that is not allowed gives 403; a head
    // that cannot be read gives 400 or 431. The last two rows carry no credential and still do not
    // get 407, so form and size are judged before the credential. The two evil names need a match
    // on whole labels: one merely starts with instagram.com, the other merely ends with it. An
    // authority without a port is refused, not taken as 443.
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
    // Each row needs a client of its own, because the proxy closes the connection after a refusal.
    for (const Row& row : table) {
        ProxyClient client(rig.proxy->port());
        const QByteArray answer = client.ask(row.head);
        // The head is cut to 80 bytes in the failure text; otherwise the row with 9000 filler
        // bytes would flood the output.
        EXPECT_EQ(statusOf(answer), row.status) << row.head.left(80).constData();
        if (row.status.contains("407")) {
            // A 407 has to name the scheme the client should use, or an HTTP client could not tell
            // how to answer it.
            EXPECT_TRUE(answer.contains("Proxy-Authenticate: Basic"));
        }
        EXPECT_TRUE(client.closedByProxy()) << row.head.left(80).constData();
    }
    EXPECT_TRUE(rig.tunnel->asked.empty()) << "nothing refused reached the tunnel";
    // The proxy drops a closed connection from its count through the event loop, so the test spins
    // until the count reaches zero instead of reading it once.
    EXPECT_TRUE(test::spinUntil([&] { return rig.proxy->connections() == 0; }));
}

TEST(LocalTunnelProxyTest, ATunnelRefusalIsABadGatewayAndCloses) {
    Rig rig;
    // Set before the CONNECT is sent. Host, port and credential are all good, so the 502 can come
    // only from the tunnel step, which keeps it apart from the proxy's own 403.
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
    // Only the client's side is closed here. The proxy has to notice that and close the far side
    // as well, or the site would keep a connection that nobody reads.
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
    // A request line without the closing blank line leaves this connection waiting for the rest of
    // its head, so close() meets one relay and one connection that has not reached the tunnel.
    halfway.socket().write("CONNECT www.instagram.com:443 HTTP/1.1\r\n");
    // Both must be counted before close(), or the second might still sit in the listen queue and
    // the test would miss the half-read case.
    ASSERT_TRUE(test::spinUntil([&] { return rig.proxy->connections() == 2; }));
    // Copied before close(), so that the later connection attempt does not depend on what port()
    // returns afterwards.
    const std::uint16_t port = rig.proxy->port();

    rig.proxy->close();
    // Checked without spinning: the tunnel has to be closed by the time close() returns. The
    // clients and the site learn of it through the event loop and are waited for.
    EXPECT_TRUE(rig.tunnel->closed);
    EXPECT_TRUE(relaying.closedByProxy());
    EXPECT_TRUE(halfway.closedByProxy());
    EXPECT_TRUE(test::spinUntil([&] { return rig.site.open() == 0; }));
    EXPECT_EQ(rig.proxy->connections(), 0u);
    // A connection attempt to the old port shows that the listener itself is gone, not just the
    // connections it had accepted.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(1000));
    rig.proxy->close();  // once only
    // Only the relaying client got as far as the tunnel; the half-sent head never did, and the
    // second close() changes nothing here.
    EXPECT_EQ(rig.tunnel->asked.size(), 1u);
}

TEST(LocalTunnelProxyTest, DroppingTheProxyClosesItToo) {
    Rig rig;
    ProxyClient relaying(rig.proxy->port());
    ASSERT_EQ(statusOf(relaying.ask(connectHead("www.instagram.com:443", rig.auth()))),
              "HTTP/1.1 200 Connection established");
    // No close() comes first, so the destructor has to do the same work. The tunnel's state can
    // still be read because the rig holds its own reference to it.
    rig.proxy.reset();
    EXPECT_TRUE(rig.tunnel->closed);
    EXPECT_TRUE(relaying.closedByProxy());
}

// Open sockets that never speak, one after another, as a local program could.
std::vector<std::unique_ptr<QTcpSocket>> openIdle(std::uint16_t port, int count, const LocalTunnelProxy& proxy,
                                                  std::size_t& mostOpen) {
    // The sockets are handed back to the caller because destroying a QTcpSocket closes it, which
    // would free the very places the test wants filled.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        socket->waitForConnected(2000);
        sockets.push_back(std::move(socket));
        // The proxy takes it before the next one comes.
        QCoreApplication::processEvents();
        // Sampled after each arrival, so the caller sees the highest count reached on the way. A
        // count read only at the end would hide a brief overshoot of the cap.
        mostOpen = std::max(mostOpen, proxy.connections());
    }
    return sockets;
}

// Looks at the client's end of each connection. That state changes only while events are
// processed, so callers that expect a drop have to spin on this function. The cast turns
// count_if's signed result into the size type it is compared with.
std::size_t stillConnected(const std::vector<std::unique_ptr<QTcpSocket>>& sockets) {
    return std::size_t(std::count_if(sockets.begin(), sockets.end(), [](const auto& s) {
        return s->state() == QAbstractSocket::ConnectedState;
    }));
}

TEST(LocalTunnelProxyTest, IdleConnectionsBeyondTheCapArePushedOutAndAClientStillGetsThrough) {
    Rig rig;
    std::size_t mostOpen = 0;
    // 200 has to stay above kMaxConnections; if the cap were raised to that or more, nothing would
    // be pushed out and the test would fail at the oldest socket.
    const auto idle = openIdle(rig.proxy->port(), 200, *rig.proxy, mostOpen);
    EXPECT_LE(mostOpen, LocalTunnelProxy::kMaxConnections);
    // Equality, not merely at most: the proxy should fill up to its cap and push out no more than
    // it must. Spinning gives the dropped sockets time to notice that they were closed.
    EXPECT_TRUE(test::spinUntil([&] { return stillConnected(idle) == LocalTunnelProxy::kMaxConnections; }))
        << stillConnected(idle) << " still open";
    EXPECT_EQ(rig.proxy->connections(), LocalTunnelProxy::kMaxConnections);
    // The newest stayed: the ones pushed out are the oldest.
    EXPECT_EQ(idle.back()->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(idle.front()->state(), QAbstractSocket::UnconnectedState);

    ProxyClient client(rig.proxy->port());
    // The proxy is full of silent connections at this point, so this client can get in only
    // because an idle one makes way for it.
    ASSERT_EQ(statusOf(client.ask(connectHead("www.instagram.com:443", rig.auth()))),
              "HTTP/1.1 200 Connection established");
    ASSERT_TRUE(client.startTls(QStringLiteral("www.instagram.com")));
    EXPECT_LE(rig.proxy->connections(), LocalTunnelProxy::kMaxConnections);

    // The idle ones run out of time; the relay goes on.
    rig.clock->advance(LocalTunnelProxy::kHeadDeadline);
    // The fake clock makes the whole deadline pass at once, and spinning lets the proxy act on it
    // and the sockets see the close.
    EXPECT_TRUE(test::spinUntil([&] { return stillConnected(idle) == 0; }));
    // The one left is the relay: the deadline is for the head, so it no longer binds a connection
    // whose CONNECT has been answered.
    EXPECT_TRUE(test::spinUntil([&] { return rig.proxy->connections() == 1; }));
    EXPECT_EQ(client.echo("still here"), "still here");
}

TEST(LocalTunnelProxyTest, AtTheCapOfRelaysANewConnectionIsRefusedAndNoRelayIsPushedOut) {
    Rig rig;
    std::vector<std::unique_ptr<ProxyClient>> relays;
    // Each client completes its CONNECT before the next one starts, so every place is held by a
    // relay and no connection is still waiting for its head.
    for (std::size_t i = 0; i < LocalTunnelProxy::kMaxConnections; ++i) {
        relays.push_back(std::make_unique<ProxyClient>(rig.proxy->port()));
        ASSERT_EQ(statusOf(relays.back()->ask(connectHead("www.instagram.com:443", rig.auth()))),
                  "HTTP/1.1 200 Connection established");
    }
    // This client sends nothing and is closed all the same, so the refusal comes on arrival and
    // does not wait for a head. That is the difference from the idle case, where an older
    // connection makes way for the new one.
    ProxyClient late(rig.proxy->port());
    EXPECT_TRUE(late.closedByProxy());
    EXPECT_EQ(rig.proxy->connections(), LocalTunnelProxy::kMaxConnections);
    for (const auto& relay : relays) EXPECT_EQ(relay->socket().state(), QAbstractSocket::ConnectedState);
    // One leaves: there is room again.
    relays.front()->socket().disconnectFromHost();
    // The proxy must have noticed the departure before the next client connects; without this
    // wait, that client could still meet a full proxy and be refused.
    ASSERT_TRUE(test::spinUntil([&] { return rig.proxy->connections() < LocalTunnelProxy::kMaxConnections; }));
    ProxyClient next(rig.proxy->port());
    EXPECT_EQ(statusOf(next.ask(connectHead("www.instagram.com:443", rig.auth()))),
              "HTTP/1.1 200 Connection established");
}

TEST(LocalTunnelProxyTest, AHeadThatDoesNotComeWithinItsDeadlineIsAnsweredWithATimeoutAndClosed) {
    Rig rig;
    // Three stages of an unfinished head: nothing at all, the request line alone, and everything
    // but the closing blank line. The last one carries a valid credential, which must not spare it
    // from the deadline.
    const std::vector<QByteArray> table = {
        {},
        "CONNECT www.instagram.com:443 HTTP/1.1\r\n",
        "CONNECT www.instagram.com:443 HTTP/1.1\r\nProxy-Authorization: " + rig.auth() + "\r\n",
    };
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (const QByteArray& part : table) {
        slow.push_back(std::make_unique<QTcpSocket>());
        slow.back()->connectToHost(QHostAddress::LocalHost, rig.proxy->port());
        ASSERT_TRUE(slow.back()->waitForConnected(2000));
        slow.back()->write(part);
    }
    // All must be accepted before the clock moves; one taken in later would start its deadline
    // from the advanced time and outlive the others.
    ASSERT_TRUE(test::spinUntil([&] { return rig.proxy->connections() == table.size(); }));
    // One millisecond short of the deadline, then exactly on it: the pair of steps fixes the
    // boundary, so a connection expires when its age equals kHeadDeadline, not some time after.
    rig.clock->advance(LocalTunnelProxy::kHeadDeadline - std::chrono::milliseconds(1));
    // Gives an expiry that came too early the chance to run; without it the two checks below would
    // pass simply because nothing had been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.proxy->connections(), table.size()) << "not before the deadline";
    EXPECT_EQ(stillConnected(slow), table.size());

    rig.clock->advance(std::chrono::milliseconds(1));
    for (std::size_t i = 0; i < slow.size(); ++i) {
        QByteArray got;
        // The answer may arrive in an earlier round than the close, so the bytes are gathered in
        // each round. The read after the loop takes whatever came in together with the disconnect.
        EXPECT_TRUE(test::spinUntil([&] {
            got += slow[i]->readAll();
            return slow[i]->state() == QAbstractSocket::UnconnectedState;
        })) << i;
        got += slow[i]->readAll();
        EXPECT_EQ(statusOf(got), "HTTP/1.1 408 Request Timeout") << i;
    }
    EXPECT_EQ(rig.proxy->connections(), 0u);
    EXPECT_TRUE(rig.tunnel->asked.empty());
}

TEST(LocalTunnelProxyTest, ARelayThatCarriesNothingForItsIdleLimitEnds) {
    Rig rig;
    ProxyClient client(rig.proxy->port());
    ASSERT_EQ(statusOf(client.ask(connectHead("www.instagram.com:443", rig.auth()))),
              "HTTP/1.1 200 Connection established");
    ASSERT_TRUE(client.startTls(QStringLiteral("www.instagram.com")));
    // Traffic halfway through puts the limit off.
    rig.clock->advance(LocalTunnelProxy::kRelayIdle / 2);
    ASSERT_EQ(client.echo("ping"), "ping");
    // Two halves make one full limit since the start, but only half of one since the ping. A limit
    // counted from the beginning of the relay would end it here; one counted from the last traffic
    // keeps it.
    rig.clock->advance(LocalTunnelProxy::kRelayIdle / 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(client.socket().state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(client.echo("pong"), "pong");
    EXPECT_EQ(rig.proxy->connections(), 1u);

    // Now a full limit passes with nothing carried since the pong, and both sides have to be
    // closed: the client's and the one to the site.
    rig.clock->advance(LocalTunnelProxy::kRelayIdle);
    EXPECT_TRUE(client.closedByProxy());
    EXPECT_TRUE(test::spinUntil([&] { return rig.site.open() == 0; }));
    EXPECT_EQ(rig.proxy->connections(), 0u);
}

// The whole way: proxy, the tunnel's upgrade at a loopback chat host, the site.
TEST(LocalTunnelProxyTest, RelaysThroughTheChatHostsTunnel) {
    // Each part needs the port or address of the one before it, so they are built from the far end
    // inwards: site, chat host, proxy.
    LoopbackTlsSite site;
    test::FakeTunnelHost host(site.port());
    const QString token = QStringLiteral("tok-1");
    // The real tunnel takes two callbacks, one for the access token, which may be absent, and one
    // for the user's ID. No clock is passed to start() here, as nothing in this test depends on a
    // deadline.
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
    // The authority of the CONNECT must arrive at the chat host split into a host and a port
    // parameter of the request.
    EXPECT_TRUE(host.requests()[0].line.contains("host=www.instagram.com&port=443"));
    proxy->close();
    EXPECT_TRUE(client.closedByProxy());
    // Closing the proxy has to carry through both hops: the chat host stops relaying, and the site
    // loses its connection.
    EXPECT_TRUE(test::spinUntil([&] { return host.relaying() == 0 && site.open() == 0; }));
}

} // namespace
} // namespace tolm
