/*
 * Turns a message's text, style ranges, mentions and custom emoji into a plain body and, when
 * something needs markup, an HTML body. messageMarkup first settles the text and its ranges, since
 * every later offset refers to that final text. It then cuts the text at each place where a style
 * or mention starts or ends, and walks the pieces from left to right. The cursors and the stack of
 * open tags carry over from piece to piece, so the walk must not go backwards. Both bodies are
 * written in the same pass, character by character.
 */
#include "content/message_markup.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace tolm {

namespace {

// One element to be opened around a piece of text. The open string also serves as its identity:
// two tags with equal open strings count as the same element when pieces are compared.
struct Tag {
    QString open;
    QString close;
    bool codeBlock = false;
};

// For text between tags only: double quotes pass through unchanged, so attribute values need
// escapeAttribute.
QString escapeText(QChar c) {
    switch (c.unicode()) {
    case '&': return QStringLiteral("&amp;");
    case '<': return QStringLiteral("&lt;");
    case '>': return QStringLiteral("&gt;");
    default: return QString(c);
    }
}

// Single quotes are not escaped, so the result belongs inside double-quoted attributes.
QString escapeAttribute(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Walks ranges of one kind, sorted and not overlapping, with ascending
// positions.
struct Cursor {
    // Not owned: these point into the range vector of messageMarkup, which must outlive them
    // unchanged.
    std::vector<const StyleRange*> ranges;
    size_t at = 0;
    // Ends are exclusive. With ranges 2 to 5 and 7 to 9, position 4 gives the first, 5 gives null
    // and 7 gives the second. Ranges passed over are never looked at again.
    const StyleRange* covering(int p) {
        while (at < ranges.size() && ranges[at]->end <= p) ++at;
        // Tidy ranges of one kind do not overlap; the first that covers counts.
        if (at < ranges.size() && ranges[at]->start <= p) return ranges[at];
        return nullptr;
    }
};

} // namespace

QString matrixPermalinkHost() { return QStringLiteral("matrix.to"); }

// Gives the fully encoded address, or nothing for a missing, blank or invalid one and for any
// scheme outside the four below. "example.org" has no scheme, so it is refused.
std::optional<QString> linkAddressOf(const std::optional<QString>& url) {
    if (!url) return std::nullopt;
    const QString t = trimmedText(*url);
    if (t.isEmpty()) return std::nullopt;
    const QUrl parsed(t, QUrl::TolerantMode);
    if (!parsed.isValid()) return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto") &&
        scheme != QLatin1String("tg"))
        return std::nullopt;
    // The prefix test covers https too; mailto and tg addresses need no host.
    if (scheme.startsWith(QLatin1String("http")) && parsed.host().isEmpty()) return std::nullopt;
    return parsed.toString(QUrl::FullyEncoded);
}

MessageMarkup messageMarkup(const QString& input, const EmojiMap& emoji, bool markdown,
                            const std::vector<Mention>& mentions, const StyleRanges& styles) {
    QString text = input;
    StyleRanges ranges = tidyStyles(styles, textOffset(text.size()));
    if (markdown) {
        MarkedText marked = telegramMarkdown(text, ranges);
        text = std::move(marked.text);
        ranges = std::move(marked.ranges);
    }
    {
        // A link with an unusable address loses only its range; its words stay in the text. The
        // others carry the encoded address from here on.
        StyleRanges kept;
        for (const auto& r : ranges) {
            if (r.kind == StyleKind::link) {
                auto address = linkAddressOf(r.url);
                if (!address) continue;
                kept.push_back({r.kind, r.start, r.end, *address});
            } else {
                kept.push_back(r);
            }
        }
        ranges = std::move(kept);
    }
    const std::vector<MentionSpan> spans = mentionSpans(text, mentions);
    // Measured again because the markdown step may have replaced the text.
    const int length = textOffset(text.size());

    // Marks line breaks that touch a quote or code block from outside. The block element already
    // starts and ends a line, so a <br> there would show an extra one. In "a\nbc\nd" with a quote
    // from 2 to 4, the breaks at 1 and 4 are marked.
    std::vector<bool> breakAt(static_cast<size_t>(length) + 1, false);
    for (const auto& r : ranges) {
        if (r.kind != StyleKind::quote && r.kind != StyleKind::pre) continue;
        if (r.start > 0 && text[r.start - 1] == QLatin1Char('\n')) breakAt[r.start - 1] = true;
        if (r.end < length && text[r.end] == QLatin1Char('\n')) breakAt[r.end] = true;
    }

    MessageMarkup result;
    for (const auto& s : spans) {
        // The user id "*" means the whole room. Other ids are listed once each, in order of first
        // appearance.
        if (s.mention.userId == QLatin1String("*")) result.room = true;
        else if (std::find(result.userIds.begin(), result.userIds.end(), s.mention.userId) == result.userIds.end())
            result.userIds.push_back(s.mention.userId);
    }

    // Starting with 0 and length covers unstyled text as well. Between two neighbouring bounds the
    // set of covering ranges cannot change, so testing the first position of a piece is enough.
    std::vector<int> bounds{0, length};
    for (const auto& r : ranges) {
        bounds.push_back(r.start);
        bounds.push_back(r.end);
    }
    for (const auto& s : spans) {
        bounds.push_back(s.start);
        bounds.push_back(s.end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    std::array<Cursor, 9> cursors;
    for (const auto& r : ranges) cursors[static_cast<size_t>(r.kind)].ranges.push_back(&r);
    for (auto& c : cursors)
        std::stable_sort(c.ranges.begin(), c.ranges.end(),
                         [](const StyleRange* a, const StyleRange* b) { return a->start < b->start; });
    size_t spanAt = 0;

    std::unordered_map<char16_t, const CustomEmoji*> emojiOf;
    // Emoji are matched one UTF-16 unit at a time, so longer keys are left out.
    for (const auto& [key, value] : emoji)
        if (key.size() == 1) emojiOf.emplace(key[0].unicode(), &value);

    // A mention alone calls for HTML, even a room mention, which adds no tag.
    bool formatted = !spans.empty();
    QString plain;
    QString html;
    plain.reserve(length);
    html.reserve(length + length / 4);
    std::vector<Tag> stack;
    const QString permalink = QStringLiteral("https://") + matrixPermalinkHost() + QStringLiteral("/#/");

    auto kindCursor = [&](StyleKind k) -> Cursor& { return cursors[static_cast<size_t>(k)]; };

    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
        const int p = bounds[b];
        const int q = bounds[b + 1];
        if (p < 0 || p >= length) continue;
        // Tags are gathered outermost first in a fixed order: quote, code block, anchor, inline
        // styles.
        std::vector<Tag> tags;
        if (kindCursor(StyleKind::quote).covering(p))
            tags.push_back({QStringLiteral("<blockquote>"), QStringLiteral("</blockquote>")});
        if (const StyleRange* pre = kindCursor(StyleKind::pre).covering(p)) {
            const QString open = pre->url && !pre->url->isEmpty()
                                     ? QStringLiteral("<pre><code class=\"language-") + escapeAttribute(*pre->url) +
                                           QStringLiteral("\">")
                                     : QStringLiteral("<pre><code>");
            tags.push_back({open, QStringLiteral("</code></pre>"), true});
        }
        while (spanAt < spans.size() && spans[spanAt].end <= p) ++spanAt;
        const MentionSpan* span =
            spanAt < spans.size() && spans[spanAt].start <= p ? &spans[spanAt] : nullptr;
        const StyleRange* link = kindCursor(StyleKind::link).covering(p);
        // Anchors cannot nest, so a user mention wins over a link at the same place. A room
        // mention has no address of its own and lets the link through.
        if (span && span->mention.userId != QLatin1String("*")) {
            tags.push_back({QStringLiteral("<a href=\"") + permalink + escapeAttribute(span->mention.userId) +
                                QStringLiteral("\">"),
                            QStringLiteral("</a>")});
        } else if (link) {
            tags.push_back({QStringLiteral("<a href=\"") + escapeAttribute(link->url.value_or(QString())) +
                                QStringLiteral("\">"),
                            QStringLiteral("</a>")});
        }
        static const std::pair<StyleKind, const char*> inlineTags[] = {
            {StyleKind::bold, "b"},      {StyleKind::italic, "i"},  {StyleKind::underline, "u"},
            {StyleKind::strike, "del"}, {StyleKind::spoiler, ""}, {StyleKind::mono, "code"}};
        for (const auto& [kind, name] : inlineTags) {
            if (!kindCursor(kind).covering(p)) continue;
            if (kind == StyleKind::spoiler)
                tags.push_back({QStringLiteral("<span data-mx-spoiler>"), QStringLiteral("</span>")});
            else
                tags.push_back({QStringLiteral("<") + QLatin1String(name) + QLatin1Char('>'),
                                QStringLiteral("</") + QLatin1String(name) + QLatin1Char('>')});
        }
        // Keeps the shared outer tags open and closes the rest, so overlapping styles still nest
        // properly. Bold 0 to 4 and italic 2 to 6 over "abcdef" give <b>ab<i>cd</i></b><i>ef</i>.
        size_t k = 0;
        while (k < stack.size() && k < tags.size() && stack[k].open == tags[k].open) ++k;
        while (stack.size() > k) {
            html += stack.back().close;
            stack.pop_back();
        }
        for (size_t i = k; i < tags.size(); ++i) {
            formatted = true;
            html += tags[i].open;
            stack.push_back(tags[i]);
        }
        // Inside a code block a raw line break is shown as written; elsewhere HTML would fold it
        // into a space, hence <br>.
        bool codeMode = false;
        for (const auto& t : stack) codeMode = codeMode || t.codeBlock;
        for (int i = p; i < q && i < length; ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('\n')) {
                plain += c;
                // Only the HTML drops this break; the plain body has just received it.
                if (breakAt[i]) continue;
                html += codeMode ? QStringLiteral("\n") : QStringLiteral("<br>");
                continue;
            }
            auto e = emojiOf.find(c.unicode());
            if (e != emojiOf.end()) {
                const CustomEmoji& ce = *e->second;
                plain += ce.alt;
                // Without a usable address the alt text stands in for the image, and that alone
                // does not call for HTML.
                if (auto address = mxcAddressOf(ce.address)) {
                    formatted = true;
                    const QString alt = escapeAttribute(ce.alt);
                    html += QStringLiteral("<img data-mx-emoticon src=\"") + *address + QStringLiteral("\" alt=\"") +
                            alt + QStringLiteral("\" title=\"") + alt +
                            QStringLiteral("\" height=\"32\" width=\"32\"");
                    if (auto id = telegramEmojiIdOf(ce.telegramId))
                        html += QStringLiteral(" data-vantor-tg-emoji=\"") + *id + QLatin1Char('"');
                    html += QLatin1Char('>');
                } else {
                    for (QChar a : ce.alt) html += a == QLatin1Char('\n') ? QStringLiteral("<br>") : escapeText(a);
                }
                continue;
            }
            plain += c;
            html += escapeText(c);
        }
    }
    while (!stack.empty()) {
        html += stack.back().close;
        stack.pop_back();
    }
    result.plain = plain;
    // With no tag, mention or image, html is not assigned and the plain body carries the whole
    // message.
    if (formatted) result.html = html;
    return result;
}

} // namespace tolm
