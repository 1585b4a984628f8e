/*
 * Builds proxy addresses for media and decides which addresses may be given the access token.
 * mediaStreamBase picks the prefix from the settings, and mediaStreamUri appends the server and
 * media id of a permitted mxc address to such a prefix.
 */
#include "data/media_stream.h"

#include "data/service_settings.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace tolm {

std::optional<QUrl> mediaStreamUri(const QUrl& base, const std::optional<QUrl>& mxc,
                                   const std::optional<QString>& serverName, const QString& telegramStore) {
    if (!mxc || mxc->scheme() != QLatin1String("mxc") || !serverName || serverName->isEmpty()) return std::nullopt;
    // The server part with its port, as mxc addresses carry it.
    const QString server = mxc->authority(QUrl::FullyEncoded);
    // An empty telegramStore matches nothing, so then only the own server passes.
    if (server != *serverName && (telegramStore.isEmpty() || server != telegramStore)) return std::nullopt;
    static const QRegularExpression kMediaId(QStringLiteral("^[A-Za-z0-9_-]{1,255}$"));
    const QString path = mxc->path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QString mediaId = path.mid(1);
    // Tested in encoded form, so a further slash or a percent escape in the id is refused.
    if (!kMediaId.match(mediaId).hasMatch()) return std::nullopt;
    QUrl out = base;
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    // The port's colon is escaped, as in host%3A8448. StrictMode takes the path as already
    // encoded; the default mode would turn %3A into %253A.
    out.setPath(basePath + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(server)) + QLatin1Char('/') +
                    mediaId,
                QUrl::StrictMode);
    return out;
}

QUrl mediaStreamBase(const ServiceSettings& settings) {
    if (!settings.mediaStreamUri.isEmpty()) return settings.mediaStreamUri;
    if (settings.chatHost.isEmpty()) return {};
    QUrl base = settings.chatHost;
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    base.setPath(path + QStringLiteral("/api/media/v1/download"));
    return base;
}

bool mayCarryToken(const QUrl& address, const ServiceSettings& settings) {
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty()) return false;
    if (address.scheme() == QLatin1String("https")) return true;
    if (address.scheme() != QLatin1String("http")) return false;
    // A host name parses to a null address, which is not loopback, hence the separate test for
    // localhost.
    const QHostAddress host(address.host());
    const bool loopback = host.isLoopback() || address.host() == QLatin1String("localhost");
    // port() is -1 when none is written, so an explicit port 80 does not match a chat host without
    // one.
    return loopback && settings.chatHost.scheme() == QLatin1String("http") &&
           settings.chatHost.host() == address.host() && settings.chatHost.port() == address.port();
}

} // namespace tolm
