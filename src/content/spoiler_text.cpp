/*
 * Replaces spoiler text in a plain body with braille glyphs, using the formatted body to learn
 * which stretches are hidden. The HTML tree is flattened into shown and hidden segments in reading
 * order, and each is then looked up in the plain body from left to right. When the two bodies do
 * not line up, the text is rebuilt from the segments instead, so that hidden words do not show.
 */
#include "content/spoiler_text.h"

#include "content/html_fragment.h"
#include "content/text_styles.h"

#include <vector>

namespace tolm {

namespace {

struct Segment {
    bool hidden;
    QString text;
};

// A plain body that misses this many shown segments was written in another
// form than its HTML; searching on would only cost time.
constexpr int kMaxMissedSegments = 64;

bool endsWithBreak(const QString& tag) {
    return tag == QLatin1String("p") || tag == QLatin1String("div") || tag == QLatin1String("li") ||
           tag == QLatin1String("blockquote") || tag == QLatin1String("pre");
}

// Walks the tree depth first with its own stack, so deep nesting does not use up the call stack. A
// frame keeps the index of the next child to visit.
std::vector<Segment> collect(const GumboNode* root) {
    std::vector<Segment> segments;
    if (!root || root->type != GUMBO_NODE_ELEMENT) return segments;
    struct SpoilerFrame {
        const GumboNode* node;
        unsigned child;
        bool hidden;
        bool lineAfter;
    };
    std::vector<SpoilerFrame> stack{{root, 0, false, false}};
    while (!stack.empty()) {
        SpoilerFrame& top = stack.back();
        const GumboVector& children = top.node->v.element.children;
        if (top.child >= children.length) {
            if (top.lineAfter) segments.push_back({false, QStringLiteral("\n")});
            stack.pop_back();
            continue;
        }
        // The index advances and hidden is copied before the push below, which may move the frames
        // and leave top dangling.
        const GumboNode* child = static_cast<const GumboNode*>(children.data[top.child++]);
        const bool hidden = top.hidden;
        if (html::isTextNode(child)) {
            segments.push_back({hidden, html::nodeText(child)});
            continue;
        }
        if (child->type != GUMBO_NODE_ELEMENT) continue;
        const QString tag = html::tagName(child);
        // The whole subtree is skipped, since nothing is pushed for it.
        if (tag == QLatin1String("mx-reply") || tag == QLatin1String("script") || tag == QLatin1String("style"))
            continue;
        if (tag == QLatin1String("br")) {
            segments.push_back({false, QStringLiteral("\n")});
            continue;
        }
        // Hiding is inherited: bold text inside a spoiler stays hidden though its own element has
        // no mark.
        stack.push_back({child, 0, hidden || html::hasAttribute(child, "data-mx-spoiler"), endsWithBreak(tag)});
    }
    return segments;
}

QString fromHtml(const std::vector<Segment>& segments) {
    QString joined;
    // Glyphs replace hidden text before spaces are folded, so the spaces inside a spoiler become
    // glyphs too.
    for (const auto& s : segments) joined += s.hidden ? spoilerDots(s.text) : s.text;
    QString out;
    out.reserve(joined.size());
    bool afterBreak = false;
    for (QChar c : joined) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (afterBreak) continue;  // spaces after a line feed go
            if (!out.endsWith(QLatin1Char(' '))) out += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\n')) {
            while (out.endsWith(QLatin1Char(' '))) out.chop(1);  // at most one
            out += c;
            afterBreak = true;
            continue;
        }
        afterBreak = false;
        out += c;
    }
    return trimmedText(out);
}

} // namespace

QString spoilerDots(const QString& text) {
    static const char16_t glyphs[] = {0x280C, 0x2862, 0x2891, 0x2828, 0x2825, 0x282E, 0x2851};
    QString out;
    out.reserve(text.size());
    int k = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair gives one glyph, not two.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        out += QChar(glyphs[k]);
        k = (k + 1) % 7;
    }
    return out;
}

QString maskSpoilers(const QString& plain, const std::optional<QString>& html) {
    // This cheap search spares the parser for most texts. The words may also occur outside an
    // attribute, hence the second test on the parsed segments.
    if (!html || !html->contains(QLatin1String("data-mx-spoiler"))) return plain;
    const html::Fragment fragment(*html);
    const std::vector<Segment> segments = collect(fragment.root());
    bool anyHidden = false;
    for (const auto& s : segments) anyHidden = anyHidden || s.hidden;
    if (!anyHidden) return plain;
    QString out;
    qsizetype copied = 0;
    qsizetype pos = 0;
    int missed = 0;
    for (const auto& s : segments) {
        const QString t = trimmedText(s.text);
        if (t.isEmpty()) continue;
        // Searching from the end of the last match ties repeated words to their own place: in "a b
        // a" with the last "a" hidden, the first one stays readable.
        const qsizetype at = plain.indexOf(t, pos);
        if (at < 0) {
            // One missing hidden segment is enough to rebuild, as its text could otherwise stay
            // visible. Missing shown segments are tolerated up to the limit.
            if (!fragment.truncated() && (s.hidden || ++missed > kMaxMissedSegments)) return fromHtml(segments);
            // The head of a body past the parser's caps is no whole text to
            // show instead: the plain body stays, masked as far as found.
            if (fragment.truncated() && ++missed > kMaxMissedSegments) break;
            continue;
        }
        pos = at + t.size();
        // Only hidden matches write output; the shown text since the last one is copied in one
        // piece.
        if (s.hidden) {
            out += QStringView(plain).mid(copied, at - copied);
            out += spoilerDots(t);
            copied = pos;
        }
    }
    out += QStringView(plain).mid(copied);
    return out;
}

} // namespace tolm
