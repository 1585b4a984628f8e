/*
 * Checks the text a copied message gives, for one message and for a selection, along with the
 * rules for links and for messages made of emoji alone. A body or its HTML becomes runs and then
 * blocks, and the copy is read from those blocks, so offsets in a selection count shown characters
 * and not markup. The last tests cover when emoji are drawn big and at what size.
 */
#include "content/emoji_only.h"
#include "content/link_words.h"
#include "content/message_copy.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// With both rules on, bare domains, hashtags and commands in plain text become links too, so the
// copy tests also show that such links add nothing to the text.
const LinkRules kDesktop{true, true};

} // namespace

TEST(MessageCopy, DisguisedWebLinksCarryTheirAddress) {
    const QString html = QStringLiteral(
        "<a href=\"https://e.com/x\">here</a> <a href=\"https://e.com/y\">e.com/y/</a> "
        "<a href=\"https://matrix.to/#/@a:s\">Ann</a>");
    // An address follows in brackets only where the label hides it. "here" says nothing of its
    // target, "e.com/y/" is its own address but for the scheme and the last slash, and the
    // matrix.to link of a person copies as the bare name.
    EXPECT_EQ(messageCopyText(QString(), html, kDesktop),
              QStringLiteral("here (https://e.com/x) e.com/y/ Ann"));
    const auto blocks = textBlocks(messageRuns(QString(), html, kDesktop));
    // No end offset means up to the end of the block, and the false turns the added addresses off.
    EXPECT_EQ(copiedText(blocks, 0, std::nullopt, false), QStringLiteral("here e.com/y/ Ann"));
    // The address hangs on the end of the link's words. "here" covers 0 to 4, so a selection of 0
    // to 2 gives no address, while 1 to 4 reaches the end and gets it, even with the first letter
    // left out.
    EXPECT_EQ(copiedText(blocks, 0, 2), QStringLiteral("he"));
    EXPECT_EQ(copiedText(blocks, 1, 4), QStringLiteral("ere (https://e.com/x)"));
}

TEST(MessageCopy, BlocksAndEmoji) {
    EXPECT_EQ(messageCopyText(QStringLiteral("a\nb"), std::nullopt, kDesktop), QStringLiteral("a\nb"));
    // The quote puts a line feed on either side of itself in the copy, though the HTML holds none.
    EXPECT_EQ(messageCopyText(QString(), QStringLiteral("x<blockquote>q</blockquote>y"), kDesktop),
              QStringLiteral("x\nq\ny"));
    EXPECT_EQ(messageCopyText(QString(), QStringLiteral("a<img data-mx-emoticon src=\"mxc://s/e\" alt=\"E\">"), kDesktop),
              QStringLiteral("aE"));
    EXPECT_EQ(messageCopyText(QStringLiteral("#tag @bob"), std::nullopt, kDesktop), QStringLiteral("#tag @bob"));
}

TEST(CopyReplyPreview, CutsAtASpaceAfterTheMiddle) {
    QString text = QString(40, QLatin1Char('a')) + QLatin1Char(' ') + QString(59, QLatin1Char('b'));
    // The text has 100 characters and the limit is 64. The space at 40 lies past the middle, 32,
    // so the cut falls there and the space goes too. The text of c's below has no space and is cut
    // at 64 exactly.
    EXPECT_EQ(copyReplyPreview(text), QString(40, QLatin1Char('a')) + QStringLiteral("…"));
    text = QString(100, QLatin1Char('c'));
    EXPECT_EQ(copyReplyPreview(text), QString(64, QLatin1Char('c')) + QStringLiteral("…"));
    EXPECT_EQ(copyReplyPreview(QStringLiteral("one\n   two")), QStringLiteral("one two"));
}

TEST(CopyReplyPreview, WhiteSpaceFloodIsLinear) {
    // 60 KB of white space without a line feed until the end: a backtracking
    // "\s*\n\s*" tries every start against the whole run.
    const QString flood = QStringLiteral("a") + QString(60000, QLatin1Char(' ')) + QStringLiteral("\nb");
    // No time is measured here. A quadratic pass would take about 60000 * 60000 / 2, or 1.8
    // billion, steps and show up as a stalled test.
    EXPECT_EQ(copyReplyPreview(flood), QStringLiteral("a b"));
    EXPECT_EQ(foldedLineBreaks(QString(60000, QLatin1Char('\t'))), QString());
}

TEST(SelectedMessages, TranscriptForms) {
    const CopiedMessage plain{QStringLiteral("1/2/24 3:04 PM"), QStringLiteral("Ann"), QStringLiteral("hi"),
                              std::nullopt, std::nullopt, std::nullopt};
    // A message copied alone gives its bare text. Time and sender appear only once there are
    // several to tell apart.
    EXPECT_EQ(selectedMessagesText({plain}), QStringLiteral("hi"));
    CopiedMessage replied = plain;
    replied.sender = QStringLiteral("Bob");
    replied.text = QStringLiteral("yes");
    replied.reply = QStringLiteral("in reply to Ann");
    replied.replyLine = QStringLiteral("hi");
    CopiedMessage forwarded = plain;
    forwarded.forward = QStringLiteral("Forwarded from Carl");
    // A reply or a forward moves the text to a line of its own below the header. The quoted line
    // gets "> " and comes before the answer.
    EXPECT_EQ(selectedMessagesText({plain, replied, forwarded}),
              QStringLiteral("[1/2/24 3:04 PM] Ann: hi\n"
                             "[1/2/24 3:04 PM] Bob in reply to Ann:\n> hi\nyes\n"
                             "[1/2/24 3:04 PM] Ann:\nForwarded from Carl\nhi"));
}

TEST(LinkWords, ShownAsItselfAndPermalinkUsers) {
    // Letter case, the scheme and trailing slashes do not count in the comparison, but an empty
    // label never matches.
    EXPECT_TRUE(linkShownAsItself(QStringLiteral("E.com/a//"), QUrl(QStringLiteral("https://e.com/a"))));
    EXPECT_FALSE(linkShownAsItself(QString(), QUrl(QStringLiteral("https://e.com"))));
    EXPECT_FALSE(linkShownAsItself(QStringLiteral("click"), QUrl(QStringLiteral("https://e.com"))));
    // The id is percent-decoded, and what follows the next slash is dropped.
    EXPECT_EQ(matrixToUser(QUrl(QStringLiteral("https://matrix.to/#/%40a%3As/extra"))), QStringLiteral("@a:s"));
    EXPECT_FALSE(matrixToUser(QUrl(QStringLiteral("https://matrix.to/#/!room:s"))));
}

TEST(EmojiOnly, CountsClusters) {
    struct Case {
        QString text;
        std::optional<int> count;
    };
    // The count is of what a reader sees as one sign: a flag is two code points, the family is
    // three people held together by joiners, and a keycap counts with or without its variation
    // selector. White space is skipped. One other character gives no count at all, which differs
    // from the 0 of an empty text.
    const Case cases[] = {
        {QString::fromUtf8("😀 😀"), 2},
        {QString::fromUtf8("😀a"), std::nullopt},
        {QString::fromUtf8("🇩🇪"), 1},
        {QString::fromUtf8("👨‍👩‍👧"), 1},
        {QString::fromUtf8("1️⃣"), 1},
        {QString::fromUtf8("1⃣"), 1},
        {QStringLiteral("1"), std::nullopt},
        {QString::fromUtf8("👍🏽"), 1},
        {QString(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(emojiCountOf(c.text), c.count) << c.text.toStdString();
}

TEST(EmojiOnly, BigEmojiOfRichAndPlainText) {
    EmojiCandidate m;
    m.body = QString::fromUtf8("😀");
    m.richText = QString::fromUtf8("<b>😀</b>");
    // The rich text decides when there is one: the bold tag rules out big emoji although the plain
    // body is a lone emoji.
    EXPECT_FALSE(bigEmojiOf(m));
    m.richText = QStringLiteral("<img data-mx-emoticon src=\"mxc://s/a\" alt=\"A\">"
                                "<img data-mx-emoticon src=\"mxc://s/b\" alt=\"B\">"
                                "<img data-mx-emoticon src=\"mxc://s/c\" alt=\"C\">");
    auto big = bigEmojiOf(m);
    ASSERT_TRUE(big);
    // The count includes the custom emoji, so three images give 3 and 3. The body still holds one
    // plain emoji, which shows that it was not the source.
    EXPECT_EQ(big->count, 3);
    EXPECT_EQ(big->custom, 3);
    EXPECT_FALSE(big->single());
    m.richText.reset();
    big = bigEmojiOf(m);
    ASSERT_TRUE(big);
    // Without rich text the body is read: one emoji, none of them custom.
    EXPECT_EQ(*big, (BigEmoji{1, 0, {}}));
    m.hasAttachment = true;
    EXPECT_FALSE(bigEmojiOf(m));
}

TEST(EmojiOnly, Sizes) {
    // The comparison allows a few units in the last place, so a size may be computed in another
    // order of steps without failing here.
    EXPECT_DOUBLE_EQ(desktopCustomEmojiSide(3, true), 36);
    EXPECT_DOUBLE_EQ(desktopCustomEmojiSide(4, true), 53.76);
    EXPECT_DOUBLE_EQ(desktopEmojiFontSize(4), 26.125);
    EXPECT_DOUBLE_EQ(emojiFontSize(1), 38.5);
    EXPECT_DOUBLE_EQ(phoneEmojiFontSize(1, true), 73.5625);
    EXPECT_DOUBLE_EQ(phoneCustomEmojiSide(7, false), 32.16);
}
