#pragma once
// The deployment's settings that the chat service carries for the whole run.
// No host name is built in: the composition root hands them over.

#include <QString>
#include <QUrl>

namespace tolm {

struct ServiceSettings {
    // HTTPS base address of the home server (login).
    QUrl homeserverUri;
    // The domain part of Matrix ids on this server.
    QString serverName;
    // The AI agent's service account; empty means "@vantor=agent:" + serverName.
    QString agentUserId;
    // Base address of the service's own APIs (/api/... on the chat host).
    QUrl chatHost;
    // The part-upload service; empty: chatHost with the path /api/upload/v1.
    QUrl partUploadUri;
    // The push gateway's notify address (ending in /_matrix/push/v1/notify),
    // which the home server must reach; without it no pusher is registered.
    QUrl pushGatewayUrl;
    // The public web translation endpoint's whole address, asked before the
    // service's own route; empty: that step is skipped.
    QUrl publicTranslateUri;
    // The media proxy's download base; empty: chatHost with the path /api/media/v1/download.
    QUrl mediaStreamUri;
    // The server name under which the Telegram bridge keeps the media it
    // fetched; empty: only the own server's media streams.
    QString telegramMediaServer;

    bool operator==(const ServiceSettings&) const = default;

    QUrl partUploadBase() const {
        if (!partUploadUri.isEmpty()) return partUploadUri;
        QUrl base = chatHost;
        QString path = base.path();
        while (path.endsWith(QLatin1Char('/'))) path.chop(1);
        base.setPath(path + QStringLiteral("/api/upload/v1"));
        return base;
    }

    QString agentId() const {
        return agentUserId.isEmpty() && !serverName.isEmpty()
                   ? QStringLiteral("@vantor=agent:") + serverName
                   : agentUserId;
    }
};

} // namespace tolm
