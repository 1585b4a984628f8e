/*
 * Builds the web form of an invite link and reads the token back out of either form. Parsing
 * narrows the URL to one candidate, which then has to match the token pattern whichever form it
 * came from. Building does no such check: groupLinkOf joins what it is given.
 */
#include "data/own_group_links.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace tolm {

namespace {

// Uses \z rather than $, which would also accept a line break after the token.
bool isToken(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{22}\\z"));
    return pattern.match(text).hasMatch();
}

} // namespace

QString groupLinkOf(const QString& chatHost, const QString& token) {
    return QStringLiteral("https://") + chatHost + QStringLiteral("/j/") + token;
}

std::optional<QString> groupLinkToken(const QUrl& url, const QString& chatHost) {
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    QString candidate;
    if (scheme == QLatin1String("https") && !chatHost.isEmpty() &&
        url.host().toLower() == chatHost.toLower()) {
        if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) return std::nullopt;
        // An explicit 443 is the same address as no port.
        if (url.port() != -1 && url.port() != 443) return std::nullopt;
        const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
        // "/j/<token>" splits into "", "j", token.
        if (segments.size() != 3 || !segments[0].isEmpty() || segments[1] != QLatin1String("j")) return std::nullopt;
        candidate = segments[2];
    } else if (scheme == QLatin1String("com.vantor.chat") && url.host() == QLatin1String("join")) {
        const QString path = url.path();
        if (!path.isEmpty() && path != QLatin1String("/")) return std::nullopt;
        const QUrlQuery query(url);
        const auto items = query.queryItems(QUrl::FullyDecoded);
        // Exactly one item, so a repeated token or an added parameter gives none.
        if (items.size() != 1 || items[0].first != QLatin1String("token")) return std::nullopt;
        candidate = items[0].second;
    } else {
        return std::nullopt;
    }
    if (!isToken(candidate)) return std::nullopt;
    return candidate;
}

} // namespace tolm
