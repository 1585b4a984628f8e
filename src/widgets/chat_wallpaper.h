#pragma once
// The background behind messages: a photo, a four-point colour gradient, one
// colour or the theme's default gradient, with a repeating vector pattern
// over it. What to draw is a WallpaperLook; the drawing is recorded once per
// size and look into a cached image and only replayed afterwards.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tolm {

struct Theme;

struct WallpaperLook {
    std::optional<std::vector<std::uint32_t>> colors;    // the wallpaper's own, 1 to 4 (ARGB)
    std::optional<std::vector<std::uint32_t>> gradient;  // the theme's default gradient
    std::optional<std::uint32_t> patternColor;           // absent: no pattern
    std::shared_ptr<const QImage> photo;                 // compared by identity

    bool operator==(const WallpaperLook& o) const {
        return colors == o.colors && gradient == o.gradient && patternColor == o.patternColor && photo == o.photo;
    }
};

// The wallpaper colours of the theme in force (from the theme object).
struct WallpaperColors {
    std::vector<std::uint32_t> gradient;
    std::uint32_t pattern = 0;
    static WallpaperColors light() { return {{0xFFE9ECF1, 0xFFDFE5EC, 0xFFE6E9EF}, 0x131F2A38}; }
    static WallpaperColors dark() { return {{0xFF0F161E, 0xFF182430, 0xFF111A23}, 0x1AFFFFFF}; }
    // The default wallpaper of a theme's brightness, with its pattern colour.
    static WallpaperColors of(const Theme& theme);
    WallpaperLook look() const { return {std::nullopt, gradient, pattern, nullptr}; }
};

// The pattern colour for one to four wallpaper colours.
std::uint32_t wallpaperPatternColor(const std::vector<std::uint32_t>& colors);
// The colour of the four-point gradient at (x, y) of the unit square.
std::uint32_t wallpaperGradientAt(const std::vector<std::uint32_t>& colors, double x, double y);

// Paints a look over the rectangle (0, 0, size) without caching.
void paintWallpaper(QPainter& painter, QSize size, const WallpaperLook& look);

// Hands a look down to every ChatWallpaper inside it that has none of its
// own (the app's routes sit in one, fed by the wallpaper host).
class WallpaperScope : public QWidget {
    Q_OBJECT
public:
    explicit WallpaperScope(QWidget* parent = nullptr);

    // Lays child over the whole scope.
    void setChild(QWidget* child);
    void setLook(std::optional<WallpaperLook> look);
    const std::optional<WallpaperLook>& look() const { return look_; }
    // The nearest scope around widget; none outside any.
    static WallpaperScope* of(const QWidget* widget);

Q_SIGNALS:
    // Only when the new look differs from the old one.
    void lookChanged();

private:
    std::optional<WallpaperLook> look_;
};

class ChatWallpaper : public QWidget {
    Q_OBJECT
public:
    explicit ChatWallpaper(QWidget* parent = nullptr);

    // The look to paint; absent takes the enclosing scope's look, else the
    // default colours.
    void setLook(std::optional<WallpaperLook> look);
    // The default colours; until set, those of the widget's theme.
    void setColors(WallpaperColors colors);
    const WallpaperLook& shownLook() const;
    // The cached picture (null before the first paint), for veils over
    // scrolling content and for tests.
    const QPixmap& picture() const { return picture_; }
    int recordings() const { return recordings_; }

Q_SIGNALS:
    // A new picture was recorded (a new size or look).
    void pictureRecorded();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void findScope();

    std::optional<WallpaperLook> look_;
    QPointer<WallpaperScope> scope_;
    WallpaperColors colors_ = WallpaperColors::light();
    bool colorsGiven_ = false;
    mutable WallpaperLook defaultLook_ = WallpaperColors::light().look();
    QPixmap picture_;
    QSize pictureSize_;
    WallpaperLook pictureLook_;
    int recordings_ = 0;
};

// Draws the enclosing ChatWallpaper's picture over content that scrolls
// under a bar, faded by a vertical mask: opacities (0 to 1) at stops
// (rising, 0 to 1), so the content seems to slide under the wallpaper.
class WallpaperVeil : public QWidget {
    Q_OBJECT
public:
    WallpaperVeil(std::vector<double> opacities, std::vector<double> stops, QWidget* parent = nullptr);

    void setMask(std::vector<double> opacities, std::vector<double> stops);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void findWallpaper();

    std::vector<double> opacities_;
    std::vector<double> stops_;
    QPointer<ChatWallpaper> wallpaper_;
};

} // namespace tolm
