/*
 * Tests the geometry of a photo edit: the crop with its quarter turns, mirror, lean and size, and
 * the strokes and texts painted on it. The operations return changed copies, so the tests chain
 * them and compare the last result with the first, with worked numbers or with the picture's
 * bounds. A crop's centre and size are given in the turned frame, which is the picture after
 * turning and mirroring. The crop's matrix leads from the source picture to the output, and
 * toSource leads back.
 */
#include "data/photo/photo_edit.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <numbers>

namespace tolm {
namespace {

constexpr double kEditNear = 1e-6;

void expectCropNear(const PhotoCrop& a, const PhotoCrop& b) {
    // Turns are compared as a count, without tolerance, so four quarter turns must count as none
    // and not as four.
    EXPECT_EQ(a.turns(), b.turns());
    EXPECT_EQ(a.mirrored(), b.mirrored());
    EXPECT_NEAR(a.angle(), b.angle(), kEditNear);
    EXPECT_NEAR(a.center().x(), b.center().x(), 1e-6);
    EXPECT_NEAR(a.center().y(), b.center().y(), 1e-6);
    EXPECT_NEAR(a.size().width(), b.size().width(), 1e-6);
    EXPECT_NEAR(a.size().height(), b.size().height(), 1e-6);
    // A fatal check, because the lines below read both ratios and reading an empty optional is
    // undefined.
    ASSERT_EQ(a.ratio().has_value(), b.ratio().has_value());
    if (a.ratio()) {
        EXPECT_NEAR(*a.ratio(), *b.ratio(), 1e-9);
    }
}

// The rotated crop's corners in the turned frame lie inside the picture.
bool cropInside(const PhotoCrop& crop) {
    // Qt applies the left matrix first: output to source by the inverse, then source to turned
    // frame. The detour is needed because a leaned crop is an upright rectangle only in its own
    // output.
    const QTransform back = crop.matrix().inverted() * crop.turnMatrix();
    const QSizeF s = crop.size(), t = crop.turned();
    // Testing four corners is enough, since the picture is a rectangle and anything between points
    // inside it is inside too.
    for (QPointF corner : {QPointF(0, 0), QPointF(s.width(), 0), QPointF(0, s.height()), QPointF(s.width(), s.height())}) {
        const QPointF p = back.map(corner);
        // A crop pushed against the edge has corners exactly on it, and rounding may put them a
        // hair outside, so a tiny overshoot is allowed.
        if (p.x() < -1e-6 || p.y() < -1e-6 || p.x() > t.width() + 1e-6 || p.y() > t.height() + 1e-6) return false;
    }
    return true;
}

TEST(PhotoEdit, WholeAndAvatarStarts) {
    const PhotoCrop whole = PhotoCrop::whole({4000, 3000});
    EXPECT_TRUE(whole.isWhole());
    EXPECT_EQ(whole.center(), QPointF(2000, 1500));
    // The largest centred square: the short side, 3000, sets both sides, and the ratio of 1 is
    // held for later resizing.
    const PhotoCrop avatar = PhotoCrop::avatar({4000, 3000});
    EXPECT_EQ(avatar.size(), QSizeF(3000, 3000));
    EXPECT_EQ(avatar.center(), QPointF(2000, 1500));
    EXPECT_EQ(avatar.ratio(), 1.0);
}

TEST(PhotoEdit, WhatMakesAnEditSomething) {
    const QSizeF size(800, 600);
    const PhotoEdit none = PhotoEdit::none(size);
    EXPECT_TRUE(none.isNone());
    struct Case {
        const char* what;
        PhotoEdit edit;
        bool isNone;
    };
    PhotoEdit stroke = none;
    stroke.strokes.push_back(PaintStroke{PaintTool::pen, Qt::red, 4, {{1, 1}}});
    PhotoEdit text = none;
    text.texts.push_back(PaintText{1, QStringLiteral("hi"), Qt::red});
    // A size within about half a pixel of the whole picture counts as unedited: 799.6 of 800 is no
    // edit, 799.4 is one even with the full height. The angle has no such slack at a tenth of a
    // degree.
    const Case cases[] = {
        {"a stroke", stroke, false},
        {"a text", text, false},
        {"a quarter turn", PhotoEdit{none.crop.rotated()}, false},
        {"a mirror", PhotoEdit{none.crop.flipped()}, false},
        {"0.1 degree", PhotoEdit{none.crop.copyWith({.angle = 0.1})}, false},
        {"0.4 px smaller", PhotoEdit{none.crop.copyWith({.size = QSizeF(799.6, 599.6)})}, true},
        {"0.6 px smaller", PhotoEdit{none.crop.copyWith({.size = QSizeF(799.4, 600)})}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.edit.isNone(), c.isNone) << c.what;
}

TEST(PhotoEdit, ZoomLimits) {
    struct Case {
        QSizeF image;
        double smallestSide;  // the short side after zooming in a great deal
    };
    // The floor depends on the picture: 32 for the small one, 100 for the large one. A short side
    // already below 32 stays as it is, so the 20 pixel picture never shrinks or grows.
    const Case cases[] = {
        {{100, 60}, 32},
        {{4000, 3000}, 100},
        {{20, 40}, 20},  // cannot zoom in at all
    };
    for (const Case& c : cases) {
        PhotoCrop crop = PhotoCrop::whole(c.image);
        // Far more steps than needed to reach the floor. From 60 the first steps give 40 and then
        // 26.7, so the last one has to be shortened to land on 32 rather than be refused.
        for (int i = 0; i < 200; ++i) crop = crop.zoomed({}, 1.5);
        EXPECT_NEAR(std::min(crop.size().width(), crop.size().height()), c.smallestSide, 1e-6) << c.image.width();
        EXPECT_TRUE(cropInside(crop));
    }
}

TEST(PhotoEdit, ZoomKeepsTheContentUnderTheFocus) {
    PhotoCrop crop = PhotoCrop::whole({3000, 2000});
    const QPointF focus(400, -300);  // output units from the centre
    const QPointF outputPoint = QPointF(crop.size().width() / 2, crop.size().height() / 2) + focus;
    // With the whole picture as crop, output and source agree: the centre (1500, 1000) plus the
    // focus gives the source point (1900, 700).
    const QPointF content = toSource(crop, outputPoint);
    // The screen holds the focus still: in output units it shrinks with the crop.
    for (int i = 0; i < 4; ++i) crop = crop.zoomed(focus * (std::min(crop.size().width(), crop.size().height()) / 2000.0), 1.25);
    // Back in output units of the new crop, the focus is scaled like the crop.
    const double k = std::min(crop.size().width(), crop.size().height()) / 2000.0;
    // Four steps of 1.25 bring the short side from 2000 to 819.2, so k is 0.4096 and the focus
    // sits at (163.84, -122.88) from the centre. A zoom about the centre of the crop would show
    // another source point there.
    const QPointF under = toSource(crop, QPointF(crop.size().width() / 2, crop.size().height() / 2) + focus * k);
    EXPECT_NEAR(under.x(), content.x(), 1e-6);
    EXPECT_NEAR(under.y(), content.y(), 1e-6);
    // At the limit the same crop comes back.
    for (int i = 0; i < 100; ++i) crop = crop.zoomed({}, 2);
    // Compared exactly, so a step that cannot zoom further has to leave the crop unchanged,
    // without rounding drift.
    EXPECT_EQ(crop.zoomed({}, 2), crop);
}

TEST(PhotoEdit, ResizeTable) {
    const PhotoCrop square = PhotoCrop::avatar({1000, 800}).copyWith({.size = QSizeF(400, 400)});
    const PhotoCrop free = PhotoCrop::whole({1000, 800}).copyWith({.size = QSizeF(400, 300)});
    struct Case {
        const char* what;
        PhotoCrop start;
        double l, t, r, b;
        QSizeF size;
        QPointF center;
    };
    // The four numbers move the left, top, right and bottom edges outward, and the opposite edge
    // stays put. With a ratio, right +40 widens 400 to 440, shifts the centre by 20 and spreads
    // the added height evenly. At a corner, 10 and 30 give 430 for both sides, and the top right
    // corner stays at (700, 200). A result under 32 or outside the picture is refused as a whole,
    // not trimmed to the limit.
    const Case cases[] = {
        {"ratio 1, right edge +40", square, 0, 0, 40, 0, {440, 440}, {520, 400}},
        {"ratio 1, top edge +40", square, 0, 40, 0, 0, {440, 440}, {500, 380}},
        {"ratio 1, corner: larger wins", square, 10, 0, 0, 30, {430, 430}, {485, 415}},
        {"free, left -20", free, -20, 0, 0, 0, {380, 300}, {510, 400}},
        {"free, to 31.9 wide: unchanged", free, 0, 0, -368.1, 0, {400, 300}, {500, 400}},
        {"free, to exactly 32", free, 0, 0, -368, 0, {32, 300}, {316, 400}},
        {"free, past the picture: unchanged", free, 0, 0, 400, 0, {400, 300}, {500, 400}},
    };
    for (const Case& c : cases) {
        const PhotoCrop out = c.start.resized(c.l, c.t, c.r, c.b);
        EXPECT_NEAR(out.size().width(), c.size.width(), 1e-6) << c.what;
        EXPECT_NEAR(out.size().height(), c.size.height(), 1e-6) << c.what;
        EXPECT_NEAR(out.center().x(), c.center.x(), 1e-6) << c.what;
        EXPECT_NEAR(out.center().y(), c.center.y(), 1e-6) << c.what;
    }
}

TEST(PhotoEdit, TurnsAndMirrorsComeBack) {
    // The crop lies off the centre, because a centred one would come back even if turning and
    // mirroring forgot to move it.
    const PhotoCrop start =
        PhotoCrop::whole({1600, 900}).copyWith({.center = QPointF(700, 400), .size = QSizeF(320, 180)}).held(16.0 / 9);
    PhotoCrop turned = start;
    for (int i = 0; i < 4; ++i) turned = turned.rotated();
    expectCropNear(turned, start);
    expectCropNear(start.flipped().flipped(), start);
    ASSERT_TRUE(start.rotated().ratio());
    // A quarter turn swaps width and height, so the held ratio has to be inverted along with them.
    // Otherwise the next resize would force the old shape.
    EXPECT_NEAR(*start.rotated().ratio(), 9.0 / 16, 1e-12);
    EXPECT_EQ(start.rotated().turned(), QSizeF(900, 1600));
    EXPECT_TRUE(cropInside(start.rotated()));
    EXPECT_TRUE(cropInside(start.flipped().rotated()));
}

TEST(PhotoEdit, TurnAndMirrorMapTheCorners) {
    // Source corners to turned-frame corners, a W x H = 40 x 30 picture.
    struct Case {
        const char* what;
        PhotoCrop crop;
        QPointF topLeftGoesTo;
        QPointF topRightGoesTo;
    };
    const PhotoCrop whole = PhotoCrop::whole({40, 30});
    // A turn goes counter-clockwise and takes (x, y) to (y, 40 - x), so the top left lands at the
    // bottom left of a frame now 30 wide and 40 high. Two corners are needed, since one alone
    // cannot tell a mirror from a turn. The last row fixes the order: mirrored first, then turned.
    const Case cases[] = {
        {"none", whole, {0, 0}, {40, 0}},
        {"one turn", whole.rotated(), {0, 40}, {0, 0}},
        {"two turns", whole.rotated().rotated(), {40, 30}, {0, 30}},
        {"mirror", whole.flipped(), {40, 0}, {0, 0}},
        {"mirror then turn", whole.flipped().rotated(), {0, 0}, {0, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.crop.turnMatrix().map(QPointF(0, 0)), c.topLeftGoesTo) << c.what;
        EXPECT_EQ(c.crop.turnMatrix().map(QPointF(40, 0)), c.topRightGoesTo) << c.what;
    }
}

TEST(PhotoEdit, LeaningAndMovingStayInside) {
    const PhotoCrop whole = PhotoCrop::whole({1200, 800});
    // The lean is limited to 45 degrees either way. The crop shrinks until its corners fit again
    // and keeps its 3:2 shape, although no ratio is held.
    const PhotoCrop leaned = whole.leaning(60);
    EXPECT_EQ(leaned.angle(), 45);
    EXPECT_LT(leaned.size().width(), 1200);
    EXPECT_NEAR(leaned.size().width() / leaned.size().height(), 1.5, 1e-9);
    EXPECT_TRUE(cropInside(leaned));
    EXPECT_EQ(whole.leaning(-90).angle(), -45);

    const PhotoCrop small = whole.copyWith({.size = QSizeF(200, 100)});
    const PhotoCrop far = small.moved({1e6, 1e6});
    // The centre stops half a crop from the edge: 1200 - 100 = 1100 across and 800 - 50 = 750
    // down.
    EXPECT_NEAR(far.center().x(), 1100, 1e-6);
    EXPECT_NEAR(far.center().y(), 750, 1e-6);
    EXPECT_TRUE(far.fits());
}

TEST(PhotoEdit, SourcePointsAndUpright) {
    const PhotoCrop crop = PhotoCrop::whole({1000, 600}).copyWith({.center = QPointF(300, 200), .size = QSizeF(200, 100)});
    // Half the crop size in output units is the middle of the crop, so it has to map back to the
    // crop's centre.
    const QPointF centre = toSource(crop, QPointF(100, 50));
    EXPECT_NEAR(centre.x(), 300, 1e-9);
    EXPECT_NEAR(centre.y(), 200, 1e-9);

    const auto [angle, mirrored] = uprightFor(PhotoCrop::whole({1000, 600}).rotated());
    // This angle is in radians, unlike the crop's own angle, which is in degrees.
    EXPECT_NEAR(angle, std::numbers::pi / 2, 1e-9);
    EXPECT_FALSE(mirrored);
    // A text drawn with it reads horizontally: its x axis maps onto +x.
    const PhotoCrop turned = PhotoCrop::whole({1000, 600}).rotated();
    QTransform text;
    text.rotateRadians(angle);
    // The image of the origin is subtracted so that the shift in the matrix drops out and the
    // direction alone remains.
    const QPointF axis = (text * turned.matrix()).map(QPointF(1, 0)) - (text * turned.matrix()).map(QPointF(0, 0));
    EXPECT_NEAR(axis.x(), 1, 1e-9);
    EXPECT_NEAR(axis.y(), 0, 1e-9);
    const auto [mAngle, mFlag] = uprightFor(PhotoCrop::whole({1000, 600}).flipped());
    EXPECT_NEAR(mAngle, 0, 1e-9);
    EXPECT_TRUE(mFlag);
}

TEST(PhotoEdit, StrokesAndTextsAreValues) {
    const PaintStroke one{PaintTool::marker, Qt::blue, 3, {{1, 2}}};
    // through returns a copy with the point added, so a stroke already held elsewhere does not
    // change.
    const PaintStroke two = one.through({5, 6});
    EXPECT_EQ(one.points.size(), 1u);
    EXPECT_EQ(two.points.size(), 2u);
    EXPECT_EQ(two.tool, PaintTool::marker);

    const PaintText text{7, QStringLiteral("a"), Qt::red, PaintTextStyle::plain, {1, 1}, 20, 0, true};
    // Fields not named in copyWith keep their values, here the id and the mirror flag.
    const PaintText changed = text.copyWith({.text = QStringLiteral("b")});
    EXPECT_EQ(changed.id, 7);
    EXPECT_TRUE(changed.mirrored);
    EXPECT_EQ(changed.text, QStringLiteral("b"));
}

TEST(PhotoEdit, LongTextsAreBounded) {
    const QString huge(100000, QLatin1Char('x'));
    const PaintText text = PaintText{}.copyWith({.text = huge});
    EXPECT_EQ(text.text.size(), kMaxPaintTextLength);
    // A surrogate pair at the cut is not split.
    QString pairs;
    // This character takes two UTF-16 units, so the text is twice the limit and has to be cut.
    for (int i = 0; i < kMaxPaintTextLength; ++i) pairs += QString::fromUcs4(U"\U0001F600", 1);
    const QString cut = boundedPaintText(pairs);
    // An odd length or a high surrogate at the end would mean that half a character was left
    // behind.
    EXPECT_EQ(cut.size() % 2, 0);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

TEST(PhotoEdit, NewStrokeAndTextSizes) {
    EXPECT_NEAR(strokeWidthFor({1000, 500}, 0), 2, 1e-9);
    EXPECT_NEAR(strokeWidthFor({1000, 500}, 1), 27, 1e-9);
    // The width runs in a straight line from 2 to 27: 2 + 0.3 * 25 = 9.5. A position above 1
    // counts as 1, so 5 gives 27 as well.
    EXPECT_NEAR(strokeWidthFor({1000, 500}, 0.3), 9.5, 1e-9);
    EXPECT_NEAR(strokeWidthFor({1000, 500}, 5), 27, 1e-9);
    EXPECT_NEAR(textSizeFor({1000, 500}), 45, 1e-9);
}

} // namespace
} // namespace tolm
