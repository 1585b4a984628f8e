/*
 * Checks the bounds placed on message HTML before the Gumbo parser sees it, and what the readers
 * then make of the tree. The helpers walk a parsed fragment into a flat list of elements, or
 * generate bodies with a chosen number of attributes, tags or nesting levels. Tests that pass
 * PastCaps::refuse expect no tree at all past a cap, while the default form still parses a bounded
 * part. The remaining tests feed odd markup through the same path and compare the attributes and
 * the visible text with fixed expectations.
 */
#include "content/html_fragment.h"
#include "content/message_copy.h"
#include "content/message_html.h"
#include "content/spoiler_text.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace tolm;

namespace {

// One element flattened for comparison. An attribute written without a value reads as "name=",
// because the equals sign is added in any case.
struct Element {
    QString tag;
    QStringList attributes;  // name=value
};

// Every element of the tree, in document order.
std::vector<Element> elementsOf(const html::Fragment& fragment) {
    // Walks depth first with an explicit stack. The fragment's root is only a container, so its
    // children are visited but it isn't listed itself.
    std::vector<Element> out;
    std::vector<const GumboNode*> stack;
    // A refused fragment has a null root and gives an empty list.
    if (fragment.root()) stack.push_back(fragment.root());
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        // Gumbo keeps node data in a union, and v.element is valid just for these two types. Text
        // and comment nodes are passed over here.
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        const GumboElement& e = node->v.element;
        Element found{html::tagName(node), {}};
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
            found.attributes << QString::fromUtf8(a->name) + QLatin1Char('=') + QString::fromUtf8(a->value);
        }
        if (node != fragment.root()) out.push_back(found);
        // Pushed from last to first, so the first child is popped next and the output follows the
        // document.
        for (unsigned i = e.children.length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(e.children.data[i - 1]));
    }
    return out;
}

int attributeCount(const html::Fragment& fragment) {
    int n = 0;
    for (const auto& e : elementsOf(fragment)) n += static_cast<int>(e.attributes.size());
    return n;
}

// Compares the part before the first equals sign, so a value that holds one, as in "href=a=b",
// still gives the name "href".
bool isReadAttribute(const QString& nameValue) {
    const QString name = nameValue.section(QLatin1Char('='), 0, 0);
    return std::any_of(std::begin(html::kReadAttributes), std::end(html::kReadAttributes),
                       [&](const char* n) { return name == QLatin1String(n); });
}

// " 100 101 ... ": count distinct three-letter attribute names, none that
// the readers look up ("alt").
QString distinctAttributes(int count) {
    QString out;
    // 36 * 36 is 1296, written "100" in base 36, the first three-character name. With a count of
    // 14500 the numbers run past 13745, which is "alt". That name is skipped without lowering the
    // count, so the caller still gets as many attributes as asked.
    for (int i = 36 * 36; count > 0; ++i) {
        const QString name = QString::number(i, 36);
        if (name == QLatin1String("alt")) continue;
        out += QLatin1Char(' ') + name;
        --count;
    }
    return out;
}

// Joins the runs without their styles, for tests that care about the visible text and not about
// where a run ends.
QString textOf(const std::vector<TextRun>& runs) {
    QString t;
    for (const auto& r : runs) t += r.text;
    return t;
}

} // namespace

TEST(HtmlFragment, OneLinkWithThousandsOfAttributesKeepsItsLinkOnly) {
    // A link with thousands of distinct attributes, which the parser checked
    // pairwise: only its address reaches the parser.
    const QString body = QStringLiteral("<a href=\"https://example.org/\"") + distinctAttributes(5500) +
                         QStringLiteral(">link</a> after");
    // Keeps the body under the size cap, so that the attributes alone are what this test
    // exercises.
    ASSERT_LT(body.toUtf8().size(), html::kMaxInputBytes);
    const html::Fragment fragment(body, html::PastCaps::refuse);
    EXPECT_FALSE(fragment.truncated());
    const auto elements = elementsOf(fragment);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].tag, QStringLiteral("a"));
    EXPECT_EQ(elements[0].attributes, QStringList{QStringLiteral("href=https://example.org/")});
    const auto runs = parseMessageHtml(body);
    // The link's end starts a new run, and the space after it belongs to the second one.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, QStringLiteral("link"));
    EXPECT_EQ(runs[0].style.link, QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(runs[1].text, QStringLiteral(" after"));
}

TEST(HtmlFragment, BodyPastTheCapsShowsThePlainBody) {
    // The body a hostile server sent (58 KB under the event limit, one link
    // with 14,500 attributes) and bodies with too many tags, too deep or too
    // much deeply nested text: the parser gets nothing, the message shows its
    // plain body.
    QString tags, deep, deepText;
    // Running to <= writes one element more than the cap allows. The nesting line below does the
    // same.
    for (int i = 0; i <= html::kMaxStartTags; ++i) tags += QStringLiteral("<b>x</b>");
    for (int i = 0; i <= html::kMaxNesting; ++i) deep += QStringLiteral("<i>");
    // One level less than the nesting cap, so this body is refused for its nested text and not for
    // its depth.
    for (int i = 0; i < html::kMaxNesting - 1; ++i) deepText += QStringLiteral("<i>");
    // The rounded-down quotient plus one makes length times depth exceed the cap. With a cap of
    // 100 and 9 levels that is 11 + 1 = 12 characters, and 12 * 9 = 108.
    deepText += QString(html::kMaxNestedText / (html::kMaxNesting - 1) + 1, QLatin1Char('t'));
    const QStringList bodies{
        QStringLiteral("<a href=\"https://example.org/\"") + distinctAttributes(14500) + QStringLiteral(">link</a>"),
        tags, deep + QStringLiteral("x"), deepText,
        QStringLiteral("<b>") + QString(html::kMaxInputBytes, QLatin1Char('y')) + QStringLiteral("</b>")};
    for (const QString& html : bodies) {
        const html::Fragment fragment(html, html::PastCaps::refuse);
        EXPECT_TRUE(fragment.truncated());
        EXPECT_EQ(fragment.root(), nullptr);
        EXPECT_FALSE(parseWholeMessageHtml(html));
        // The same HTML goes through the message path, where a refusal must end in the plain body
        // as a single run.
        const auto runs = messageRuns(QStringLiteral("plain body"), html, LinkRules{});
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].text, QStringLiteral("plain body"));
    }
    // Within them, the formatted body shows.
    QString fits;
    // Exactly kMaxStartTags elements: the cap itself is still allowed.
    for (int i = 0; i < html::kMaxStartTags; ++i) fits += QStringLiteral("<b>x</b>");
    ASSERT_TRUE(parseWholeMessageHtml(fits));
    // Each element adds one x, so the joined length shows that none was lost.
    EXPECT_EQ(textOf(messageRuns(QStringLiteral("plain body"), fits, LinkRules{})), QString(html::kMaxStartTags, QLatin1Char('x')));
}

TEST(HtmlFragment, SpoilersOfABodyPastTheCapsKeepThePlainTextWhole) {
    // The parser sees only the head of a long body: its spoilers are masked
    // where the plain body holds them, and the plain body is never swapped
    // for the text of that head.
    QString words;
    // Grows the filler until it passes the input cap by itself, whatever the cap is set to.
    for (int i = 0; words.size() < html::kMaxInputBytes + 1000; ++i) words += QStringLiteral("word%1 ").arg(i);
    const QString plain = QStringLiteral("open secret ") + words + QStringLiteral("the end");
    // "secret" occurs in the plain body and "unsaid" doesn't. The second spoiler must leave the
    // plain body as it is, not add text to it.
    const QString html = QStringLiteral("<span data-mx-spoiler>secret</span> <span data-mx-spoiler>unsaid</span> ") +
                         words + QStringLiteral("<b>the end</b>");
    ASSERT_GT(html.toUtf8().size(), html::kMaxInputBytes);
    const QString masked = maskSpoilers(plain, html);
    EXPECT_TRUE(masked.startsWith(QStringLiteral("open ") + spoilerDots(QStringLiteral("secret")) + QLatin1Char(' ')));
    EXPECT_TRUE(masked.endsWith(words + QStringLiteral("the end")));
    // The dots take as many UTF-16 units as the word they hide, so the length stays the same.
    EXPECT_EQ(masked.size(), plain.size());
}

TEST(HtmlFragment, AttributesAreCappedInAll) {
    // Each element keeps what the readers read, once each; the body keeps
    // kMaxAttributes in all, the first ones.
    QString body;
    // Six attributes are written and four are kept: class is not read, and the later src repeats
    // SRC, whose name is lower-cased and whose value came first.
    for (int i = 0; i < html::kMaxStartTags; ++i) body += QStringLiteral("<br href=h SRC=s alt=a class=c src=t start=1>");
    const html::Fragment fragment(body);
    const auto elements = elementsOf(fragment);
    // Makes sure the elements would carry more than the cap, otherwise the count below would prove
    // nothing.
    ASSERT_GT(elements.size() * 4, static_cast<size_t>(html::kMaxAttributes));
    EXPECT_EQ(attributeCount(fragment), html::kMaxAttributes);
    const QStringList all{QStringLiteral("href=h"), QStringLiteral("src=s"), QStringLiteral("alt=a"),
                          QStringLiteral("start=1")};
    EXPECT_EQ(elements[0].attributes, all);
    // The budget is spent in document order. With a cap of 40, elements 0 to 9 would carry four
    // attributes each and element 10 none. The step is this sharp only while the cap is a multiple
    // of four.
    EXPECT_EQ(elements[html::kMaxAttributes / 4 - 1].attributes, all);
    EXPECT_TRUE(elements[html::kMaxAttributes / 4].attributes.isEmpty());
    EXPECT_TRUE(elements.back().attributes.isEmpty());
    for (const auto& e : elements) EXPECT_LE(e.attributes.size(), static_cast<qsizetype>(std::size(html::kReadAttributes)));
}

TEST(HtmlFragment, NoTagEscapesTheAttributeBound) {
    // Constructs where the parser's tokenizer state differs from a plain
    // reading (comments, raw text, scripts, foreign content, kept quoted
    // values holding markup): whatever the parser reads as a tag carries
    // only attributes the readers look up.
    const QString many = distinctAttributes(300);
    // In each body %1 becomes 300 unread attributes on a tag that a simple scan could take for
    // comment, raw text or a quoted value, or the other way round. In the first, the comment ends
    // at --> although a quote is open, so the a is a real tag. Inside svg, style is not raw text,
    // so the a within it is a tag as well.
    const QStringList bodies{
        QStringLiteral("<!-- <x alt=\" --><a%1>t</a>\"").arg(many),
        QStringLiteral("<script><!--</script><a%1>t</a>-->").arg(many),
        QStringLiteral("<a alt=\"</script><b%1>\">t</a>").arg(many),
        QStringLiteral("<script><a href=\"</script><b%1>t</b>\">").arg(many),
        QStringLiteral("<svg><style><a%1>t</a></style></svg>").arg(many),
        QStringLiteral("<select><xmp><a%1>t</a></xmp></select>").arg(many),
        QStringLiteral("<math><![CDATA[ > <a alt=\"]]><b%1>t</b>\">").arg(many),
        QStringLiteral("<title><!--</title><b%1>t</b>-->").arg(many),
        QStringLiteral("<b>x</b%1><i>y</i%1>").arg(many),
        QStringLiteral("<a x=a<b%1>t</a>").arg(many),
        QStringLiteral("<?x <b%1>?><!x <i%1>><b/%1>").arg(many),
        QStringLiteral("<plaintext><a%1>t</a>").arg(many),
        QStringLiteral("<svg><script><!-- </script> <a alt=\"--><b%1>t</b>\">").arg(many),
        QStringLiteral("<svg><title><!-- </title><a alt=\"--><b%1>t</b>\">").arg(many),
        QStringLiteral("<svg><![CDATA[ > <a alt=\"]]><b%1>t</b>\">").arg(many),
        QStringLiteral("<svg><style></style><a alt=\"<!--\">--><b%1>t</b>").arg(many),
    };
    for (const QString& body : bodies) {
        const html::Fragment fragment(body);
        // Checks names and not how many elements there are, since some bodies leave their tag as
        // text. The message prints just the head of the body because of the long attribute list.
        for (const auto& e : elementsOf(fragment))
            for (const QString& a : e.attributes) EXPECT_TRUE(isReadAttribute(a)) << body.left(60).toStdString() << " " << a.toStdString();
    }
}

TEST(HtmlFragment, KeptAttributesReadAsBefore) {
    struct Case {
        const char* html;
        const char* tag;
        QStringList attributes;
    };
    // Values arrive decoded, with &amp; as &, and a < or > inside quotes doesn't end the tag. The
    // first of two equal names wins, even with no space between them. In <a "href=x the quote is
    // part of the name, so that attribute isn't href and the later one counts.
    const std::vector<Case> cases{
        {"<a href=\"https://e.org/?a<b&amp;c\">t</a>", "a", {QStringLiteral("href=https://e.org/?a<b&c")}},
        {"<a HREF='https://e.org/x' title=\"t>x\">t</a>", "a", {QStringLiteral("href=https://e.org/x")}},
        {"<a x=a<b href=https://e.org/u>t</a>", "a", {QStringLiteral("href=https://e.org/u")}},
        {"<a href=https://first/ href=https://second/>t</a>", "a", {QStringLiteral("href=https://first/")}},
        {"<img\tdata-mx-emoticon\nsrc=mxc://s/e alt = \":e:\" height=32>", "img",
         {QStringLiteral("data-mx-emoticon="), QStringLiteral("src=mxc://s/e"), QStringLiteral("alt=:e:")}},
        {"<span data-mx-spoiler=>s</span>", "span", {QStringLiteral("data-mx-spoiler=")}},
        {"<ol start=5 type=a><li>x</li></ol>", "ol", {QStringLiteral("start=5")}},
        {"<font color=red face=serif size=3 style=x>f</font>", "font",
         {QStringLiteral("color=red"), QStringLiteral("face=serif"), QStringLiteral("size=3")}},
        {"<a href=\"https://e.org/\"/>t", "a", {QStringLiteral("href=https://e.org/")}},
        {"<a \"href=x href=https://e.org/q>t</a>", "a", {QStringLiteral("href=https://e.org/q")}},
        {"<a href=\"https://e.org/\"href=x>t</a>", "a", {QStringLiteral("href=https://e.org/")}},
    };
    for (const Case& c : cases) {
        const html::Fragment fragment(QString::fromUtf8(c.html));
        const auto elements = elementsOf(fragment);
        // Fatal, because the first element is read right below. Later elements, such as the li in
        // the list case, are not compared.
        ASSERT_FALSE(elements.empty()) << c.html;
        EXPECT_EQ(elements[0].tag, QLatin1String(c.tag)) << c.html;
        EXPECT_EQ(elements[0].attributes, c.attributes) << c.html;
    }
}

TEST(HtmlFragment, CommentsAndRawTextKeepTheirReading) {
    // What the parser makes of these stays what it made of them unbounded.
    struct Case {
        const char* html;
        const char* text;
    };
    // A comment may close at once with <!--> or end with --!>. A < before a space or digit is
    // text, while </ 4> is dropped like a comment, and the two spaces left around it collapse into
    // one. Title, style and script contents don't show, and '</scr' doesn't end a script.
    const std::vector<Case> cases{
        {"a<!-- <b>not</b> -->b", "ab"},
        {"a<!--><b>c</b>", "ac"},
        {"a<!---><b>c</b>", "ac"},
        {"a<!-- x --!><b>c</b>", "ac"},
        {"a<!-- <i title=\" --><b>c</b>\"", "ac\""},
        {"<title><!--</title><b>shown</b>-->", "shown-->"},
        {"<style>p { a: \"<b>\" }</style><b>shown</b>", "shown"},
        {"<script>if (a<b) x = '</scr' + 'ipt>';</script>after", "after"},
        {"<!DOCTYPE html><?php x ?>ok</>", "ok"},
        {"1 < 2 <3 </ 4> 5", "1 < 2 <3 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(parseMessageHtml(QString::fromUtf8(c.html))), QString::fromUtf8(c.text)) << c.html;
}
