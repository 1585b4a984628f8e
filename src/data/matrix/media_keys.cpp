/*
 * Builds names for the disk in two ways. mediaCacheKey escapes an address or id unit by unit and
 * falls back to a hash when the result grows too long. safeFileName keeps a readable name: it
 * strips folders, replaces awkward characters and lets fitFileName shorten the rest. All three
 * work on their argument alone and share no state.
 */
#include "data/matrix/media_keys.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace tolm::media {
namespace {

constexpr qsizetype kMaxKey = 200;
constexpr qsizetype kMaxNameBytes = 200;

bool keptInKey(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'-';
}

void appendHex(QString& out, unsigned value, int digits) {
    static const char hex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.append(QLatin1Char(hex[(value >> shift) & 0xf]));
}

// UTF-8 length of the code point starting at i; a lone surrogate is written
// as the 3-byte replacement character.
int utf8Length(const QString& s, qsizetype i, qsizetype* units) {
    const char16_t c = s[i].unicode();
    *units = 1;
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
        *units = 2;
        // A surrogate pair is one step of two units, so the cut in fitFileName keeps both halves
        // or neither.
        return 4;
    }
    return 3;
}

} // namespace

QString mediaCacheKey(const QString& input) {
    if (input.isEmpty()) return QStringLiteral("_");
    QString key;
    key.reserve(input.size());
    for (QChar ch : input) {
        const char16_t c = ch.unicode();
        if (keptInKey(c)) {
            key.append(ch);
        } else if (c < 0x100) {
            key.append(QLatin1Char('_'));
            appendHex(key, c, 2);
        } else {
            key.append(QLatin1String("_u"));
            appendHex(key, c, 4);
        }
        // The partial key is thrown away below, so a very long input need not be escaped to its
        // end.
        if (key.size() > kMaxKey) break;
    }
    if (key.size() <= kMaxKey) return key;
    // "_h" never occurs in an escaped key ("_" is always followed by a hex
    // digit or "u"), so hashed keys cannot meet escaped ones.
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(input.utf16()), input.size() * 2),
        QCryptographicHash::Sha256);
    return QLatin1String("_h") + QString::fromLatin1(hash.toHex());
}

QString safeFileName(const QString& name) {
    // The later of the two separators wins: in "a/b\c" they stand at 1 and 3, so the base is "c".
    // With neither, both are -1 and the name stays whole.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString base = (cut >= 0 ? name.mid(cut + 1) : name).trimmed();
    for (QChar& ch : base) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
            c == u'*')
            ch = QLatin1Char('_');
    }
    // Tested after cutting and trimming, so "dir/" also ends up as "file".
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QStringLiteral("file");
    return fitFileName(base);
}

QString fitFileName(const QString& name) {
    if (name.toUtf8().size() <= kMaxNameBytes) return name;

    // Matches at the end only: "x.tar.gz" gives ".tar.gz" and "a.b.c.d" gives ".c.d".
    static const QRegularExpression extensionPattern(QStringLiteral("(\\.[A-Za-z0-9]{1,8}){1,2}\\z"));
    QString extension;
    if (const auto m = extensionPattern.match(name); m.hasMatch() && m.capturedStart() > 0)
        extension = m.captured(0);
    const QString stem = name.left(name.size() - extension.size());

    // An extension is ASCII and at most 18 bytes, so the stem has at least 182; with ".tar.gz" it
    // has 193.
    qsizetype budget = kMaxNameBytes - extension.toUtf8().size();
    qsizetype kept = 0;
    while (kept < stem.size()) {
        qsizetype units = 1;
        const int bytes = utf8Length(stem, kept, &units);
        if (bytes > budget) break;
        budget -= bytes;
        kept += units;
    }
    QString cutStem = stem.left(kept);
    while (!cutStem.isEmpty() && cutStem.back().isSpace()) cutStem.chop(1);
    return cutStem + extension;
}

} // namespace tolm::media
