#pragma once
// Qt's own controls in the theme's look: the palette every plain control
// reads (labels, fields, buttons, scroll bars, the file dialog, date and time
// controls, tool tips) and the style that draws pop-up menus in the theme's
// menu look. Menus are cut to their rounded shape rather than drawn
// see-through, so they read the same with and without a compositing manager.

#include "widgets/theme/theme.h"

#include <QPalette>
#include <QProxyStyle>

namespace tolm {

// The palette of plain Qt controls under theme.
QPalette themePalette(const Theme& theme);
// The palette of a pop-up menu under theme (menu background and text, the
// row under the pointer in the hover colour).
QPalette menuPalette(const Theme& theme);

// Fusion with the menus of the theme in force at each menu (Theme::of), and
// slim scroll bars without arrows: a rounded thumb on the page's own ground.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& pos,
                                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

// Installs the app style (once) and the palette of theme on the application,
// so windows made later (menus, dialogs, the file dialog) take them too.
// Does nothing without a QApplication.
void applyAppLook(const Theme& theme);
// The application's palette as the system gave it, before applyAppLook
// replaced it (tells whether the system runs dark).
QPalette systemPalette();

} // namespace tolm
