// The Instagram web login through the real login program (Qt WebEngine,
// offscreen, in a process of its own): every request of its page goes
// through the app's loopback proxy and the fake bridge's tunnel
// (scripts/demo/fake_bridge/tunnel.py) to a loopback stand-in for
// Instagram, whose test certificate only the pinned fingerprint makes the
// program trust; the signed-in cookies and the user agent come back.
#include "features/accounts/instagram_web_login.h"

#include "data/bridges/local_tunnel_proxy.h"
#include "data/chat_exception.h"
#include "support/run_task.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolm {
namespace {

struct SiteRig {
    QTemporaryDir dir;
    QProcess script;
    std::uint16_t tunnelPort = 0;
    QByteArray fingerprint;

    SiteRig() {
        const QString portFile = dir.filePath(QStringLiteral("port"));
        script.setProgram(QStringLiteral("python3"));
        script.setArguments({QStringLiteral(TOLM_SCRIPTS_DIR "/demo/fake_bridge/tunnel.py"), QStringLiteral("--token"),
                             QStringLiteral("tok-1"), QStringLiteral("--site-folder"), dir.filePath(QStringLiteral("site")),
                             QStringLiteral("--auto-sign-in"), QStringLiteral("--port-file"), portFile});
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.start();
        if (!test::spinUntil([&] { return QFile::exists(portFile); }, 20000)) return;
        QFile f(portFile);
        f.open(QIODevice::ReadOnly);
        const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
        tunnelPort = std::uint16_t(parts.value(0).toUInt());
        fingerprint = parts.value(2);
    }
    ~SiteRig() {
        script.kill();
        script.waitForFinished(5000);
    }
};

InstagramStep cookiesStep() {
    InstagramStep step;
    step.loginId = QStringLiteral("login-1");
    step.stepId = QStringLiteral("fi.mau.meta.cookies");
    step.url = QStringLiteral("https://www.instagram.com/accounts/login/");
    step.waitPattern = QStringLiteral("^https://www\\.instagram\\.com/");
    step.fieldIds = {QStringLiteral("sessionid"), QStringLiteral("csrftoken"), QStringLiteral("ds_user_id"),
                     QStringLiteral("mid")};
    return step;
}

TEST(InstagramLoginProgramTest, SignsInThroughTheProxyAndHandsTheCookiesBack) {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    SiteRig site;
    ASSERT_NE(site.tunnelPort, 0) << "tunnel.py did not start";
    ASSERT_EQ(site.fingerprint.size(), 64);
    // The demo's setting: only this one test certificate is trusted.
    qputenv("TOLM_INSTAGRAM_TEST_CERT", site.fingerprint);
    auto proxy = startInstagramProxy(instagramTunnelAddress(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(site.tunnelPort))),
                                     [] { return std::optional<QString>(QStringLiteral("tok-1")); },
                                     [] { return QStringLiteral("@ann:example.org"); });
    WebViewInstagramLogin login(systemBrowserProcess, QStringLiteral(TOLM_INSTAGRAM_LOGIN));
    const auto session = test::runGuarded(login.signIn(nullptr, cookiesStep(), *proxy), 90000);
    qunsetenv("TOLM_INSTAGRAM_TEST_CERT");
    proxy->close();
    ASSERT_TRUE(session) << "the web login did not end";
    ASSERT_TRUE(*session) << "no session";
    const InstagramSession& s = **session;
    EXPECT_EQ(s.cookies.size(), 3u) << "mid is not in the store";
    for (const char* name : {"sessionid", "csrftoken", "ds_user_id"})
        EXPECT_FALSE(s.cookies.count(QString::fromLatin1(name)) == 0 || s.cookies.at(QString::fromLatin1(name)).isEmpty())
            << name;
    EXPECT_TRUE(s.userAgent.startsWith(QStringLiteral("Mozilla/"))) << s.userAgent.toStdString();
}

} // namespace
} // namespace tolm
