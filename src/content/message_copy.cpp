/*
 * Builds the text that copying puts out, from one message, a range of it or several messages. A
 * message's HTML or body becomes runs, textBlocks groups the runs, and copiedText walks the blocks
 * with a position counted in units of drawnText, so a range measured on the drawn text selects the
 * same characters here. The output may be longer than the range, since emoji and links expand. The
 * reply preview and the transcript work on finished strings.
 */
#include "content/message_copy.h"

#include "content/link_words.h"
#include "content/mentions.h"
#include "content/message_markup.h"
#include "content/text_entities.h"
#include "content/text_styles.h"

namespace tolm {

namespace {

// True for a web link shown under other words, such as "here". Permalinks and username, hashtag or
// bot command links keep just their words.
bool linkExpands(const QUrl& link, const QString& text) {
    const QString scheme = link.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    if (link.host() == matrixPermalinkHost()) return false;
    if (usernameOfLink(link) || hashtagOfLink(link) || botCommandOfLink(link)) return false;
    return !linkShownAsItself(text, link);
}

} // namespace

std::vector<TextRun> messageRuns(const QString& body, const std::optional<QString>& richText, LinkRules rules) {
    if (richText) {
        // The body also stands in when the HTML is refused as too large or leaves no runs, as
        // markup without text does.
        auto runs = parseWholeMessageHtml(*richText, rules);
        if (runs && !runs->empty()) return std::move(*runs);
    }
    return linkifyText(body, rules);
}

QString formattedPlainText(const QString& body, const std::optional<QString>& richText) {
    if (!richText) return body;
    return copiedText(textBlocks(messageRuns(body, richText, LinkRules{})), 0, std::nullopt, false);
}

QString drawnText(const std::vector<TextBlock>& blocks) {
    QString out;
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (b > 0) out += QLatin1Char('\n');
        for (const auto& r : blocks[b].runs) out += r.text;
    }
    return out;
}

// The range is half-open, in units of drawnText, where blocks are joined by one line feed.
QString copiedText(const std::vector<TextBlock>& blocks, int start, std::optional<int> endOpt, bool expand) {
    const int end = endOpt ? *endOpt : textOffset(drawnText(blocks).size());
    QString out;
    int p = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (b > 0) {
            if (start <= p && p < end) out += QLatin1Char('\n');
            ++p;
        }
        const auto& runs = blocks[b].runs;
        for (size_t i = 0; i < runs.size(); ++i) {
            const TextRun& r = runs[i];
            for (QChar c : r.text) {
                if (start <= p && p < end) {
                    // An emoji counts as one unit of p however long its alt text is, so later
                    // offsets stay right.
                    if (r.style.emoji && c == kObjectChar) out += r.style.emoji->alt;
                    else out += c;
                }
                ++p;
            }
            if (!expand || !r.style.link) continue;
            // A link split by styling gets its address once, after its last run in the block.
            if (i + 1 < runs.size() && runs[i + 1].style.link == r.style.link) continue;
            QString linkText;
            size_t first = i;
            while (first > 0 && runs[first - 1].style.link == r.style.link) --first;
            for (size_t k = first; k <= i; ++k) linkText += runs[k].text;
            // p is now the link's end. For a link at 0 to 4, a range ending at 4 adds the address
            // and one ending at 3 does not.
            if (start < p && p <= end && linkExpands(*r.style.link, linkText))
                out += QStringLiteral(" (") + r.style.link->toString() + QLatin1Char(')');
        }
    }
    return out;
}

QString messageCopyText(const QString& body, const std::optional<QString>& richText, LinkRules rules) {
    return copiedText(textBlocks(messageRuns(body, richText, rules)));
}

QString foldedLineBreaks(const QString& text) {
    // "\s*\n\s*" -> " ", in one pass: each white-space run that holds a line
    // feed becomes one space.
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (!isJsSpace(text[i])) {
            out += text[i++];
            continue;
        }
        qsizetype j = i;
        bool lineFeed = false;
        while (j < n && isJsSpace(text[j])) {
            lineFeed = lineFeed || text[j] == QLatin1Char('\n');
            ++j;
        }
        // "a \n b" becomes "a b", while "a  b" keeps both spaces.
        if (lineFeed) out += QLatin1Char(' ');
        else out += QStringView(text).mid(i, j - i);
        i = j;
    }
    return trimmedText(out);
}

QString copyReplyPreview(const QString& text) {
    const QString line = foldedLineBreaks(text);
    if (line.size() <= 64) return line;
    QString head = line.left(64);
    const qsizetype space = head.lastIndexOf(QLatin1Char(' '));
    // A last space at 60 moves the cut there; with one at 32 or before, the cut stays at 64 so
    // that half the line is not lost.
    if (space > 32) head = head.left(space);
    return trimmedText(head) + QStringLiteral("…");
}

QString selectedMessagesText(const std::vector<CopiedMessage>& items) {
    // A single message is copied bare, without time or sender.
    if (items.size() == 1) return items.front().text;
    QStringList entries;
    for (const auto& m : items) {
        QString e = QLatin1Char('[') + m.time + QStringLiteral("] ") + m.sender;
        if (!m.reply && !m.forward) {
            entries << e + QStringLiteral(": ") + m.text;
            continue;
        }
        if (m.reply) e += QLatin1Char(' ') + *m.reply;
        e += QLatin1Char(':');
        if (m.forward) e += QLatin1Char('\n') + *m.forward;
        // The quoted line comes after the forward line, if there is one, and the text then starts
        // a line of its own.
        if (m.reply && m.replyLine && !m.replyLine->isEmpty()) {
            e += QStringLiteral("\n> ") + *m.replyLine;
            if (!m.text.isEmpty()) e += QLatin1Char('\n');
        } else if (!m.forward) {
            e += QLatin1Char(' ');
        } else if (!m.text.isEmpty()) {
            e += QLatin1Char('\n');
        }
        entries << e + m.text;
    }
    return entries.join(QLatin1Char('\n'));
}

} // namespace tolm
