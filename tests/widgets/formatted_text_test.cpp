/*
 * Covers formatted message text on two levels. The first tests lay out a text model and ask it for
 * hits, offsets, word and copy ranges, boxes and painted pixels; the fixture further down sends
 * mouse events to the view built on that model. A sample with one of each entity serves both.
 * Boxes and hits depend on the width, so a text is laid out before positions are read from it.
 * Links go to a recorder and confirmations to a scripted answer, so nothing leaves the process.
 */
#include "widgets/formatted_text.h"
#include "widgets/formatted_text_view.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "widgets/animation_ticker.h"
#include "widgets/provider_scope.h"

#include "content/mentions.h"
#include "content/text_entities.h"
#include "widgets/theme/widgets_metrics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

namespace tolm {
namespace {

// The slot the sample is laid out in; points beyond it count as outside the text.
constexpr qreal kWidth = 480;

TextRun plain(const QString& t) { return {t, {}}; }
TextRun linked(const QString& t, const QUrl& link) {
    RunStyle s;
    s.link = link;
    return {t, s};
}
// Takes a bare function pointer, so the lambdas passed in must not capture anything.
TextRun styled(const QString& t, void (*set)(RunStyle&)) {
    RunStyle s;
    set(s);
    return {t, s};
}

// A message with one of each entity:
// "Hi @alice, see example site, **bold** #tag [secret] `x = 1`" and a quote.
struct Sample {
    FormattedText text;
    // Laid out on construction, because the boxes and hits that the tests ask for only exist for a
    // given width.
    Sample() : text(blocks(), FormattedTextStyle{}, LinkRules{true, true}) { text.layout(kWidth); }
    // Static so that the view tests can build the same content without going through the laid-out
    // model.
    static std::vector<TextBlock> blocks() {
        TextBlock first;
        first.runs = {plain(QStringLiteral("Hi ")),
                      linked(QStringLiteral("@alice"), usernameLink(QStringLiteral("alice"))),
                      plain(QStringLiteral(", see ")),
                      linked(QStringLiteral("example site"), QUrl(QStringLiteral("https://example.org/page"))),
                      plain(QStringLiteral(", ")),
                      styled(QStringLiteral("bold"), [](RunStyle& s) { s.bold = true; }),
                      plain(QStringLiteral(" ")),
                      linked(QStringLiteral("#tag"), hashtagLink(QStringLiteral("#tag"))),
                      plain(QStringLiteral(" ")),
                      styled(QStringLiteral("secret"), [](RunStyle& s) { s.spoiler = true; }),
                      plain(QStringLiteral(" ")),
                      styled(QStringLiteral("x = 1"), [](RunStyle& s) { s.code = true; })};
        TextBlock quote;
        quote.quote = true;
        quote.runs = {plain(QStringLiteral("quoted words"))};
        return {first, quote};
    }
    // The centre of the first box of a word of the drawn text.
    QPointF centreOf(const QString& word) const {
        // Finds the first occurrence, so a word has to be unique in the sample or be meant at its
        // first place. A missing word gives -1 and fails the test here.
        const int at = static_cast<int>(text.drawnText().indexOf(word));
        EXPECT_GE(at, 0) << word.toStdString();
        const auto rects = text.rangeRects(at, at + static_cast<int>(word.size()));
        EXPECT_FALSE(rects.empty());
        // A failed expectation does not stop the function, so the empty list is handled here
        // instead of reading its front.
        return rects.empty() ? QPointF() : rects.front().center();
    }
    int offsetOf(const QString& word) const { return static_cast<int>(text.drawnText().indexOf(word)); }
};

TEST(FormattedText, ATapLandsOnTheEntityUnderThePoint) {
    Sample s;
    struct Case {
        const char* word;
        TextHitKind kind;
        const char* value;
    };
    // The value depends on the kind: a mention loses its @, a hashtag keeps its #, code carries
    // its own text. A link leaves the value empty and puts the address in a field of its own. Bold
    // and quoted text are styling only and catch no tap.
    const Case cases[] = {
        {"@alice", TextHitKind::mention, "alice"},
        {"example site", TextHitKind::link, ""},
        {"#tag", TextHitKind::hashtag, "#tag"},
        {"secret", TextHitKind::spoiler, ""},
        {"x = 1", TextHitKind::code, "x = 1"},
        {"bold", TextHitKind::none, ""},
        {"quoted", TextHitKind::none, ""},
    };
    for (const auto& c : cases) {
        const QString word = QString::fromUtf8(c.word);
        // The second argument says whether spoilers are revealed; false makes the covered word
        // answer as a spoiler.
        const TextHit hit = s.text.hitAt(s.centreOf(word), false);
        EXPECT_EQ(hit.kind, c.kind) << c.word;
        EXPECT_EQ(hit.value, QString::fromUtf8(c.value)) << c.word;
        // The range spans the whole entity wherever in it the tap landed, with the end just past
        // its last character.
        if (c.kind != TextHitKind::none) {
            EXPECT_EQ(hit.start, s.offsetOf(word)) << c.word;
            EXPECT_EQ(hit.end, s.offsetOf(word) + word.size()) << c.word;
        }
    }
    EXPECT_EQ(s.text.hitAt(s.centreOf(QStringLiteral("example site")), false).link,
              QUrl(QStringLiteral("https://example.org/page")));
}

TEST(FormattedText, TheTrailingHalfOfALinksLastCharacterIsStillTheLink) {
    Sample s;
    // "@alice" has six characters, so this is the offset just past the link, and the box below is
    // that of its final letter.
    const int end = s.offsetOf(QStringLiteral("@alice")) + 6;
    const auto rects = s.text.rangeRects(end - 1, end);
    ASSERT_EQ(rects.size(), 1u);
    // Near the right edge the closest caret position is already behind the link. A hit test that
    // went by caret offsets would miss it, so the character under the point has to decide.
    const QPointF rightHalf(rects[0].right() - 0.5, rects[0].center().y());
    EXPECT_EQ(s.text.hitAt(rightHalf, true).kind, TextHitKind::mention);
    // Beyond the text there is nothing.
    EXPECT_EQ(s.text.hitAt(QPointF(kWidth + 50, rects[0].center().y()), true).kind, TextHitKind::none);
    EXPECT_EQ(s.text.hitAt(QPointF(5, s.text.size().height() + 40), true).kind, TextHitKind::none);
}

TEST(FormattedText, ACoveredSpoilerHidesItsLinkUntilRevealed) {
    TextBlock b;
    RunStyle st;
    st.spoiler = true;
    st.link = QUrl(QStringLiteral("https://example.org"));
    b.runs = {plain(QStringLiteral("look ")), {QStringLiteral("here"), st}};
    FormattedText text({b}, {});
    text.layout(kWidth);
    // "look " takes offsets 0 to 5, so the linked word is 5 to 9.
    const auto rects = text.rangeRects(5, 9);
    ASSERT_FALSE(rects.empty());
    // While covered, the run answers as a spoiler and gives no address, so a tap cannot follow a
    // link the reader has not seen yet. Once revealed, the same point is the link.
    EXPECT_EQ(text.hitAt(rects[0].center(), false).kind, TextHitKind::spoiler);
    EXPECT_FALSE(text.linkAt(rects[0].center(), false));
    EXPECT_EQ(text.hitAt(rects[0].center(), true).kind, TextHitKind::link);
    EXPECT_EQ(text.linkAt(rects[0].center(), true), st.link);
}

TEST(FormattedText, AMatrixPermalinkIsAProfileOnlyUnderDesktopRules) {
    const QUrl link(QStringLiteral("https://matrix.to/#/@bob:example.org"));
    // The first rule turns such an address into a user whose value is the id. With default rules
    // the same address is an ordinary link, whereas a bot command is recognised without any rule.
    EXPECT_EQ(classifyLink(link, {true, false}).kind, TextHitKind::userLink);
    EXPECT_EQ(classifyLink(link, {true, false}).value, QStringLiteral("@bob:example.org"));
    EXPECT_EQ(classifyLink(link, {}).kind, TextHitKind::link);
    EXPECT_EQ(classifyLink(botCommandLink(QStringLiteral("/start")), {}).kind, TextHitKind::command);
}

TEST(FormattedText, OffsetsBetweenAndBesideBlocks) {
    Sample s;
    const int quoteStart = s.offsetOf(QStringLiteral("quoted words"));
    // Far below the text: the end of the last block; far above: its start.
    EXPECT_EQ(s.text.offsetAt(QPointF(kWidth, s.text.size().height() + 100)), s.text.length());
    EXPECT_EQ(s.text.offsetAt(QPointF(-10, -100)), 0);
    // Right of the quote's line: that line's end.
    const QPointF quote = s.centreOf(QStringLiteral("quoted"));
    // "quoted words" has 12 characters, so this is the end of its line. A point beside the text
    // still gets the nearest offset, as a drag needs, while overText below is true only on the
    // text itself.
    EXPECT_EQ(s.text.offsetAt(QPointF(kWidth - 1, quote.y())), quoteStart + 12);
    EXPECT_TRUE(s.text.overText(quote));
    EXPECT_FALSE(s.text.overText(QPointF(kWidth - 1, quote.y())));
}

TEST(FormattedText, WordsAndParagraphs) {
    Sample s;
    const int bold = s.offsetOf(QStringLiteral("bold"));
    EXPECT_EQ(s.text.wordAt(bold + 2), std::make_pair(bold, bold + 4));
    // An offset past the end gives an empty range at that same offset; it is not pulled back to
    // the last word.
    EXPECT_EQ(s.text.wordAt(s.text.length() + 5), std::make_pair(s.text.length() + 5, s.text.length() + 5));
    FormattedText three({TextBlock{{plain(QStringLiteral("one\ntwo\nthree"))}, false}}, {});
    three.layout(kWidth);
    // The line breaks belong to no paragraph: "one" is 0 to 3, "two" 4 to 7 and "three" 8 to 13.
    // Unlike wordAt, an offset past the end yields the last paragraph.
    EXPECT_EQ(three.paragraphAt(4), std::make_pair(4, 7));
    EXPECT_EQ(three.paragraphAt(0), std::make_pair(0, 3));
    EXPECT_EQ(three.paragraphAt(99), std::make_pair(8, 13));
}

TEST(FormattedText, ASelectionAcrossEntitiesAndBlocksCopiesEachPart) {
    Sample s;
    // Starts after the @, so the selection cuts into the mention and must copy only the part it
    // covers.
    const int from = s.offsetOf(QStringLiteral("alice"));
    const int to = s.offsetOf(QStringLiteral("words")) + 5;
    // Styling is dropped, the spoiler's text is included and the two blocks are joined by a line
    // break.
    EXPECT_EQ(s.text.plain(from, to),
              QStringLiteral("alice, see example site, bold #tag secret x = 1\nquoted words"));
    // Copying shows the disguised link's address.
    EXPECT_TRUE(s.text.copy(from, to).contains(QStringLiteral("https://example.org/page")));
    // Painted boxes: every line of both blocks, never the gap between them.
    const auto rects = s.text.rangeRects(from, to);
    ASSERT_GE(rects.size(), 2u);
    for (const auto& r : rects) EXPECT_GT(r.width(), 0);
}

TEST(FormattedText, LayoutIsCachedPerWidth) {
    Sample s;
    const QSizeF wide = s.text.layout(kWidth);
    const QSizeF narrow = s.text.layout(120);
    EXPECT_GT(narrow.height(), wide.height());
    EXPECT_LE(narrow.width(), 120);
    // Going back to an earlier width must give the very same size, untouched by the narrow layout
    // in between.
    EXPECT_EQ(s.text.layout(kWidth), wide);
}

TEST(FormattedText, QuoteBlocksFollowTheQuoteGeometry) {
    TextBlock quote{{plain(QStringLiteral("q"))}, true};
    FormattedText only({quote}, {});
    const QSizeF size = only.layout(400);
    // A quote that stands alone uses its own top distance; the one followed by another block,
    // further down, uses the distance for the first of several.
    const auto rects = only.rangeRects(0, 1);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_DOUBLE_EQ(rects[0].left(), kWidgetsMetrics.quote.inset);
    EXPECT_DOUBLE_EQ(rects[0].top(), kWidgetsMetrics.quote.textTop);
    // A short quote keeps its natural width. Once its text passes the stretch share, 0.7 × 400 =
    // 280, it takes the whole slot, as the sixty letters below do.
    EXPECT_LT(size.width(), kWidgetsMetrics.quote.stretch * 400);  // short: its own width and the room
    TextBlock longQuote{{plain(QString(60, QLatin1Char('w')))}, true};
    FormattedText wide({longQuote, TextBlock{{plain(QStringLiteral("after"))}, false}}, {});
    EXPECT_DOUBLE_EQ(wide.layout(400).width(), 400);  // wider than 0.7 of the slot
    EXPECT_DOUBLE_EQ(wide.rangeRects(0, 1)[0].top(), kWidgetsMetrics.quote.textTopFirstOfSeveral);
}

TEST(FormattedText, QuoteTextIsPaintedInsideItsBox) {
    FormattedTextStyle style;
    style.text = Qt::black;
    style.quoteLine = Qt::blue;
    style.quoteFill = Qt::white;
    FormattedText t({TextBlock{{plain(QStringLiteral("MMMM quoted"))}, true}}, style);
    const QSizeF size = t.layout(kWidth);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    t.paint(p, {});
    p.end();
    // Dark glyph pixels inside the box, beside the bar.
    const QRect text = t.rangeRects(0, 4)[0].toAlignedRect();
    // The blue of the bar would count as dark too, since its grey value is 39. Scanning only the
    // text's own box keeps the count to glyph pixels.
    int dark = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);
}

TEST(FormattedText, StrikeAndUnderlineAreDrawnAcrossTheSpaces) {
    // Ink in the column through the middle of the spaces shows the lines.
    auto inkBetweenWords = [](void (*set)(RunStyle&)) {
        FormattedText t({TextBlock{{styled(QStringLiteral("M   M"), set)}, false}}, {});
        const QSizeF size = t.layout(kWidth);
        QImage image(size.toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        t.paint(p, {});
        p.end();
        // The middle of the three spaces holds no letter, so ink in this column can only be a
        // line. The run without a style must give 0, which shows that the letters do not reach
        // into it.
        const int x = static_cast<int>(t.rangeRects(1, 4)[0].center().x());
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) ink += qGray(image.pixel(x, y)) < 160;
        return ink;
    };
    EXPECT_EQ(inkBetweenWords([](RunStyle&) {}), 0);
    EXPECT_GT(inkBetweenWords([](RunStyle& s) { s.strike = true; }), 0);
    EXPECT_GT(inkBetweenWords([](RunStyle& s) { s.underline = true; }), 0);
}

TEST(FormattedText, BadRangesAreDroppedOrClippedNeverACrash) {
    const QString text = QStringLiteral("hello world");
    // Each entry is a kind, a start, an end and a value. Ranges that overlap the text are clipped
    // to it, and the others are dropped one by one without affecting their neighbours.
    StyleRanges ranges = {
        {StyleKind::bold, 50, 60, {}},     // wholly outside
        {StyleKind::italic, -5, 3, {}},    // starts before the text
        {StyleKind::underline, 8, 500, {}},  // runs past its end
        {StyleKind::strike, 7, 2, {}},     // reversed
        {StyleKind::link, 0, 5, QStringLiteral("javascript:alert(1)")},  // unsafe link
        {StyleKind::spoiler, 6, 6, {}},    // empty
    };
    FormattedText t = FormattedText::fromStyles(text, ranges, {});
    EXPECT_EQ(t.drawnText(), text);
    EXPECT_FALSE(t.hasSpoiler());
    t.layout(kWidth);
    // The range from -5 to 3 is cut to 0 to 3, so offset 0 is italic and offset 4 is not. The one
    // from 8 to 500 is cut to the 11 characters, so the last letter is underlined.
    EXPECT_TRUE(t.runAt(0)->style.italic);
    EXPECT_FALSE(t.runAt(0)->style.link);
    EXPECT_FALSE(t.runAt(4)->style.italic);
    EXPECT_TRUE(t.runAt(10)->style.underline);
    EXPECT_FALSE(t.runAt(10)->style.bold);
    // Nothing is checked after this: the clipped ranges only have to get through painting.
    QImage image(500, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    t.paint(p, {});
}

TEST(FormattedText, BrokenHtmlIsDrawnAsText) {
    FormattedText t = FormattedText::fromMessage(
        QStringLiteral("plain"), QStringLiteral("<b><i>un<span data-mx-spoiler>closed <blockquote><a href=\"x:y\">z"),
        {});
    t.layout(kWidth);
    EXPECT_FALSE(t.drawnText().isEmpty());
    EXPECT_GT(t.size().height(), 0);
    // An empty message has to answer the same questions as any other: no height, offset 0 for
    // every point tried and no hit.
    FormattedText empty = FormattedText::fromMessage(QString(), std::nullopt, {});
    EXPECT_EQ(empty.layout(kWidth).height(), 0);
    EXPECT_EQ(empty.offsetAt(QPointF(3, 3)), 0);
    EXPECT_EQ(empty.hitAt(QPointF(3, 3), false).kind, TextHitKind::none);
}

TEST(FormattedText, CustomEmojiTakeASquareAndKeepTheirOffset) {
    RunStyle e;
    e.emoji = InlineEmoji{QStringLiteral("mxc://example.org/abc"), QStringLiteral("😀")};
    // The emoji is one object replacement character, so it takes a single offset and "b" after it
    // stays at 2.
    TextBlock b{{plain(QStringLiteral("a")), {QString(QChar(0xFFFC)), e}, plain(QStringLiteral("b"))}, false};
    FormattedTextStyle style;
    FormattedText t({b}, style);
    t.layout(kWidth);
    const auto rects = t.rangeRects(1, 2);
    ASSERT_EQ(rects.size(), 1u);
    // The square is 1.2 times the font's pixel size, rounded, with one pixel of tolerance for the
    // layout.
    EXPECT_NEAR(rects[0].width(), std::round(style.font.pixelSize() * 1.2), 1.0);
    int painted = 0;
    // Painting the picture is left to this callback, which must be called once for the one emoji
    // and be handed its address.
    t.setEmojiPainter([&](QPainter&, const QRectF&, const InlineEmoji& emoji) {
        ++painted;
        EXPECT_EQ(emoji.address, QStringLiteral("mxc://example.org/abc"));
    });
    QImage image(500, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    t.paint(p, {});
    EXPECT_EQ(painted, 1);
}

// Pixels of the image within a rectangle that differ between two images.
int differing(const QImage& a, const QImage& b, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

TEST(FormattedText, ACoveredSpoilerPaintsDustOnlyOverItsOwnText) {
    TextBlock b{{plain(QStringLiteral("open ")), styled(QStringLiteral("hidden text"), [](RunStyle& s) { s.spoiler = true; }),
                 plain(QStringLiteral(" open"))},
                false};
    FormattedText t({b}, {});
    const QSizeF size = t.layout(kWidth);
    // Both images come from the same layout and differ only in the revealed flag, so a differing
    // pixel can only come from the cover.
    auto render = [&](bool revealed) {
        QImage image(size.toSize() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        FormattedTextPaint state;
        state.revealed = revealed;
        t.paint(p, {}, state);
        return image;
    };
    const QImage shown = render(true), covered = render(false);
    ASSERT_EQ(t.spoilerRects().size(), 1u);
    const QRect spoiler = t.spoilerRects()[0].toAlignedRect();
    // The box is cut to the image because pixels may not be read outside it.
    EXPECT_GT(differing(shown, covered, spoiler.intersected(shown.rect())), 0);
    // Compares what lies before the spoiler, less a margin of 4 pixels, and there the two images
    // must be identical.
    const QRect before(0, 0, std::max(0, spoiler.left() - 4), shown.height());
    EXPECT_EQ(differing(shown, covered, before), 0);
}

// The view: clicks act on the entity they land on, drags select.
class FormattedTextViewTest : public ::testing::Test {
protected:
    // Gives the view a recording opener, a question that notes the address and answers with the
    // agree flag, and handlers for mentions and hashtags only. A test can then tell from the lists
    // which way a click went.
    void SetUp() override {
        view.setText(FormattedText(Sample::blocks(), FormattedTextStyle{}, LinkRules{true, true}));
        view.resize(static_cast<int>(kWidth), 200);
        view.text().blocks();
        opener = std::make_shared<Recorder>();
        view.setLinkOpener(opener);
        view.setConfirm([this](const QUrl& link) {
            asked << link.toString();
            return agree;
        });
        view.setSpoilerReveals(&reveals);
        view.setMessageKey(QStringLiteral("$event"));
        view.setTaps({[this](const QString& u) { usernames << u; }, [this](const QString& h) { hashtags << h; },
                      nullptr, nullptr});
    }
    QPointF at(const QString& word) {
        const FormattedText& t = view.text();
        const int i = static_cast<int>(t.drawnText().indexOf(word));
        // The text may not have been laid out since it was set, and layout changes the object
        // while the view hands it out as const, hence the cast. Using the view's own width makes
        // the boxes match what the mouse handlers see.
        const_cast<FormattedText&>(t).layout(view.width());
        return t.rangeRects(i, i + static_cast<int>(word.size())).front().center();
    }
    void send(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        // A move has no button of its own, only those held down; at the release the left button is
        // already missing from the held ones. The event is delivered directly, so its effect can
        // be checked straight after the call.
        QMouseEvent e(type, pos, view.mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    }
    void click(QPointF pos) {
        send(QEvent::MouseButtonPress, pos, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, pos, Qt::NoButton);
    }

    struct Recorder final : LinkOpener {
        QStringList opened;
        // Returning true reports the link as opened.
        bool open(const QUrl& link) override {
            opened << link.toString();
            return true;
        }
    };
    FormattedTextView view;
    std::shared_ptr<Recorder> opener;
    SpoilerReveals reveals;
    QStringList asked, usernames, hashtags;
    // Questions are declined unless a test says otherwise, so a link that opens without agreement
    // was never asked about.
    bool agree = false;
};

TEST_F(FormattedTextViewTest, ClicksReachMentionsHashtagsAndDisguisedLinksAfterAQuestion) {
    click(at(QStringLiteral("@alice")));
    EXPECT_EQ(usernames, QStringList{QStringLiteral("alice")});
    click(at(QStringLiteral("#tag")));
    EXPECT_EQ(hashtags, QStringList{QStringLiteral("#tag")});
    click(at(QStringLiteral("example site")));  // text hides the address: asked, declined
    EXPECT_EQ(asked, QStringList{QStringLiteral("https://example.org/page")});
    EXPECT_TRUE(opener->opened.isEmpty());
    // The second click on the same link differs only in the answer, so the opened address shows
    // that consent was what was missing.
    agree = true;
    click(at(QStringLiteral("example site")));
    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("https://example.org/page")});
}

TEST_F(FormattedTextViewTest, ALinkShowingItsOwnAddressOpensAtOnceUnlessItsSchemeIsUnusual) {
    TextBlock b{{linked(QStringLiteral("example.org/"), QUrl(QStringLiteral("https://example.org"))),
                 plain(QStringLiteral(" and ")),
                 linked(QStringLiteral("smb://host/share"), QUrl(QStringLiteral("smb://host/share")))},
                false};
    view.setText(FormattedText({b}, {}));
    // The shown text differs from the address only in the scheme and the final slash, so it hides
    // nothing and no question is asked.
    click(at(QStringLiteral("example.org/")));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("https://example.org")});
    click(at(QStringLiteral("smb://host/share")));
    // Here the text is the exact address and the view still asks, because of the scheme. The
    // question is declined, so only the first link has been opened.
    EXPECT_EQ(asked, QStringList{QStringLiteral("smb://host/share")});
    EXPECT_EQ(opener->opened.size(), 1);
}

TEST_F(FormattedTextViewTest, ADragSelectsAcrossEntitiesAndDoesNotOpenTheLinkItStartedOn) {
    const QPointF from = at(QStringLiteral("example site"));
    const QPointF to = at(QStringLiteral("quoted"));
    // Pressed on a link and released over the quote: once the pointer has moved this far the
    // gesture is a selection, and the release must not count as a click.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(opener->opened.isEmpty());
    const QString selected = view.text().plain(view.selectionStart(), view.selectionEnd());
    // The drag runs between the centres of two words, so both are cut. Only the part that is
    // surely selected is compared, from "site" to "quo".
    EXPECT_TRUE(selected.contains(QStringLiteral("site, bold #tag secret x = 1\nquo"))) << selected.toStdString();
    // Unlike the plain text, the copied text adds the address of a link that hides it, even when
    // the link is only partly selected.
    EXPECT_TRUE(view.selectedText().contains(QStringLiteral("https://example.org/page")));
}

TEST_F(FormattedTextViewTest, ATapOnASpoilerRevealsItForEveryViewOfTheMessage) {
    using namespace std::chrono_literals;
    auto clock = std::make_shared<test::FakeClock>();
    std::vector<Override> overrides;
    overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
    // The view finds its clock through its parents, so it has to sit under this scope for the fake
    // time to reach it.
    ProviderScope scope(std::move(overrides));
    view.setParent(&scope);
    // Declared after the scope so that it runs first. Otherwise the scope would delete the view as
    // its child, although it is a member of the fixture.
    const auto leave = qScopeGuard([&] { view.setParent(nullptr); });  // the fixture owns the view
    EXPECT_FALSE(view.revealed());
    click(at(QStringLiteral("secret")));
    EXPECT_TRUE(view.rippleRunning());
    click(at(QStringLiteral("secret")));  // a second tap while it opens does nothing
    // The ripple runs on the frame ticker of the view's scope: fake time
    // steps it, frame by frame, for up to three seconds.
    for (auto stepped = 0ms; view.rippleRunning() && stepped < 3s; stepped += AnimationTicker::kFrame)
        clock->advance(AnimationTicker::kFrame);
    EXPECT_TRUE(view.revealed());
    EXPECT_TRUE(reveals.contains(QStringLiteral("$event")));
    // This view is never clicked. It counts as revealed only because it shares the reveal store
    // and the message key with the first one.
    FormattedTextView other;
    other.setSpoilerReveals(&reveals);
    other.setText(FormattedText(Sample::blocks(), {}));
    other.setMessageKey(QStringLiteral("$event"));
    EXPECT_TRUE(other.revealed());
    EXPECT_TRUE(usernames.isEmpty());
}

TEST(SpoilerDust, RippleDurationIsClamped) {
    // The duration grows with the first argument and with the factor, but stays between 250 and
    // 550: a value of 100 is lifted to the lower limit, 1000 gives 300, and doubling the factor
    // stops at 550 instead of reaching 600.
    EXPECT_EQ(spoilerRippleDuration(100, 1), 250);
    EXPECT_EQ(spoilerRippleDuration(1000, 1), 300);
    EXPECT_EQ(spoilerRippleDuration(1000, 2), 550);
}

} // namespace
} // namespace tolm
