#pragma once
// What the avatar crop and the photo editor share: the dark full-window page
// they open as (over the window, also over a modal box such as the
// send-files box), its text buttons, and the icons of the icon font that
// only these pages use.

#include "widgets/glyph_font.h"

#include <QAbstractButton>
#include <QDialog>

namespace tolm {

// Icon-font code points of the editor's controls (Material icons).
inline constexpr Glyph kPhotoGlyphRotate = Glyph(0xE419);     // rotate_left
inline constexpr Glyph kPhotoGlyphFlip = Glyph(0xE3E8);       // flip
inline constexpr Glyph kPhotoGlyphRatio = Glyph(0xE85B);      // aspect_ratio
inline constexpr Glyph kPhotoGlyphCropTab = Glyph(0xE437);    // crop_rotate
inline constexpr Glyph kPhotoGlyphDrawTab = Glyph(0xE3AE);    // brush
inline constexpr Glyph kPhotoGlyphTextTab = Glyph(0xE262);    // text_fields
inline constexpr Glyph kPhotoGlyphPen = Glyph(0xE3C9);        // edit
inline constexpr Glyph kPhotoGlyphMarker = Glyph(0xE3AE);     // brush
inline constexpr Glyph kPhotoGlyphEraser = Glyph(0xE65F);     // auto_fix_high: magic wand
inline constexpr Glyph kPhotoGlyphUndo = Glyph(0xE166);       // undo
inline constexpr Glyph kPhotoGlyphAdd = Glyph(0xE145);        // add

// The page: frameless, modal, covering the window of its parent; Escape
// goes to cancel() rather than closing by itself.
class PhotoPage : public QDialog {
    Q_OBJECT
public:
    explicit PhotoPage(QWidget* parent);
    virtual void cancel() = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A text button of the page's bars: the menuItem style in a colour of the
// theme (the viewer's foreground, or the accent).
class PhotoTextButton : public QAbstractButton {
    Q_OBJECT
public:
    PhotoTextButton(const QString& key, const QString& text, bool accent, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool accent_;
};

// An icon button of the page: accent while on, the foreground at 40 % while
// disabled, else the foreground. Its tooltip is its label.
class PhotoIconButton : public QAbstractButton {
    Q_OBJECT
public:
    PhotoIconButton(const QString& key, Glyph glyph, const QString& label, QWidget* parent);
    void setGlyph(Glyph glyph);
    void setOn(bool on);
    bool on() const { return on_; }
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    bool on_ = false;
};

} // namespace tolm
