#include "widgets/theme/app_style.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>
#include <optional>

namespace tolm {
namespace {

bool isMenu(const QWidget* widget) { return qobject_cast<const QMenu*>(widget) != nullptr; }

QColor muted(const QColor& color) {
    QColor c = color;
    c.setAlphaF(0.38f);
    return c;
}

} // namespace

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
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
            p.setColor(group, role, c.menuText);
        p.setColor(group, QPalette::Highlight, lerpColor(c.menuBackground, c.menuText, theme.isDark() ? 0.08 : 0.06));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, c.menuBackground);
    p.setColor(QPalette::Disabled, QPalette::Base, c.menuBackground);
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
            mask->region = QRegion(shape.toFillPolygon().toPolygon());
        }
        return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if ((element == PE_PanelMenu || element == PE_FrameMenu) && isMenu(widget)) {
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
            if (item->state & State_Selected && item->state & State_Enabled)
                painter->fillRect(item->rect, themed.palette.color(QPalette::Highlight));
            themed.state &= ~State_Selected;
            QProxyStyle::drawControl(element, &themed, painter, widget);
            return;
        }
    }
    if (element == CE_MenuEmptyArea && isMenu(widget)) return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem && isMenu(widget)) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator) return {s.width(), 9};
            // Rows 48 high, as the app's sheet rows.
            s.setHeight(std::max(s.height(), 48));
            s.setWidth(s.width() + 16);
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
std::optional<QPalette>& systemPaletteSlot() {
    static std::optional<QPalette> slot;
    return slot;
}
} // namespace

QPalette systemPalette() {
    if (const auto& saved = systemPaletteSlot()) return *saved;
    return QGuiApplication::palette();
}

void applyAppLook(const Theme& theme) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (!systemPaletteSlot()) systemPaletteSlot() = QGuiApplication::palette();
    if (!qobject_cast<AppStyle*>(QApplication::style())) QApplication::setStyle(new AppStyle);
    QApplication::setPalette(themePalette(theme));
}

} // namespace tolm
