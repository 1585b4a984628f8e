// A story's caption: where it is cut, what it draws after the cut, which
// clicks it takes and what a link click hands on.

#include "features/stories/story_caption.h"

#include "content/text_cut.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test {
namespace {

// Two helpers count wrapped lines with QTextLayout, so the cut tests can judge StoryCaption's
// static cutAt and cutRuns by a measure of their own. The widget tests build a CaptionRig, which
// lays the caption over a box kept off screen and records what onOpen and onLink report, then
// click at points taken from textRect. The rig only records: a test that wants the caption open
// calls setExpanded itself. The underline test grabs the painted widget and compares its pixels
// with the lines linkUnderlines returns.
int linesAt(const QString& text, double width) {
    QTextLayout layout(text, StoryCaption::bodyFont());
    QTextOption option;
    // A word wider than the line breaks inside itself instead of running over, so the width bounds
    // long words too.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int n = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides where this line ends, so it has to be set before the next createLine,
        // which starts from there.
        line.setLineWidth(width);
        ++n;
    }
    layout.endLayout();
    return n;
}

// Words added until the text takes the lines wanted at width.
QString textOfLines(int wanted, double width, const QString& word = QStringLiteral("word ")) {
    // Grows word by word and stops before the one that would open line wanted + 1. A word that
    // fits the width opens at most one line, so the result fills exactly the lines wanted. The
    // width must be positive, or the wrapping means nothing.
    QString text;
    while (linesAt(text + word, width) <= wanted) text += word;
    return text.trimmed();
}

TEST(StoryCaptionCut, FitsWholeInThreeLinesElseCutsWithRoomForTheLabel) {
    const double width = 200;
    const QString more = QStringLiteral("Show more");
    const QString three = textOfLines(3, width);
    EXPECT_EQ(StoryCaption::cutAt(three, more, StoryCaption::bodyFont(), StoryCaption::moreFont(), width), std::nullopt);
    const QString four = textOfLines(4, width);
    const auto cut = StoryCaption::cutAt(four, more, StoryCaption::bodyFont(), StoryCaption::moreFont(), width);
    ASSERT_TRUE(cut.has_value());
    EXPECT_LT(*cut, four.size());
    EXPECT_GT(*cut, 0);
    // The ellipsis, the space and the label count towards the three lines, not just the text kept.
    EXPECT_LE(linesAt(four.left(*cut) + QStringLiteral("\u2026 ") + more, width), 3);
    // Bounds the cut from the other side: two more characters already need a fourth line, so a cut
    // that is merely short enough fails here.
    EXPECT_GT(linesAt(four.left(*cut + 2) + QStringLiteral("\u2026 ") + more, width), 3);

    // Without any width to wrap in, the answer is the same as for a text that fits: no cut, rather
    // than a cut at 0.
    for (const double narrow : {0.0, -16.0})
        EXPECT_EQ(StoryCaption::cutAt(four, more, StoryCaption::bodyFont(), StoryCaption::moreFont(), narrow),
                  std::nullopt);
}

TEST(StoryCaptionCut, NeverSplitsASurrogatePair) {
    // This character takes two UTF-16 units, so the text is 800 units long and only even positions
    // lie between whole characters.
    const QString face = QString::fromUcs4(U"\U0001F600", 1);
    QString text;
    for (int i = 0; i < 400; ++i) text += face;
    const double width = 120;
    const auto cut = StoryCaption::cutAt(text, QStringLiteral("Show more"), StoryCaption::bodyFont(),
                                         StoryCaption::moreFont(), width);
    ASSERT_TRUE(cut.has_value());
    // What is drawn of the cut ends on a whole character.
    const QString shown = cutText(text, *cut);
    // Calling back() on an empty string is not allowed, so the test stops here first.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.back().isHighSurrogate());
    EXPECT_EQ(shown.size() % 2, 0);
}

// The limit counts UTF-16 units across all runs. At 10, "Plain " uses 6 and leaves 4, so the bold
// run shrinks to "bold", still bold, and the link run is dropped. The runs hold 6 + 9 + 5 = 20
// units, so 100 changes nothing.
TEST(StoryCaptionCut, CutRunsKeepTheStyleOfTheRunCutAndDropTheRest) {
    RunStyle bold;
    bold.bold = true;
    RunStyle link;
    link.link = QUrl(QStringLiteral("https://example.org"));
    const std::vector<TextRun> runs{{QStringLiteral("Plain "), {}}, {QStringLiteral("bold part"), bold},
                                    {QStringLiteral(" link"), link}};
    const struct {
        int n;
        std::vector<TextRun> out;
    } cases[] = {
        {0, {}},
        {6, {{QStringLiteral("Plain "), {}}}},
        {10, {{QStringLiteral("Plain "), {}}, {QStringLiteral("bold"), bold}}},
        {100, runs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(StoryCaption::cutRuns(runs, c.n), c.out);
    }
    const QString face = QString::fromUcs4(U"\U0001F600", 1);
    // The text has three units and 2 falls between the halves of the pair, so the cut steps back
    // to 1 and keeps only the "a".
    const auto split = StoryCaption::cutRuns({{QStringLiteral("a") + face, bold}}, 2);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].text, QStringLiteral("a"));
}

// The caption is a child of box, which deletes it, hence the plain pointer. Tests that calculate
// with 533 rely on the default height here.
struct CaptionRig {
    QWidget box;
    StoryCaption* caption;
    std::vector<bool> opens;
    std::vector<std::pair<QUrl, QString>> links;
    CaptionRig(const QString& text, std::optional<QString> html, QSize size = QSize(300, 533)) {
        box.setAttribute(Qt::WA_DontShowOnScreen);
        box.resize(size);
        caption = new StoryCaption(text, std::move(html), &box);
        caption->setGeometry(box.rect());
        caption->onOpen = [this](bool open) { opens.push_back(open); };
        caption->onLink = [this](const QUrl& url, const QString& words) { links.emplace_back(url, words); };
        box.show();
    }
};

TEST(StoryCaption, AShortCaptionTakesNoClicksSoTheyReachThePage) {
    CaptionRig rig(QStringLiteral("Sunny day"), std::nullopt);
    EXPECT_EQ(rig.caption->cut(), std::nullopt);
    const QPointF onText = rig.caption->textRect().center();
    EXPECT_FALSE(rig.caption->takesClickAt(onText));
    // Left to the page under it.
    struct Page : QWidget {
        int releases = 0;
        void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    };
    Page page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(300, 533);
    auto* over = new StoryCaption(QStringLiteral("Sunny day"), std::nullopt, &page);
    over->setGeometry(page.rect());
    page.show();
    // The click goes straight to the caption, so the page counts a release only if the caption
    // leaves the event to its parent.
    QTest::mouseClick(over, Qt::LeftButton, {}, over->textRect().center().toPoint());
    EXPECT_EQ(page.releases, 1);
}

TEST(StoryCaption, ALongCaptionOpensOnAClickAndAnyClickClosesIt) {
    QString text;
    for (int i = 0; i < 60; ++i) text += QStringLiteral("long words ");
    CaptionRig rig(text, std::nullopt);
    ASSERT_TRUE(rig.caption->cut().has_value());
    QTest::mouseClick(rig.caption, Qt::LeftButton, {}, rig.caption->textRect().center().toPoint());
    EXPECT_EQ(rig.opens, std::vector<bool>{true});
    rig.caption->setExpanded(true);
    EXPECT_EQ(rig.caption->cut(), std::nullopt);
    // The open text takes at most 60 percent of the box's height, here 319.8 of 533, however long
    // the caption is.
    EXPECT_LE(rig.caption->textRect().height(), 533 * 0.6);
    // An x of 10 lies left of the text, which starts at 16, so this click counts only because the
    // caption is open.
    EXPECT_TRUE(rig.caption->takesClickAt(QPointF(10, 10)));  // the scrim
    QTest::mouseClick(rig.caption, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(rig.opens, (std::vector<bool>{true, false}));
}

TEST(StoryCaption, ALinkGoesOutWithTheWordsOfAllItsPlaces) {
    const QString html = QStringLiteral(
        "<a href=\"https://example.org/a\">first</a> and <a href=\"https://example.org/a\">again</a> "
        "<b>bold</b>");
    CaptionRig rig(QStringLiteral("first and again bold"), html);
    EXPECT_EQ(rig.caption->plain(), QStringLiteral("first and again bold"));
    ASSERT_FALSE(rig.caption->runs().empty());
    // Uncut: only the link takes the click.
    const QPoint onLink = (rig.caption->textRect().topLeft() + QPointF(6, 6)).toPoint();
    EXPECT_TRUE(rig.caption->takesClickAt(onLink));
    QTest::mouseClick(rig.caption, Qt::LeftButton, {}, onLink);
    ASSERT_EQ(rig.links.size(), 1u);
    EXPECT_EQ(rig.links[0].first, QUrl(QStringLiteral("https://example.org/a")));
    // Both anchors share one address, so a click on the first reports the words of both, joined in
    // order with nothing between them.
    EXPECT_EQ(rig.links[0].second, QStringLiteral("firstagain"));
    EXPECT_TRUE(rig.opens.empty());
}

TEST(StoryCaption, MarkupWithoutRunsFallsBackToThePlainText) {
    CaptionRig rig(QStringLiteral("plain words"), QStringLiteral(""));
    EXPECT_TRUE(rig.caption->runs().empty());
    EXPECT_EQ(rig.caption->plain(), QStringLiteral("plain words"));
}

TEST(StoryCaption, ABoxNarrowerThanTheInsetsCutsNothing) {
    QString text;
    for (int i = 0; i < 60; ++i) text += QStringLiteral("long words ");
    CaptionRig rig(text, std::nullopt, QSize(30, 200));
    EXPECT_EQ(rig.caption->cut(), std::nullopt);
}

TEST(StoryCaption, TheTextKeepsTheRoomAskedBelowIt) {
    CaptionRig rig(QStringLiteral("Sunny day"), std::nullopt);
    for (const double bottom : {8.0, 56.0}) {
        rig.caption->setBottom(bottom);
        // A fixed 8 stays between the text and the room asked: the text ends at 517 for 8 and at
        // 469 for 56.
        EXPECT_DOUBLE_EQ(rig.caption->textRect().bottom(), 533 - bottom - 8);
        EXPECT_DOUBLE_EQ(rig.caption->textRect().left(), 16);
    }
}

// Whether the pixel rows of an underline at y are lit at x (white on the dark shade).
bool underlineLitAt(const QImage& image, int x, double y, int background) {
    // A line at a fractional y can fall on two pixel rows, so either may be lit: 100.4 looks at
    // rows 100 and 101. A point outside the image counts as unlit.
    for (int row : {int(std::floor(y)), int(std::floor(y)) + 1})
        if (x >= 0 && x < image.width() && row >= 0 && row < image.height() &&
            qGray(image.pixel(x, row)) > background + 60)
            return true;
    return false;
}

TEST(StoryCaption, ALinksUnderlineCoversItsGlyphsOnlyAlsoWhereItWraps) {
    QString words;
    for (int i = 0; i < 9; ++i) words += QStringLiteral("word ");
    words += QStringLiteral("last");
    const QString html = QStringLiteral("Look <a href=\"https://example.org/x\">%1</a> end").arg(words);
    CaptionRig rig(QStringLiteral("Look ") + words + QStringLiteral(" end"), html);
    ASSERT_EQ(rig.caption->cut(), std::nullopt);
    const std::vector<QLineF> lines = rig.caption->linkUnderlines();
    ASSERT_GE(lines.size(), 2u);  // the link wraps
    // Widget coordinates serve as pixel positions below, which holds at a device pixel ratio of 1.
    const QImage shot = rig.caption->grab().toImage();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QLineF& line = lines[i];
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(line.y1(), line.y2());
        EXPECT_GE(line.x1(), rig.caption->textRect().left() - 0.01);
        EXPECT_LE(line.x2(), rig.caption->textRect().right() + 0.01);
        // The row's own background, right of any text.
        const int background = qGray(shot.pixel(shot.width() - 2, int(std::floor(line.y1()))));
        EXPECT_TRUE(underlineLitAt(shot, int((line.x1() + line.x2()) / 2), line.y1(), background));
        // Nothing past the last glyph of the link on its line (no trailing space, no cap).
        for (int x = int(std::ceil(line.x2())) + 1; x <= int(std::ceil(line.x2())) + 2; ++x)
            EXPECT_FALSE(underlineLitAt(shot, x, line.y1(), background)) << x;
        // The column right beside the line is skipped on both sides, since smoothing may spill
        // into it: an x1 of 50.6 checks columns 47 and 48, not 49.
        for (int x = int(std::floor(line.x1())) - 3; x <= int(std::floor(line.x1())) - 2; ++x)
            EXPECT_FALSE(underlineLitAt(shot, x, line.y1(), background)) << x;
    }
    // Every line but the link's last ends at a word's end: the words' widths.
    const QFontMetricsF metrics(StoryCaption::bodyFont());
    // A line of k words is (k - 1) steps plus one bare word wide, so the division gives a whole
    // number. With a word of 30 and a step of 34, five words take 166 and give 4; a trailing space
    // would make it 170 and give 4.12, outside the tolerance.
    const double first = lines[0].x2() - lines[0].x1();
    const double wordWidth = metrics.horizontalAdvance(QStringLiteral("word"));
    const double step = metrics.horizontalAdvance(QStringLiteral("word "));
    const double words0 = (first - wordWidth) / step;
    EXPECT_NEAR(words0, std::round(words0), 0.1);
}

} // namespace
} // namespace tolm::test
