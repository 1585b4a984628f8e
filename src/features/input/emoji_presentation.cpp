/*
 * Finds the grapheme clusters that ask for emoji presentation and formats each in the emoji font
 * alone. QSyntaxHighlighter calls highlightBlock as text blocks change; it takes the ranges from
 * clustersOf and sets one format on each. emoji_, built in the constructor, tells whether the font
 * has a cluster's characters.
 */
#include "features/input/emoji_presentation.h"

#include "widgets/theme/theme_text.h"

#include <QFont>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextDocument>

namespace tolm {

namespace {

bool ignorable(char32_t c) { return c == 0xFE0F || c == 0xFE0E || c == 0x200D; }

} // namespace

EmojiPresentation::EmojiPresentation(QTextDocument* document) : QSyntaxHighlighter(document) {
    QFont font(QString::fromLatin1(kEmojiFamily));
    // Without merging, the raw font answers for itself and not for a fallback font.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPixelSize(20);
    emoji_ = QRawFont::fromFont(font);
}

std::vector<std::pair<int, int>> EmojiPresentation::clustersOf(const QString& text) const {
    std::vector<std::pair<int, int>> out;
    if (!text.contains(QChar(0xFE0F)) || !emoji_.isValid()) return out;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Positions count UTF-16 units, as setFormat expects: a leading U+2764 U+FE0F gives (0, 2).
    for (qsizetype end = clusters.toNextBoundary(); end >= 0; end = clusters.toNextBoundary()) {
        const QString cluster = text.mid(start, end - start);
        if (cluster.contains(QChar(0xFE0F))) {
            // A character the emoji font lacks would show as a box: such a
            // cluster keeps the field's fonts.
            bool covered = true;
            // toUcs4 joins surrogate pairs, so an emoji above U+FFFF is looked up whole.
            for (char32_t c : cluster.toUcs4())
                if (!ignorable(c) && !emoji_.supportsCharacter(c)) covered = false;
            if (covered) out.emplace_back(int(start), int(end - start));
        }
        start = end;
    }
    return out;
}

void EmojiPresentation::highlightBlock(const QString& text) {
    const auto clusters = clustersOf(text);
    if (clusters.empty()) return;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QString::fromLatin1(kEmojiFamily)});
    // One font for the whole cluster: the shaper then joins it.
    format.setFontStyleStrategy(QFont::NoFontMerging);
    for (const auto& [start, length] : clusters) setFormat(start, length, format);
}

} // namespace tolm
