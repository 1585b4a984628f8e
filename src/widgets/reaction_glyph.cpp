/*
 * Measures and paints a reaction key in one of three ways: as a picture, as a single centred
 * character or as a run of text. Measuring and painting use the same tests and the same font, so
 * the width reserved for a key agrees with what is drawn.
 */
#include "widgets/reaction_glyph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace tolm {
namespace {

QFont emojiFont(double px) {
    QFont f;
    f.setFamilies({QString::fromLatin1(kEmojiFamily)});
    // Qt refuses a pixel size of 0 or less, so tiny sizes become 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    return f;
}

} // namespace

bool isPictureReaction(const QString& key) { return key.startsWith(QLatin1String("mxc://")); }

bool isSingleGrapheme(const QString& text) {
    if (text.isEmpty()) return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The first boundary after the start is the end of the text only when there is one character.
    // Three emoji joined into a family are 8 UTF-16 units and one grapheme; "ab" stops at 1 of 2.
    const qsizetype next = finder.toNextBoundary();
    return next == text.size();
}

double reactionGlyphWidth(const QString& key, double size, std::optional<double> fontSize) {
    if (isPictureReaction(key) || isSingleGrapheme(key)) return size;
    return QFontMetricsF(emojiFont(fontSize.value_or(size))).horizontalAdvance(key);
}

void paintReactionGlyph(QPainter& p, const QPointF& topLeft, const QString& key, double size,
                        std::optional<double> fontSize, const Theme& theme, const QImage& image) {
    const QRectF square(topLeft, QSizeF(size, size));
    if (isPictureReaction(key)) {
        if (image.isNull()) return;
        // A 100 x 50 picture in a square of 20 becomes 20 x 10, centred with 5 free above and
        // below.
        const QSizeF fitted = QSizeF(image.size()).scaled(square.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
        return;
    }
    p.save();
    p.setFont(emojiFont(fontSize.value_or(size)));
    p.setPen(theme.colors.text);
    if (isSingleGrapheme(key)) {
        // Laid out without limits, so a large glyph overflows the square.
        p.drawText(square, Qt::AlignCenter | Qt::TextDontClip | Qt::TextSingleLine, key);
    } else {
        const double w = reactionGlyphWidth(key, size, fontSize);
        p.drawText(QRectF(topLeft, QSizeF(w, size)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, key);
    }
    p.restore();
}

} // namespace tolm
