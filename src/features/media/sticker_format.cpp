/*
 * Classifies sticker files by their leading bytes or MIME type, and inflates gzip-packed ones in
 * memory. The two functions are independent: unpackTgs checks the gzip mark itself and does not
 * rely on an earlier stickerFormatOf call. Unpacking is all or nothing, so truncated, damaged,
 * oversized or trailing data yields no value, not a partial result.
 */
#include "features/media/sticker_format.h"

#include <zlib.h>

#include <array>
#include <vector>

namespace tolm {
namespace {

bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> magic) {
    if (bytes.size() < static_cast<qsizetype>(magic.size()))
        return false;
    qsizetype i = 0;
    // Compared as unsigned, because a plain char may be signed and 0x8B would then read as a
    // negative number.
    for (unsigned char m : magic)
        if (static_cast<unsigned char>(bytes[i++]) != m)
            return false;
    return true;
}

} // namespace

StickerFormat stickerFormatOf(const std::optional<QByteArray>& head, const std::optional<QString>& mimeType) {
    // Four bytes are needed because the longest mark has four. Once they are there the MIME type
    // is ignored, so an unmatched head means image even under a "video/" type.
    if (head && head->size() >= 4) {
        if (startsWith(*head, {0x1F, 0x8B}))
            return StickerFormat::lottie;
        if (startsWith(*head, {0x1A, 0x45, 0xDF, 0xA3}))
            return StickerFormat::video;
        return StickerFormat::image;
    }
    // With neither a usable head nor a type, the empty string matches nothing and the answer is
    // image.
    const QString type = mimeType.value_or(QString()).toLower();
    if (type == u"application/x-tgsticker" || type == u"application/gzip")
        return StickerFormat::lottie;
    if (type.startsWith(u"video/"))
        return StickerFormat::video;
    return StickerFormat::image;
}

std::optional<QByteArray> unpackTgs(const QByteArray& bytes, std::int64_t cap) {
    constexpr qsizetype kHeaderAndTrailer = 18;
    // The minimum length also guarantees that the four trailer bytes read at the end exist.
    if (bytes.size() < kHeaderAndTrailer || !startsWith(bytes, {0x1F, 0x8B}))
        return std::nullopt;

    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip wrapper rather than its own format.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    // Declared only after a successful init, it frees the decoder state on every return below.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};

    QByteArray out;
    std::array<unsigned char, 16384> chunk{};
    auto* next = reinterpret_cast<const unsigned char*>(bytes.constData());
    std::size_t left = static_cast<std::size_t>(bytes.size());
    bool ended = false;
    while (true) {
        // Input is refilled only once the last slice is used up: 10000 bytes go in as 4096, 4096
        // and 1808. The output buffer is reset on every round.
        if (z.avail_in == 0 && left > 0) {
            // 4 KiB slices keep each step of the decoder small.
            const std::size_t slice = std::min<std::size_t>(left, 4096);
            z.next_in = const_cast<unsigned char*>(next);
            z.avail_in = static_cast<uInt>(slice);
            next += slice;
            left -= slice;
        }
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        const auto produced = static_cast<qsizetype>(chunk.size() - z.avail_out);
        if (produced > 0) {
            // Reaching the cap exactly is allowed; one byte more refuses the whole file before
            // this chunk is appended.
            if (out.size() + produced > cap)
                return std::nullopt;
            out.append(reinterpret_cast<const char*>(chunk.data()), produced);
        }
        if (rc == Z_STREAM_END) {
            // Bytes after the member (another member, or anything appended)
            // would leave the trailer's length unchecked: refused.
            ended = z.avail_in == 0 && left == 0;
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible. It is final when no input remains;
        // otherwise the loop goes on with the next slice.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0)
            break;  // the stream was cut short
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return std::nullopt;
    }
    if (!ended)
        return std::nullopt;
    const auto* tail = reinterpret_cast<const unsigned char*>(bytes.constData() + bytes.size() - 4);
    // The length is stored lowest byte first: 00 01 00 00 reads as 256. It holds the size modulo
    // 2^32, hence the 32-bit comparison.
    const std::uint32_t isize = std::uint32_t(tail[0]) | std::uint32_t(tail[1]) << 8 | std::uint32_t(tail[2]) << 16 |
                                std::uint32_t(tail[3]) << 24;
    if (isize != static_cast<std::uint32_t>(out.size()))
        return std::nullopt;
    return out;
}

} // namespace tolm
