/*
 * Finds mentions in text and proposes people while one is being typed. While typing,
 * mentionQueryOf takes the words between an "@" and the caret, and mentionCandidates filters and
 * orders the people for them. For names typed by hand, usernamesInText finds the pattern and
 * typedMentions resolves it to user ids. mentionSpans works the other way, locating known mentions
 * by their exact text. The functions share no state, and offsets are UTF-16 units with an
 * exclusive end.
 */
#include "content/mentions.h"
#include "content/text_styles.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace tolm {

namespace {

bool isMentionWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// "@" counts as a word character, so "@@sam" holds no separate mention "@sam".
bool isWordCodePoint(char32_t cp) {
    return cp == U'_' || cp == U'@' || QChar::isLetterOrNumber(cp);
}

} // namespace

bool isMentionWordAt(const QString& text, int index) {
    if (index < 0 || index >= text.size()) return false;
    const QChar c = text[index];
    // A letter outside the basic plane takes two units and has to be judged as one code point; a
    // lone half is no letter.
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return isWordCodePoint(QChar::surrogateToUcs4(c, text[index + 1]));
    return isWordCodePoint(c.unicode());
}

bool isMentionWordBefore(const QString& text, int index) {
    if (index <= 0 || index > text.size()) return false;
    const QChar c = text[index - 1];
    if (c.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate())
        return isWordCodePoint(QChar::surrogateToUcs4(text[index - 2], c));
    return isWordCodePoint(c.unicode());
}

// "hi @sam, (@al)" gives "sam" at [3,7) and "al" at [10,13). In "a@b" the "@" follows a letter, so
// nothing matches.
std::vector<UsernameMatch> usernamesInText(const QString& text) {
    std::vector<UsernameMatch> out;
    const int n = textOffset(text.size());
    for (int i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('@')) continue;
        if (i > 0 && !isJsSpace(text[i - 1]) && text[i - 1] != QLatin1Char('(')) continue;
        int j = i + 1;
        while (j < n && j - i - 1 < 32 && isMentionWordChar(text[j])) ++j;
        const int len = j - i - 1;
        if (len < 1) continue;
        if (j < n && isMentionWordChar(text[j])) continue;  // longer than 32
        out.push_back({i, j, text.mid(i + 1, len)});
        // The loop's own step then lands on j, the first unit after the name.
        i = j - 1;
    }
    return out;
}

// Places each mention wherever its text stands as a whole word. Longer texts claim their places
// first, so "@sam lee" wins over "@sam". Of two mentions with the same text, the one listed first
// gets every place.
std::vector<MentionSpan> mentionSpans(const QString& text, const std::vector<Mention>& mentions) {
    std::vector<Mention> unique;
    for (const auto& m : mentions)
        if (std::find(unique.begin(), unique.end(), m) == unique.end()) unique.push_back(m);
    std::stable_sort(unique.begin(), unique.end(),
                     [](const Mention& a, const Mention& b) { return a.text.size() > b.text.size(); });
    std::map<int, MentionSpan> spans;  // by start; never overlapping
    // As stored spans never overlap, only two can collide with [s, e): the first one starting at
    // or after s, and the one before it.
    auto overlaps = [&](int s, int e) {
        auto it = spans.lower_bound(s);
        if (it != spans.end() && it->second.start < e) return true;
        if (it != spans.begin()) {
            --it;
            if (it->second.end > s) return true;
        }
        return false;
    };
    for (const auto& m : unique) {
        if (m.text.isEmpty()) continue;
        int from = 0;
        while (true) {
            const int at = textOffset(text.indexOf(m.text, from));
            if (at < 0) break;
            const int end = at + textOffset(m.text.size());
            if (!isMentionWordBefore(text, at) && !isMentionWordAt(text, end) && !overlaps(at, end))
                spans.emplace(at, MentionSpan{at, end, m});
            from = at + 1;
        }
    }
    std::vector<MentionSpan> out;
    out.reserve(spans.size());
    for (auto& [start, span] : spans) out.push_back(span);
    return out;
}

// Walks back from the caret to the nearest "@" that starts a word; an "@" inside a mail address is
// passed over. The query may hold spaces: "hi @sam le" with the caret at 10 gives at 3 and "sam
// le".
std::optional<MentionQuery> mentionQueryOf(const QString& text, int caret) {
    if (caret < 1 || caret > text.size()) return std::nullopt;
    for (int i = caret - 1; i >= 0; --i) {
        if (text[i] != QLatin1Char('@')) continue;
        if (i == 0 || text[i - 1] == QLatin1Char(' ') || text[i - 1] == QLatin1Char('\n'))
            return MentionQuery{i, text.mid(i + 1, caret - i - 1)};
    }
    return std::nullopt;
}

// The result lists up to five inline bots, then the entry for everyone, then the people. Bots
// match by username only.
std::vector<MentionCandidate> mentionCandidates(const std::vector<MentionCandidate>& people,
                                                const QString& query,
                                                const std::optional<QString>& everyoneName,
                                                const std::vector<MentionCandidate>& inlineBots,
                                                const std::vector<QString>& recent) {
    const QString q = query.toLower();
    // For "Sam Van Dyke", "sa" fits the first word, "van d" the rest and "sam v" the whole name,
    // but "dyke" fits nothing.
    auto fits = [&](const MentionCandidate& c) {
        if (q.isEmpty()) return true;
        if (c.username && c.username->toLower().startsWith(q)) return true;
        const QString name = c.name.toLower();
        const qsizetype space = name.indexOf(QLatin1Char(' '));
        const QString first = space < 0 ? name : name.left(space);
        if (first.startsWith(q)) return true;
        if (space >= 0) {
            QString rest = name.mid(space + 1);
            int lead = 0;
            while (lead < rest.size() && rest[lead].isSpace()) ++lead;
            rest = rest.mid(lead);
            if (!rest.isEmpty() && rest.startsWith(q)) return true;
        }
        if (q.contains(QLatin1Char(' ')) && name.startsWith(q)) return true;
        return false;
    };
    std::vector<MentionCandidate> kept;
    for (const auto& p : people)
        if (fits(p)) kept.push_back(p);
    // Recent people come first only while nothing is typed. Those not in recent share the rank
    // recent.size(), and the stable sort keeps their given order behind the others.
    if (q.isEmpty() && !recent.empty()) {
        std::unordered_map<QString, size_t> rank;
        // emplace keeps the first rank of an id that is listed twice.
        for (size_t i = 0; i < recent.size(); ++i) rank.emplace(recent[i], i);
        auto rankOf = [&](const MentionCandidate& c) {
            auto it = rank.find(c.userId);
            return it == rank.end() ? recent.size() : it->second;
        };
        std::stable_sort(kept.begin(), kept.end(), [&](const MentionCandidate& a, const MentionCandidate& b) {
            return rankOf(a) < rankOf(b);
        });
    }
    std::vector<MentionCandidate> out;
    int bots = 0;
    for (const auto& b : inlineBots) {
        if (bots >= 5) break;
        if (b.username && b.username->toLower().startsWith(q)) {
            out.push_back(b);
            ++bots;
        }
    }
    if (everyoneName &&
        (q.isEmpty() || QStringLiteral("all").startsWith(q) || everyoneName->toLower().startsWith(q)))
        out.push_back({QStringLiteral("*"), *everyoneName, QStringLiteral("all"), std::nullopt});
    out.insert(out.end(), kept.begin(), kept.end());
    return out;
}

// Resolves typed usernames regardless of case. Unknown names are skipped, and each user id appears
// once, with the text first typed for it.
std::vector<Mention> typedMentions(const QString& text, bool allowRoom,
                                   const std::vector<MentionCandidate>& candidates) {
    std::unordered_map<QString, QString> byName;
    for (const auto& c : candidates) {
        if (!c.username || c.userId == QLatin1String("*") || c.userId.startsWith(QLatin1String("#bot:")))
            continue;
        // If two candidates share a username, the later one wins.
        byName[c.username->toLower()] = c.userId;
    }
    std::vector<Mention> out;
    std::set<QString> seen;
    for (const auto& m : usernamesInText(text)) {
        const QString lower = m.username.toLower();
        QString userId;
        // Without allowRoom, "@all" is looked up like any other username.
        if (lower == QLatin1String("all") && allowRoom) {
            userId = QStringLiteral("*");
        } else {
            auto it = byName.find(lower);
            if (it == byName.end()) continue;
            userId = it->second;
        }
        if (!seen.insert(userId).second) continue;
        // The text is kept as typed, because mentionSpans searches for exactly that.
        out.push_back({text.mid(m.start, m.end - m.start), userId});
    }
    return out;
}

QUrl usernameLink(const QString& username) {
    QUrl url;
    url.setScheme(QStringLiteral("vantor-mention"));
    url.setPath(username);
    return url;
}

// Reverses usernameLink; another scheme or an empty path gives none.
std::optional<QString> usernameOfLink(const QUrl& uri) {
    if (uri.scheme() != QLatin1String("vantor-mention")) return std::nullopt;
    const QString path = uri.path();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

} // namespace tolm
