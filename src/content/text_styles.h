#pragma once
// Formatting of composed text: style ranges over the plain text (UTF-16
// offsets, end exclusive) and the pure operations the composer applies to
// them while the user types, pastes, toggles formats and quotes.

#include "base/narrow.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace tolm {

enum class StyleKind { bold, italic, mono, strike, underline, spoiler, quote, link, pre };

// The stored name of a kind ("bold", "italic", ...), and back (none for an
// unknown name).
QString styleKindName(StyleKind kind);
std::optional<StyleKind> styleKindNamed(const QString& name);

// Offsets into composed text are int, as in Qt's text layout; a length or
// index of a QString (qsizetype) becomes one here, held within range.
inline int textOffset(qsizetype offset) { return clampedTo<int>(offset); }

struct StyleRange {
    StyleKind kind = StyleKind::bold;
    int start = 0;
    int end = 0;
    // link: the address as typed; pre: the language (none for none).
    std::optional<QString> url;

    int length() const { return end - start; }
    bool operator==(const StyleRange&) const = default;
    QString toString() const;
};

using StyleRanges = std::vector<StyleRange>;

// The trimming rule shared by every text the app sends.
bool isTrimSpace(QChar c);
// JavaScript's \s: the trimming spaces without U+0085.
bool isJsSpace(QChar c);
// The object replacement character, which stands for an inline object (a
// custom emoji) in text.
inline constexpr QChar kObjectChar(0xFFFC);
QString trimmedText(const QString& text);
// Number of units trimming removes at the start / end.
int leadingSpaceCount(const QString& text);
int trailingSpaceCount(const QString& text);

struct TextEdit {
    int start = 0;
    int oldEnd = 0;
    QString inserted;
    bool operator==(const TextEdit&) const = default;
};

StyleRanges tidyStyles(const StyleRanges& ranges, int length);
StyleRanges stylesIn(const StyleRanges& ranges, int start, int end);
StyleRanges stylesAt(const StyleRanges& ranges, int offset);
StyleRanges stylesMoved(const StyleRanges& ranges, const std::function<int(int)>& map);
StyleRanges stylesOfTrimmed(const QString& text, const StyleRanges& ranges);
TextEdit editBetween(const QString& oldText, const QString& newText,
                     std::optional<int> caret = std::nullopt);
StyleRanges stylesAfterEdit(const StyleRanges& ranges, const QString& oldText,
                            const QString& newText, std::optional<int> caret = std::nullopt);
bool styleCovers(const StyleRanges& ranges, StyleKind kind, int start, int end);
StyleRanges withStyle(const StyleRanges& ranges, StyleKind kind, int start, int end, int length,
                      std::optional<QString> url = std::nullopt);
StyleRanges withoutStyle(const StyleRanges& ranges, StyleKind kind, int start, int end);
StyleRanges toggledStyle(const StyleRanges& ranges, StyleKind kind, int start, int end, int length);
StyleRanges withoutStyles(const StyleRanges& ranges, int start, int end);

struct QuotedText {
    int end = 0;
    StyleRanges ranges;
    QString text;
};
QuotedText quotedText(const QString& text, const StyleRanges& ranges, int start, int end);

// Ranges carried through the replacement of [from, to) by count units.
StyleRanges movedRanges(const StyleRanges& ranges, int from, int to, int count);

} // namespace tolm
