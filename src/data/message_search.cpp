/*
 * Finds the best prefix match of a query at the word starts of a text, and cuts a short excerpt
 * around it.
 */
#include "data/message_search.h"

#include "content/text_styles.h"

#include <algorithm>

namespace tolm {

namespace {

bool isWordSeparator(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\n' || (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) ||
           (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

} // namespace

std::optional<SearchHighlight> searchHighlightIn(const QString& text, const QString& query) {
    const QString q = trimmedText(query).toLower();
    if (q.isEmpty() || text.isEmpty()) return std::nullopt;
    const QString lower = text.toLower();
    // toLower may change the length of a few characters; compare unit by unit only where it did not.
    const QString& hay = lower.size() == text.size() ? lower : text;
    const int n = textOffset(text.size());
    int best = -1;
    int bestLength = 0;
    for (int i = 0; i < n; ++i) {
        // Matches begin only at the start of the text or after a separator.
        if (i > 0 && !isWordSeparator(text[i - 1])) continue;
        int len = 0;
        while (len < q.size() && i + len < n && hay[i + len].toLower() == q[len]) ++len;
        // Strictly longer, so the earliest of equal matches stays.
        if (len > bestLength) {
            best = i;
            bestLength = len;
        }
    }
    if (best < 0) return std::nullopt;
    // The highlight grows to the end of the word: "morn" in "good morning" matches 4 units at 5
    // and gives 5 to 12.
    int end = best + bestLength;
    while (end < n && !isWordSeparator(text[end])) ++end;
    return SearchHighlight{best, end};
}

QString searchSnippet(const QString& text, const QString& query) {
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line.size() <= 120) return line;
    const auto hit = searchHighlightIn(line, query);
    const int a = hit ? hit->start : 0;
    const int from = std::max(0, a - 12);
    // Up to 12 units stand before the match and at least 108 follow its start, if the line has
    // them: a match at 50 gives 38 to 170.
    const int to = std::min(textOffset(line.size()), 2 * a - from + 108);
    QString out = line.mid(from, to - from);
    if (from > 0) out.prepend(QChar(0x2026));
    return out;
}

} // namespace tolm
