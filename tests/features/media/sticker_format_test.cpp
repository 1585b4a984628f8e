/*
 * Checks how a packed animated sticker is unpacked and how a sticker's format is chosen. The
 * unpacking tests feed unpackTgs whole, damaged and oversized gzip data, and expect either the
 * complete content or nothing, never a partial result. The format test gives stickerFormatOf
 * leading bytes, a MIME type, both or neither, and expects the bytes to decide once there are
 * enough of them.
 */
#include "features/media/sticker_format.h"

#include "support/gzip.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace tolm {
namespace {

QByteArray gzip(const QByteArray& data) { return tolm::test::gzipOf(data); }

TEST(UnpackTgs, WholeStreamsWithinTheCapOnly) {
    const QByteArray lottie = R"({"v":"5.5.2","fr":60,"ip":0,"op":180,"w":512,"h":512,"layers":[]})";
    const QByteArray packed = gzip(lottie);
    const QByteArray exact(kTgsUnpackedCap, 'a');
    const QByteArray over(kTgsUnpackedCap + 1, 'a');

    struct Case {
        const char* name;
        QByteArray input;
        std::optional<QByteArray> want;
    };
    // Sizes are tested on both sides of the limit: kTgsUnpackedCap bytes unpack, one more gives
    // nothing. Input left over after the first gzip member is refused too, whether it is a second
    // valid member or a single stray byte.
    const Case cases[] = {
        {"a sticker", packed, lottie},
        {"exactly the cap", gzip(exact), exact},
        {"one byte over the cap", gzip(over), std::nullopt},
        {"a second member", packed + gzip("x"), std::nullopt},
        {"one byte appended", packed + 'x', std::nullopt},
        {"cut short", packed.left(packed.size() - 5), std::nullopt},
        {"cut in the header", packed.left(12), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"one magic byte", QByteArray("\x1f", 1), std::nullopt},
        {"plain JSON", lottie, std::nullopt},
        {"corrupt body", [&] {
             QByteArray b = packed;
             // Starts past the ten-byte gzip header and stops before the eight-byte trailer, so
             // only the compressed body is damaged.
             for (qsizetype i = 12; i < b.size() - 8; ++i)
                 b[i] = static_cast<char>(b[i] ^ 0x5A);
             return b;
         }(),
         std::nullopt},
        {"trailer claims another length", [&] {
             QByteArray b = packed;
             // A gzip stream ends with its unpacked length, four bytes with the lowest first.
             // Changing the lowest one leaves the body and checksum intact, so only the length
             // check can refuse this input.
             b[b.size() - 4] = static_cast<char>(b[b.size() - 4] + 1);
             return b;
         }(),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = unpackTgs(c.input);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.want);
        }
    }
}

TEST(UnpackTgs, ABombStopsAtTheCap) {
    // 64 MiB of zeros pack to about 64 KiB; the unpacking gives up at
    // the cap instead of holding them.
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray zeros(1 << 20, '\0');
    QByteArray bomb;
    QByteArray buffer(1 << 16, '\0');
    for (int i = 0; i < 64; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            // Only the last of the 64 chunks finishes the stream, so the whole bomb is one gzip
            // member. A full output buffer means more may be pending, hence the inner loop.
            deflate(&z, i == 63 ? Z_FINISH : Z_NO_FLUSH);
            bomb.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    EXPECT_LT(bomb.size(), 2 * 1024 * 1024);
    ASSERT_EQ(static_cast<unsigned char>(bomb[0]), 0x1F);
    EXPECT_FALSE(unpackTgs(bomb));
}

TEST(StickerFormat, BytesWinOverTheMimeTypeWhenThereAreEnough) {
    using F = StickerFormat;
    struct Case {
        std::optional<QByteArray> head;
        std::optional<QString> mime;
        F want;
    };
    // Three gzip bytes are too few, so the MIME type wins and gives video; with a fourth byte the
    // same MIME type loses to lottie. MIME types match in any letter case, and with nothing known
    // the answer is image.
    const Case cases[] = {
        {QByteArray("\x1f\x8b\x08", 3), QStringLiteral("video/webm"), F::video},
        {QByteArray("\x1f\x8b\x08\x00", 4), QStringLiteral("video/webm"), F::lottie},
        {QByteArray("\x1a\x45\xdf\xa3", 4), std::nullopt, F::video},
        {QByteArray("RIFF....WEBP", 12), QStringLiteral("application/x-tgsticker"), F::image},
        {std::nullopt, QStringLiteral("Application/X-TGSticker"), F::lottie},
        {std::nullopt, QStringLiteral("application/gzip"), F::lottie},
        {std::nullopt, QStringLiteral("image/webp"), F::image},
        {std::nullopt, std::nullopt, F::image},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stickerFormatOf(c.head, c.mime), c.want) << c.mime.value_or(QStringLiteral("-")).toStdString();
}

} // namespace
} // namespace tolm
