/*
 * Checks avatars from their plain rules up to the widget: colour slot, initials, decode size and
 * dot placement, then the cache of picture bytes and the Avatar that shows them. The cache hands
 * out pictures either straight from image() or through decode(), which calls back later unless the
 * answer is already known. Tests that wait for such a callback collect the results in a Told,
 * which runs the event loop until enough have come.
 */
#include "widgets/avatar.h"
#include "widgets/avatar_cache.h"
#include "widgets/boxed_image.h"
#include "widgets/theme/widgets_metrics.h"

#include "platform/picture_limits.h"
#include "fixtures/picture_samples.h"
#include "support/told.h"
#include "support/png_bytes.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace tolm;

namespace {

TEST(AvatarTest, ColourSlotOfAnId) {
    struct Case {
        QString text;
        int slot;
    } const cases[] = {
        {"", 0},
        {"a", 6},      // 97 mod 7
        {"ab", 4},     // 3105 mod 7
        {"Anna", 1},
    };
    // The hash starts at 0 and takes each character as h * 31 + code: for "ab" that is 97 * 31 +
    // 98 = 3105, and 3105 mod 7 = 4. An empty text keeps 0.
    for (const auto& c : cases) EXPECT_EQ(avatarColorIndex(c.text), c.slot) << c.text.toStdString();
    // Long ids keep the hash within 31 bits instead of overflowing.
    std::int64_t h = 0;
    const QString id = QStringLiteral("@someone.with.a.very.long.name:example.org");
    // Worked out here in 64 bits and cut back at each step, so the product itself never overflows.
    for (QChar ch : id) h = (h * 31 + ch.unicode()) % 2147483648LL;
    EXPECT_EQ(avatarColorIndex(id), static_cast<int>(h % 7));
    // Whatever the text, the slot must be a valid index from 0 to 6.
    for (int i = 0; i < 200; ++i) {
        const int slot = avatarColorIndex(QString::number(i * 7919));
        EXPECT_GE(slot, 0);
        EXPECT_LT(slot, 7);
    }
}

TEST(AvatarTest, InitialsOfAName) {
    struct Case {
        QString name;
        QString initials;
    } const cases[] = {
        {"Anna Smith", "AS"},
        {"anna", "AN"},
        {"john_doe", "JD"},
        {"@bob:example.org", "BO"},
        {"@!#", "?"},
        {"", "?"},
        {"   ", "?"},
        {QString::fromUtf8("ж"), QString::fromUtf8("Ж")},
        {"mary-jane.watson", "MJ"},
        {QString::fromUtf8("😀 Party"), QString::fromUtf8("😀P")},
        {QString::fromUtf8("𝔘nicode"), QString::fromUtf8("𝔘N")},
        {"#room:server", "RS"},
        // Bridged names carry their network in brackets; punctuation gives no initial.
        {"Lena (Instagram)", "LI"},
        {"Max [WhatsApp]", "MW"},
        {"(Instagram)", "IN"},
        {"\"Ivan\" Petrov", "IP"},
        {"+7 999 123", "79"},
        {"...", "?"},
    };
    // Two words give a letter each, and a single word gives its first two. An address opening with
    // @ gives two letters of its name, BO, while #room:server gives one from each side of the
    // colon. Characters outside the basic plane, such as the emoji, take two QChars and must be
    // kept whole. A name without a letter, digit or symbol to use gives a question mark.
    for (const auto& c : cases) EXPECT_EQ(initialsOf(c.name), c.initials) << c.name.toStdString();
}

TEST(AvatarTest, DecodeSide) {
    // Twice the side times the pixel ratio, 40 * 2 * 2 = 160, held between 1 and 1024: 800 would
    // give 1600, and 0 would give 0.
    EXPECT_EQ(avatarDecodeSide(40, 1), 80);
    EXPECT_EQ(avatarDecodeSide(40, 2), 160);
    EXPECT_EQ(avatarDecodeSide(800, 1), 1024);
    EXPECT_EQ(avatarDecodeSide(0, 1), 1);
}

TEST(AvatarTest, OnlineDotPlacement) {
    const OnlineDotMetrics& m = kWidgetsMetrics.onlineDot;
    const QRectF desk = onlineDotRect(48, true);
    EXPECT_EQ(desk.size(), QSizeF(m.desktopSide, m.desktopSide));
    EXPECT_DOUBLE_EQ(desk.right(), 48 + m.desktopOverhang) << "just past the avatar's right edge";
    EXPECT_DOUBLE_EQ(desk.bottom(), 48 - m.desktopLift) << "just above its bottom";
    const QRectF phone = onlineDotRect(54, false);
    EXPECT_EQ(phone.size(), QSizeF(m.phoneSide, m.phoneSide));
    // Centred on the circle's rim at 45 degrees.
    const QPointF rim = QPointF(27, 27) + QPointF(27, 27) / std::sqrt(2.0);
    EXPECT_NEAR(phone.center().x(), rim.x(), 1e-9);
    EXPECT_NEAR(phone.center().y(), rim.y(), 1e-9);
}

QByteArray png(const QSize& size, QColor color) {
    return test::solidPicture(size, color, "PNG", QImage::Format_ARGB32);
}

TEST(AvatarCacheTest, DecodesAtTheAskedSideAndSurvivesBadBytes) {
    AvatarCache cache;
    cache.put("mxc://a/1", png(QSize(400, 200), Qt::red));
    auto img = cache.image("mxc://a/1", 80);
    ASSERT_TRUE(img.has_value());
    // A picture of 400 by 200 comes out square: it is cut to cover the side, not squeezed or given
    // empty bands.
    EXPECT_EQ(img->size(), QSize(80, 80));
    EXPECT_EQ(QColor(img->pixel(40, 40)), QColor(Qt::red));

    cache.put("mxc://a/bad", QByteArray("not a picture"));
    EXPECT_FALSE(cache.image("mxc://a/bad", 80).has_value());
    EXPECT_FALSE(cache.image("mxc://a/missing", 80).has_value());
    EXPECT_TRUE(decodeCoverSquare(QByteArray(), 10).isNull());
    // A small picture is never enlarged.
    EXPECT_EQ(decodeCoverSquare(png(QSize(30, 50), Qt::red), 160).size(), QSize(30, 30));
    EXPECT_TRUE(decodeCoverSquare(png(QSize(4, 4), Qt::red), 0).isNull());
}

TEST(AvatarCacheTest, NewBytesReplaceTheDecodedPicture) {
    AvatarCache cache;
    cache.put("mxc://a/1", png(QSize(10, 10), Qt::red));
    // Asking for the picture here makes the cache decode the red one, so the check below would
    // catch it being kept after put().
    ASSERT_EQ(QColor(cache.image("mxc://a/1", 8)->pixel(4, 4)), QColor(Qt::red));
    cache.put("mxc://a/1", png(QSize(10, 10), Qt::blue));
    EXPECT_EQ(QColor(cache.image("mxc://a/1", 8)->pixel(4, 4)), QColor(Qt::blue));
}

TEST(AvatarCacheTest, KeepsWithinItsCap) {
    AvatarCache cache;
    // Ten chunks of 3 MiB come to 30 MiB, more than the cache may hold. They need not be pictures,
    // as put() keeps bytes without decoding them. The first one put is the one that must be gone,
    // and the last must stay.
    const QByteArray chunk(3 * 1024 * 1024, 'x');
    for (int i = 0; i < 10; ++i) cache.put(QStringLiteral("mxc://a/%1").arg(i), chunk);
    EXPECT_LE(cache.bytesCost(), AvatarCache::kBytesCap);
    EXPECT_EQ(cache.bytes("mxc://a/0"), nullptr);
    EXPECT_NE(cache.bytes("mxc://a/9"), nullptr);
}

TEST(AvatarTest, PlaceholderPaintsTheSlotGradient) {
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The painter ends with this block, before the canvas is read.
        QPainter p(&canvas);
        paintAvatarPlaceholder(p, QRectF(0, 0, 40, 40), Theme::dark(false), "a", "");
    }
    // Slot 6 of the dark set runs from 0xFFFF8AAC at the top to 0xFFD95574.
    const QColor top(canvas.pixel(20, 1));
    // One pixel below the top the gradient has already moved a little, hence the tolerance of 8.
    EXPECT_NEAR(top.red(), 0xFF, 8);
    EXPECT_EQ(qAlpha(canvas.pixel(0, 0)), 0);  // outside the circle
}

TEST(AvatarTest, WidgetWithoutScopeShowsThePlaceholder) {
    Avatar avatar("@a:x", "Anna", 40, QStringLiteral("mxc://x/1"));
    avatar.show();
    EXPECT_FALSE(avatar.showsPicture());
    // Bytes for another address are ignored; bytes that do not decode too.
    avatar.takeBytes("mxc://x/2", png(QSize(4, 4), Qt::red));
    EXPECT_FALSE(avatar.showsPicture());
    avatar.takeBytes("mxc://x/1", QByteArray("junk"));
    EXPECT_FALSE(avatar.showsPicture());
    avatar.takeBytes("mxc://x/1", png(QSize(4, 4), Qt::red));
    EXPECT_TRUE(avatar.showsPicture());
    // A new address drops the old picture at once, so one person's picture is not shown for
    // another while bytes are awaited.
    avatar.setAddress(QStringLiteral("mxc://x/3"));
    EXPECT_FALSE(avatar.showsPicture());
}

TEST(AvatarCacheTest, DecodesOffTheCallingThreadAndSharesOneDecodePerKey) {
    AvatarCache cache;
    cache.put("mxc://a/1", png(QSize(200, 200), Qt::red));
    EXPECT_FALSE(cache.decoded("mxc://a/1", 80).has_value());
    test::Told<QImage> got;
    cache.decode("mxc://a/1", 80, [&](std::optional<QImage> image) { got.tell(image.value_or(QImage())); });
    // The same address and side again, before the first has finished: it joins the decode under
    // way, so one is in flight while both callbacks are still told.
    cache.decode("mxc://a/1", 80, [&](std::optional<QImage> image) { got.tell(image.value_or(QImage())); });
    // Nothing is decoded while the caller waits.
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(cache.decodesInFlight(), 1u);
    ASSERT_TRUE(got.waitFor(2));
    EXPECT_EQ(got[0].size(), QSize(80, 80));
    EXPECT_EQ(QColor(got[1].pixel(40, 40)), QColor(Qt::red));
    // Then the hit is ready at once.
    ASSERT_TRUE(cache.decoded("mxc://a/1", 80).has_value());
    int calls = 0;
    // The count is read on the next line with no turn of the event loop, so a ready picture must
    // be told within the call. An empty result would add 100 and so could not pass for a hit.
    cache.decode("mxc://a/1", 80, [&](std::optional<QImage> image) { calls += image ? 1 : 100; });
    EXPECT_EQ(calls, 1);
}

TEST(AvatarCacheTest, AsyncDecodeOfMissingOrBrokenBytesGivesNone) {
    AvatarCache cache;
    test::Told<bool> got;
    cache.decode("mxc://a/missing", 40, [&](std::optional<QImage> image) { got.tell(image.has_value()); });
    // Missing bytes are answered within the call; broken ones are only found out by decoding, so
    // their answer is waited for.
    EXPECT_EQ(got, std::vector<bool>{false});
    cache.put("mxc://a/bad", QByteArray("not a picture"));
    cache.decode("mxc://a/bad", 40, [&](std::optional<QImage> image) { got.tell(image.has_value()); });
    ASSERT_TRUE(got.waitFor(2));
    EXPECT_FALSE(got[1]);
    EXPECT_EQ(cache.decodesInFlight(), 0u);
}

TEST(AvatarCacheTest, BytesReplacedDuringADecodeAreDecodedBeforeAnyoneIsTold) {
    AvatarCache cache;
    cache.put("mxc://a/1", png(QSize(20, 20), Qt::red));
    test::Told<std::optional<QImage>> told;
    cache.decode("mxc://a/1", 16, told.listener());
    // Put before the event loop has had a turn, so the red picture cannot have been told yet. The
    // listener must hear once, with blue; a red result told first would fail the colour check.
    cache.put("mxc://a/1", png(QSize(20, 20), Qt::blue));
    ASSERT_TRUE(told.waitFor(1));
    const std::optional<QImage>& got = told[0];
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(QColor(got->pixel(8, 8)), QColor(Qt::blue));
    EXPECT_EQ(QColor(cache.decoded("mxc://a/1", 16)->pixel(8, 8)), QColor(Qt::blue));
}

TEST(AvatarCacheTest, ACacheDroppedDuringADecodeIsNotTouched) {
    auto cache = std::make_unique<AvatarCache>();
    cache->put("mxc://a/1", png(QSize(20, 20), Qt::red));
    bool told = false;
    cache->decode("mxc://a/1", 16, [&](std::optional<QImage>) { told = true; });
    // The cache goes while its decode is still untold. The callback must be dropped with it, even
    // once the event loop turns.
    cache.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
}

TEST(AvatarCacheTest, APictureOverThePixelCapIsRefusedFromItsHeader) {
    // A few bytes that name 81 million pixels.
    const QByteArray claims = test::jpegClaiming(QSize(9000, 9000));
    // The checks below mean nothing unless this size is over the cap, so the test stops if it is
    // not.
    ASSERT_FALSE(withinPixelCap(QSize(9000, 9000)));
    EXPECT_TRUE(decodeBoxed(claims, QSize(64, 64), true).isNull());
    EXPECT_TRUE(decodeCoverSquare(claims, 64).isNull());
    AvatarCache cache;
    cache.put("mxc://a/huge", claims);
    EXPECT_FALSE(cache.image("mxc://a/huge", 64).has_value());
    // Told at once, without a decode.
    std::vector<bool> got;
    cache.decode("mxc://a/huge", 40, [&](std::optional<QImage> image) { got.push_back(image.has_value()); });
    EXPECT_EQ(got, std::vector<bool>{false});
    EXPECT_EQ(cache.decodesInFlight(), 0u);
    EXPECT_EQ(cache.decodesStarted(AvatarCache::Line::refused), 1);
    // The refusal is counted in a line of its own, and neither decoding line has started anything.
    EXPECT_EQ(cache.decodesStarted(AvatarCache::Line::small) + cache.decodesStarted(AvatarCache::Line::large), 0);
}

TEST(AvatarCacheTest, LargePicturesDecodeInALineOfTheirOwn) {
    using Line = AvatarCache::Line;
    struct Case {
        const char* name;
        QByteArray bytes;
        Line line;
    };
    const std::vector<Case> cases = {
        {"a small picture", png(QSize(64, 64), Qt::red), Line::small},
        {"at the line's edge", test::jpegClaiming(QSize(1024, 1024)), Line::small},
        {"a large one", test::jpegClaiming(QSize(4000, 3000)), Line::large},
        {"over the cap", test::jpegClaiming(QSize(8192, 8193)), Line::refused},
        {"no size in its header", QByteArray("not a picture"), Line::large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line is chosen from the size named in the header alone. Exactly 1024 by 1024 still
        // counts as small, and bytes that name no size go with the large ones, so they cannot hold
        // up the small.
        EXPECT_EQ(AvatarCache::lineOf(c.bytes), c.line);
    }
    AvatarCache cache;
    cache.put("mxc://a/large", test::jpegClaiming(QSize(4000, 3000)));
    cache.put("mxc://a/small", png(QSize(64, 64), Qt::red));
    test::Told<bool> told;
    cache.decode("mxc://a/large", 40, [&](std::optional<QImage>) { told.tell(true); });
    cache.decode("mxc://a/small", 40, [&](std::optional<QImage> image) {
        EXPECT_TRUE(image.has_value());
        told.tell(true);
    });
    // Both have started before either is told, so the small picture does not wait for the large
    // one. Which finishes first is left open.
    EXPECT_EQ(cache.decodesStarted(Line::large), 1);
    EXPECT_EQ(cache.decodesStarted(Line::small), 1);
    ASSERT_TRUE(told.waitFor(2, 10000));
}

} // namespace
