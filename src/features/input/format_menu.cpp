/*
 * Builds the formatting part of a text field's selection menu and computes the styles an entry
 * produces. formatMenuItems lists the entries for a selection, formatMenuStyles turns the chosen
 * one into new style ranges, and addFormatEntries arranges a QMenu through withFormatFirst. The
 * order rests on the property set by markCustomAction, so actions have to be marked before the
 * menu is arranged.
 */
#include "features/input/format_menu.h"

#include <QAction>
#include <QMenu>

namespace tolm {

namespace {

constexpr const char* kCustomProperty = "tolmCustomAction";

} // namespace

std::vector<FormatMenuItem> formatMenuItems(int start, int end) {
    if (start < 0 || end < 0 || start == end) return {};
    return {
        {"formatQuote", "format-quote", FormatKey::quote},
        {"formatSpoiler", "format-spoiler", FormatKey::spoiler},
        {"formatBold", "format-bold", FormatKey::bold},
        {"formatItalic", "format-italic", FormatKey::italic},
        {"formatMono", "format-mono", FormatKey::mono},
        {"formatStrike", "format-strike", FormatKey::strike},
        {"formatUnderline", "format-underline", FormatKey::underline},
        {"linkDialogTitle", "format-link", FormatKey::link},
        {"formatRegular", "format-regular", FormatKey::regular},
    };
}

// The ends may come in either order: 7, 3 is styled as 3, 7.
StyleRanges formatMenuStyles(const StyleRanges& styles, int length, int from, int to, FormatKey format) {
    if (from > to) std::swap(from, to);
    auto add = [&](StyleKind kind) { return withStyle(styles, kind, from, to, length); };
    switch (format) {
    case FormatKey::link: return styles;
    case FormatKey::bold: return add(StyleKind::bold);
    case FormatKey::italic: return add(StyleKind::italic);
    case FormatKey::underline: return add(StyleKind::underline);
    case FormatKey::mono: return add(StyleKind::mono);
    case FormatKey::strike: return add(StyleKind::strike);
    case FormatKey::spoiler: return add(StyleKind::spoiler);
    case FormatKey::quote: return add(StyleKind::quote);
    case FormatKey::regular: return withoutStyles(styles, from, to);
    }
    return styles;
}

void markCustomAction(QAction* action) { action->setProperty(kCustomProperty, true); }

// A property that was never set converts to false, so unmarked actions count as standard ones.
bool isCustomAction(const QAction* action) { return action->property(kCustomProperty).toBool(); }

// Order within each group is kept: Copy, custom, Paste with Bold gives Copy, Paste, Bold, custom.
QList<QAction*> withFormatFirst(const QList<QAction*>& platform, const QList<QAction*>& format) {
    QList<QAction*> out;
    for (QAction* a : platform)
        if (!isCustomAction(a)) out << a;
    out << format;
    for (QAction* a : platform)
        if (isCustomAction(a)) out << a;
    return out;
}

void addFormatEntries(QMenu& menu, const QList<QAction*>& format) {
    if (format.isEmpty()) return;
    const QList<QAction*> platform = menu.actions();
    // removeAction detaches an action without deleting it, so the same objects go back in below.
    for (QAction* a : platform) menu.removeAction(a);
    bool separated = false;
    for (QAction* a : withFormatFirst(platform, format)) {
        // A line between the platform's entries and the format entries.
        if (!separated && format.contains(a)) {
            if (!menu.actions().isEmpty()) menu.addSeparator();
            separated = true;
        }
        menu.addAction(a);
    }
}

} // namespace tolm
