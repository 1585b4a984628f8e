#pragma once
// The wallpaper list (a grid of the current photo, the built-in wallpaper and
// the colour presets, with gallery and reset rows) and the preview that shows
// one candidate behind two sample messages and applies it.

#include "data/settings.h"
#include "features/wallpaper/wallpaper_photos.h"
#include "features/wallpaper/wallpaper_settings.h"
#include "widgets/chat_wallpaper.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tolm {

class AppLocalizations;
struct Theme;

// Colours of the wallpaper screens; filled from the theme by the caller.
struct WallpaperScreenStyle {
    bool dark = false;
    WallpaperColors wallpaper = WallpaperColors::light();
    QColor divider = QColor::fromRgba(0xFFE7E7E7);
    QColor servicePill = QColor::fromRgba(0x66000000);
    QColor onServicePill = QColor::fromRgba(0xFFFFFFFF);
    QColor chatBackground = QColor::fromRgba(0xFFE6EBEE);
    QColor accentText = QColor::fromRgba(0xFF3A8BD8);
    QColor inputBar = QColor::fromRgba(0xF2FFFFFF);
    QColor bubbleIn = QColor::fromRgba(0xFFFFFFFF);
    QColor bubbleOut = QColor::fromRgba(0xFFE1FFC7);
    QColor text = QColor::fromRgba(0xFF333333);
    QColor page = QColor::fromRgba(0xFFF1F1F1);
    static WallpaperScreenStyle night();
    // The screens in the colours of a theme.
    static WallpaperScreenStyle of(const Theme& theme);
};

// The texts of both screens, English or Russian.
struct WallpaperTexts {
    QString chatTitle, appTitle, gallery, resetChat, resetApp, noteChat, noteApp;
    QString resetTitle, resetQuestion, resetAction;
    QString builtIn, photo, color;
    QString previewTitle, hintPhoto, replyPhoto, hintColor, replyColor, blurred, pattern, applyApp, applyChat;
    static WallpaperTexts of(const AppLocalizations& l10n);
    static WallpaperTexts english();
    static WallpaperTexts russian();
};

// What the screens reach outside themselves.
struct WallpaperScreenDeps {
    std::shared_ptr<WallpaperPhotos> photos;
    std::function<AppSettings()> settings;
    std::function<void(const AppSettings&)> store;
    // One image from the gallery (its path), none when cancelled.
    std::function<std::optional<QString>()> pickPhoto;
    // Title, text, action: true when the user agreed.
    std::function<bool(const QString&, const QString&, const QString&)> confirm;
    // Shows a preview and calls done(applied) once it closes; the default
    // opens WallpaperPreviewScreen as a window.
    std::function<void(WallpaperTarget, const Wallpaper&, std::function<void(bool)> done)> openPreview;
    WallpaperScreenStyle style;
    WallpaperTexts texts = WallpaperTexts::english();
};

// A pill with a check circle and a label (the blur and pattern toggles).
class WallpaperCheckPill : public QAbstractButton {
    Q_OBJECT
public:
    WallpaperCheckPill(QString label, const WallpaperScreenStyle& style, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WallpaperScreenStyle style_;
};

class WallpaperPreviewScreen : public QWidget {
    Q_OBJECT
public:
    WallpaperPreviewScreen(WallpaperTarget target, Wallpaper wallpaper, WallpaperScreenDeps deps,
                           QWidget* parent = nullptr);

    const Wallpaper& shown() const { return shown_; }
    // The look on show (a plain chatBackground fill before a photo decodes).
    WallpaperLook look() const;
    ChatWallpaper* wallpaperView() const { return view_; }

Q_SIGNALS:
    void finished(bool applied);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void toggle();
    void apply();
    void decode();
    void refresh();

    WallpaperTarget target_;
    Wallpaper shown_;
    WallpaperScreenDeps deps_;
    std::optional<QByteArray> bytes_;
    bool bytesRead_ = false;
    std::shared_ptr<const QImage> image_;
    ChatWallpaper* view_ = nullptr;
    QLabel* incoming_ = nullptr;
    QLabel* outgoing_ = nullptr;
    WallpaperCheckPill* pill_ = nullptr;
    QPushButton* apply_ = nullptr;
};

// The grid of tiles, painted as one widget; tile i has the name
// "wallpaper-tile-<i>" in tileNames() and its rectangle in tileRect(i).
class WallpaperGrid : public QWidget {
    Q_OBJECT
public:
    WallpaperGrid(const WallpaperScreenDeps& deps, QWidget* parent = nullptr);
    void setChoices(std::vector<Wallpaper> choices, std::optional<Wallpaper> current);
    const std::vector<Wallpaper>& choices() const { return choices_; }
    QRect tileRect(int index) const;
    QString tileLabel(int index) const;
    bool tileSelected(int index) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const WallpaperScreenDeps& deps_;
    std::vector<Wallpaper> choices_;
    std::optional<Wallpaper> current_;
    QHash<int, QPixmap> tiles_;  // painted tiles at the current size
    QHash<QString, std::shared_ptr<const QImage>> thumbs_;
};

class WallpaperListScreen : public QWidget {
    Q_OBJECT
public:
    WallpaperListScreen(WallpaperTarget target, WallpaperScreenDeps deps, QWidget* parent = nullptr);

    WallpaperGrid* grid() const { return grid_; }
    void openTile(int index);
    void pickFromGallery();
    void reset();
    bool picking() const { return picking_; }

Q_SIGNALS:
    void closeRequested();

private:
    void refresh();
    void preview(const Wallpaper& wallpaper, std::function<void()> after = {});
    void tidy();
    bool dark() const { return deps_.style.dark; }

    WallpaperTarget target_;
    WallpaperScreenDeps deps_;
    WallpaperGrid* grid_ = nullptr;
    QPushButton* resetRow_ = nullptr;
    bool picking_ = false;
};

} // namespace tolm
