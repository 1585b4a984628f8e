#pragma once
// Pictures decoded at the size of the box they are shown in (in device
// pixels), never larger than stored, so the decoded cache holds small images.

#include <QByteArray>
#include <QHashFunctions>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tolm {

// The box in device pixels: box x ratio, or, without a box, the view's
// physical size rounded up to multiples of 256; then x zoom, rounded up,
// at least 1 each way.
QSize boxedImageBox(std::optional<QSizeF> box, const QSizeF& viewLogicalSize, double devicePixelRatio,
                    double zoom = 1);

// The decode size of a stored picture for a box: fitted inside it (or
// covering it with cover), keeping the aspect ratio, never enlarged.
QSize boxedDecodeSize(const QSize& stored, const QSize& box, bool cover);

struct BoxedImageKey {
    QString source;
    int width = 1;
    int height = 1;
    bool cover = false;

    bool operator==(const BoxedImageKey&) const = default;
};
size_t qHash(const BoxedImageKey& key, size_t seed = 0);

// Decodes bytes at the boxed size; a null image when they do not decode or
// their header names more pixels than a picture may have.
QImage decodeBoxed(const QByteArray& bytes, const QSize& box, bool cover);

} // namespace tolm
