#include "data/deployment.h"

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

namespace tolm {

ServiceSettings deploymentSettings() {
    ServiceSettings s;
    s.homeserverUri = QUrl(QString::fromUtf8(TOLM_HOMESERVER_URI));
    s.serverName = QString::fromUtf8(TOLM_SERVER_NAME);
    s.chatHost = QUrl(QString::fromUtf8(TOLM_CHAT_HOST));
    return s;
}

QString deploymentSignInHost() {
    return QString::fromUtf8(TOLM_SIGN_IN_HOST);
}

} // namespace tolm
