// The pointer over the painted rows: a pointing hand over what a tap acts on
// in the text (links, mentions, hashtags, covered words), and on the desktop
// the link under it underlined, that link only, while the pointer stays.

#include "features/chat/bubble_list_view.h"
#include "widgets/theme/theme.h"

#include "support/fake_clock.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace tolm::link_hover_test {

using bubble::BubbleListView;
using bubble::RunFlags;

// Holds one list inside a themed parent, at sizes fixed in the constructor so that text positions
// repeat from run to run. Members are built in the order declared, so the clock and scope exist
// before the constructor body makes the list. The parent widget owns the list, which is why there
// is no destructor and the pointer must not be deleted by hand.
struct HoverRig {
    explicit HoverRig(const Theme& theme = Theme::light(true)) : scope(theme) {
        scope.resize(700, 500);
        list = new BubbleListView(&scope);
        list->resize(700, 500);
        list->setWindowSize(QSizeF(1200, 800));
        list->setClock(clock);
        // Must be set before show(): the widgets then count as visible and can be painted and
        // hovered, while no window appears on the screen.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    void add(const QString& text, std::optional<QString> html) {
        ChatMessage m;
        // Ids start at $m1 because the counter goes up first, while row indexes start at 0.
        m.id = QStringLiteral("$m%1").arg(++count);
        m.senderId = QStringLiteral("@ann:vantor.chat");
        m.senderName = QStringLiteral("Ann");
        m.text = text;
        m.html = std::move(html);
        m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
        list->addMessage({m}, RunFlags{});
    }
    QRectF textRect(std::size_t row) {
        // The height returned is dropped. The call comes first for its effect, ahead of reading
        // the row's rect and top.
        list->contentHeight();
        // The layout's rect is relative to its row, so the row's top is added to give a position
        // that hover() and entityBoxes() can use.
        return list->messageRowAt(row)->layout().rect(QStringLiteral("text")).translated(0, list->rowTop(row));
    }
    // Near the start of the row's text, where its entity begins.
    QPoint textStart(std::size_t row) { return (textRect(row).topLeft() + QPointF(6, 8)).toPoint(); }
    // Near the end of the row's first line, on its plain words.
    QPoint textEnd(std::size_t row) {
        const QRectF r = textRect(row);
        return QPointF(r.right() - 6, r.top() + 8).toPoint();
    }
    void hover(QPoint at) {
        // No button is held, so this is a plain hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so a test may check the cursor and the hovered
        // link straight after hover().
        QApplication::sendEvent(list->viewport(), &move);
    }
    Qt::CursorShape cursor() const { return list->viewport()->cursor().shape(); }
    QImage picture() const { return list->viewport()->grab().toImage(); }
    // The viewport boxes of the text entity under a point.
    std::vector<QRectF> entityBoxes(std::size_t row, QPoint at) {
        const QRectF r = textRect(row);
        const FormattedText* text = list->messageRowAt(row)->text();
        const TextHit hit = text->hitAt(QPointF(at) - r.topLeft(), true);
        std::vector<QRectF> boxes = text->rangeRects(hit.start, hit.end);
        for (QRectF& b : boxes) b.translate(r.topLeft());
        return boxes;
    }

    // No test here advances this clock, so time driven by it stands still between two pictures.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ThemeScope scope;
    BubbleListView* list = nullptr;
    int count = 0;
};

const QString kAddress = QStringLiteral("https://example.org/the/real/place");
// Built from kAddress, so it has to stay below it: constants in one file are initialized from top
// to bottom.
const QString kLinked = QStringLiteral("<a href=\"") + kAddress + QStringLiteral("\">this page</a> and more words");

TEST(LinkHover, ALinkUnderThePointerIsUnderlinedAndPoints) {
    HoverRig rig;
    rig.add(QStringLiteral("this page and more words"), kLinked);
    // Taken before the first hover, as the plain state that both later pictures are compared with.
    const QImage before = rig.picture();
    const QPoint on = rig.textStart(0);
    rig.hover(on);
    EXPECT_EQ(rig.cursor(), Qt::PointingHandCursor);
    ASSERT_TRUE(rig.list->hoveredLink());
    EXPECT_EQ(rig.list->hoveredLink()->first, 0u);
    // The target is the address from the href, not the words "this page" that the row shows.
    EXPECT_EQ(rig.list->hoveredLink()->second, QUrl(kAddress));

    // What changed is a line under the link's words, and nothing else.
    const QImage after = rig.picture();
    ASSERT_EQ(before.size(), after.size());
    const std::vector<QRectF> boxes = rig.entityBoxes(0, on);
    // Without boxes the width would stay 0, and the check for enough changed pixels would pass
    // with nothing drawn.
    ASSERT_FALSE(boxes.empty());
    double linkWidth = 0;
    for (const QRectF& b : boxes) linkWidth += b.width();
    int changed = 0;
    int outside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y)) continue;
            ++changed;
            // Tests the middle of the pixel, so pixel (10, 20) is looked up as (10.5, 20.5). This
            // reads image pixels as viewport units, which agree at a device pixel ratio of 1.
            const QPointF p(x + 0.5, y + 0.5);
            // Each box is grown by one unit on every side, leaving room for rounding and soft
            // edges at its border.
            if (std::none_of(boxes.begin(), boxes.end(), [&](const QRectF& b) { return b.adjusted(-1, -1, 1, 1).contains(p); }))
                ++outside;
        }
    // The bound leaves a fifth of the width for gaps: a link 62 wide needs int(49.6), so at least
    // 49 changed pixels.
    EXPECT_GE(changed, int(linkWidth * 0.8)) << "a line as wide as the link";
    EXPECT_EQ(outside, 0) << "the words after the link stay as they were";

    // On the plain words the line goes and the pointer is the arrow again.
    rig.hover(rig.textEnd(0));
    EXPECT_EQ(rig.cursor(), Qt::ArrowCursor);
    EXPECT_FALSE(rig.list->hoveredLink());
    // The row is asked as well as the list, since both report a hovered link and they have to
    // clear together.
    EXPECT_FALSE(rig.list->messageRowAt(0)->hoveredLink());
    EXPECT_EQ(rig.picture(), before);

    // Leaving the list takes the line with it.
    rig.hover(on);
    // The link must be hovered again first, or the checks after the leave would already hold from
    // the step before.
    ASSERT_TRUE(rig.list->hoveredLink());
    QEvent leave(QEvent::Leave);
    // The leave goes to the list itself, whereas the moves go to its viewport.
    QApplication::sendEvent(rig.list, &leave);
    EXPECT_FALSE(rig.list->hoveredLink());
    EXPECT_EQ(rig.cursor(), Qt::ArrowCursor);
}

TEST(LinkHover, WhatThePointerShowsOverEachPart) {
    const struct {
        const char* what;
        QString text;
        std::optional<QString> html;
        bool desktop;
        bool choosing;
        Qt::CursorShape cursor;
        // Compared with whether the list reports a hovered link; no picture is taken in this test.
        // Covered words show the two can differ: the hand appears, yet no link is reported.
        bool underlined;
    } cases[] = {
        {"a mention", QStringLiteral("Bob and more words"),
         QStringLiteral("<a href=\"https://matrix.to/#/@bob:vantor.chat\">Bob</a> and more words"), true,
         false, Qt::PointingHandCursor, true},
        {"a hashtag", QStringLiteral("#holidays and more words"), std::nullopt, true, false,
         Qt::PointingHandCursor, true},
        {"a link written out", kAddress + QStringLiteral(" and more"), std::nullopt, true, false,
         Qt::PointingHandCursor, true},
        {"covered words", QStringLiteral("secret and more words"),
         QStringLiteral("<span data-mx-spoiler>secret</span> and more words"), true, false,
         Qt::PointingHandCursor, false},
        {"plain words", QStringLiteral("nothing to tap in here at all"), std::nullopt, true, false,
         Qt::ArrowCursor, false},
        {"a link of the phone look points, without the hover's line", QStringLiteral("this page and more words"),
         kLinked, false, false, Qt::PointingHandCursor, false},
        // While messages are chosen a tap anywhere chooses: nothing points.
        {"a link while choosing", QStringLiteral("this page and more words"), kLinked, true, true,
         Qt::ArrowCursor, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, because the theme is given at construction and the message must
        // land in row 0.
        HoverRig rig(Theme::light(c.desktop));
        rig.add(c.text, c.html);
        // Set before the move, so that the hover already meets the choosing state.
        rig.list->setSelecting(c.choosing);
        rig.hover(rig.textStart(0));
        EXPECT_EQ(rig.cursor(), c.cursor);
        EXPECT_EQ(rig.list->hoveredLink().has_value(), c.underlined);
    }
}

} // namespace tolm::link_hover_test
