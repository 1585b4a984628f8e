/*
 * Turns the build's address macros into HostSettings, and the hosts active in this run into the
 * settings the chat service takes. builtHosts reads nothing but the macros, while the other two
 * functions ask activeHosts on each call.
 */
#include "data/deployment.h"
#include "data/translation_client.h"

#include <QUrl>

#ifndef TOLM_HOMESERVER_URI
#define TOLM_HOMESERVER_URI ""
#endif
#ifndef TOLM_SERVER_NAME
#define TOLM_SERVER_NAME ""
#endif
#ifndef TOLM_CHAT_HOST
#define TOLM_CHAT_HOST ""
#endif
#ifndef TOLM_SIGN_IN_HOST
#define TOLM_SIGN_IN_HOST ""
#endif
#ifndef TOLM_GIF_HOST
#define TOLM_GIF_HOST ""
#endif

namespace tolm {

HostSettings builtHosts() {
    HostSettings h;
    h.homeserverUri = QUrl(QString::fromUtf8(TOLM_HOMESERVER_URI));
    h.serverName = QString::fromUtf8(TOLM_SERVER_NAME);
    h.chatHost = QUrl(QString::fromUtf8(TOLM_CHAT_HOST));
    h.signInHost = QString::fromUtf8(TOLM_SIGN_IN_HOST);
    h.gifHost = QUrl(QString::fromUtf8(TOLM_GIF_HOST));
    return h;
}

ServiceSettings deploymentSettings() {
    const HostSettings h = activeHosts();
    ServiceSettings s;
    s.homeserverUri = h.homeserverUri;
    s.serverName = h.serverName;
    s.chatHost = h.chatHost;
    s.telegramMediaServer = h.telegramMediaServer;
    // Without a translate host the service's translate address keeps its default. Trailing slashes
    // are cut before the path is joined, so a host written with or without them gives the same
    // address.
    if (!h.translateHost.isEmpty()) {
        QString base = h.translateHost.toString(QUrl::FullyEncoded);
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        s.publicTranslateUri = QUrl(base + QLatin1String(TranslationClient::publicPath));
    }
    return s;
}

QString deploymentSignInHost() {
    return activeHosts().signInHost;
}

} // namespace tolm
