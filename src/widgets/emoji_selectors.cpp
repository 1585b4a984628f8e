/*
 * Rebuilds the text one grapheme cluster at a time, so offsets into the result match those of the
 * input.
 */
#include "widgets/emoji_selectors.h"

#include <QTextBoundaryFinder>

namespace tolm {

QString selectorsAfterJoins(const QString& text) {
    constexpr QChar kSelector(0xFE0F);
    constexpr QChar kJoiner(0x200D);
    // Most text lacks one of the two marks and returns here, unsearched for clusters.
    if (!text.contains(kJoiner) || !text.contains(kSelector)) return text;
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end >= 0; end = clusters.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        if (cluster.contains(kJoiner) && cluster.contains(kSelector)) {
            qsizetype selectors = 0;
            for (QChar c : cluster) {
                if (c == kSelector) ++selectors;
                else out += c;
            }
            // U+2764 FE0F 200D U+1F525 becomes U+2764 200D U+1F525 FE0F, five code units either
            // way.
            out += QString(selectors, kSelector);
        } else {
            out += cluster;
        }
        start = end;
    }
    return out;
}

} // namespace tolm
