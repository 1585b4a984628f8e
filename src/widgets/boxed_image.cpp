/*
 * Works out how large a picture needs to be for the place it is shown in and decodes it at that
 * size. boxedImageBox gives the place in device pixels; decodeBoxed reads the stored size from the
 * header, has boxedDecodeSize pick the target and lets the reader scale while it reads.
 */
#include "widgets/boxed_image.h"

#include "platform/picture_limits.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace tolm {

QSize boxedImageBox(std::optional<QSizeF> box, const QSizeF& viewLogicalSize, double ratio, double zoom) {
    QSizeF device;
    if (box) {
        device = *box * ratio;
    } else {
        // A view 300 wide at ratio 1.5 is 450 device pixels and becomes 512, so small resizes of
        // the view keep the same box.
        auto round256 = [](double v) { return std::max(256.0, std::ceil(v / 256) * 256); };
        device = QSizeF(round256(viewLogicalSize.width() * ratio), round256(viewLogicalSize.height() * ratio));
    }
    auto side = [zoom](double v) {
        const double z = v * zoom;
        // clamp would let NaN through, and casting that to int is undefined.
        if (!std::isfinite(z)) return 1;
        return static_cast<int>(std::clamp(std::ceil(z), 1.0, 1e6));
    };
    return {side(device.width()), side(device.height())};
}

QSize boxedDecodeSize(const QSize& stored, const QSize& box, bool cover) {
    if (stored.width() <= 0 || stored.height() <= 0) return stored;
    const double rw = static_cast<double>(box.width()) / stored.width();
    const double rh = static_cast<double>(box.height()) / stored.height();
    // Stored 4000x2000 in a 400x400 box gives the ratios 0.1 and 0.2: fitting decodes 400x200,
    // covering 800x400.
    const double scale = cover ? std::max(rw, rh) : std::min(rw, rh);
    if (scale >= 1) return stored;
    return {std::max(1, static_cast<int>(std::lround(stored.width() * scale))),
            std::max(1, static_cast<int>(std::lround(stored.height() * scale)))};
}

size_t qHash(const BoxedImageKey& key, size_t seed) {
    return qHashMulti(seed, key.source, key.width, key.height, key.cover);
}

QImage decodeBoxed(const QByteArray& bytes, const QSize& box, bool cover) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Refused from the header: a decode would allocate for every stored pixel.
    if (stored.isValid() && !stored.isEmpty() && !withinPixelCap(stored)) return {};
    if (stored.isValid()) {
        const QSize target = boxedDecodeSize(stored, box, cover);
        if (target != stored) reader.setScaledSize(target);
    }
    return reader.read();
}

} // namespace tolm
