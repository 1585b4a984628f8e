// The app's tunnel and loopback proxy against the fake bridge's end of the
// tunnel (scripts/demo/fake_bridge/tunnel.py) and its stand-in for
// Instagram's web login: the two sides agree on the wire.
#include "data/bridges/local_tunnel_proxy.h"

#include "data/bridges/instagram_tunnel_rig.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolm {
namespace {

struct ScriptRig {
    QTemporaryDir dir;
    QProcess script;
    std::uint16_t tunnelPort = 0;
    QByteArray caPem;

    ScriptRig() {
        const QString portFile = dir.filePath(QStringLiteral("port"));
        script.setProgram(QStringLiteral("python3"));
        script.setArguments({QStringLiteral(TOLM_SCRIPTS_DIR "/demo/fake_bridge/tunnel.py"), QStringLiteral("--token"),
                             QStringLiteral("tok-1"), QStringLiteral("--site-folder"), dir.filePath(QStringLiteral("site")),
                             QStringLiteral("--port-file"), portFile});
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.start();
        if (!test::spinUntil([&] { return QFile::exists(portFile); }, 20000)) return;
        QFile f(portFile);
        f.open(QIODevice::ReadOnly);
        tunnelPort = std::uint16_t(f.readAll().split(' ').value(0).trimmed().toUInt());
        QFile ca(dir.filePath(QStringLiteral("site/ca.pem")));
        ca.open(QIODevice::ReadOnly);
        caPem = ca.readAll();
    }
    ~ScriptRig() {
        script.kill();
        script.waitForFinished(5000);
    }

    std::unique_ptr<InstagramProxy> proxy(const QString& token = QStringLiteral("tok-1")) {
        return startInstagramProxy(instagramTunnelAddress(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(tunnelPort))),
                                   [token] { return std::optional<QString>(token); },
                                   [] { return QStringLiteral("@ann:example.org"); });
    }
};

QByteArray connectTo(const QByteArray& authority, const InstagramProxy& proxy) {
    return "CONNECT " + authority + " HTTP/1.1\r\nProxy-Authorization: " +
           test::basicAuthorization(proxy.user(), proxy.password()) + "\r\n\r\n";
}

// One HTTP/1.1 exchange over the TLS connection: the answer's head.
QByteArray exchange(test::ProxyClient& client, const QByteArray& request) {
    client.socket().write(request);
    QByteArray answer;
    test::spinUntil([&] {
        answer += client.socket().readAll();
        return answer.contains("\r\n\r\n");
    }, 10000);
    return answer.left(answer.indexOf("\r\n\r\n"));
}

TEST(InstagramTunnelScriptTest, TheWebLoginSiteAnswersThroughTheProxyAndTheFakesTunnel) {
    ScriptRig rig;
    ASSERT_NE(rig.tunnelPort, 0) << "tunnel.py did not start";
    auto proxy = rig.proxy();
    test::ProxyClient client(proxy->port());
    ASSERT_TRUE(client.ask(connectTo("www.instagram.com:443", *proxy)).startsWith("HTTP/1.1 200"));
    ASSERT_TRUE(client.startTls(QStringLiteral("www.instagram.com"), rig.caPem));
    EXPECT_TRUE(exchange(client, "GET / HTTP/1.1\r\nHost: www.instagram.com\r\n\r\n").contains("Location: /accounts/login/"));
    const QByteArray form = "username=ann&password=pw";
    const QByteArray signedIn = exchange(client, "POST /accounts/login/ HTTP/1.1\r\nHost: www.instagram.com\r\n"
                                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                                     QByteArray::number(form.size()) + "\r\n\r\n" + form);
    EXPECT_TRUE(signedIn.contains("Location: /accounts/onetap/"));
    for (const char* cookie : {"Set-Cookie: sessionid=", "Set-Cookie: csrftoken=", "Set-Cookie: ds_user_id="})
        EXPECT_TRUE(signedIn.contains(cookie)) << cookie;
    proxy->close();
    EXPECT_TRUE(client.closedByProxy());
}

TEST(InstagramTunnelScriptTest, TheFakesTunnelRefusesAWrongTokenAndHostsWithoutADestination) {
    ScriptRig rig;
    ASSERT_NE(rig.tunnelPort, 0) << "tunnel.py did not start";
    {
        auto proxy = rig.proxy(QStringLiteral("wrong"));
        test::ProxyClient client(proxy->port());
        EXPECT_TRUE(client.ask(connectTo("www.instagram.com:443", *proxy)).startsWith("HTTP/1.1 502"));
    }
    auto proxy = rig.proxy();
    test::ProxyClient client(proxy->port());
    // Served by the proxy, but the fake maps no destination for it.
    EXPECT_TRUE(client.ask(connectTo("www.facebook.com:443", *proxy)).startsWith("HTTP/1.1 502"));
}

} // namespace
} // namespace tolm
