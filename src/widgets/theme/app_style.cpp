/*
 * Draws the app's menus, check boxes and scroll bars from the theme's colours and metrics and
 * leaves the rest to Fusion, which AppStyle wraps. applyAppLook installs the style and the theme's
 * palette on the application; menus get a palette of their own in polish. Painting looks the theme
 * up through Theme::of(widget) at each call, so the style keeps no colours itself. Qt asks for
 * sizes and painting separately, so sizeFromContents and drawControl must agree on a menu row's
 * layout. The scroll bar's hit testing and drawing both take their geometry from subControlRect.
 */
#include "widgets/theme/app_style.h"

#include "widgets/glyphs.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/widgets_metrics.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tolm {
namespace {

bool isMenu(const QWidget* widget) { return qobject_cast<const QMenu*>(widget) != nullptr; }

// Replaces the alpha rather than scaling it, so a colour that was already translucent also ends at
// 0.38.
QColor muted(const QColor& color) {
    QColor c = color;
    c.setAlphaF(0.38f);
    return c;
}

// A check box's square in the theme's look, at the interface scale: an outline
// while off, filled in the accent with a check mark while on (a dash while
// partly on).
void paintCheckIndicator(QPainter& p, const QStyleOption& option, const Theme& theme) {
    const double k = theme.metrics.appScale();
    const QRectF r(option.rect);
    const double side = std::min(r.width(), r.height());
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    const double border = theme.metrics.checkBorderWidth;
    const double radius = 2 * k;
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool on = option.state & (QStyle::State_On | QStyle::State_NoChange);
    auto faded = [enabled](const QColor& c) { return enabled ? c : muted(c); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The halo shows only when focus came by keyboard. It reaches 3 * k beyond the box on each
    // side, so it leaves the option's rectangle when the box fills it.
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange) {
        QColor halo = theme.colors.accent;
        halo.setAlphaF(0.2f);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawRoundedRect(box.adjusted(-3 * k, -3 * k, 3 * k, 3 * k), radius + 3 * k, radius + 3 * k);
    }
    if (!on) {
        p.setPen(QPen(faded(theme.colors.textSecondary), border));
        p.setBrush(Qt::NoBrush);
        // A pen paints half its width on each side of the path. Insetting by half the border keeps
        // the outline's outer edge on the box, so the off and on forms are equally large.
        const double half = border / 2;
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
        p.restore();
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(faded(theme.colors.accent));
    p.drawRoundedRect(box, radius, radius);
    QPen mark(faded(theme.colors.onAccent), border, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(mark);
    p.setBrush(Qt::NoBrush);
    // At a side of 27, u is 1.5 and the check's corner at (7.3, 12.7) falls about 11 across and 19
    // down from the box's top left.
    const double u = side / 18;  // the mark is drawn on an 18-unit square
    const QPointF o = box.topLeft();
    if (option.state & QStyle::State_NoChange) {
        p.drawLine(o + QPointF(4 * u, 9 * u), o + QPointF(14 * u, 9 * u));
    } else {
        QPainterPath check;
        check.moveTo(o + QPointF(3.8 * u, 9.2 * u));
        check.lineTo(o + QPointF(7.3 * u, 12.7 * u));
        check.lineTo(o + QPointF(14.2 * u, 5.8 * u));
        p.drawPath(check);
    }
    p.restore();
}

} // namespace

// setColor without a group writes the active, inactive and disabled colours at once. The disabled
// colours at the end therefore have to come last, or the plain calls would overwrite them.
QPalette themePalette(const Theme& theme) {
    const ThemeColors& c = theme.colors;
    // The bevel shades (light, mid, dark, shadow) follow from the button and window colours.
    QPalette p(c.sheetBackground, c.background);
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.background);
    p.setColor(QPalette::AlternateBase, c.groupedBackground);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, theme.isDark() ? c.menuBackground : c.groupedBackground);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::BrightText, c.onAccent);
    p.setColor(QPalette::Highlight, c.accent);
    p.setColor(QPalette::HighlightedText, c.onAccent);
    p.setColor(QPalette::Link, c.accentText);
    p.setColor(QPalette::LinkVisited, c.accentText);
    p.setColor(QPalette::PlaceholderText, c.hint);
    p.setColor(QPalette::ToolTipBase, c.toastBackground);
    p.setColor(QPalette::ToolTipText, c.toastText);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted(theme.colors.text));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.divider);
    return p;
}

QPalette menuPalette(const Theme& theme) {
    const ThemeColors& c = theme.colors;
    QPalette p = themePalette(theme);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.menuBackground);
        p.setColor(group, QPalette::Base, c.menuBackground);
        p.setColor(group, QPalette::Button, c.menuBackground);
        // HighlightedText becomes the plain menu text because the highlight below is a faint tint
        // of the menu background; the onAccent colour that themePalette sets goes with an accent
        // fill.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
            p.setColor(group, role, c.menuText);
        p.setColor(group, QPalette::Highlight, lerpColor(c.menuBackground, c.menuText, theme.isDark() ? 0.08 : 0.06));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, c.menuBackground);
    p.setColor(QPalette::Disabled, QPalette::Base, c.menuBackground);
    // drawControl reads the disabled Text colour for disabled entries and also for the shortcut
    // text of enabled ones.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted(c.menuText));
    return p;
}

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("app-style"));
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_MenuVMargin: return static_cast<int>(Theme::of(widget).metrics.menuPadding);
    case PM_MenuHMargin:
    case PM_MenuPanelWidth: return 0;
    case PM_ScrollBarExtent: return kWidgetsMetrics.scrollBarExtent;
    case PM_ScrollBarSliderMin: return kWidgetsMetrics.scrollThumbLeast;
    // Check boxes follow the interface scale: the square and its gap to the label.
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_CheckBoxLabelSpacing:
        // The base value is scaled and rounded to the nearest pixel, so 14 at a scale of 1.25
        // gives 18. The call names QProxyStyle explicitly; a plain pixelMetric would come back
        // here without end.
        return static_cast<int>(std::lround(QProxyStyle::pixelMetric(metric, option, widget) * interfaceScaleOf(widget)));
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
    if (hint == SH_Menu_Mask && isMenu(widget) && option) {
        // The rounded corners are cut out of the window, not painted
        // see-through: without a compositing manager those would be black.
        if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData)) {
            const double r = Theme::of(widget).metrics.menuRadius;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(option->rect), r, r);
            // The curve is flattened to a polygon with whole-pixel corners, since a QRegion can't
            // hold partly covered pixels. The nonzero result below tells QMenu to apply the
            // region.
            mask->region = QRegion(shape.toFillPolygon().toPolygon());
        }
        return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if ((element == PE_PanelMenu || element == PE_FrameMenu) && isMenu(widget)) {
        // PE_PanelMenu paints the whole rounded background, so the frame request ends here; passed
        // on, it would let the base style add a frame of its own.
        if (element == PE_FrameMenu) return;
        const Theme& theme = Theme::of(widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.colors.menuBackground);
        painter->drawRoundedRect(QRectF(option->rect), theme.metrics.menuRadius, theme.metrics.menuRadius);
        painter->restore();
        return;
    }
    if (element == PE_IndicatorCheckBox) {
        paintCheckIndicator(*painter, *option, Theme::of(widget));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    if (element == CE_MenuItem && isMenu(widget)) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            const Theme& theme = Theme::of(widget);
            QStyleOptionMenuItem themed(*item);
            themed.palette = menuPalette(theme);
            themed.font = theme.text.menuItem.font();
            if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                const QRect r = item->rect;
                painter->fillRect(QRect(r.left(), r.center().y(), r.width(), 1), theme.colors.divider);
                return;
            }
            // The row under the pointer: a plain fill, no frame.
            const QPalette& colours = themed.palette;
            if (item->state & State_Selected && item->state & State_Enabled)
                painter->fillRect(item->rect, colours.color(QPalette::Highlight));
            const bool enabled = item->state & State_Enabled;
            const QColor ink = colours.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
            QColor iconInk = theme.colors.menuIcon;
            if (!enabled) iconInk.setAlphaF(0.38f);
            // The icon column and the submenu arrow take their space from this rectangle in turn,
            // and the text gets what is left. The highlight above has already used the full width
            // of the item.
            QRect row = item->rect.adjusted(kWidgetsMetrics.menuInset, 0, -kWidgetsMetrics.menuInset, 0);
            const int icon = static_cast<int>(theme.metrics.iconSize);
            // The icon (or the check of a checked entry) at the start, 24 square.
            if (!item->icon.isNull() || item->checked) {
                const QRect box(row.left(), row.center().y() - icon / 2, icon, icon);
                if (!item->icon.isNull())
                    item->icon.paint(painter, box, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
                else
                    paintGlyph(*painter, box, Glyph::check, ink, icon);
            }
            // The space is taken even when this entry has no icon: maxIconWidth covers the icons
            // of the whole menu, so labels with and without one start at the same x.
            if (item->maxIconWidth > 0 || item->checkType != QStyleOptionMenuItem::NotCheckable)
                row.setLeft(row.left() + icon + kWidgetsMetrics.menuInset);
            if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
                // QRect::right() is the last pixel inside, hence the + 1: for a row from 0 to 99
                // and an icon of 24, the arrow covers 76 to 99.
                paintGlyph(*painter, QRect(row.right() - icon + 1, row.center().y() - icon / 2, icon, icon),
                           Glyph::chevron_right, iconInk, icon);
                row.setRight(row.right() - icon - kWidgetsMetrics.menuInset);
            }
            // A tab separates the label from the shortcut, so "Copy\tCtrl+C" gives two parts.
            // Without a tab, even for an empty text, split still gives one part, so at(0) exists.
            const QStringList parts = item->text.split(QLatin1Char('\t'));
            painter->save();
            painter->setFont(themed.font);
            painter->setPen(ink);
            // TextShowMnemonic underlines the letter after an ampersand instead of showing the
            // ampersand.
            const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
            if (parts.size() > 1) {
                painter->setPen(colours.color(QPalette::Disabled, QPalette::Text));
                painter->drawText(row, flags | Qt::AlignRight, parts.at(1));
                painter->setPen(ink);
            }
            painter->drawText(row, flags | Qt::AlignLeft,
                              QFontMetrics(themed.font).elidedText(parts.at(0), Qt::ElideRight, row.width()));
            painter->restore();
            return;
        }
    }
    if (element == CE_MenuEmptyArea && isMenu(widget)) return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Lays the scroll bar out as a page area, the thumb and another page area, which meet without gap
// or overlap. For a track of 400, values 0 to 300, a page of 100 and position 150, the thumb is
// 100 long (if the least size allows it) and starts at 150; the page areas cover the first and the
// last 150.
QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                               const QWidget* widget) const {
    const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
    if (!bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect r = bar->rect;
    const int length = horizontal ? r.width() : r.height();
    const int range = bar->maximum - bar->minimum;
    // The thumb's share of the track is the page's share of the whole.
    int thumb = range > 0 ? static_cast<int>(static_cast<qint64>(length) * bar->pageStep / (range + bar->pageStep))
                          : length;
    // A long content would shrink the thumb to almost nothing, so it has a least size. That is
    // itself capped at the track's length, because std::clamp needs a lower bound no greater than
    // the upper one.
    thumb = std::clamp(thumb, std::min(length, pixelMetric(PM_ScrollBarSliderMin, option, widget)), length);
    // The thumb can travel only length - thumb pixels, so the largest value puts its end on the
    // track's end. When there is nothing to scroll, the thumb fills the track and start is 0.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                              bar->upsideDown);
    auto along = [&](int from, int size) {
        return horizontal ? QRect(r.left() + from, r.top(), size, r.height())
                          : QRect(r.left(), r.top() + from, r.width(), size);
    };
    switch (sub) {
    case SC_ScrollBarGroove: return r;
    case SC_ScrollBarSlider: return along(start, thumb);
    case SC_ScrollBarSubPage: return along(0, start);
    case SC_ScrollBarAddPage: return along(start + thumb, length - start - thumb);
    default: return {};  // no arrows
    }
}

// Tests the rectangles that subControlRect gives, so a press acts on the part drawn at that point.
// A point outside the bar gives SC_None.
QStyle::SubControl AppStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                   const QPoint& pos, const QWidget* widget) const {
    if (control != CC_ScrollBar) return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(pos)) return sub;
    return SC_None;
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
    const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
    if (!bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const Theme& theme = Theme::of(widget);
    QColor thumb = theme.colors.textSecondary;
    const bool active = bar->state & (State_MouseOver | State_Sunken);
    thumb.setAlphaF(active ? 0.6f : 0.35f);
    // The inset leaves a margin of 2 pixels around the painted thumb; the area that takes the
    // mouse stays the full slider rectangle.
    const QRectF slider = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(thumb);
    const double radius = std::min(slider.width(), slider.height()) / 2;
    painter->drawRoundedRect(slider, radius, radius);
    painter->restore();
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem && isMenu(widget)) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // At 9 high, the 1-pixel line that drawControl puts in the middle has 4 clear pixels
            // above and below.
            if (item->menuItemType == QStyleOptionMenuItem::Separator) return {s.width(), 9};
            const Theme& theme = Theme::of(widget);
            const QFontMetrics metrics(theme.text.menuItem.font());
            const int icon = static_cast<int>(theme.metrics.iconSize);
            const QStringList parts = item->text.split(QLatin1Char('\t'));
            // A few pixels of slack: text measured and text elided round differently.
            int width = kWidgetsMetrics.menuInset + metrics.horizontalAdvance(parts.at(0)) + 4 + kWidgetsMetrics.menuInset;
            // With an inset of 16, a label 80 wide and a shortcut 40 wide need 116 + 72 = 188.
            if (parts.size() > 1) width += 2 * kWidgetsMetrics.menuInset + metrics.horizontalAdvance(parts.at(1));
            // The same test as in drawControl: if the two differed, labels would be cut short or
            // rows left too wide.
            if (item->maxIconWidth > 0 || item->checkType != QStyleOptionMenuItem::NotCheckable) width += icon + kWidgetsMetrics.menuInset;
            if (item->menuItemType == QStyleOptionMenuItem::SubMenu) width += icon + kWidgetsMetrics.menuInset;
            // Rows 48 high, as the app's sheet rows.
            return {width, 48};
        }
    }
    return s;
}

void AppStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        const Theme& theme = Theme::of(menu);
        menu->setPalette(menuPalette(theme));
        menu->setFont(theme.text.menuItem.font());
    }
}

namespace {
// Holds the palette from before the app's theme and is empty until applyAppLook first gets past
// its application check. The returned reference lets applyAppLook fill it.
std::optional<QPalette>& systemPaletteSlot() {
    static std::optional<QPalette> slot;
    return slot;
}
} // namespace

// Once the theme is applied, QGuiApplication::palette() returns the theme's colours, so the saved
// copy is the answer from then on.
QPalette systemPalette() {
    if (const auto& saved = systemPaletteSlot()) return *saved;
    return QGuiApplication::palette();
}

void applyAppLook(const Theme& theme) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // Saved once, and before the style and palette are set: a later save would capture the theme's
    // own colours as the system's.
    if (!systemPaletteSlot()) systemPaletteSlot() = QGuiApplication::palette();
    // QApplication takes ownership of the style. The cast keeps repeated calls, one per theme
    // change for example, from installing another.
    if (!qobject_cast<AppStyle*>(QApplication::style())) QApplication::setStyle(new AppStyle);
    // Each change of the application palette repolishes every widget: only a new one is set.
    const QPalette palette = themePalette(theme);
    if (QApplication::palette() == palette) return;
    QApplication::setPalette(palette);
}

} // namespace tolm
