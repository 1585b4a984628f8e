/*
 * Maps Ctrl key presses to formatting shortcuts, applies a shortcut to a text's style ranges, and
 * turns a typed link into an address. The result of formatKeyOf feeds formatByKey together with
 * the selection; an empty optional from either means there is nothing to apply. linkAddressTyped
 * stands apart.
 */
#include "features/input/format_keys.h"

#include "content/message_markup.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolm {

std::optional<FormatKey> formatKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    if (!modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::AltModifier)) return std::nullopt;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        switch (key) {
        case Qt::Key_N: return FormatKey::regular;
        // Shift turns the full stop key into Greater on some layouts, so both codes stand for the
        // quote.
        case Qt::Key_Period:
        case Qt::Key_Greater: return FormatKey::quote;
        case Qt::Key_X:
        case Qt::Key_S: return FormatKey::strike;
        case Qt::Key_M: return FormatKey::mono;
        case Qt::Key_P: return FormatKey::spoiler;
        default: return std::nullopt;
        }
    }
    switch (key) {
    case Qt::Key_K: return FormatKey::link;
    case Qt::Key_B: return FormatKey::bold;
    case Qt::Key_I: return FormatKey::italic;
    case Qt::Key_U: return FormatKey::underline;
    case Qt::Key_E: return FormatKey::mono;
    default: return std::nullopt;
    }
}

// The ends may come in either order: 9, 4 gives from 4, to 9. Quote is laid on with withStyle and
// not toggled, so a second press keeps it.
std::optional<StyleRanges> formatByKey(const StyleRanges& styles, int length, int start, int end, FormatKey key) {
    if (start < 0 || end < 0 || start == end) return std::nullopt;
    const int from = std::min(start, end);
    const int to = std::max(start, end);
    auto toggle = [&](StyleKind kind) { return toggledStyle(styles, kind, from, to, length); };
    switch (key) {
    case FormatKey::link: return styles;
    case FormatKey::bold: return toggle(StyleKind::bold);
    case FormatKey::italic: return toggle(StyleKind::italic);
    case FormatKey::underline: return toggle(StyleKind::underline);
    case FormatKey::mono: return toggle(StyleKind::mono);
    case FormatKey::strike: return toggle(StyleKind::strike);
    case FormatKey::spoiler: return toggle(StyleKind::spoiler);
    case FormatKey::regular: return withoutStyles(styles, from, to);
    case FormatKey::quote: return withStyle(styles, StyleKind::quote, from, to, length);
    }
    return std::nullopt;
}

std::optional<QString> linkAddressTyped(const QString& typed) {
    QString text = trimmedText(typed);
    if (text.isEmpty() || text == QStringLiteral("http://") || text == QStringLiteral("https://")) return std::nullopt;
    // Letters followed by a colon, as in mailto:, count as a scheme and stay as typed.
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
    if (!scheme.match(text).hasMatch()) text.prepend(QStringLiteral("http://"));
    return linkAddressOf(text);
}

} // namespace tolm
