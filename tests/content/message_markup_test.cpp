/*
 * Checks the way out for a written message: style ranges, mentions and custom emoji become a plain
 * body and, where needed, an HTML body. It also covers the step before, where typed Markdown signs
 * are taken out of the text and turned into ranges, and the check on link addresses. The last
 * tests cover the masking of spoilers in a plain body with the help of its HTML. Ranges are half
 * open and count positions in the text they come with.
 */
#include "content/message_markup.h"
#include "content/spoiler_text.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// The last value depends on the kind: an address for a link, the language for a code block.
StyleRange R(StyleKind k, int s, int e, std::optional<QString> url = std::nullopt) { return {k, s, e, url}; }

QString html(const QString& text, const StyleRanges& styles, const std::vector<Mention>& mentions = {}) {
    return messageMarkup(text, {}, false, mentions, styles).html.value_or(QStringLiteral("<none>"));
}

} // namespace

TEST(MessageMarkup, PlainTextHasNoFormattedBody) {
    const MessageMarkup m = messageMarkup(QStringLiteral("a\nb"));
    EXPECT_EQ(m.plain, QStringLiteral("a\nb"));
    // A line feed alone is no reason for an HTML body, and neither is an empty text.
    EXPECT_FALSE(m.html);
    EXPECT_FALSE(messageMarkup(QString()).html);
}

TEST(MessageMarkup, NestsInTheFixedOrderAndReopensInnerTags) {
    EXPECT_EQ(html(QStringLiteral("ab"), {R(StyleKind::bold, 0, 2), R(StyleKind::italic, 1, 2)}),
              QStringLiteral("<b>a<i>b</i></b>"));
    // Bold always goes outside italic. Where bold starts inside a running italic, the italic is
    // closed and opened again within the bold.
    EXPECT_EQ(html(QStringLiteral("ab"), {R(StyleKind::italic, 0, 2), R(StyleKind::bold, 1, 2)}),
              QStringLiteral("<i>a</i><b><i>b</i></b>"));
    // The ranges 0 to 2 and 1 to 3 overlap without nesting, so italic closes along with bold at 2
    // and reopens for the "c".
    EXPECT_EQ(html(QStringLiteral("abc"), {R(StyleKind::bold, 0, 2), R(StyleKind::italic, 1, 3)}),
              QStringLiteral("<b>a<i>b</i></b><i>c</i>"));
}

TEST(MessageMarkup, QuotesAndCodeBlocksSwallowTheirLineFeeds) {
    // The quote covers only "q", yet the line feeds on both sides vanish from the HTML, since a
    // blockquote breaks the line by itself and would otherwise show empty lines.
    EXPECT_EQ(html(QStringLiteral("x\nq\ny"), {R(StyleKind::quote, 2, 3)}),
              QStringLiteral("x<blockquote>q</blockquote>y"));
    EXPECT_EQ(html(QStringLiteral("a\nb"), {R(StyleKind::pre, 0, 3, QStringLiteral("js"))}),
              QStringLiteral("<pre><code class=\"language-js\">a\nb</code></pre>"));
}

TEST(MessageMarkup, EscapesTextAndLinksAndMentions) {
    // A quotation mark may stand as it is in text. In an address it becomes %22, because it would
    // end the href attribute.
    EXPECT_EQ(html(QStringLiteral("<&\""), {R(StyleKind::italic, 0, 3)}), QStringLiteral("<i>&lt;&amp;\"</i>"));
    EXPECT_EQ(html(QStringLiteral("ab"), {R(StyleKind::link, 0, 1, QStringLiteral("https://a.com/?q=\"x\"")),
                                          R(StyleKind::link, 1, 2, QStringLiteral("https://b.com"))}),
              QStringLiteral("<a href=\"https://a.com/?q=%22x%22\">a</a><a href=\"https://b.com\">b</a>"));
    // Anchors cannot nest, so the link range over all six characters stops before the mention,
    // which gets its own anchor.
    const MessageMarkup m = messageMarkup(QStringLiteral("hi Bob"), {}, false,
                                          {{QStringLiteral("Bob"), QStringLiteral("@bob:s")}},
                                          {R(StyleKind::link, 0, 6, QStringLiteral("https://x.com"))});
    EXPECT_EQ(m.html, QStringLiteral("<a href=\"https://x.com\">hi </a><a href=\"https://matrix.to/#/@bob:s\">Bob</a>"));
    EXPECT_EQ(m.userIds, (std::vector<QString>{QStringLiteral("@bob:s")}));
}

TEST(MessageMarkup, RoomMentionAloneGivesEscapedTextAndNoAnchor) {
    // The id "*" stands for the whole room: it sets the flag and adds no user. The HTML body is
    // written even though it has no tag, and so the "<" must be escaped.
    const MessageMarkup m = messageMarkup(QStringLiteral("@room <"), {}, false, {{QStringLiteral("@room"), QStringLiteral("*")}});
    EXPECT_TRUE(m.room);
    EXPECT_TRUE(m.userIds.empty());
    EXPECT_EQ(m.html, QStringLiteral("@room &lt;"));
}

TEST(MessageMarkup, CustomEmojiByAddressValidity) {
    const QString key(QChar(0xE000));
    EmojiMap emoji{{key, {QStringLiteral("mxc://s/abc"), QString::fromUtf8("😀"), QStringLiteral("123")}}};
    MessageMarkup m = messageMarkup(QStringLiteral("a") + key, emoji);
    // The plain body gets the alt text in place of the private use character.
    EXPECT_EQ(m.plain, QString::fromUtf8("a😀"));
    EXPECT_EQ(m.html, QString::fromUtf8("a<img data-mx-emoticon src=\"mxc://s/abc\" alt=\"😀\" title=\"😀\" "
                                        "height=\"32\" width=\"32\" data-vantor-tg-emoji=\"123\">"));
    // An emoji whose address is not an mxc one falls back to its alt text, and with nothing else
    // to format no HTML body is left.
    emoji[key].address = QStringLiteral("https://bad/x");
    m = messageMarkup(QStringLiteral("a") + key, emoji);
    EXPECT_EQ(m.plain, QString::fromUtf8("a😀"));
    EXPECT_FALSE(m.html);
}

TEST(LinkAddress, AcceptsWebMailAndTelegramOnly) {
    EXPECT_EQ(linkAddressOf(QStringLiteral(" https://example.com/a ")), QStringLiteral("https://example.com/a"));
    EXPECT_TRUE(linkAddressOf(QStringLiteral("mailto:a@b.c")));
    EXPECT_TRUE(linkAddressOf(QStringLiteral("tg://resolve?domain=x")));
    EXPECT_FALSE(linkAddressOf(QStringLiteral("javascript:alert(1)")));
    // A web address needs a host, so a path alone is refused.
    EXPECT_FALSE(linkAddressOf(QStringLiteral("http:///path")));
    EXPECT_FALSE(linkAddressOf(std::nullopt));
}

namespace {

// The ranges count positions in out, after the signs are removed, not in text.
struct MarkCase {
    const char* text;
    const char* out;
    StyleRanges ranges;
};

} // namespace

TEST(TelegramMarkdown, TableOfCases) {
    // Signs inside code or a web address are plain text, and a pair must close on the same line
    // unless it is a code block. A block set within a line gets line feeds in place of the spaces
    // around it, so "code" lands at 4 to 8. Its first line is the language only if it is one word.
    // With four closing backticks the last three close, and the first stays in the code. Empty
    // pairs are left as typed, and white space at the ends is trimmed.
    const MarkCase cases[] = {
        {"**hi**", "hi", {R(StyleKind::bold, 0, 2)}},
        {"a**b", "a**b", {}},
        {"`**x**`", "**x**", {R(StyleKind::mono, 0, 5)}},
        {"www.e.com/__a__", "www.e.com/__a__", {}},
        {"say ```code``` more", "say\ncode\nmore", {R(StyleKind::pre, 4, 8)}},
        {"```js\nlet x```", "let x", {R(StyleKind::pre, 0, 5, QStringLiteral("js"))}},
        {"```two words\nx```", "two words\nx", {R(StyleKind::pre, 0, 11)}},
        {"``````", "``````", {}},
        {"```\n```", "```\n```", {}},
        {"```a````", "a`", {R(StyleKind::pre, 0, 2)}},
        {"``", "``", {}},
        {"  **a**  \n", "a", {R(StyleKind::bold, 0, 1)}},
        {"__**x**__", "x", {R(StyleKind::bold, 0, 1), R(StyleKind::italic, 0, 1)}},
        {"||s|| ~~t~~", "s t", {R(StyleKind::spoiler, 0, 1), R(StyleKind::strike, 2, 3)}},
        {"**a\nb**", "**a\nb**", {}},
    };
    for (const auto& c : cases) {
        const MarkedText m = telegramMarkdown(QString::fromUtf8(c.text), {});
        EXPECT_EQ(m.text, QString::fromUtf8(c.out)) << c.text;
        EXPECT_EQ(m.ranges, c.ranges) << c.text;
    }
}

TEST(TelegramMarkdown, UserLinkRangesBlockMarksAndUserRangesMove) {
    // The whole text is a link the user set, so the asterisks inside it stay as typed.
    const MarkedText inLink = telegramMarkdown(QStringLiteral("**a**"), {R(StyleKind::link, 0, 5, QStringLiteral("https://x.y"))});
    EXPECT_EQ(inLink.text, QStringLiteral("**a**"));
    const MarkedText moved = telegramMarkdown(QStringLiteral("**a** bc"), {R(StyleKind::underline, 6, 8)});
    EXPECT_EQ(moved.text, QStringLiteral("a bc"));
    // Four asterisks before "bc" are removed, so its range moves from 6 to 8 back to 2 to 4. The
    // result is ordered by start, with found and given ranges mixed.
    EXPECT_EQ(moved.ranges, (StyleRanges{R(StyleKind::bold, 0, 1), R(StyleKind::underline, 2, 4)}));
}

TEST(MaskSpoilers, HidesSpoilerStretchesInThePlainBody) {
    const QString masked = maskSpoilers(QStringLiteral("the end is near"),
                                        QStringLiteral("the end <span data-mx-spoiler>is near</span>"));
    // Seven characters give seven dots, the space included, so word lengths do not show through.
    EXPECT_EQ(masked, QStringLiteral("the end ") + QString::fromUtf16(u"\u280C\u2862\u2891\u2828\u2825\u282E\u2851"));
    EXPECT_EQ(maskSpoilers(QStringLiteral("a b"), QStringLiteral("<b>a</b> b")), QStringLiteral("a b"));
    EXPECT_EQ(maskSpoilers(QStringLiteral("x"), std::nullopt), QStringLiteral("x"));
}

TEST(MaskSpoilers, RebuildsFromHtmlWhenThePlainBodyDiffers) {
    const QString masked = maskSpoilers(
        QStringLiteral("> quoted\n\nsomething else"),
        QStringLiteral("<mx-reply>quoted</mx-reply>hello   <span data-mx-spoiler>ab</span><p>x</p>"));
    // The plain body does not match the HTML text, so the spoiler cannot be placed in it and the
    // result is built from the HTML: the reply is left out and three spaces become one. The dots
    // of "ab" are the first two of the longer stretch above, as the pattern starts anew for each
    // spoiler.
    EXPECT_EQ(masked, QStringLiteral("hello ") + QString::fromUtf16(u"\u280C\u2862") + QStringLiteral("x"));
    // This emoji is two UTF-16 units but one sign, and it gets one dot.
    EXPECT_EQ(spoilerDots(QString::fromUtf8("😀")).size(), 1);
}
