// The painters of a row's bodies, one per kind: a row paints its body with
// the painter of the kind it was built with, each painter draws inside the
// rectangles its builder laid, and the picture painters hand their boxes
// with their corner radii to the row's picture drawing.

#include "features/chat/message_row.h"
#include "features/chat/row_painters.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::bubble {
namespace {

// Serves both as the time of each message and as the time handed to paint, so neither comes from
// the machine's clock.
const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0));

// Fills in the same attachment whatever the kind, so two messages made here differ only in kind
// and id.
ChatMessage withKind(MessageKind kind, const char* id) {
    ChatMessage m;
    m.id = QString::fromUtf8(id);
    m.senderId = QStringLiteral("@ann:vantor.chat");
    m.senderName = QStringLiteral("Ann");
    m.time = kNoon;
    m.status = MessageStatus::sent;
    m.kind = kind;
    // The attachment has to exist before its fields can be written through the arrow below.
    m.attachment = Attachment{};
    m.attachment->name = QStringLiteral("notes.pdf");
    m.attachment->size = 2048;
    m.attachment->width = 320;
    m.attachment->height = 240;
    m.attachment->duration = std::chrono::milliseconds(4000);
    return m;
}

RowContext desktop() {
    RowContext c;
    c.theme = &Theme::light(true);
    c.window = {1200, 800};
    return c;
}

// The image takes its size from the row's layout, so resizeGetHeight must have run on the row
// first. The height is kept to at least 1, because a QImage with no height is null and cannot be
// painted on. The transparent fill makes a place that nothing drew on read back with zero alpha.
QImage painted(MessageRow& row, const RowContext& ctx) {
    QImage image(int(row.layout().width), int(std::max(1.0, row.layout().height)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    row.paint(p, ctx, kNoon);
    return image;
}

TEST(RowPainters, EachBodyKindButNoneHasItsPainter) {
    EXPECT_EQ(bodyPainter(BodyKind::none), nullptr);
    for (BodyKind kind : {BodyKind::emoji, BodyKind::sticker, BodyKind::roundVideo, BodyKind::album,
                          BodyKind::picture, BodyKind::file, BodyKind::voice, BodyKind::kinds})
        EXPECT_NE(bodyPainter(kind), nullptr) << int(kind);
}

// A row of each kind draws its body where its builder laid it: a wrong
// painter leaves the place empty.
TEST(RowPainters, ARowPaintsItsBodyWithItsKindsPainter) {
    struct Case {
        const char* name;
        MessageKind kind;
        const char* part;  // a place the body fills at its centre
        QRgb colour;
    };
    const Theme& theme = Theme::light(true);
    // The context from desktop() sets only a theme and a window and supplies no picture, so the
    // picture and the sticker are both expected in the placeholder colour.
    const Case cases[] = {
        {"picture", MessageKind::image, "media", theme.colors.mediaPlaceholder.rgba()},
        {"file", MessageKind::file, "file-disc", theme.colors.bubbleInIconFill.rgba()},
        {"sticker", MessageKind::sticker, "sticker", theme.colors.mediaPlaceholder.rgba()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowContext ctx = desktop();
        MessageRow row({withKind(c.kind, c.name)}, RunFlags{});
        row.resizeGetHeight(800, ctx);
        const QRectF place = row.layout().rect(QString::fromUtf8(c.part));
        // A null rectangle would put the sample point near the origin and say nothing about the
        // body, so the test stops here.
        ASSERT_FALSE(place.isNull());
        const QImage image = painted(row, ctx);
        // Off the file disc's glyph, which stands at its centre.
        const QPointF at = place.center() + QPointF(0, place.height() * 0.35);
        // The sample lies 85% of the way down the place. In a disc 40 high that is 14 below the
        // centre, still within the radius of 20.
        EXPECT_EQ(image.pixel(at.toPoint()), c.colour);
    }
}

TEST(RowPainters, PicturesGoToTheRowsPictureDrawingWithTheirCorners) {
    RowContext ctx = desktop();
    ctx.radius = 18;
    // The metrics are unscaled, so each expected radius below is multiplied by this factor.
    const double k = ctx.theme->metrics.appScale();
    RowLayout layout;
    // The rectangles are laid by hand, without a builder. Both kinds share one layout, so the
    // picture painter must take "media" alone and the album painter must match "album-0" and
    // "album-1" to the items by index.
    layout.rects[QStringLiteral("media")] = QRectF(10, 10, 200, 100);
    layout.rects[QStringLiteral("album-0")] = QRectF(10, 10, 100, 100);
    layout.rects[QStringLiteral("album-1")] = QRectF(110, 10, 100, 100);
    const std::vector<ChatMessage> items = {withKind(MessageKind::image, "$a"), withKind(MessageKind::image, "$b")};
    std::vector<std::tuple<QString, QRectF, double>> drawn;
    QImage image(240, 140, QImage::Format_ARGB32);
    QPainter p(&image);
    const BodyPaint body{p, ctx, layout, items[0], items,
                         [&drawn](const ChatMessage& item, const QRectF& box, double radius) {
                             drawn.emplace_back(item.id, box, radius);
                         }};
    bodyPainter(BodyKind::picture)(body);
    ASSERT_EQ(drawn.size(), 1u);
    // Guards the case itself: the context's radius of 18 must exceed the limit, or the next check
    // would not show that it is cut down.
    ASSERT_GT(ctx.radius, kMessageRowMetrics.pictureRadiusMost);
    EXPECT_EQ(drawn[0], std::make_tuple(QStringLiteral("$a"), QRectF(10, 10, 200, 100), kMessageRowMetrics.pictureRadiusMost * k))
        << "the corner stays within its most";
    // Drops the picture's entry so that the count below covers the album alone.
    drawn.clear();
    bodyPainter(BodyKind::album)(body);
    ASSERT_EQ(drawn.size(), 2u);
    // Tiles take their own radius, not the context's 18.
    const double tile = kMessageRowMetrics.albumTileRadius * k;
    EXPECT_EQ(drawn[0], std::make_tuple(QStringLiteral("$a"), QRectF(10, 10, 100, 100), tile));
    EXPECT_EQ(drawn[1], std::make_tuple(QStringLiteral("$b"), QRectF(110, 10, 100, 100), tile));
}

TEST(RowPainters, AMovingStickerLeavesItsPlaceToItsAnimation) {
    RowContext ctx = desktop();
    RowLayout layout;
    layout.rects[QStringLiteral("sticker")] = QRectF(0, 0, 40, 40);
    const ChatMessage m = withKind(MessageKind::sticker, "$s");
    const std::vector<ChatMessage> items = {m};
    for (bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "moving" : "still");
        ctx.media.stickerMoving = [moving](const QString&) { return moving; };
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The picture drawing is left empty, so the sticker has to be painted without it.
        bodyPainter(BodyKind::sticker)(BodyPaint{p, ctx, layout, m, items, {}});
        p.end();
        // At the centre of the 40 by 40 place a still sticker must leave some alpha, and a moving
        // one must leave the transparent fill untouched.
        EXPECT_EQ(qAlpha(image.pixel(20, 20)) != 0, !moving);
    }
}

} // namespace
} // namespace tolm::bubble
