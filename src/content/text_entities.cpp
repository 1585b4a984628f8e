/*
 * Finds links, e-mail addresses, mentions, hashtags and bot commands in a text and turns them into
 * URLs. The main loop asks one search per pattern for its next candidate, takes the one that
 * starts first, checks it, and goes on behind it. Positions are UTF-16 units with an exclusive
 * end. Hashtags and commands travel as URLs with private schemes, which matching readers turn back
 * into text. The last two functions are a separate, simpler scan for typed web addresses and the
 * trimming of their ends.
 */
#include "content/text_entities.h"

#include "content/mentions.h"
#include "content/text_styles.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace tolm {

namespace {

// Larger than the positions compared with it, so a pattern without a match loses each "starts
// earlier" test without a special case.
constexpr int kNone = 1 << 30;

// An unpaired surrogate is returned as its own value with one unit, so a caller that adds units
// moves forward even on broken text.
char32_t codePointAt(const QString& t, int i, int* units) {
    const QChar c = t[i];
    if (c.isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, t[i + 1]);
    }
    *units = 1;
    return c.unicode();
}

// Needs i of at least 1, as it reads the unit before i.
char32_t codePointBefore(const QString& t, int i) {
    const QChar c = t[i - 1];
    if (c.isLowSurrogate() && i >= 2 && t[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(t[i - 2], c);
    return c.unicode();
}

bool isWordCp(char32_t cp) { return cp == U'_' || QChar::isLetterOrNumber(cp); }

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool isAsciiWord(QChar c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('_'); }

bool isCyrillicLabel(char16_t u) {
    return (u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451;
}
bool isLabelUnit(QChar c) {
    return isAsciiWord(c) || c == QLatin1Char('-') || isCyrillicLabel(c.unicode());
}
// Narrower than a label unit: of the Cyrillic letters only the small "р" and "ф" pass, which is
// what the ending "рф" needs.
bool isTldUnit(QChar c) {
    const char16_t u = c.unicode();
    return isAsciiLetter(c) || isAsciiDigit(c) || u == '-' || u == 0x0440 || u == 0x0444;
}

bool isUnicodeSpace(char16_t u) {
    return QChar::isSpace(u) || u == 0xFEFF || u == 0x180E;
}

// The character allowed right before a mention, hashtag or bot command.
bool isBoundary(QChar c, bool slashCounts) {
    const char16_t u = c.unicode();
    if (isUnicodeSpace(u)) return true;
    switch (u) {
    case '.': case ',': case ':': case ';': case '<': case '>': case '|': case '\'': case '"':
    case '[': case ']': case '{': case '}': case '~': case '!': case '?': case '%': case '^':
    case '(': case ')': case '-': case '+': case '=': case '`': case '*': case 0x10:
    case 0xAB: case 0xBB: case 0x201C: case 0x201D: case 0x2018: case 0x2019: case 0x2026:
        return true;
    case '/':
        return slashCounts;
    default:
        return false;
    }
}

// Surrogates count as an end, so an address stops in front of an emoji.
bool isLinkEnd(char16_t u) {
    return u < 0x20 || u == 0x20 || u == 0x85 || u == 0x9C || u == 0xA0 || (u >= 0x2000 && u <= 0x200A) ||
           u == 0x2028 || u == 0x2029 || u == 0x3000 || u == 0xFFFC || (u >= 0xD800 && u <= 0xDFFF);
}

bool isTrailingPunct(char16_t u) {
    return u == '?' || u == ',' || u == '.' || u == '"' || u == ':' || u == '!' || u == '\'';
}

// Lookbehind of the domain patterns: not after a word character, "$", "-",
// "%", "=" or ".".
bool domainMayStartAt(const QString& t, int s) {
    if (s == 0) return true;
    const char32_t cp = codePointBefore(t, s);
    return !(isWordCp(cp) || cp == U'$' || cp == U'-' || cp == U'%' || cp == U'=' || cp == U'.');
}

// The span includes the boundary character in front and the closing one behind. For " @bob," start
// is 0, end is 6, lead is true and tail is 1, so the mention itself is [1, 5).
struct Match {
    int start = kNone;
    int end = kNone;
    // domain: protocol [g1s, g1e), tld [g3s, g3e); others: lead / tail flags
    int g1s = -1, g1e = -1, g3s = -1, g3e = -1;
    bool lead = false;
    int tail = 0;  // units of the closing non-word character, 0 at the end
    bool found() const { return start != kNone; }
};

// Labels then a top-level label from p; returns the match end or -1.
int hostFrom(const QString& t, int p, int minLabels, int* tldStart, int* tldEnd) {
    const qsizetype n = t.size();
    int labelEnds[11];  // position just after each label's dot
    int k = 0;
    int q = p;
    while (k < 10) {
        int r = q;
        while (r < n && isLabelUnit(t[r])) ++r;
        if (r == q || r >= n || t[r] != QLatin1Char('.')) break;
        labelEnds[k++] = r + 1;
        q = r + 1;
    }
    for (int j = k; j >= minLabels; --j) {
        const int ts = j == 0 ? p : labelEnds[j - 1];
        // A top-level label has 2 to 22 units; a shorter one sends the loop back to an earlier
        // dot.
        int te = ts;
        while (te < n && te - ts < 22 && isTldUnit(t[te])) ++te;
        if (te - ts < 2) continue;
        *tldStart = ts;
        *tldEnd = te;
        int end = te;
        // The colon is taken only with a digit behind it: "ab.com:80" ends at 9, but in "ab.com:
        // 80" the match ends at 6.
        if (end + 1 < n && t[end] == QLatin1Char(':') && isAsciiDigit(t[end + 1])) {
            end += 1;
            while (end < n && isAsciiDigit(t[end])) ++end;
        }
        return end;
    }
    return -1;
}

Match domainAt(const QString& t, int s, bool explicitProtocol) {
    const qsizetype n = t.size();
    Match m;
    int r = s;
    while (r < n && isAsciiLetter(t[r])) ++r;
    const bool hasProtocol = r > s && r + 2 < n && t[r] == QLatin1Char(':') && t[r + 1] == QLatin1Char('/') &&
                             t[r + 2] == QLatin1Char('/');
    int ts = 0, te = 0;
    if (hasProtocol) {
        const int end = hostFrom(t, r + 3, explicitProtocol ? 0 : 1, &ts, &te);
        if (end >= 0) {
            m.start = s;
            m.end = end;
            m.g1s = s;
            m.g1e = r;
            m.g3s = ts;
            m.g3e = te;
            return m;
        }
    }
    if (explicitProtocol) return m;
    const int end = hostFrom(t, s, 1, &ts, &te);
    if (end >= 0) {
        m.start = s;
        m.end = end;
        m.g3s = ts;
        m.g3e = te;
    }
    return m;
}

// Tries positions from left to right, so the first hit is the leftmost, which CachedSearch relies
// on.
Match searchDomain(const QString& t, int from, bool explicitProtocol) {
    for (int s = std::max(from, 0); s < t.size(); ++s) {
        const QChar c = t[s];
        if (!isLabelUnit(c)) continue;  // every match starts with a label or protocol unit
        if (!domainMayStartAt(t, s)) continue;
        Match m = domainAt(t, s, explicitProtocol);
        if (m.found()) return m;
    }
    return {};
}

// After a word run: one non-word character (its units) or the end of the
// text (0); -1 when a word character follows.
int tailAt(const QString& t, int p) {
    if (p >= t.size()) return 0;
    int units = 1;
    const char32_t cp = codePointAt(t, p, &units);
    return isWordCp(cp) ? -1 : units;
}

// A tail of -1 means that a word character follows; the result is then an unfound match rather
// than a shortened name.
Match ended(int s, int end, bool lead, int tail) {
    Match m;
    if (tail < 0) return m;
    m.start = s;
    m.end = end + tail;
    m.lead = lead;
    m.tail = tail;
    return m;
}

// A word run ending at p, then an optional "@" and minSuffix to 32 ASCII word
// characters, then the closing non-word character or the end. Backing off
// inside the suffix cannot help (an ASCII word character would follow), so
// either the whole suffix counts or the match ends before the "@".
Match withSuffix(const QString& t, int s, int p, bool lead, int minSuffix) {
    const qsizetype n = t.size();
    if (p < n && t[p] == QLatin1Char('@')) {
        int q = p + 1;
        while (q < n && q - p - 1 < 32 && isAsciiWord(t[q])) ++q;
        if (q - p - 1 >= minSuffix) {
            // When the suffix does not fit, the "@" becomes the closing character instead.
            // "/start@bot" has a suffix of 3 units where 5 are needed, so just "/start" is
            // matched.
            const Match m = ended(s, q, lead, tailAt(t, q));
            if (m.found()) return m;
        }
    }
    return ended(s, p, lead, tailAt(t, p));
}

// "(^|boundary)" + sigil at s: returns the sigil's position or -1.
int sigilAt(const QString& t, int s, QChar sigil, bool slashCounts, bool* lead) {
    if (s == 0 && t.size() > 0 && t[0] == sigil) {
        *lead = false;
        return 0;
    }
    if (s + 1 < t.size() && isBoundary(t[s], slashCounts) && t[s + 1] == sigil) {
        *lead = true;
        return s + 1;
    }
    return -1;
}

Match hashtagAt(const QString& t, int s) {
    Match m;
    bool lead = false;
    const int hash = sigilAt(t, s, QLatin1Char('#'), true, &lead);
    if (hash < 0) return m;
    const qsizetype n = t.size();
    int p = hash + 1;
    int count = 0;
    // The length is counted in code points, not units. A run longer than 64 is not cut: the tail
    // test then sees another word character and refuses the hashtag.
    while (p < n && count < 64) {
        int units = 1;
        const char32_t cp = codePointAt(t, p, &units);
        if (!isWordCp(cp)) break;
        p += units;
        ++count;
    }
    // "#a" is too short, "#ab" is enough.
    if (count < 2) return m;
    return withSuffix(t, s, p, lead, 1);
}

Match mentionAt(const QString& t, int s) {
    Match m;
    bool lead = false;
    const int at = sigilAt(t, s, QLatin1Char('@'), true, &lead);
    if (at < 0) return m;
    const qsizetype n = t.size();
    int p = at + 1;
    while (p < n && p - at - 1 < 32 && isAsciiWord(t[p])) ++p;
    if (p - at - 1 < 1) return m;
    // The tail test also knows non-ASCII letters, so a name running straight into a Cyrillic
    // letter is refused whole.
    return ended(s, p, lead, tailAt(t, p));
}

Match botCommandAt(const QString& t, int s) {
    Match m;
    bool lead = false;
    // A slash is no boundary here, so the second slash of "//host" does not start a command.
    const int slash = sigilAt(t, s, QLatin1Char('/'), false, &lead);
    if (slash < 0) return m;
    const qsizetype n = t.size();
    int p = slash + 1;
    while (p < n && p - slash - 1 < 64 && isAsciiWord(t[p])) ++p;
    if (p - slash - 1 < 1) return m;
    return withSuffix(t, s, p, lead, 5);
}

template <class F>
Match searchSimple(const QString& t, int from, QChar sigil, F at) {
    // A match starts at the sigil (only at 0) or one unit before it.
    for (int i = std::max(from, 0); i < t.size(); ++i) {
        if (t[i] != sigil) continue;
        if (i == 0) {
            Match m = at(t, 0);
            if (m.found()) return m;
            continue;
        }
        // The boundary character has to lie inside the searched range too. Callers therefore
        // resume at the end of an entity without its tail: in "@ab @cd" the search resumes at 3,
        // where the space still serves the second mention.
        if (i - 1 < from) continue;
        Match m = at(t, i - 1);
        if (m.found()) return m;
    }
    return {};
}

// A search whose answer is kept while later searches start no later than it.
struct CachedSearch {
    int from = -1;
    Match result;
    template <class F>
    const Match& get(int start, F search) {
        if (from < 0 || start < from || (result.found() && start > result.start)) {
            from = start;
            result = search(start);
        } else if (start >= from) {
            from = start;  // same answer: nothing starts in [from, result.start)
        }
        return result;
    }
};

// Built once, on the first call. The entries are lower case, so callers have to lower the label
// before looking it up.
const QSet<QString>& validTlds() {
    static const QSet<QString> set = [] {
        const char* const tlds =
            "ac ad ae af ag ai al am an ao aq ar as at au aw ax az ba bb bd be bf bg bh bi bj bm bn bo br bs bt "
            "bv bw by bz ca cc cd cf cg ch ci ck cl cm cn co cr cu cv cx cy cz de dj dk dm do dz ec ee eg eh er "
            "es et eu fi fj fk fm fo fr ga gd ge gf gg gh gi gl gm gn gp gq gr gs gt gu gw gy hk hm hn hr ht hu "
            "id ie il im in io iq ir is it je jm jo jp ke kg kh ki km kn kp kr kw ky kz la lb lc li lk lr ls lt "
            "lu lv ly ma mc md me mg mh mk ml mm mn mo mp mq mr ms mt mu mv mw mx my mz na nc ne nf ng ni nl no "
            "np nr nu nz om pa pe pf pg ph pk pl pm pn pr ps pt pw py qa re ro ru rs rw sa sb sc sd se sg sh si "
            "sj sk sl sm sn so sr ss st su sv sx sy sz tc td tf tg th tj tk tl tm tn to tp tr tt tv tw tz ua ug "
            "uk um us uy uz va vc ve vg vi vn vu wf ws ye yt yu za zm zw "
            "arpa aero asia biz cat com coop info int jobs mobi museum name net org post pro tel travel xxx edu "
            "gov mil local "
            "xn--lgbbat1ad8j xn--54b7fta0cc xn--fiqs8s xn--fiqz9s xn--wgbh1c xn--node xn--j6w193g xn--h2brj9c "
            "xn--mgbbh1a71e xn--fpcrj9c3d xn--gecrj9c xn--s9brj9c xn--xkc2dl3a5ee0h xn--45brj9c xn--mgba3a4f16a "
            "xn--mgbayh7gpa xn--80ao21a xn--mgbx4cd0ab xn--l1acc xn--mgbc0a9azcg xn--mgb9awbf xn--mgbai9azgqp6j "
            "xn--ygbi2ammx xn--wgbl6a xn--p1ai xn--mgberp4a5d4ar xn--90a3ac xn--yfro4i67o xn--clchc0ea0b2g2a9gcd "
            "xn--3e0b707e xn--fzc2c9e2c xn--xkc2al3hye2a xn--mgbtf8fl xn--kprw13d xn--kpry57d xn--o3cw4h "
            "xn--pgbs0dh xn--j1amh xn--mgbaam7a8h xn--mgb2ddes xn--ogbpf8fl";
        QSet<QString> s;
        for (const QString& w : QString::fromLatin1(tlds).split(QLatin1Char(' '), Qt::SkipEmptyParts)) s.insert(w);
        // Added apart from the list because Latin-1 has no Cyrillic letters.
        s.insert(QStringLiteral("рф"));
        return s;
    }();
    return set;
}

// No protocol is valid here; such a host is then judged by its top-level label. Expects lower
// case.
bool isValidProtocol(const QString& p) {
    return p.isEmpty() || p == QLatin1String("itmss") || p == QLatin1String("http") ||
           p == QLatin1String("https") || p == QLatin1String("ftp") || p == QLatin1String("tg");
}

// Walks on from the end of the host and returns where the link ends. Open brackets are kept on a
// stack, so a closing one belongs to the link only if its partner does: in "(ab.com/a)" the link
// ends before the ")".
int extendAddress(const QString& t, int p) {
    const int n = textOffset(t.size());
    std::vector<int> stack;
    while (p < n) {
        char16_t u = t[p].unicode();
        if (isLinkEnd(u)) return p;
        if (isTrailingPunct(u)) {
            int q = p + 1;
            while (q < n && isTrailingPunct(t[q].unicode())) ++q;
            // Punctuation stays only when more of the address follows: "/a.b" is kept whole,
            // "/a?!" ends after the "a".
            if (q >= n || isLinkEnd(t[q].unicode())) return p;
            p = q;
            // The unit after the punctuation is read again, so that a bracket there still reaches
            // the stack.
            u = t[p].unicode();
        }
        if (u == '(' || u == '[' || u == '{' || u == '<') {
            stack.push_back(p);
        } else if (u == ')' || u == ']' || u == '}' || u == '>') {
            if (stack.empty()) return p;
            const int open = stack.back();
            stack.pop_back();
            const char16_t o = t[open].unicode();
            const bool matches = (u == ')' && o == '(') || (u == ']' && o == '[') || (u == '}' && o == '{') ||
                                 (u == '>' && o == '<');
            // A wrong partner ends the link in front of the opening bracket, dropping what was
            // inside: "/a(b]c" keeps "/a".
            if (!matches) return open;
        }
        ++p;
    }
    return n;
}

bool asciiDigitsOnly(const QString& t, int from, int to) {
    if (from < to && t[from] == QLatin1Char('#')) ++from;  // "^#?\d+$"
    if (from >= to) return false;
    for (int i = from; i < to; ++i)
        if (!isAsciiDigit(t[i])) return false;
    return true;
}

} // namespace

QString FoundEntity::toString() const {
    // Indexed by the numeric value of the kind, so the order has to follow TextEntityKind.
    static const char* const names[] = {"url", "email", "mention", "hashtag", "botCommand"};
    return QStringLiteral("FoundEntity(") + QLatin1String(names[static_cast<int>(kind)]) + QStringLiteral(", ") +
           QString::number(start) + QStringLiteral(", ") + QString::number(end) + QLatin1Char(')');
}

std::vector<FoundEntity> findTextEntities(const QString& text, bool botCommands) {
    std::vector<FoundEntity> out;
    const qsizetype n = text.size();
    // offset is the end of the text already settled, matchOffset the place where searches start.
    // They part when a host is refused. With the local part "my.box" before an "@", the host match
    // [0, 6) has the unknown label "box", so matchOffset becomes 6 while offset stays 0, and the
    // e-mail test can still reach back to 0.
    int offset = 0;
    int matchOffset = 0;
    // Moves only the mention search past refused names; the other patterns may still match in that
    // stretch.
    int mentionSkip = 0;
    CachedSearch domainS, explicitS, hashtagS, mentionS, botS;
    auto domainSearch = [&](int from) { return searchDomain(text, from, false); };
    auto explicitSearch = [&](int from) { return searchDomain(text, from, true); };
    auto hashtagSearch = [&](int from) { return searchSimple(text, from, QLatin1Char('#'), hashtagAt); };
    auto mentionSearch = [&](int from) {
        if (from > n) return Match{};
        return searchSimple(text, from, QLatin1Char('@'), mentionAt);
    };
    auto botSearch = [&](int from) { return searchSimple(text, from, QLatin1Char('/'), botCommandAt); };

    while (offset < n) {
        Match domain = domainS.get(matchOffset, domainSearch);
        const Match explicitDomain = explicitS.get(matchOffset, explicitSearch);
        const Match hashtag = hashtagS.get(matchOffset, hashtagSearch);
        Match mention = mentionS.get(std::max(mentionSkip, matchOffset), mentionSearch);
        const Match bot = botCommands ? botS.get(matchOffset, botSearch) : Match{};

        int hs = kNone, he = kNone;
        bool hashtagIgnored = false;
        if (hashtag.found()) {
            // From here on the positions are those of the entity itself, without its boundary and
            // closing characters.
            hs = hashtag.start + (hashtag.lead ? 1 : 0);
            he = hashtag.end - hashtag.tail;
            // "#123" is treated as a number, not a hashtag.
            hashtagIgnored = asciiDigitsOnly(text, hs + 1, he);
        }
        int ms = kNone, me = kNone;
        bool mentionIgnored = false;
        if (mention.found()) {
            auto bounds = [&](const Match& m) {
                ms = m.start + (m.lead ? 1 : 0);
                me = m.end - m.tail;
            };
            // A name has to start with a letter and must not end with an underscore, so "@1ab" and
            // "@ab_" are refused.
            auto valid = [&]() { return isAsciiLetter(text[ms + 1]) && (isAsciiWord(text[me - 1]) && text[me - 1] != QLatin1Char('_')); };
            bounds(mention);
            // Looks for the next usable mention at once, so that a refused one does not compete
            // for the earliest start. When none is left, the last refused one stays as the
            // candidate, marked as ignored.
            while (!valid()) {
                mentionSkip = me;
                const Match again = mentionS.get(std::max(mentionSkip, matchOffset), mentionSearch);
                if (!again.found()) {
                    mentionIgnored = true;
                    break;
                }
                mention = again;
                bounds(mention);
            }
        }
        int bs = kNone, be = kNone;
        if (bot.found()) {
            bs = bot.start + (bot.lead ? 1 : 0);
            be = bot.end - bot.tail;
        }
        if (!domain.found() && !explicitDomain.found() && !hashtag.found() && !mention.found() && !bot.found())
            break;
        // Wins when a dotless host with a protocol comes before the next dotted one; on equal
        // starts the general match is kept.
        if (explicitDomain.start < domain.start) domain = explicitDomain;
        const int ds = domain.start;

        FoundEntity entity;
        if (ms < hs && ms < ds && ms < bs) {
            if (mentionIgnored) {
                // An ignored candidate is passed over whole, and offset moves too, so a later
                // e-mail cannot reach back into it.
                offset = matchOffset = me;
                continue;
            }
            entity = {TextEntityKind::mention, ms, me};
        } else if (hs < ds && hs < bs) {
            if (hashtagIgnored) {
                offset = matchOffset = he;
                continue;
            }
            entity = {TextEntityKind::hashtag, hs, he};
        } else if (bs < ds) {
            entity = {TextEntityKind::botCommand, bs, be};
        } else {
            if (!domain.found()) break;
            const QString protocol =
                domain.g1s >= 0 ? text.mid(domain.g1s, domain.g1e - domain.g1s).toLower() : QString();
            const QString tld = text.mid(domain.g3s, domain.g3e - domain.g3s).toLower();
            // The distance of 2 leaves room for the "@" and at least one unit before it.
            if (protocol.isEmpty() && ds >= offset + 2 && text[ds - 1] == QLatin1Char('@')) {
                // e-mail: "[a-zA-Z\-_\.0-9]{1,256}$" within [offset, ds - 1)
                const int at = ds - 1;
                int b = at;
                auto inClass = [](QChar c) {
                    return isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                           c == QLatin1Char('.');
                };
                while (b > offset && at - b < 256 && inClass(text[b - 1])) --b;
                // With nothing usable before the "@", the host is still tried as a plain link
                // below. An e-mail is accepted without asking the list of top-level labels.
                if (b < at) {
                    entity = {TextEntityKind::email, b, domain.end};
                    out.push_back(entity);
                    offset = matchOffset = entity.end;
                    continue;
                }
            }
            const bool protocolOk = isValidProtocol(protocol);
            // A protocol makes any ending acceptable. A bare host needs a listed one, which keeps
            // "file.txt" from becoming a link.
            const bool tldOk = !protocol.isEmpty() || validTlds().contains(tld);
            if (!protocolOk || !tldOk) {
                matchOffset = domain.end;
                continue;
            }
            const int end = extendAddress(text, domain.end);
            // Behind the host only "/" or "?" may carry the address on. "ab.com, x" gives a link
            // ending at 6, because the comma is trailing punctuation; in "ab.com,x" the address
            // would run on through the comma, so the candidate is refused.
            if (end > domain.end && text[domain.end] != QLatin1Char('/') && text[domain.end] != QLatin1Char('?')) {
                matchOffset = domain.end;
                continue;
            }
            entity = {TextEntityKind::url, ds, end};
        }
        out.push_back(entity);
        offset = matchOffset = entity.end;
    }
    return out;
}

std::optional<QUrl> entityTarget(const FoundEntity& entity, const QString& text) {
    // Rejects empty and out-of-range spans, as when the entity was found in a longer text.
    if (entity.start < 0 || entity.end > text.size() || entity.start >= entity.end) return std::nullopt;
    const QString t = text.mid(entity.start, entity.end - entity.start);
    switch (entity.kind) {
    case TextEntityKind::url: {
        int i = 0;
        while (i < t.size() && isAsciiLetter(t[i])) ++i;
        // A host without a scheme gets https. The check asks for letters followed by "://", so the
        // port colon in "ab.com:80" is not taken for a scheme.
        const bool hasScheme = i > 0 && t.mid(i, 3) == QLatin1String("://");
        const QUrl url(hasScheme ? t : QStringLiteral("https://") + t, QUrl::TolerantMode);
        if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
        return url;
    }
    case TextEntityKind::email: {
        const QUrl url(QStringLiteral("mailto:") + t, QUrl::TolerantMode);
        if (!url.isValid()) return std::nullopt;
        return url;
    }
    case TextEntityKind::mention:
        return usernameLink(t.startsWith(QLatin1Char('@')) ? t.mid(1) : t);
    case TextEntityKind::hashtag:
        return hashtagLink(t);
    case TextEntityKind::botCommand:
        return botCommandLink(t);
    }
    return std::nullopt;
}

QUrl hashtagLink(const QString& text) {
    QUrl url;
    url.setScheme(QStringLiteral("vantor-hashtag"));
    // DecodedMode takes the text literally, so a "%" in it is not read as an escape. hashtagOfLink
    // decodes fully and puts the "#" back: "#ab" is stored as "ab" and read as "#ab".
    url.setPath(text.startsWith(QLatin1Char('#')) ? text.mid(1) : text, QUrl::DecodedMode);
    return url;
}

QUrl botCommandLink(const QString& text) {
    QUrl url;
    url.setScheme(QStringLiteral("vantor-command"));
    // Unlike the hashtag's sign, the leading slash stays in the path, so botCommandOfLink returns
    // the path unchanged.
    url.setPath(text, QUrl::DecodedMode);
    return url;
}

std::optional<QString> hashtagOfLink(const QUrl& link) {
    if (link.scheme() != QLatin1String("vantor-hashtag")) return std::nullopt;
    const QString path = link.path(QUrl::FullyDecoded);
    if (path.isEmpty()) return std::nullopt;
    return QStringLiteral("#") + path;
}

std::optional<QString> botCommandOfLink(const QUrl& link) {
    if (link.scheme() != QLatin1String("vantor-command")) return std::nullopt;
    const QString path = link.path(QUrl::FullyDecoded);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::vector<TextStretch> webAddressStretches(const QString& text, bool withWww) {
    std::vector<TextStretch> out;
    const qsizetype n = text.size();
    auto stops = [](QChar c) {
        const char16_t u = c.unicode();
        return u == '<' || u == '>' || u == '"' || (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 ||
               u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
               u == 0x205F || u == 0x3000 || u == 0xFEFF;
    };
    auto lower = [](QChar c) { return c.toLower().unicode(); };
    for (int i = 0; i < n;) {
        int body = -1;
        const char16_t c = lower(text[i]);
        if (c == 'h' && i + 6 < n && lower(text[i + 1]) == 't' && lower(text[i + 2]) == 't' &&
            lower(text[i + 3]) == 'p') {
            int j = i + 4;
            if (lower(text[j]) == 's') ++j;
            if (j + 2 < n && text[j] == QLatin1Char(':') && text[j + 1] == QLatin1Char('/') &&
                text[j + 2] == QLatin1Char('/'))
                body = j + 3;
        } else if (withWww && c == 'w' && i + 4 < n && lower(text[i + 1]) == 'w' && lower(text[i + 2]) == 'w' &&
                   text[i + 3] == QLatin1Char('.')) {
            body = i + 4;
        }
        // A bare prefix is no address; at least one unit has to follow it.
        if (body < 0 || body >= n || stops(text[body])) {
            ++i;
            continue;
        }
        int e = body;
        while (e < n && !stops(text[e])) ++e;
        out.push_back({i, e});
        // Resuming at the end keeps stretches from overlapping, even when one address contains
        // another.
        i = e;
    }
    return out;
}

int trimmedWebAddressEnd(const QString& text, int start, int end) {
    // Bracket balance of the whole stretch, updated as units are dropped.
    std::array<int, 3> opens{0, 0, 0}, closes{0, 0, 0};
    auto bracket = [](char16_t u, bool* closing) -> int {
        switch (u) {
        case '(': *closing = false; return 0;
        case '[': *closing = false; return 1;
        case '{': *closing = false; return 2;
        case ')': *closing = true; return 0;
        case ']': *closing = true; return 1;
        case '}': *closing = true; return 2;
        default: return -1;
        }
    };
    for (int i = start; i < end; ++i) {
        bool closing = false;
        const int b = bracket(text[i].unicode(), &closing);
        if (b >= 0) (closing ? closes : opens)[b]++;
    }
    while (end > start) {
        const char16_t u = text[end - 1].unicode();
        if (u == '.' || u == ',' || u == ';' || u == ':' || u == '!' || u == '?' || u == '\'' || u == '"' ||
            u == '*' || u == 0xBB) {
            --end;
            continue;
        }
        bool closing = false;
        const int b = bracket(u, &closing);
        if (b >= 0 && closing && opens[b] < closes[b]) {
            // The count has to follow each dropped bracket, or balanced ones would be removed as
            // well.
            closes[b]--;
            --end;
            continue;
        }
        break;
    }
    return end;
}

} // namespace tolm
