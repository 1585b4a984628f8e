/*
 * Recognises three kinds of reference from their text alone: mxc addresses, numeric emoji ids and
 * GIF media URLs. The first two checks hand back the accepted text or nothing, while the GIF check
 * compares the parsed address with a list of hosts. They share no state and can be called in any
 * order.
 */
#include "content/emoji_refs.h"

#include "content/text_styles.h"

#include <QUrl>

namespace tolm {

namespace {

// Covers host names, IP literals and a port. Only the character set is checked, not how the
// characters are arranged.
bool isServerUnit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
           u == '-' || u == ':' || u == '[' || u == ']';
}

bool isMediaIdUnit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '-' || u == '=' || u == '.' || u == '~';
}

} // namespace

std::optional<QString> mxcAddressOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString t = trimmedText(*text);
    if (!t.startsWith(QLatin1String("mxc://"))) return std::nullopt;
    const qsizetype slash = t.indexOf(QLatin1Char('/'), 6);
    if (slash < 0) return std::nullopt;
    const qsizetype serverLen = slash - 6;
    const qsizetype idLen = t.size() - slash - 1;
    if (serverLen < 1 || serverLen > 255 || idLen < 1 || idLen > 255) return std::nullopt;
    for (qsizetype i = 6; i < slash; ++i)
        if (!isServerUnit(t[i])) return std::nullopt;
    for (qsizetype i = slash + 1; i < t.size(); ++i)
        if (!isMediaIdUnit(t[i])) return std::nullopt;
    return t;
}

std::optional<QString> telegramEmojiIdOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString& t = *text;
    // The largest signed 64-bit number has 19 digits. The text is not trimmed, so a space refuses
    // it.
    if (t.isEmpty() || t.size() > 19) return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    // 19 digits may exceed 2^63-1: compare as text against its digits.
    if (t.size() == 19 && t > QLatin1String("9223372036854775807")) return std::nullopt;
    // Zero is refused at any length, "0" as well as "000"; other leading zeros stay in the result.
    bool allZero = true;
    for (QChar c : t)
        if (c != QLatin1Char('0')) allZero = false;
    if (allZero) return std::nullopt;
    return t;
}

QStringList defaultGifMediaHosts() {
    return {QStringLiteral("static.klipy.com"), QStringLiteral("media.klipy.com"),
            QStringLiteral("cdn.klipy.com")};
}

// An entry is a host name, whose https addresses count, or the origin of a
// GIF service of the app's own settings ("http://127.0.0.1:8123"), whose
// addresses count with exactly that scheme, host and port.
bool isGifMediaUrl(const QString& address, const QStringList& hosts) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    const QString host = url.host().toLower();
    if (host.isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    for (const QString& entry : hosts) {
        // A bare entry must be lower case, as only the address's host is lowered, and it has to
        // equal the whole host: subdomains need entries of their own.
        if (!entry.contains(QLatin1String("://"))) {
            if (scheme == QLatin1String("https") && entry == host) return true;
            continue;
        }
        const QUrl origin(entry, QUrl::StrictMode);
        if (origin.isValid() && origin.scheme() == scheme && origin.host().toLower() == host &&
            origin.port(defaultPort) == url.port(defaultPort))
            return true;
    }
    return false;
}

} // namespace tolm
