/*
 * Turns message HTML or plain text into styled runs, and runs into quote and plain blocks.
 * HtmlWalker goes through the parsed tree and hands text to RunWriter, setting its quote and code
 * depths and its list prefix on the way. RunWriter folds white space, finds links in unlinked text
 * and holds block breaks back until more content comes. Plain bodies skip both through
 * linkifyText, which keeps their white space. A run with the bar style has no text and marks its
 * line as quoted; textBlocks reads these marks and takes them out. A writer is finished once, at
 * the end, because finish moves its runs away.
 */
#include "content/message_html.h"

#include "content/html_fragment.h"
#include "content/mentions.h"
#include "content/text_entities.h"
#include "content/text_styles.h"

#include <algorithm>

namespace tolm {

namespace {

// A link's place in the searched text, as a half-open range of UTF-16 units.
struct LinkPart {
    int start;
    int end;
    QUrl link;
};

// Desktop rules take links from the entity finder and leave out entities without a target.
// Otherwise web addresses and usernames are found separately and merged into one ordered list
// without overlaps, because the callers slice the text between links from left to right.
std::vector<LinkPart> findLinks(const QString& text, LinkRules rules) {
    std::vector<LinkPart> links;
    if (rules.desktop) {
        for (const FoundEntity& e : findTextEntities(text, rules.botCommands)) {
            if (auto target = entityTarget(e, text)) links.push_back({e.start, e.end, *target});
        }
        return links;
    }
    std::vector<LinkPart> web;
    for (const TextStretch& s : webAddressStretches(text, false)) {
        const int end = trimmedWebAddressEnd(text, s.start, s.end);
        // Trimming can leave nothing of a stretch.
        if (end <= s.start) continue;
        const QUrl url(text.mid(s.start, end - s.start), QUrl::TolerantMode);
        if (url.isValid() && !url.host().isEmpty()) web.push_back({s.start, end, url});
    }
    // This is a copy: web stays as it is for the overlap check while links grows.
    links = web;
    size_t w = 0;
    // w moves forward along with the usernames, past the addresses that end before the name. With
    // an address at 0 to 20, a name at 12 to 18 is left out.
    for (const UsernameMatch& m : usernamesInText(text)) {
        while (w < web.size() && web[w].end <= m.start) ++w;
        if (w < web.size() && web[w].start < m.end) continue;  // inside a web address
        links.push_back({m.start, m.end, usernameLink(m.username)});
    }
    std::stable_sort(links.begin(), links.end(), [](const LinkPart& a, const LinkPart& b) { return a.start < b.start; });
    std::vector<LinkPart> out;
    int lastEnd = 0;
    for (auto& l : links) {
        // Ends are exclusive, so after a link at 0 to 5 one starting at 5 stays and one starting
        // at 4 is dropped.
        if (l.start < lastEnd) continue;
        lastEnd = l.end;
        out.push_back(std::move(l));
    }
    return out;
}

// The white space that HTML folds. A no-break space is not in the list, so writeText does not fold
// it.
bool isCollapsible(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

// Collects runs under a cap on their total text. Line breaks come in two kinds: lineBreak writes
// one at once, while askBreaks notes how many must stand before the next content. Looking back
// over the output stops at a bar run, so a quoted line is never joined to what precedes its bar.
class RunWriter {
public:
    explicit RunWriter(LinkRules rules) : rules_(rules) {}

    // Depths are counts and not flags, so the end of an inner quote or code block leaves the outer
    // one in force.
    int quoteDepth = 0;
    int codeDepth = 0;
    // The marker of the open list item, held until its first content is written.
    std::optional<QString> prefix;

    // Text goes one of three ways: preformatted text keeps its line feeds and spaces, inline code
    // keeps its spaces but not its line feeds, and other text is folded and searched for links.
    // Neither kind of code is searched.
    void writeText(const QString& text, const RunStyle& s) {
        if (full_) return;
        if (codeDepth >= 1) {
            const QStringList parts = text.split(QLatin1Char('\n'));
            for (int i = 0; i < parts.size(); ++i) {
                if (i > 0) append(QStringLiteral("\n"), s);
                // Lines are written one by one because writeContent adds the quote bar and the
                // list marker at a line start.
                if (!parts[i].isEmpty()) writeContent(parts[i], s);
            }
            return;
        }
        if (s.code) {
            QString t = text;
            for (QChar& c : t)
                if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f'))
                    c = QLatin1Char(' ');
            // White space alone in inline code would draw as an empty code mark, so it is dropped.
            if (leadingSpaceCount(t) == t.size()) return;
            writeContent(t, s);
            return;
        }
        QString t;
        t.reserve(text.size());
        bool inSpace = false;
        for (QChar c : text) {
            if (isCollapsible(c)) {
                if (!inSpace) t += QLatin1Char(' ');
                inSpace = true;
            } else {
                t += c;
                inSpace = false;
            }
        }
        // Folding also works across calls: after "a " a text " b" adds just "b", and white space
        // at a line start or before a waiting break vanishes.
        if (pending_ > 0 || atLineStart() || lastEndsWithSpace()) t = t.mid(leadingSpaceCount(t));
        if (t.isEmpty()) return;
        // Text inside a link keeps that link's target, even when the words look like another
        // address.
        if (s.link) {
            writeContent(t, s);
            return;
        }
        // For "see example.org now" with the address found at 4 to 15, three pieces are written,
        // the middle one with the link set.
        int at = 0;
        for (const LinkPart& l : findLinks(t, rules_)) {
            if (l.start > at) writeContent(t.mid(at, l.start - at), s);
            RunStyle ls = s;
            ls.link = l.link;
            writeContent(t.mid(l.start, l.end - l.start), ls);
            at = l.end;
        }
        if (at < t.size()) writeContent(t.mid(at), s);
    }

    // Writes text as it stands, without folding or link search. The waiting breaks must go out
    // first, since they decide whether this text starts a line and so needs a bar and a marker.
    void writeContent(const QString& t, const RunStyle& s) {
        if (full_) return;
        flushBreaks();
        if (atLineStart()) {
            // One bar a line, however deep the quotes are nested. It is pushed directly, since
            // append ignores empty text.
            if (quoteDepth > 0) {
                RunStyle bar;
                bar.bar = true;
                runs_.push_back({QString(), bar});
            }
            if (prefix) {
                RunStyle plain;
                // The marker takes over the quote style but not bold, colour or link from the
                // item's first words.
                plain.quote = s.quote;
                append(*prefix, plain);
                // Cleared after use, so later lines of the same item get no second marker.
                prefix.reset();
            }
        }
        append(t, s);
    }

    // Unlike askBreaks, repeated calls add up: two in a row leave an empty line. Spaces before the
    // break are removed, as they would trail on the line.
    void lineBreak() {
        if (full_) return;
        flushBreaks();
        removeTrailing(QLatin1Char(' '));
        append(QStringLiteral("\n"), RunStyle{});
    }

    // Requests do not add up; the largest wins. A paragraph's end and the next one's start both
    // ask for 2, which gives one empty line and not three.
    void askBreaks(int n) { pending_ = std::max(pending_, n); }

    // Removes c from the end, across runs if need be, and gives the freed units back to written_.
    // Runs emptied on the way are dropped, and a bar run stops it.
    void removeTrailing(QChar c) {
        while (!runs_.empty()) {
            TextRun& last = runs_.back();
            if (last.style.bar) return;
            qsizetype i = last.text.size();
            while (i > 0 && last.text[i - 1] == c) --i;
            if (i == last.text.size()) return;
            written_ -= last.text.size() - i;
            if (i > 0) {
                last.text.truncate(i);
                return;
            }
            runs_.pop_back();
        }
    }

    // Trims white space at both ends of the message. At the end, bars left without text go as
    // well; at the start the first bar is kept, since it marks the quote that follows.
    std::vector<TextRun> finish() {
        // Leading white space, up to the first bar run.
        size_t drop = 0;
        while (drop < runs_.size()) {
            TextRun& r = runs_[drop];
            if (r.style.bar) break;
            const int lead = leadingSpaceCount(r.text);
            if (lead < r.text.size()) {
                r.text = r.text.mid(lead);
                break;
            }
            ++drop;
        }
        runs_.erase(runs_.begin(), runs_.begin() + static_cast<long>(drop));
        while (!runs_.empty()) {
            TextRun& r = runs_.back();
            if (r.style.bar) {
                runs_.pop_back();
                continue;
            }
            const int trail = trailingSpaceCount(r.text);
            if (trail == r.text.size()) {
                runs_.pop_back();
                continue;
            }
            r.text.truncate(r.text.size() - trail);
            break;
        }
        return std::move(runs_);
    }

private:
    // Text passes through here so that the cap holds and neighbours of equal style become one run.
    // The bar check keeps a line's text out of its bar run.
    void append(const QString& t, const RunStyle& s) {
        if (t.isEmpty() || full_) return;
        QString piece = t;
        if (written_ + piece.size() > kMaxRunsText) {
            // The piece that crosses the cap is cut to fit: with 10 units left, a piece of 25
            // keeps its first 10. From then on the writer ignores further text.
            piece = piece.left(kMaxRunsText - written_);
            full_ = true;
            if (piece.isEmpty()) return;
        }
        written_ += piece.size();
        if (!runs_.empty() && !runs_.back().style.bar && runs_.back().style == s) {
            runs_.back().text += piece;
            return;
        }
        runs_.push_back({piece, s});
    }

    // Line feeds at the end, across runs but never past a bar run; counting
    // stops at limit.
    int trailingLineFeeds(int limit) const {
        int count = 0;
        for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
            if (it->style.bar) return count;
            for (qsizetype i = it->text.size() - 1; i >= 0; --i) {
                if (it->text[i] != QLatin1Char('\n')) return count;
                if (++count >= limit) return count;
            }
        }
        return count;
    }

    // After a bar this is false, which is why a line gets just one bar.
    bool atLineStart() const { return runs_.empty() || trailingLineFeeds(1) >= 1; }

    bool lastEndsWithSpace() const {
        return !runs_.empty() && !runs_.back().style.bar && runs_.back().text.endsWith(QLatin1Char(' '));
    }

    // Adds only the line feeds still lacking: with 2 asked for and one already at the end, one is
    // added. Trailing spaces go first, as they would hide the feeds from the count. Before any
    // output the request is forgotten, so a message does not open with empty lines.
    void flushBreaks() {
        if (pending_ > 0 && !runs_.empty()) {
            removeTrailing(QLatin1Char(' '));
            int have = trailingLineFeeds(pending_);
            while (have < pending_ && !full_) {
                append(QStringLiteral("\n"), RunStyle{});
                ++have;
            }
        }
        pending_ = 0;
    }

    LinkRules rules_;
    std::vector<TextRun> runs_;
    // Line feeds wanted before the next content; 0 when none are waiting.
    int pending_ = 0;
    // Units of text held in the runs. Bars count as nothing.
    qsizetype written_ = 0;
    // Once set it stays set, even if removeTrailing frees some room.
    bool full_ = false;
};

// What leave must undo or write when an element's children are done.
enum class Exit { none, block, code, quote, list, item, cell, row };

// An element being walked: child is the index of the next child to visit, style is what its
// children inherit, and breaks is asked for again when a block or row closes.
struct Frame {
    const GumboNode* node;
    unsigned child = 0;
    RunStyle style;
    Exit exit = Exit::none;
    int breaks = 0;
};

// An open list. next is the number of the coming item and matters for ordered lists alone.
struct ListState {
    bool ordered = false;
    long long next = 1;
};

// These elements go with everything inside them, while an unknown tag loses just its markup and
// keeps its text. "mx-reply" is the quoted fallback that Matrix replies carry.
bool isDropped(const QString& tag) {
    static const char* const dropped[] = {
        "mx-reply", "script", "style",  "head",  "title", "template", "noscript", "iframe", "frame",
        "frameset", "object", "embed",  "applet", "img",  "picture",  "video",    "audio",  "source",
        "track",    "canvas", "svg",    "math",  "map",   "input",    "textarea", "select", "button",
        "form",     "link",   "meta",   "base"};
    for (const char* d : dropped)
        if (tag == QLatin1String(d)) return true;
    return false;
}

// Reads a whole number with an optional sign; a missing or malformed value counts as 1. " -3 "
// gives -3, while "5a" and "+" give 1.
long long listStart(const std::optional<QString>& attr) {
    if (!attr) return 1;
    const QString t = trimmedText(*attr);
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= t.size()) return 1;
    long long value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 1;
        // Clamped, so a huge start can neither overflow nor widen the prefix.
        value = std::min(kMaxListNumber, value * 10 + (c.unicode() - '0'));
    }
    return negative ? -value : value;
}

// Walks the tree in document order. What enter changes in the writer or the lists, leave takes
// back according to the frame's exit, so the two must be changed together.
class HtmlWalker {
public:
    explicit HtmlWalker(LinkRules rules) : writer_(rules) {}

    // Uses its own stack instead of recursion, so deep nesting cannot exhaust the call stack. The
    // root is a mere container: its own tag is not acted on.
    std::vector<TextRun> walk(const GumboNode* root) {
        if (!root || root->type != GUMBO_NODE_ELEMENT) return writer_.finish();
        std::vector<Frame> stack;
        stack.push_back({root, 0, RunStyle{}, Exit::none, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const GumboVector& children = top.node->v.element.children;
            if (top.child >= children.length) {
                // Copied, as pop_back destroys the frame that top refers to.
                const Frame done = top;
                stack.pop_back();
                leave(done);
                continue;
            }
            const GumboNode* child = static_cast<const GumboNode*>(children.data[top.child++]);
            // A copy for the child to change. The push below may move the frames, so top must not
            // be used after it.
            const RunStyle style = top.style;
            if (html::isTextNode(child)) {
                writer_.writeText(html::nodeText(child), style);
                continue;
            }
            if (child->type != GUMBO_NODE_ELEMENT) continue;
            Frame next{child, 0, style, Exit::none, 0};
            if (enter(next, static_cast<int>(stack.size()))) stack.push_back(next);
        }
        return writer_.finish();
    }

private:
    // Acts on an element's start; false when its content is not walked.
    bool enter(Frame& f, int depth) {
        const QString tag = html::tagName(f.node);
        // Must come before isDropped, which refuses other images.
        if (tag == QLatin1String("img") && html::hasAttribute(f.node, "data-mx-emoticon")) {
            customEmoji(f.node, f.style);
            return false;
        }
        if (isDropped(tag)) return false;
        // Dropped elements were turned away above, so they stay out at any depth. Returning here
        // leaves exit at none, so leave has nothing to undo.
        if (depth > kMaxHtmlDepth) return true;  // too deep: content only
        if (html::hasAttribute(f.node, "data-mx-spoiler")) f.style.spoiler = true;
        if (tag == QLatin1String("font") || tag == QLatin1String("span")) {
            // The colours formatted bodies may give; "color" only on font, as older clients write it.
            auto color = hexColorOf(html::attribute(f.node, "data-mx-color").value_or(QString()));
            if (!color && tag == QLatin1String("font"))
                color = hexColorOf(html::attribute(f.node, "color").value_or(QString()));
            // A value that is not a hex colour leaves the inherited colour in place.
            if (color) f.style.color = color;
        }
        // Paragraphs and headings ask for an empty line around them, but inside a list or quote
        // for just a new line.
        const bool inListOrQuote = !lists_.empty() || writer_.quoteDepth > 0;
        if (tag == QLatin1String("b") || tag == QLatin1String("strong")) {
            f.style.bold = true;
        } else if (tag == QLatin1String("i") || tag == QLatin1String("em") || tag == QLatin1String("cite") ||
                   tag == QLatin1String("dfn") || tag == QLatin1String("var")) {
            f.style.italic = true;
        } else if (tag == QLatin1String("u") || tag == QLatin1String("ins")) {
            f.style.underline = true;
        } else if (tag == QLatin1String("s") || tag == QLatin1String("del") || tag == QLatin1String("strike")) {
            f.style.strike = true;
        } else if (tag == QLatin1String("code") || tag == QLatin1String("tt") || tag == QLatin1String("kbd") ||
                   tag == QLatin1String("samp")) {
            f.style.code = true;
        } else if (tag == QLatin1String("a")) {
            if (auto href = html::attribute(f.node, "href"))
                if (auto link = safeLinkOf(*href)) f.style.link = *link;
        } else if (tag == QLatin1String("br")) {
            writer_.lineBreak();
        } else if (tag == QLatin1String("p")) {
            block(f, inListOrQuote ? 1 : 2);
        } else if (tag.size() == 2 && tag[0] == QLatin1Char('h') && tag[1] >= QLatin1Char('1') &&
                   tag[1] <= QLatin1Char('6')) {
            f.style.bold = true;
            block(f, inListOrQuote ? 1 : 2);
        } else if (tag == QLatin1String("tr")) {
            block(f, 1);
            // Set after block, which puts Exit::block there; breaks stays 1 for leave to use.
            f.exit = Exit::row;
            cellsInRow_.push_back(0);
        } else if (tag == QLatin1String("div") || tag == QLatin1String("section") ||
                   tag == QLatin1String("article") || tag == QLatin1String("header") ||
                   tag == QLatin1String("footer")) {
            block(f, 1);
        } else if (tag == QLatin1String("hr")) {
            writer_.askBreaks(2);
        } else if (tag == QLatin1String("pre")) {
            writer_.askBreaks(1);
            // The depth makes the writer keep line feeds, and the style below marks the text as
            // code.
            writer_.codeDepth++;
            f.style.code = true;
            f.exit = Exit::code;
        } else if (tag == QLatin1String("blockquote")) {
            writer_.askBreaks(1);
            writer_.quoteDepth++;
            f.style.quote = true;
            f.exit = Exit::quote;
        } else if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
            writer_.askBreaks(1);
            const bool ordered = tag == QLatin1String("ol");
            lists_.push_back({ordered, ordered ? listStart(html::attribute(f.node, "start")) : 1});
            f.exit = Exit::list;
        } else if (tag == QLatin1String("li")) {
            // The marker is not written yet, so an item without content leaves none behind, though
            // an ordered list still counts it.
            writer_.askBreaks(1);
            QString marker;
            if (!lists_.empty() && lists_.back().ordered) {
                marker = QString::number(lists_.back().next) + QStringLiteral(". ");
                // Stops at the largest list number, so a long list that starts there cannot widen
                // its markers.
                lists_.back().next = std::min(lists_.back().next + 1, kMaxListNumber);
            } else {
                marker = lists_.size() >= 2 ? QStringLiteral("◦ ") : QStringLiteral("• ");
            }
            // Three spaces for each outer list: an item two lists deep starts with "   ◦ ". An
            // item outside a list would give -1, which the next line raises to 0.
            const int indent = std::min<int>(static_cast<int>(lists_.size()) - 1, kMaxListIndent);
            writer_.prefix = QString(std::max(indent, 0) * 3, QLatin1Char(' ')) + marker;
            f.exit = Exit::item;
        } else if (tag == QLatin1String("td") || tag == QLatin1String("th")) {
            // Cells of a row stand apart, so the row reads as its cells.
            if (!cellsInRow_.empty() && cellsInRow_.back()++ > 0) writer_.writeText(QStringLiteral(" | "), RunStyle{});
            if (tag == QLatin1String("th")) f.style.bold = true;
            f.exit = Exit::cell;
        }
        return true;
    }

    // Asks for breaks before the element now and has leave ask for the same after it.
    void block(Frame& f, int breaks) {
        writer_.askBreaks(breaks);
        f.exit = Exit::block;
        f.breaks = breaks;
    }

    void leave(const Frame& f) {
        switch (f.exit) {
        case Exit::none:
            break;
        case Exit::block:
            writer_.askBreaks(f.breaks);
            break;
        case Exit::code:
            writer_.codeDepth--;
            // Line feeds at the end of the code would otherwise show as empty lines before the
            // next text.
            writer_.removeTrailing(QLatin1Char('\n'));
            writer_.askBreaks(1);
            break;
        case Exit::quote:
            // The break asked for next is written with the following content, which then gets no
            // bar from this quote.
            writer_.quoteDepth--;
            writer_.askBreaks(1);
            break;
        case Exit::list:
            lists_.pop_back();
            writer_.askBreaks(1);
            break;
        case Exit::item:
            // An empty item's marker must not pass to the text after the list.
            writer_.prefix.reset();
            writer_.askBreaks(1);
            break;
        case Exit::cell:
            writer_.writeText(QStringLiteral(" "), RunStyle{});
            break;
        case Exit::row:
            cellsInRow_.pop_back();
            writer_.askBreaks(f.breaks);
            break;
        }
    }

    // Writes a picture as one object character whose style holds address and alt text. Past the
    // limit the alt text is written instead, but an emoji without alt text is still shown, as
    // nothing could stand in for it. With neither address nor alt text nothing is written.
    void customEmoji(const GumboNode* node, const RunStyle& style) {
        const QString alt = trimmedText(html::attribute(node, "alt").value_or(QString()));
        const auto address = mxcAddressOf(html::attribute(node, "src"));
        if (address && (shownEmoji_ < kMaxShownCustomEmoji || alt.isEmpty())) {
            ++shownEmoji_;
            RunStyle s = style;
            s.emoji = InlineEmoji{*address, alt};
            // writeContent is called directly because the character needs no folding or link
            // search.
            writer_.writeContent(QString(kObjectChar), s);
        } else if (!alt.isEmpty()) {
            writer_.writeText(alt, style);
        }
    }

    RunWriter writer_;
    std::vector<ListState> lists_;
    std::vector<int> cellsInRow_;  // cells written so far in each open table row
    int shownEmoji_ = 0;
};

// Joins like RunWriter::append but without a cap, for text that is already bounded or must stay
// whole.
void appendMerged(std::vector<TextRun>& runs, const QString& text, const RunStyle& style) {
    if (text.isEmpty()) return;
    if (!runs.empty() && !runs.back().style.bar && !style.bar && runs.back().style == style) {
        runs.back().text += text;
        return;
    }
    runs.push_back({text, style});
}

} // namespace

// Names just the parts that are set, so a plain style gives "RunStyle()".
QString RunStyle::toString() const {
    QStringList parts;
    if (bold) parts << QStringLiteral("bold");
    if (italic) parts << QStringLiteral("italic");
    if (underline) parts << QStringLiteral("underline");
    if (strike) parts << QStringLiteral("strike");
    if (code) parts << QStringLiteral("code");
    if (quote) parts << QStringLiteral("quote");
    if (bar) parts << QStringLiteral("bar");
    if (spoiler) parts << QStringLiteral("spoiler");
    if (link) parts << QStringLiteral("link: ") + link->toString();
    if (emoji) parts << QStringLiteral("emoji: ") + emoji->address;
    // Padded to six hex digits: 255 reads #0000ff.
    if (color) parts << QStringLiteral("color: #%1").arg(*color, 6, 16, QLatin1Char('0'));
    return QStringLiteral("RunStyle(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString TextRun::toString() const {
    QString t = text;
    // Shown as backslash and n, which keeps the description on one line.
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("TextRun(") + t + QStringLiteral(", ") + style.toString() + QLatin1Char(')');
}

QString TextBlock::toString() const {
    QStringList parts;
    for (const auto& r : runs) parts << r.toString();
    return QStringLiteral("TextBlock(") + (quote ? QStringLiteral("quote, ") : QString()) +
           parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Takes "#" and exactly six hex digits of either case, so "#FF8000" gives 0xff8000, while "#fff"
// and colour names give nothing.
std::optional<unsigned> hexColorOf(const QString& text) {
    const QString t = trimmedText(text);
    if (t.size() != 7 || t[0] != QLatin1Char('#')) return std::nullopt;
    unsigned value = 0;
    for (int i = 1; i < 7; ++i) {
        const char16_t u = t[i].unicode();
        unsigned digit = 0;
        if (u >= '0' && u <= '9') digit = u - '0';
        else if (u >= 'a' && u <= 'f') digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F') digit = u - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// Accepts http and https with a host, and mailto with an address. Other schemes and relative
// links, which have no scheme, give nothing.
std::optional<QUrl> safeLinkOf(const QString& href) {
    const QString t = trimmedText(href);
    if (t.isEmpty()) return std::nullopt;
    const QUrl url(t, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) return url;
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty()) return url;
    return std::nullopt;
}

namespace {

// Text alone, which the parser would give as one text node.
bool isTextOnly(const QString& html) { return !html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('&')); }

std::vector<TextRun> textOnlyRuns(const QString& html, LinkRules links) {
    // Text alone parses to one text node: skip the parser, keeping its
    // input normalisation (line breaks to line feeds, NUL to U+FFFD).
    QString text = html.left(kMaxRunsText);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(0), QChar(0xFFFD));
    RunWriter writer(links);
    // The plain style outside code folds line feeds, so "a\nb" gives "a b", as in HTML.
    writer.writeText(text, RunStyle{});
    return writer.finish();
}

} // namespace

// Unlike parseWholeMessageHtml, this does not check for a truncated parse and returns the runs it
// got.
std::vector<TextRun> parseMessageHtml(const QString& html, LinkRules links) {
    if (isTextOnly(html)) return textOnlyRuns(html, links);
    html::Fragment fragment(html);
    HtmlWalker walker(links);
    return walker.walk(fragment.root());
}

std::optional<std::vector<TextRun>> parseWholeMessageHtml(const QString& html, LinkRules links) {
    if (isTextOnly(html)) return textOnlyRuns(html, links);
    html::Fragment fragment(html, html::PastCaps::refuse);
    // No result tells the caller to use the plain body instead of part of a message.
    if (fragment.truncated()) return std::nullopt;
    HtmlWalker walker(links);
    return walker.walk(fragment.root());
}

// Splits text at its links without dropping or folding anything, so line feeds stay for textBlocks
// to split on. Empty text gives no runs.
std::vector<TextRun> linkifyText(const QString& text, LinkRules rules) {
    std::vector<TextRun> runs;
    int at = 0;
    for (const LinkPart& l : findLinks(text, rules)) {
        if (l.start > at) appendMerged(runs, text.mid(at, l.start - at), RunStyle{});
        RunStyle s;
        s.link = l.link;
        appendMerged(runs, text.mid(l.start, l.end - l.start), s);
        at = l.end;
    }
    if (at < text.size()) appendMerged(runs, text.mid(at), RunStyle{});
    return runs;
}

// First splits the runs into lines, a bar marking its line as quoted, then joins neighbouring
// lines of the same kind into blocks. Empty lines survive inside a block but not at its edges:
// "a", "", "b" give one block "a\n\nb", while a quoted "b" starts a second block and the empty
// line is lost.
std::vector<TextBlock> textBlocks(const std::vector<TextRun>& runs) {
    struct Line {
        std::vector<TextRun> runs;
        bool quote = false;
    };
    // Starts with one line, so that lines.back() is valid even before a line feed.
    std::vector<Line> lines(1);
    for (const TextRun& r : runs) {
        if (r.style.bar) {
            lines.back().quote = true;
            continue;
        }
        qsizetype from = 0;
        while (true) {
            const qsizetype nl = r.text.indexOf(QLatin1Char('\n'), from);
            const qsizetype end = nl < 0 ? r.text.size() : nl;
            // The pieces of a split run keep its style; empty pieces are left out.
            if (end > from) lines.back().runs.push_back({r.text.mid(from, end - from), r.style});
            if (nl < 0) break;
            lines.emplace_back();
            from = nl + 1;
        }
    }
    // A line of white space alone counts as blank, as does one without runs.
    auto blank = [](const Line& l) {
        for (const auto& r : l.runs)
            if (leadingSpaceCount(r.text) < r.text.size()) return false;
        return true;
    };
    std::vector<TextBlock> blocks;
    // Blank lines wait here until the next line shows whether they lie inside a block. The
    // pointers stay valid because lines no longer changes.
    std::vector<const Line*> held;
    // False until the first block exists, which guards blocks.back() below.
    bool open = false;
    for (const Line& line : lines) {
        if (blank(line)) {
            held.push_back(&line);
            continue;
        }
        if (!open || blocks.back().quote != line.quote) {
            blocks.push_back({{}, line.quote});
            open = true;
        } else {
            for (const Line* h : held) {
                appendMerged(blocks.back().runs, QStringLiteral("\n"), RunStyle{});
                for (const auto& r : h->runs) appendMerged(blocks.back().runs, r.text, r.style);
            }
            appendMerged(blocks.back().runs, QStringLiteral("\n"), RunStyle{});
        }
        // Cleared in both cases, so blank lines between two blocks are dropped. Those still held
        // after the last line go the same way.
        held.clear();
        for (const auto& r : line.runs) appendMerged(blocks.back().runs, r.text, r.style);
    }
    return blocks;
}

} // namespace tolm
