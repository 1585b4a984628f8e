/*
 * Checks how message HTML is turned into a flat list of styled runs, and how plain text is split
 * into runs at its links. Most tests join the runs again and compare the visible text, then look
 * at single runs for style, link or emoji. One test feeds the parser the output of the markup
 * writer, so the two must agree on tags, mentions and emoji. The last one holds the parser to its
 * limits on depth, list indent, list numbers and text length.
 */
#include "content/message_markup.h"
#include "content/message_html.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// Builds an expected style from flag names, leaving the rest at their defaults. A name not listed
// here is skipped without an error, so a misspelt flag expects a plain run.
RunStyle style(std::initializer_list<const char*> flags) {
    RunStyle s;
    for (const char* f : flags) {
        const QString n = QString::fromLatin1(f);
        if (n == QLatin1String("bold")) s.bold = true;
        if (n == QLatin1String("italic")) s.italic = true;
        if (n == QLatin1String("code")) s.code = true;
        if (n == QLatin1String("quote")) s.quote = true;
        if (n == QLatin1String("bar")) s.bar = true;
        if (n == QLatin1String("spoiler")) s.spoiler = true;
        if (n == QLatin1String("underline")) s.underline = true;
        if (n == QLatin1String("strike")) s.strike = true;
    }
    return s;
}

QString textOf(const std::vector<TextRun>& runs) {
    QString t;
    for (const auto& r : runs) t += r.text;
    return t;
}

// Printed when a size check fails, since the number of runs alone does not tell where the text was
// split.
QString showRuns(const std::vector<TextRun>& runs) {
    QStringList s;
    for (const auto& r : runs) s << r.toString();
    return s.join(QStringLiteral(" | "));
}

} // namespace

TEST(ParseMessageHtml, InlineStylesAndWhiteSpace) {
    const auto runs = parseMessageHtml(QStringLiteral("<b>bold</b> and <i>it</i>"));
    // The size must be asserted and not just expected, because the lines below index into the
    // runs.
    ASSERT_EQ(runs.size(), 3u) << showRuns(runs).toStdString();
    EXPECT_EQ(runs[0], (TextRun{QStringLiteral("bold"), style({"bold"})}));
    EXPECT_EQ(runs[1], (TextRun{QStringLiteral(" and "), RunStyle{}}));
    EXPECT_EQ(runs[2], (TextRun{QStringLiteral("it"), style({"italic"})}));
    // Outside pre a stretch of spaces and line feeds reads as one space, and inline code follows
    // that rule too. Only pre keeps its line feeds. Code that holds nothing but a space leaves no
    // text behind.
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("a  \n  b"))), QStringLiteral("a b"));
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("<pre>a\nb</pre>"))), QStringLiteral("a\nb"));
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("x<code>a\nb</code>"))), QStringLiteral("xa b"));
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("x<code> </code>y"))), QStringLiteral("xy"));
}

TEST(ParseMessageHtml, BlocksQuotesAndLists) {
    // Paragraphs stand a blank line apart, but inside a quote just one line feed apart.
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("<p>a</p><p>b</p>"))), QStringLiteral("a\n\nb"));
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("<blockquote><p>a</p><p>b</p></blockquote>"))),
              QStringLiteral("a\nb"));
    const auto quote = parseMessageHtml(QStringLiteral("<blockquote>q</blockquote>x"));
    ASSERT_EQ(quote.size(), 3u) << showRuns(quote).toStdString();
    // A quote opens with a run of its own that marks the bar and adds no visible text. The line
    // feed after the quote belongs to the run that follows, so the quote's own run is exactly "q".
    EXPECT_TRUE(quote[0].style.bar);
    EXPECT_EQ(quote[1], (TextRun{QStringLiteral("q"), style({"quote"})}));
    EXPECT_EQ(quote[2], (TextRun{QStringLiteral("\nx"), RunStyle{}}));
    const auto blocks = textBlocks(quote);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].quote);
    EXPECT_FALSE(blocks[1].quote);
    // Numbering goes on from the start attribute, so 3 gives "3." and "4.".
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("<ol start=\"3\"><li>a</li><li>b</li></ol>"))),
              QStringLiteral("3. a\n4. b"));
    // Each deeper level adds three spaces, and the nested list here gets another bullet and starts
    // on a new line although the HTML has no break.
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("<ul><li>a<ul><li>b</li></ul></li></ul>"))),
              QString::fromUtf8("• a\n   ◦ b"));
    // The quoted fallback of a reply is dropped whole, its link included.
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("<mx-reply><a href=\"https://x.y\">q</a></mx-reply>hi"))),
              QStringLiteral("hi"));
}

TEST(ParseMessageHtml, OnlyHexColoursOfFontAndSpanAreKept) {
    struct Case {
        const char* html;
        std::optional<unsigned> color;  // of the word "w"
    };
    // A colour is "#" and exactly six hex digits, so names, the short form and seven digits give
    // none. data-mx-color wins over color, and color counts on font but not on span. Other tags
    // such as p carry no colour.
    const Case cases[] = {
        {"<font data-mx-color=\"#FF8000\">w</font>", 0xFF8000u},
        {"<span data-mx-color=\"#00ff00\">w</span>", 0x00FF00u},
        {"<font color=\"#0000ff\">w</font>", 0x0000FFu},
        {"<font data-mx-color=\"#123456\" color=\"#654321\">w</font>", 0x123456u},
        {"<span color=\"#0000ff\">w</span>", std::nullopt},
        {"<font data-mx-color=\"red\">w</font>", std::nullopt},
        {"<font data-mx-color=\"#fff\">w</font>", std::nullopt},
        {"<font data-mx-color=\"#12345g\">w</font>", std::nullopt},
        {"<font data-mx-color=\"#1234567\">w</font>", std::nullopt},
        {"<p data-mx-color=\"#ff0000\">w</p>", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto runs = parseMessageHtml(QString::fromLatin1(c.html));
        // A refused colour must cost only the colour: the word still comes out, as a single run.
        ASSERT_EQ(runs.size(), 1u) << c.html;
        EXPECT_EQ(runs[0].style.color, c.color) << c.html;
    }
}

TEST(ParseMessageHtml, TableRowsReadAsTheirCells) {
    const auto runs = parseMessageHtml(QStringLiteral(
        "<table><tr><th>City</th><th>Team</th></tr><tr><td>New York</td><td><b>Mets</b></td></tr>"
        "<tr><td></td><td>x</td></tr></table>after"));
    // Cells are joined with " | " and rows with a line feed. The empty cell of the last row keeps
    // its bar but not the space before it, so that row reads "| x".
    EXPECT_EQ(textOf(runs), QStringLiteral("City | Team\nNew York | Mets\n| x\nafter"));
    // Header cells come out bold without a b tag.
    EXPECT_EQ(runs[0], (TextRun{QStringLiteral("City"), style({"bold"})}));
}

TEST(ParseMessageHtml, OnlySafeLinksSurvive) {
    const auto tg = parseMessageHtml(QStringLiteral("<a href=\"tg://resolve?domain=x\">t</a>"));
    ASSERT_EQ(tg.size(), 1u);
    // A refused address drops the link and keeps its text as a run. tg links are refused here
    // although linkAddressOf accepts them for text being written.
    EXPECT_FALSE(tg[0].style.link);
    EXPECT_FALSE(parseMessageHtml(QStringLiteral("<a href=\"javascript:alert(1)\">j</a>"))[0].style.link);
    // A mailto link needs an address after the scheme.
    EXPECT_FALSE(parseMessageHtml(QStringLiteral("<a href=\"mailto:\">m</a>"))[0].style.link);
    // Spaces around the address are trimmed before it is judged.
    EXPECT_TRUE(parseMessageHtml(QStringLiteral("<a href=\" https://x.y \">w</a>"))[0].style.link);
}

TEST(ParseMessageHtml, CustomEmojiCapAndTrimming) {
    QString many;
    for (int i = 0; i < 101; ++i) many += QStringLiteral("<img data-mx-emoticon src=\"mxc://s/e\" alt=\"E\">");
    const auto runs = parseMessageHtml(many);
    qsizetype emoji = 0;
    for (const auto& r : runs)
        if (r.style.emoji) emoji += r.text.size();
    // Each emoji takes one character of its run, so adding up sizes counts emoji even if equal
    // neighbours share a run. Of 101 images 100 stay emoji, and the last falls back to its alt
    // text "E".
    EXPECT_EQ(emoji, 100);
    EXPECT_TRUE(textOf(runs).endsWith(QLatin1Char('E')));
    QString noAlt;
    for (int i = 0; i < 101; ++i) noAlt += QStringLiteral("<img data-mx-emoticon src=\"mxc://s/e\">");
    // Without an alt text the image past the cap still leaves one character, so none vanishes.
    EXPECT_EQ(textOf(parseMessageHtml(noAlt)).size(), 101);
    // An image that is not an emoticon adds nothing, not even its alt text.
    EXPECT_EQ(textOf(parseMessageHtml(QStringLiteral("<img src=\"https://x/y.png\" alt=\"pic\">ok"))), QStringLiteral("ok"));
    const auto quoteFirst = parseMessageHtml(QStringLiteral("<br><blockquote> q </blockquote><p> </p>"));
    ASSERT_FALSE(quoteFirst.empty());
    // The leading break and the blank paragraph at the end are trimmed away, so the bar comes
    // first and no empty line surrounds the quote.
    EXPECT_TRUE(quoteFirst[0].style.bar);
    EXPECT_EQ(textOf(quoteFirst), QStringLiteral("q"));
}

TEST(Linkify, SimpleRulesTrimPunctuationAndFindUsernames) {
    const QString text = QStringLiteral("see https://e.com/a_(b), (https://e.com/c) @bob x@no https://e.com/@x");
    const auto runs = linkifyText(text);
    QStringList links;
    for (const auto& r : runs)
        if (r.style.link) links << r.text;
    EXPECT_EQ(links, (QStringList{QStringLiteral("https://e.com/a_(b)"), QStringLiteral("https://e.com/c"),
                                  QStringLiteral("@bob"), QStringLiteral("https://e.com/@x")}));
    // Linking only splits the text into runs and must not change a character of it.
    EXPECT_EQ(textOf(runs), text);
}

TEST(Linkify, DesktopRulesUseEntities) {
    const auto runs = linkifyText(QStringLiteral("go example.com #tag /start"), {true, true});
    QStringList links;
    for (const auto& r : runs)
        if (r.style.link) links << r.style.link->scheme();
    // A bare domain gets https, while hashtags and commands travel as links with schemes of the
    // app's own.
    EXPECT_EQ(links, (QStringList{QStringLiteral("https"), QStringLiteral("vantor-hashtag"), QStringLiteral("vantor-command")}));
}

TEST(ParseMessageHtml, ReadsBackWhatTheWriterWrote) {
    // One private use character stands for a custom emoji in the text being written, and the same
    // string is its key in the map.
    const QString key(QChar(0xE000));
    const QString text = QStringLiteral("bold italic link Bob\nquoted\ncode\nend ") + key;
    // Ranges count UTF-16 units and leave out the end: "quoted" is 21 to 27, and the line feed at
    // 27 belongs to no range.
    const StyleRanges styles{{StyleKind::bold, 0, 4, std::nullopt},
                             {StyleKind::italic, 5, 11, std::nullopt},
                             {StyleKind::link, 12, 16, QStringLiteral("https://e.com")},
                             {StyleKind::quote, 21, 27, std::nullopt},
                             {StyleKind::pre, 28, 32, std::nullopt}};
    const EmojiMap emoji{{key, {QStringLiteral("mxc://s/e"), QStringLiteral("E"), std::nullopt}}};
    const MessageMarkup m =
        messageMarkup(text, emoji, false, {{QStringLiteral("Bob"), QStringLiteral("@bob:s")}}, styles);
    ASSERT_TRUE(m.html);
    const auto runs = parseMessageHtml(*m.html);
    QString back;
    // The plain body holds the alt text where the parsed runs hold an emoji, so the alt is put
    // back before comparing.
    for (const auto& r : runs) back += r.style.emoji ? r.style.emoji->alt : r.text;
    EXPECT_EQ(back, m.plain) << m.html->toStdString();
    bool sawMention = false;
    // The mention must be a run of its own, reading just "Bob" and linked to the person's
    // matrix.to address.
    for (const auto& r : runs)
        if (r.text == QLatin1String("Bob"))
            sawMention = r.style.link && r.style.link->toString() == QLatin1String("https://matrix.to/#/@bob:s");
    EXPECT_TRUE(sawMention);
}

TEST(ParseMessageHtml, HostileBodiesStayBounded) {
    // Deep nesting, deep lists and a huge ol start: a result, never a crash.
    QString deep;
    for (int i = 0; i < 90; ++i) deep += QStringLiteral("<div><b>");
    // 90 rounds open 180 elements, which is still within the depth allowed.
    EXPECT_EQ(textOf(parseMessageHtml(deep + QStringLiteral("x"))), QStringLiteral("x"));
    QString tooDeep = QStringLiteral("kept");
    for (int i = 0; i < 4000; ++i) tooDeep += QStringLiteral("<div><b></x>");
    // Text read before the nesting gets too deep is kept, and what follows is given up. The stray
    // end tag closes nothing, so the depth keeps growing.
    EXPECT_EQ(textOf(parseMessageHtml(tooDeep + QStringLiteral("lost"))), QStringLiteral("kept"));
    QString deeper;
    for (int i = 0; i < 100000; ++i) deeper += QStringLiteral("<i>");
    EXPECT_TRUE(parseMessageHtml(deeper + QStringLiteral("x")).empty());  // cut before the text
    QString misnested;
    // Closing the div leaves the b to be reopened in the next round, one level deeper each time.
    // The value of x changes because the HTML standard reopens at most three identical formatting
    // elements, so equal ones would not pile up.
    for (int i = 0; i < 3000; ++i) misnested += QStringLiteral("<div><b x=%1></div>t").arg(i);
    const QString kept = textOf(parseMessageHtml(misnested));
    EXPECT_TRUE(kept.startsWith(QStringLiteral("t\nt")));
    EXPECT_LT(kept.size(), 1000);  // cut where the reopened nesting got too deep
    QString lists;
    for (int i = 0; i < 5000; ++i) lists += QStringLiteral("<ul><li>a");
    const auto listRuns = parseMessageHtml(lists);
    EXPECT_LE(textOf(listRuns).size(), kMaxRunsText);
    for (const QString& line : textOf(listRuns).split(QLatin1Char('\n'))) {
        int indent = 0;
        while (indent < line.size() && line[indent] == QLatin1Char(' ')) ++indent;
        // The indent stops growing after kMaxListIndent levels of three spaces each. Otherwise the
        // spaces alone would grow with the square of the depth.
        EXPECT_LE(indent, kMaxListIndent * 3);
    }
    const auto big = parseMessageHtml(QStringLiteral("<ol start=\"99999999999999999999999\"><li>a</li><li>b</li></ol>"));
    // A start too large for an integer is clamped to the highest number allowed, rather than
    // wrapping around or failing.
    EXPECT_TRUE(textOf(big).startsWith(QString::number(kMaxListNumber) + QStringLiteral(". a")));
    QString longText(300000, QLatin1Char('y'));
    EXPECT_LE(textOf(parseMessageHtml(longText)).size(), kMaxRunsText);
}
