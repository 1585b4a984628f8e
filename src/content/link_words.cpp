#include "content/link_words.h"

#include "content/message_markup.h"
#include "content/text_styles.h"

namespace tolm {

namespace {

QString comparable(const QString& t) {
    QString a = trimmedText(t).toLower();
    if (a.startsWith(QLatin1String("http://"))) a = a.mid(7);
    else if (a.startsWith(QLatin1String("https://"))) a = a.mid(8);
    while (a.endsWith(QLatin1Char('/'))) a.chop(1);
    return a;
}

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

std::optional<QString> matrixToUser(const QUrl& link) {
    if (link.host() != matrixPermalinkHost()) return std::nullopt;
    QString fragment = link.fragment(QUrl::FullyDecoded);
    if (fragment.startsWith(QLatin1Char('/'))) fragment = fragment.mid(1);
    qsizetype cut = fragment.size();
    for (qsizetype i = 0; i < fragment.size(); ++i)
        if (fragment[i] == QLatin1Char('/') || fragment[i] == QLatin1Char('?')) {
            cut = i;
            break;
        }
    const QString id = fragment.left(cut);
    // "^@[^:\s]+:[^\s]+$"
    if (!id.startsWith(QLatin1Char('@'))) return std::nullopt;
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    if (colon < 2 || colon == id.size() - 1) return std::nullopt;
    for (QChar c : id)
        if (c.isSpace()) return std::nullopt;
    return id;
}

} // namespace tolm
