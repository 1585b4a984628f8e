/*
 * Builds a whole RIFF file in memory from the inside out: little-endian numbers form the headers,
 * chunk puts an id and a size before a finished body, and list nests chunks under a type. rawAvi
 * joins the header list, the frames and an index in that order. A body has to be complete before
 * it is wrapped, because its size is taken from the bytes at that moment.
 */
#pragma once
// Small uncompressed AVI videos of one colour for the tests of video stills
// and of sending videos: FFmpeg reads them, and their frames are known.

#include <QByteArray>
#include <QColor>

namespace tolm::test {

namespace avi {

inline void put32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}
inline void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}
// Reads exactly four bytes of id. The size written leaves out the eight header bytes and the
// padding.
inline QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray out(id, 4);
    put32(out, quint32(body.size()));
    out += body;
    // RIFF chunks start at even offsets: a body of 5 bytes is recorded as 5 but takes up 6.
    if (body.size() % 2) out.append('\0');
    return out;
}
inline QByteArray list(const char* type, const QByteArray& body) {
    return chunk("LIST", QByteArray(type, 4) + body);
}

} // namespace avi

// An uncompressed AVI (32-bit bottom-up frames) of one colour.
inline QByteArray rawAvi(int width, int height, int frames, int fps, QRgb colour) {
    using namespace avi;
    const int stride = width * 4;
    const quint32 frameSize = quint32(stride * height);
    QByteArray avih;
    // Microseconds per frame, rounded down: 25 fps gives 40000 and 30 fps gives 33333. fps must
    // not be zero.
    put32(avih, quint32(1000000 / fps));
    put32(avih, frameSize * quint32(fps));
    put32(avih, 0);
    put32(avih, 0x10);  // has an index
    put32(avih, quint32(frames));
    put32(avih, 0);
    put32(avih, 1);
    put32(avih, frameSize);
    put32(avih, quint32(width));
    put32(avih, quint32(height));
    for (int i = 0; i < 4; ++i) put32(avih, 0);
    QByteArray strh("vidsDIB ", 8);
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    put32(strh, 0);
    // Scale 1 with rate fps states the frame rate exactly, without the rounding above.
    put32(strh, 1);
    put32(strh, quint32(fps));
    put32(strh, 0);
    put32(strh, quint32(frames));
    put32(strh, frameSize);
    put32(strh, 0xffffffff);
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    put16(strh, quint16(width));
    put16(strh, quint16(height));
    QByteArray strf;
    put32(strf, 40);
    put32(strf, quint32(width));
    put32(strf, quint32(height));
    put16(strf, 1);
    put16(strf, 32);
    put32(strf, 0);
    put32(strf, frameSize);
    for (int i = 0; i < 4; ++i) put32(strf, 0);
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    // Bytes go blue, green, red, as 32-bit DIB frames store them.
    QByteArray pixel;
    pixel.append(char(qBlue(colour)));
    pixel.append(char(qGreen(colour)));
    pixel.append(char(qRed(colour)));
    pixel.append(char(0xff));
    const QByteArray row = pixel.repeated(width);
    const QByteArray frame = row.repeated(height);
    QByteArray movi;
    QByteArray idx;
    // Index offsets count from the movi type word, so the first frame is at 4. A 2x2 frame has 16
    // bytes, which puts the next ones at 28 and 52.
    quint32 offset = 4;
    for (int i = 0; i < frames; ++i) {
        movi += chunk("00db", frame);
        idx.append("00db", 4);
        put32(idx, 0x10);
        put32(idx, offset);
        put32(idx, frameSize);
        offset += 8 + frameSize;
    }
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + list("movi", movi) + chunk("idx1", idx);
    return chunk("RIFF", body);
}


} // namespace tolm::test
