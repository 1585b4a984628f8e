#pragma once
// A tiny GIF made byte by byte (Qt writes no GIFs): 1×1, two colours.

#include <QByteArray>

#include <vector>

namespace tolm::test {

// One frame per entry of pixels (palette index 0: red, 1: blue), 100 ms
// apart, looping for ever.
inline QByteArray gifSample(const std::vector<int>& pixels) {
    QByteArray out("GIF89a");
    out.append("\x01\x00\x01\x00\x80\x00\x00", 7);            // 1×1, a table of two colours
    out.append("\xFF\x00\x00\x00\x00\xFF", 6);                // red, blue
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const int index : pixels) {
        out.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);    // 100 ms
        out.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        out.append(index == 0 ? QByteArray("\x02\x02\x44\x01\x00", 5) : QByteArray("\x02\x02\x4C\x01\x00", 5));
    }
    out.append(';');
    return out;
}

} // namespace tolm::test
