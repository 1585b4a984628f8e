#include "content/link_words.h"

#include "content/message_markup.h"
#include "content/text_styles.h"

#include <QStringList>

namespace tolm {

namespace {

QString comparable(const QString& t) {
    QString a = trimmedText(t).toLower();
    if (a.startsWith(QLatin1String("http://"))) a = a.mid(7);
    else if (a.startsWith(QLatin1String("https://"))) a = a.mid(8);
    while (a.endsWith(QLatin1Char('/'))) a.chop(1);
    return a;
}

// Ids longer than the Matrix limit are no ids: nothing unbounded is kept.
constexpr qsizetype kMaxIdLength = 255;

bool hasSpace(const QString& s) {
    for (QChar c : s)
        if (c.isSpace()) return true;
    return false;
}

// A sigil, then a local part without ":" and a server part.
bool isServerId(const QString& id, QChar sigil) {
    if (id.size() > kMaxIdLength || !id.startsWith(sigil) || hasSpace(id)) return false;
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    return colon >= 2 && colon < id.size() - 1;
}

// Room ids of newer room versions carry no server part.
bool isRoomId(const QString& id) {
    return id.size() >= 2 && id.size() <= kMaxIdLength && id.startsWith(QLatin1Char('!')) && !hasSpace(id);
}

bool isEventId(const QString& id) {
    return id.size() >= 2 && id.size() <= kMaxIdLength && id.startsWith(QLatin1Char('$')) && !hasSpace(id);
}

// From decoded segments: the target id first, then maybe its event.
std::optional<MatrixPermalink> permalinkOfIds(const QString& id, const std::optional<QString>& event) {
    MatrixPermalink out;
    out.id = id;
    if (isServerId(id, QLatin1Char('@'))) return out;
    if (!isRoomId(id) && !isServerId(id, QLatin1Char('#'))) return std::nullopt;
    out.kind = MatrixPermalink::Kind::room;
    if (event && isEventId(*event)) out.eventId = *event;
    return out;
}

QString decoded(const QString& segment) { return QUrl::fromPercentEncoding(segment.toUtf8()); }

} // namespace

std::map<QString, QString> linkWords(const std::vector<TextRun>& runs) {
    std::map<QString, QString> words;
    for (const TextRun& r : runs)
        if (r.style.link) words[r.style.link->toString()] += r.text;
    return words;
}

bool linkShownAsItself(const QString& text, const QUrl& link) {
    const QString a = comparable(text);
    if (a.isEmpty()) return false;
    return a == comparable(link.toString()) || a == comparable(link.toString(QUrl::FullyEncoded));
}

std::optional<MatrixPermalink> matrixPermalinkOf(const QUrl& link) {
    if (!link.isValid()) return std::nullopt;
    const QString scheme = link.scheme().toLower();
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        link.host().compare(matrixPermalinkHost(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The fragment holds "/<id>[/<event>][?via=...]"; segments are split
    // before decoding, so an encoded "/" stays inside its id.
    QString fragment = link.fragment(QUrl::FullyEncoded);
    if (fragment.startsWith(QLatin1Char('/'))) fragment = fragment.mid(1);
    if (const qsizetype query = fragment.indexOf(QLatin1Char('?')); query >= 0) fragment.truncate(query);
    const QStringList parts = fragment.split(QLatin1Char('/'));
    if (parts.isEmpty() || parts[0].isEmpty()) return std::nullopt;
    return permalinkOfIds(decoded(parts[0]), parts.size() > 1 ? std::optional<QString>(decoded(parts[1])) : std::nullopt);
}

std::optional<QString> matrixToUser(const QUrl& link) {
    const auto target = matrixPermalinkOf(link);
    if (!target || target->kind != MatrixPermalink::Kind::user) return std::nullopt;
    return target->id;
}

} // namespace tolm
