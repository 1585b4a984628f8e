#pragma once
// Building blocks of bars, cards and settings pages: the frosted glass
// panel, pills and the centred service pill, the app's switch and switch
// row, the gradient icon tile and the one-device-pixel section line.

#include "base/feed.h"
#include "widgets/theme/theme.h"

#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPainter;

class QLabel;
class QToolButton;

namespace tolm {

// ---- glass panel

// The panel fill: colour at alpha 0.85 with blur, 0.96 without.
QColor glassFill(const QColor& color, bool blur);
// Shadow, fill and rim of a glass panel over box.
void paintGlassPanel(QPainter& painter, const QRectF& box, double radius, const QColor& color, const Theme& theme,
                     bool blur);

// ---- pills

void paintPill(QPainter& painter, const QRectF& box, const QColor& color);
// A bottom sheet of width × height: its body with the rounded top corners and
// the drag handle 8 from the top.
void paintBottomSheet(QPainter& painter, QSizeF size, const Theme& theme);

// A tappable line of a bottom sheet: its text in the menu item style, inset at
// both sides, the splash while pressed. Sheets differ in inset and height rule.
struct SheetRowLook {
    int inset = 24;
    bool fixedHeight = false;  // exactly 48, else at least 48
    bool elide = false;
    bool destructive = false;  // the danger colour
};

class SheetRowButton : public QPushButton {
public:
    SheetRowButton(const QString& text, SheetRowLook look, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SheetRowLook look_;
};

// A bottom sheet's title over its rows, inset 16 at both sides.
QLabel* makeSheetTitle(const QString& text, const Theme& theme, QWidget* parent);
// A bottom sheet's confirming button: 48 high, filled with the accent, corners
// of 8, its label in the button label style, at labelPixels (app pixels, with
// no letter spacing) when given.
QPushButton* makeSheetButton(const QString& text, const Theme& theme, QWidget* owner, double labelPixels = 0);

// A pushed page's top bar: the back arrow and the title, in the header's
// colours of the theme.
struct PageBar {
    QWidget* bar;
    QToolButton* back;
    QLabel* title;
};
PageBar makePageBar(const QString& title, const Theme& theme, QWidget* parent);

// The centred pill of service lines: no wider than the width offered minus 60.
class ServicePill : public QWidget {
    Q_OBJECT
public:
    explicit ServicePill(QString text, std::optional<double> fontSize = std::nullopt, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The pill's box for a row of the given width (the pill is centred).
    QRectF pillRect(double width) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle style() const;
    QString text_;
    std::optional<double> fontSize_;
};

// ---- switch

// Eases its drawn position over 200 ms towards its value; a tap asks the
// owner for the other value through onChanged, and the owner sets it.
class VantorSwitch : public QWidget {
    Q_OBJECT
public:
    explicit VantorSwitch(bool value, QWidget* parent = nullptr);

    bool value() const { return value_; }
    void setValue(bool value);
    // None: disabled, taps are ignored.
    void setOnChanged(std::function<void(bool)> onChanged);
    bool enabledForTaps() const { return static_cast<bool>(onChanged_); }
    // The eased position, 0 (off) .. 1 (on).
    double position() const;
    // Moves the animation on by ms (the frame ticker calls it; tests too).
    void advance(double ms);

    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void tick(double ms);
    bool value_;
    double controller_;  // linear 0..1
    std::function<void(bool)> onChanged_;
    Subscription frames_;  // while moving
};

struct RowFrameLayout;

// A settings row in the shared row frame (50 high, 60 with a subtitle): title,
// optional subtitle and icon tile, a switch 14.5 from the end. A tap anywhere
// toggles; without onChanged the row is drawn at 0.38 opacity and ignores taps.
class SwitchRow : public QWidget {
    Q_OBJECT
public:
    SwitchRow(QString title, std::optional<QString> subtitle, bool value, QWidget* parent = nullptr);
    const QString& title() const { return title_; }

    void setValue(bool value);
    bool value() const { return switch_->value(); }
    void setOnChanged(std::function<void(bool)> onChanged);
    // The icon tile: a glyph painter and a colour slot.
    void setIcon(std::function<void(QPainter&, const QRectF&, const QColor&)> glyph, int index);
    VantorSwitch* switchWidget() const { return switch_; }
    RowFrameLayout frameLayout() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString title_;
    std::optional<QString> subtitle_;
    std::function<void(QPainter&, const QRectF&, const QColor&)> glyph_;
    int iconIndex_ = 0;
    std::function<void(bool)> onChanged_;
    VantorSwitch* switch_;
};

// ---- icon tile

// 28 x 28, radius 10, the gradient of slot index (mod 7), glyph at 24 px in
// onAccent, with the rim where the theme has one.
void paintIconSquare(QPainter& painter, const QPointF& topLeft, int index, const Theme& theme,
                     const std::function<void(QPainter&, const QRectF&, const QColor&)>& glyph);

// ---- pop-up windows

// Where a pop-up window opens over the window of its parent.
enum class PopupPlace {
    centred,  // dialogs: in the middle of the window
    bottom,   // bottom sheets: on the window's bottom edge, centred, at most 640 wide
    asGiven,  // tool tips and the like: where their owner moves them
};

// Makes window (a dialog or sheet, made with a parent) a frameless pop-up
// with rounded corners (all of them, or the top two for a sheet), placed
// over its parent's window each time it shows, with the theme's barrier
// (dialog or sheet) veiling that window meanwhile. Where a compositing manager
// draws see-through windows the corners are see-through; without one the
// window is opaque and cut to its shape, so no black corners show.
void dressPopup(QWidget* window, PopupPlace place, double radius);
// The box of a pop-up of the given size hint over the host window's box.
QRect popupGeometry(const QRect& host, QSize hint, PopupPlace place);

// ---- section line

// The y and height of a line exactly one device pixel thick at the bottom of
// an area of the given height placed at screenTop (logical pixels).
QRectF hairlineRect(double width, double height, double screenTop, double devicePixelRatio);

class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> color_;
};

} // namespace tolm
