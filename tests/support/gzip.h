/*
 * Compresses a whole byte array in a single deflate call; zlib errors surface as non-fatal test
 * expectations.
 */
#pragma once
// Gzip of bytes in memory, for tests that feed packed animations.

#include <QByteArray>

#include <gtest/gtest.h>
#include <zlib.h>

namespace tolm::test {

inline QByteArray gzipOf(const QByteArray& data) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Room for the worst case lets one Z_FINISH call reach the end of the stream; the excess is
    // cut off afterwards.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace tolm::test
