#include "data/bridges/instagram_tunnel_hosts.h"

namespace tolm {

const QStringList& instagramTunnelDomains() {
    static const QStringList domains{
        QStringLiteral("instagram.com"), QStringLiteral("cdninstagram.com"), QStringLiteral("facebook.com"),
        QStringLiteral("facebook.net"),  QStringLiteral("fbcdn.net"),        QStringLiteral("fbsbx.com"),
        QStringLiteral("meta.com"),
    };
    return domains;
}

bool viaInstagramTunnel(const QString& host) {
    QString h = host.toLower();
    if (h.endsWith(QLatin1Char('.'))) h.chop(1);
    if (h.isEmpty() || h.size() > 253) return false;
    // A host name's letters only, with no empty label.
    if (h.startsWith(QLatin1Char('.')) || h.contains(QLatin1String(".."))) return false;
    for (const QChar c : h)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    for (const QString& domain : instagramTunnelDomains()) {
        if (h == domain) return true;
        if (h.size() > domain.size() + 1 && h.endsWith(domain) && h.at(h.size() - domain.size() - 1) == QLatin1Char('.'))
            return true;
    }
    return false;
}

} // namespace tolm
