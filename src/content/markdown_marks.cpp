// Markdown marks in sent text (declared in content/message_markup.h).
#include "content/message_markup.h"

#include "content/text_entities.h"

namespace tolm {

namespace {

// A text and its style ranges, kept in step. Offsets count UTF-16 units of the present text, so
// each edit goes through replace; writing to text alone would leave the ranges on the wrong
// characters.
struct Marked {
    QString text;
    StyleRanges ranges;

    // Replaces [from, to) by with, carrying every range through the change.
    void replace(int from, int to, const QString& with) {
        text.replace(from, to - from, with);
        ranges = movedRanges(ranges, from, to, textOffset(with.size()));
    }
    // An empty range is dropped. For a pre block, url carries the language name instead of an
    // address.
    void add(StyleKind kind, int start, int end, std::optional<QString> url = std::nullopt) {
        if (start < end) ranges.push_back({kind, start, end, std::move(url)});
    }
    bool covered(int b, std::initializer_list<StyleKind> kinds) const {
        for (const auto& r : ranges)
            for (StyleKind k : kinds)
                if (r.kind == k && r.start <= b && b < r.end) return true;
        return false;
    }
    // Both sides are half-open, so [0,3) and [3,5) touch but do not overlap.
    bool overlaps(int start, int end, std::initializer_list<StyleKind> kinds) const {
        for (const auto& r : ranges)
            for (StyleKind k : kinds)
                if (r.kind == k && r.start < end && start < r.end) return true;
        return false;
    }
};

// "js" and "c++" pass; a first line with a space in it, or longer than 32 units, counts as content
// and stays in the block.
bool isLanguage(const QString& t) {
    if (t.isEmpty() || t.size() > 32) return false;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '+' || u == '#' || u == '.' || u == '-';
        if (!ok) return false;
    }
    return true;
}

bool isLineTerminator(QChar c) {
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}

bool isStop(QChar c) {
    const char16_t u = c.unicode();
    return u == '<' || u == '>' || u == '"' || c.isSpace() || u == 0xFEFF;
}

// Turns backtick pairs into mono and pre ranges from left to right, deleting the ticks. "a
// ```js\nx``` b" becomes "a\nx\nb" with pre over [2,3) and the language "js": the spaces beside
// the block give way to line feeds.
void codeMarks(Marked& m) {
    const QChar tick(QLatin1Char('`'));
    int pos = 0;
    while (true) {
        const int b = textOffset(m.text.indexOf(tick, pos));
        if (b < 0) return;
        pos = b + 1;
        // Ticks inside code that is already styled are content, not marks.
        if (m.covered(b, {StyleKind::mono, StyleKind::pre})) continue;
        if (m.text.mid(b, 3) == QLatin1String("```")) {
            int c = textOffset(m.text.indexOf(QLatin1String("```"), b + 3));
            if (c < 0) {
                // An unclosed fence stays as typed, and all three of its ticks are skipped so that
                // none is read as the start of inline code.
                pos = b + 3;
                continue;
            }
            while (c + 3 < m.text.size() && m.text[c + 3] == tick) ++c;
            // In a longer run of closing ticks the last three close the block and those before
            // them are content.
            const int e = c + 3;
            int contentStart = b + 3;
            int contentEnd = c;
            std::optional<QString> language;
            const int nl = textOffset(m.text.indexOf(QLatin1Char('\n'), contentStart));
            if (nl >= contentStart + 1 && nl < contentEnd) {
                const QString first = m.text.mid(contentStart, nl - contentStart);
                if (isLanguage(first)) {
                    language = first;
                    contentStart = nl + 1;
                }
            }
            if (contentStart < contentEnd && m.text[contentStart] == QLatin1Char('\n')) ++contentStart;
            if (contentEnd > contentStart && m.text[contentEnd - 1] == QLatin1Char('\n')) --contentEnd;
            // A block with nothing inside stays as typed, ticks included.
            if (contentStart >= contentEnd) {
                pos = e;
                continue;
            }
            int from = b;
            int to = e;
            // One space or line feed on each side is taken into the replaced part, because the
            // block gets its own line breaks. At the very start or end of the text no break is
            // added.
            if (from > 0 && (m.text[from - 1] == QLatin1Char(' ') || m.text[from - 1] == QLatin1Char('\n'))) --from;
            if (to < m.text.size() && (m.text[to] == QLatin1Char(' ') || m.text[to] == QLatin1Char('\n'))) ++to;
            const int length = contentEnd - contentStart;
            // The closing side first, so the opening side's offsets hold.
            m.replace(contentEnd, to, to < m.text.size() ? QStringLiteral("\n") : QString());
            const QString lead = from > 0 ? QStringLiteral("\n") : QString();
            m.replace(from, contentStart, lead);
            const int start = from + textOffset(lead.size());
            m.add(StyleKind::pre, start, start + length, language);
            // Resumes behind the block and, unless the text ends there, the line feed just put
            // after it.
            pos = start + length + (start + length < m.text.size() ? 1 : 0);
            continue;
        }
        const int c = textOffset(m.text.indexOf(tick, b + 1));
        if (c < 0) continue;
        if (c == b + 1) {
            pos = b + 2;
            continue;
        }
        // The closing tick goes first so that b stays valid. In "a `b` c" b is 2 and c is 4, which
        // gives "a b c" with mono over [2,3).
        m.replace(c, c + 1, QString());
        m.replace(b, b + 1, QString());
        m.add(StyleKind::mono, b, c - 1);
        pos = c - 1;
    }
}

// Whether [start, end) overlaps text that looks like a web address.
bool touchesWebAddress(const QString& text, int start, int end) {
    // Widens the range to the nearest stop characters, so that an address reaching across a mark
    // is seen whole. The stretches found are relative to from.
    int from = start;
    while (from > 0 && !isStop(text[from - 1])) --from;
    int to = end;
    while (to < text.size() && !isStop(text[to])) ++to;
    const QString region = text.mid(from, to - from);
    for (const TextStretch& s : webAddressStretches(region, true))
        if (from + s.start < end && start < from + s.end) return true;
    return false;
}

// Turns each doubled mark pair on one line into a range of the given kind. In "**ab**" open is 0
// and close is 4, which leaves "ab" with the range [0,2).
void pairedMarks(Marked& m, QChar mark, StyleKind kind) {
    int pos = 0;
    while (pos + 4 <= m.text.size()) {
        // The first opening mark whose line holds a closing one after a
        // non-empty inner part.
        int i = pos;
        int open = -1;
        int close = -1;
        const int n = textOffset(m.text.size());
        while (i + 4 < n + 1) {
            if (m.text[i] != mark || m.text[i + 1] != mark) {
                ++i;
                continue;
            }
            if (i + 2 >= n || isLineTerminator(m.text[i + 2])) {
                ++i;
                continue;
            }
            // Starting three units on keeps at least one unit between the marks, so "****" is no
            // pair.
            int j = i + 3;
            while (j + 1 < n && !isLineTerminator(m.text[j]) &&
                   !(m.text[j] == mark && m.text[j + 1] == mark))
                ++j;
            if (j + 1 < n && m.text[j] == mark && m.text[j + 1] == mark) {
                open = i;
                close = j;
                break;
            }
            // No closing mark on this line: no later opening on it has one.
            while (j < n && !isLineTerminator(m.text[j])) ++j;
            i = j + 1;
        }
        if (open < 0) return;
        const int end = close + 2;
        if (m.overlaps(open, end, {StyleKind::mono, StyleKind::pre, StyleKind::link}) ||
            touchesWebAddress(m.text, open, end)) {
            // A pair that touches code, a link or a web address stays as typed, since deleting its
            // marks could change an address or a code sample.
            pos = end;
            continue;
        }
        m.replace(close, close + 2, QString());
        m.replace(open, open + 2, QString());
        m.add(kind, open, close - 2);
        pos = close - 2;
    }
}

} // namespace

// Code goes first: the later passes skip whatever overlaps a mono or pre range, so marks inside
// code stay literal. Trimming also goes through replace to keep the offsets right, and the styles
// are tidied last, against the final length.
MarkedText telegramMarkdown(const QString& text, const StyleRanges& ranges) {
    Marked m{text, ranges};
    codeMarks(m);
    pairedMarks(m, QLatin1Char('*'), StyleKind::bold);
    pairedMarks(m, QLatin1Char('_'), StyleKind::italic);
    pairedMarks(m, QLatin1Char('|'), StyleKind::spoiler);
    pairedMarks(m, QLatin1Char('~'), StyleKind::strike);
    int lead = 0;
    while (lead < m.text.size() && (m.text[lead] == QLatin1Char(' ') || m.text[lead] == QLatin1Char('\n'))) ++lead;
    if (lead > 0) m.replace(0, lead, QString());
    int end = textOffset(m.text.size());
    while (end > 0 && (m.text[end - 1] == QLatin1Char(' ') || m.text[end - 1] == QLatin1Char('\n'))) --end;
    if (end < m.text.size()) m.replace(end, textOffset(m.text.size()), QString());
    return {m.text, tidyStyles(m.ranges, textOffset(m.text.size()))};
}

} // namespace tolm
