/*
 * Builds the screens for choosing a wallpaper: a list with a grid of tiles, and a full preview
 * with sample bubbles. A tapped tile or a picked photo opens the preview, which changes its own
 * copy of the wallpaper and writes to the settings when applied. Its answer returns to the list,
 * which deletes photos no longer named by the settings, rebuilds the grid and asks to be closed if
 * the choice was applied. Settings, photo store, picker and confirmation come in through the
 * shared deps, and most of these may be empty, so they are tested before use.
 */
#include "features/wallpaper/wallpaper_screens.h"

#include "features/wallpaper/wallpaper_decode.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/wallpaper_metrics.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// Shared by the height calculation and the tile positions, which must agree on the number of
// columns.
constexpr int kColumns = 3;

} // namespace

// Copies the colours out of the theme, so a later theme change needs a new style. The outgoing
// bubble takes the accent variant.
WallpaperScreenStyle WallpaperScreenStyle::of(const Theme& theme) {
    const ThemeColors& c = theme.colors;
    WallpaperScreenStyle s;
    s.dark = theme.brightness == ThemeBrightness::dark;
    s.wallpaper = WallpaperColors::of(theme);
    s.divider = c.divider;
    s.servicePill = c.servicePill;
    s.onServicePill = c.onServicePill;
    s.chatBackground = c.chatBackground;
    s.accentText = c.accentText;
    s.inputBar = c.inputBar;
    s.bubbleIn = c.bubbleIn;
    s.bubbleOut = c.bubbleOutAccent;
    s.text = c.text;
    s.page = c.groupedBackground;
    return s;
}

// A dark style with fixed colours that needs no Theme. The two service pill colours are not
// assigned here and keep the struct's defaults.
WallpaperScreenStyle WallpaperScreenStyle::night() {
    WallpaperScreenStyle s;
    s.dark = true;
    s.wallpaper = WallpaperColors::dark();
    s.divider = QColor::fromRgba(0xFF2B3440);
    s.chatBackground = QColor::fromRgba(0xFF0F161E);
    s.accentText = QColor::fromRgba(0xFF6AB3F3);
    s.inputBar = QColor::fromRgba(0xF21E2632);
    s.bubbleIn = QColor::fromRgba(0xFF1E2632);
    s.bubbleOut = QColor::fromRgba(0xFF2B5278);
    s.text = QColor::fromRgba(0xFFFFFFFF);
    s.page = QColor::fromRgba(0xFF151C24);
    return s;
}

WallpaperTexts WallpaperTexts::of(const AppLocalizations& l10n) {
    // The strings are matched to the struct's members by position. Swapping two of them still
    // compiles but puts the wrong text on the screen.
    return {l10n.text("wallpaperChatTitle"),    l10n.text("wallpaperAppTitle"),
            l10n.text("wallpaperGallery"),      l10n.text("wallpaperResetChat"),
            l10n.text("wallpaperResetApp"),     l10n.text("wallpaperNoteChat"),
            l10n.text("wallpaperNoteApp"),      l10n.text("wallpaperResetTitle"),
            l10n.text("wallpaperResetQuestion"), l10n.text("wallpaperResetAction"),
            l10n.text("wallpaperBuiltIn"),      l10n.text("wallpaperPhoto"),
            l10n.text("wallpaperColor"),        l10n.text("wallpaperPreviewTitle"),
            l10n.text("wallpaperHintPhoto"),    l10n.text("wallpaperReplyPhoto"),
            l10n.text("wallpaperHintColor"),    l10n.text("wallpaperReplyColor"),
            l10n.text("wallpaperBlurred"),      l10n.text("wallpaperPattern"),
            l10n.text("wallpaperApplyApp"),     l10n.text("wallpaperApplyChat")};
}

WallpaperTexts WallpaperTexts::english() { return of(AppLocalizationsEn{}); }

WallpaperTexts WallpaperTexts::russian() { return of(AppLocalizationsRu{}); }

// --- the check pill ---

WallpaperCheckPill::WallpaperCheckPill(QString label, const WallpaperScreenStyle& style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(std::move(label));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize WallpaperCheckPill::sizeHint() const {
    // Left margin 14, circle 18, gap 10, the text, right margin 14. paintEvent uses the same
    // numbers, so a change here must be made there too.
    return QSize(14 + 18 + 10 + fontMetrics().horizontalAdvance(text()) + 14, 32);
}

void WallpaperCheckPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(style_.servicePill);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
    const QRectF box(14, (height() - 18) / 2.0, 18, 18);
    // The check is cut out of its circle in a layer of its own, so the pill shows through.
    QImage check(QSize(18, 18) * 2, QImage::Format_ARGB32_Premultiplied);
    // The image has 36x36 pixels for an 18x18 area, which keeps the circle sharp on dense screens
    // while the drawing below uses coordinates from 0 to 18.
    check.setDevicePixelRatio(2);
    check.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished with the image before the
        // image is drawn onto the pill.
        QPainter c(&check);
        c.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            c.setPen(Qt::NoPen);
            c.setBrush(style_.onServicePill);
            c.drawEllipse(QPointF(9, 9), 9, 9);
            // Clear mode erases whatever the pen covers, so the pen's black never shows.
            c.setCompositionMode(QPainter::CompositionMode_Clear);
            c.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
            c.drawLine(QPointF(7.3, 13.0), QPointF(4.8, 10.5));
            c.drawLine(QPointF(7.3, 13.0), QPointF(13.3, 7.0));
        } else {
            c.setPen(QPen(style_.onServicePill, 2));
            c.setBrush(Qt::NoBrush);
            // Radius 8 with a pen 2 wide reaches out to 9, the same outer edge as the filled
            // circle.
            c.drawEllipse(QPointF(9, 9), 8, 8);
        }
    }
    p.drawImage(box, check);
    p.setPen(style_.onServicePill);
    // The text starts at 14 + 18 + 10 = 42 and gets the width less 56, which at the hinted size is
    // exactly the text's advance.
    p.drawText(QRectF(box.right() + 10, 0, width() - box.right() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

// --- the preview ---

WallpaperPreviewScreen::WallpaperPreviewScreen(WallpaperTarget target, Wallpaper wallpaper, WallpaperScreenDeps deps,
                                               QWidget* parent)
    : QWidget(parent), target_(target), shown_(std::move(wallpaper)), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("wallpaper-preview"));
    setWindowTitle(deps_.texts.previewTitle);
    view_ = new ChatWallpaper(this);
    view_->setColors(deps_.style.wallpaper);
    auto bubble = [this](QColor fill) {
        auto* label = new QLabel(this);
        label->setWordWrap(true);
        label->setMargin(8);
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; }")
                                 .arg(fill.name(QColor::HexArgb), deps_.style.text.name(QColor::HexArgb)));
        return label;
    };
    incoming_ = bubble(deps_.style.bubbleIn);
    incoming_->setObjectName(QStringLiteral("wallpaper-sample-in"));
    outgoing_ = bubble(deps_.style.bubbleOut);
    outgoing_->setObjectName(QStringLiteral("wallpaper-sample-out"));
    pill_ = new WallpaperCheckPill(QString(), deps_.style, this);
    // clicked comes from the user and not from setChecked, so refresh can set the check mark
    // without starting another toggle.
    connect(pill_, &QAbstractButton::clicked, this, &WallpaperPreviewScreen::toggle);
    apply_ = new QPushButton(target_ == WallpaperTarget::app ? deps_.texts.applyApp : deps_.texts.applyChat, this);
    apply_->setObjectName(QStringLiteral("wallpaper-apply"));
    apply_->setMinimumHeight(48);
    apply_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 24px; }")
                              .arg(deps_.style.inputBar.name(QColor::HexArgb), deps_.style.accentText.name()));
    connect(apply_, &QPushButton::clicked, this, &WallpaperPreviewScreen::apply);
    resize(390, 700);
    // Texts and placeholder look are set up first; decode then replaces the look if the photo can
    // be read.
    refresh();
    if (shown_.photo) decode();
}

// A photo that has no image yet, or cannot be decoded, shows as the plain chat background. For
// other wallpapers, none from wallpaperLook means the built-in one, which is painted in the
// style's own colours.
WallpaperLook WallpaperPreviewScreen::look() const {
    if (shown_.photo) {
        if (image_) return WallpaperLook{std::nullopt, std::nullopt, std::nullopt, image_};
        return WallpaperLook{std::vector<std::uint32_t>{deps_.style.chatBackground.rgba()}, std::nullopt, std::nullopt,
                             nullptr};
    }
    if (auto l = wallpaperLook(shown_)) return *l;
    return deps_.style.wallpaper.look();
}

void WallpaperPreviewScreen::refresh() {
    const bool photo = shown_.photo.has_value();
    incoming_->setText(photo ? deps_.texts.hintPhoto : deps_.texts.hintColor);
    outgoing_->setText(photo ? deps_.texts.replyPhoto : deps_.texts.replyColor);
    pill_->setVisible(!shown_.isVantor());
    pill_->setText(photo ? deps_.texts.blurred : deps_.texts.pattern);
    pill_->setObjectName(photo ? QStringLiteral("wallpaper-blur") : QStringLiteral("wallpaper-pattern"));
    pill_->setChecked(photo ? shown_.blurred : shown_.pattern);
    view_->setLook(look());
    // New texts change the bubbles' heights and the pill may appear or vanish, so the layout is
    // run again. The handler does not use its event, which makes the null pointer acceptable.
    resizeEvent(nullptr);
}

void WallpaperPreviewScreen::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    view_->setGeometry(rect());
    const int applyWidth = std::min(420, w - 24);
    apply_->setGeometry((w - applyWidth) / 2, h - 12 - 48, applyWidth, 48);
    // The layout is stacked from the bottom up. At 390x700 the button takes 640 to 688, the pill's
    // row 568 to 628, and the bubbles end 8 above that row. Without a pill its 60 pixels go to the
    // bubbles.
    int bottom = h - 72;
    if (!shown_.isVantor()) {
        const QSize ps = pill_->sizeHint();
        pill_->setGeometry((w - ps.width()) / 2, h - 72 - 60 + (60 - ps.height()) / 2, ps.width(), ps.height());
        bottom -= 60;
    }
    const int bubbleWidth = std::min(w * 3 / 4, 360);
    // The labels wrap, so their heights depend on the width chosen above.
    const int outH = outgoing_->heightForWidth(bubbleWidth);
    const int inH = incoming_->heightForWidth(bubbleWidth);
    outgoing_->setGeometry(w - bubbleWidth - 12, bottom - 8 - outH, bubbleWidth, outH);
    incoming_->setGeometry(12, bottom - 8 - outH - 8 - inH, bubbleWidth, inH);
}

void WallpaperPreviewScreen::toggle() {
    // One pill serves both kinds of wallpaper: it switches the blur of a photo and the pattern of
    // a colour. A photo must be decoded again, because the blur is part of the decoded image.
    shown_ = shown_.photo ? shown_.withBlur(!shown_.blurred) : shown_.withPattern(!shown_.pattern);
    refresh();
    if (shown_.photo) decode();
}

void WallpaperPreviewScreen::decode() {
    // The file is read once, and a failed read is remembered as well, so later toggles neither
    // read it again nor retry.
    if (!bytesRead_) {
        bytes_ = deps_.photos ? deps_.photos->read(*shown_.photo) : std::nullopt;
        bytesRead_ = true;
    }
    if (!bytes_) return;
    // Small enough to decode here: the preview keeps its one photo's bytes.
    const Wallpaper asked = shown_;
    auto image = decodeWallpaper(*bytes_, asked.blurred);
    // On failure the previous image_ stays in use.
    if (!image || !(shown_ == asked)) return;
    image_ = std::make_shared<const QImage>(std::move(*image));
    view_->setLook(look());
}

void WallpaperPreviewScreen::apply() {
    if (deps_.settings && deps_.store) {
        // The settings are fetched at this moment, so changes made while the preview was open are
        // kept. The style's dark flag is passed along with the wallpaper.
        const AppSettings now = deps_.settings();
        deps_.store(target_ == WallpaperTarget::app ? withAppBackground(now, shown_, deps_.style.dark)
                                                    : withWallpaper(now, shown_, deps_.style.dark));
    }
    // The signal must come before close: the list deletes the preview on close and takes a
    // destruction without an earlier answer as a cancel.
    Q_EMIT finished(true);
    close();
}

// --- the grid ---

WallpaperGrid::WallpaperGrid(const WallpaperScreenDeps& deps, QWidget* parent) : QWidget(parent), deps_(deps) {
    setObjectName(QStringLiteral("wallpaper-grid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the surrounding column layout ask heightForWidth for the grid's height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
}

void WallpaperGrid::setChoices(std::vector<Wallpaper> choices, std::optional<Wallpaper> current) {
    choices_ = std::move(choices);
    current_ = std::move(current);
    // Tiles are cached by index, and an index may now mean another wallpaper. The thumbnails are
    // keyed by photo name and can stay.
    tiles_.clear();
    updateGeometry();
    update();
}

int WallpaperGrid::heightForWidth(int) const {
    // Rounds up to whole rows: 7 choices give (7 + 2) / 3 = 3 rows with 2 gaps between them. The
    // width plays no part because tiles have a fixed height.
    const int rows = (static_cast<int>(choices_.size()) + kColumns - 1) / kColumns;
    return 2 * kWallpaperMetrics.gridMargin + rows * kWallpaperMetrics.tileHeight + std::max(0, rows - 1) * kWallpaperMetrics.gridGap;
}

QSize WallpaperGrid::sizeHint() const { return QSize(390, heightForWidth(390)); }

QRect WallpaperGrid::tileRect(int index) const {
    // The integer division can leave up to two pixels unused at the right edge.
    const int tileWidth = (width() - 2 * kWallpaperMetrics.gridMargin - (kColumns - 1) * kWallpaperMetrics.gridGap) / kColumns;
    const int row = index / kColumns, col = index % kColumns;
    return QRect(kWallpaperMetrics.gridMargin + col * (tileWidth + kWallpaperMetrics.gridGap), kWallpaperMetrics.gridMargin + row * (kWallpaperMetrics.tileHeight + kWallpaperMetrics.gridGap), tileWidth,
                 kWallpaperMetrics.tileHeight);
}

QString WallpaperGrid::tileLabel(int index) const {
    const Wallpaper& w = choices_.at(static_cast<size_t>(index));
    if (w.photo) return deps_.texts.photo;
    if (w.isVantor()) return deps_.texts.builtIn;
    // Colours are numbered from the built-in tile's position: with that tile at index 1, the tile
    // at index 3 gets the number 2.
    int builtIn = 0;
    while (builtIn < static_cast<int>(choices_.size()) && !choices_[static_cast<size_t>(builtIn)].isVantor()) ++builtIn;
    return deps_.texts.color + QString::number(index - builtIn);
}

bool WallpaperGrid::tileSelected(int index) const {
    // Compares whole wallpapers, not just the photo name or the colours.
    return current_ && choices_.at(static_cast<size_t>(index)) == *current_;
}

// The cached pixmaps have the old tile width and must be painted again.
void WallpaperGrid::resizeEvent(QResizeEvent*) { tiles_.clear(); }

void WallpaperGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    for (int i = 0; i < static_cast<int>(choices_.size()); ++i) {
        const QRect r = tileRect(i);
        if (!r.intersects(event->rect()) || r.isEmpty()) continue;
        auto it = tiles_.find(i);
        // A tile is painted once into a pixmap and then reused until the choices or the size
        // change, so ordinary repaints neither read nor decode photos.
        if (it == tiles_.end()) {
            QPixmap tile(r.size());
            QPainter t(&tile);
            const Wallpaper& w = choices_[static_cast<size_t>(i)];
            if (w.photo) {
                // Thumbnails survive a resize, unlike the tiles. A photo that could not be decoded
                // is not remembered here, so it is tried again when its tile is next rebuilt;
                // until then the tile shows the plain background.
                auto thumb = thumbs_.value(*w.photo);
                if (!thumb && deps_.photos) {
                    if (auto bytes = deps_.photos->read(*w.photo))
                        if (auto image = decodeWallpaper(*bytes, false))
                            thumb = std::make_shared<const QImage>(image->scaledToWidth(360, Qt::SmoothTransformation));
                    if (thumb) thumbs_.insert(*w.photo, thumb);
                }
                if (thumb)
                    paintWallpaper(t, r.size(), WallpaperLook{std::nullopt, std::nullopt, std::nullopt, thumb});
                else
                    t.fillRect(QRect(QPoint(), r.size()), deps_.style.chatBackground);
            } else {
                paintWallpaper(t, r.size(), wallpaperLook(w).value_or(deps_.style.wallpaper.look()));
            }
            // The painter must let go of the pixmap before it is copied into the cache.
            t.end();
            it = tiles_.insert(i, tile);
        }
        p.drawPixmap(r.topLeft(), *it);
        p.setPen(QPen(deps_.style.divider, 1));
        p.setBrush(Qt::NoBrush);
        // Moves the one pixel wide frame half a pixel inwards, so that it stays within the tile.
        p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        if (tileSelected(i)) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(deps_.style.servicePill);
            p.drawEllipse(QPointF(r.center()) + QPointF(0.5, 0.5), 20, 20);
            QPen check(deps_.style.onServicePill, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(check);
            const QPointF c = QPointF(r.center()) + QPointF(0.5, 0.5);
            const QPointF pts[3] = {c + QPointF(-6, 0), c + QPointF(-2, 4.5), c + QPointF(7, -5)};
            p.drawPolyline(pts, 3);
            // Switched off again so that the frames of the following tiles are drawn without
            // smoothing.
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}

// A release in a gap or margin hits no tile and is ignored.
void WallpaperGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < static_cast<int>(choices_.size()); ++i)
        if (tileRect(i).contains(event->position().toPoint())) {
            Q_EMIT tapped(i);
            return;
        }
}

// --- the list ---

WallpaperListScreen::WallpaperListScreen(WallpaperTarget target, WallpaperScreenDeps deps, QWidget* parent)
    : QWidget(parent), target_(target), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("wallpaper-list"));
    const WallpaperTexts& t = deps_.texts;
    setWindowTitle(target_ == WallpaperTarget::app ? t.appTitle : t.chatTitle);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    // Created without a parent; setWidget below hands the page to the scroll area, which then owns
    // it.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, deps_.style.page);
    palette.setColor(QPalette::WindowText, deps_.style.text);
    page->setPalette(palette);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 12);
    auto* gallery = new QPushButton(t.gallery, page);
    gallery->setObjectName(QStringLiteral("wallpaper-gallery"));
    gallery->setFlat(true);
    connect(gallery, &QPushButton::clicked, this, &WallpaperListScreen::pickFromGallery);
    column->addWidget(gallery);
    grid_ = new WallpaperGrid(deps_, page);
    connect(grid_, &WallpaperGrid::tapped, this, &WallpaperListScreen::openTile);
    column->addWidget(grid_);
    resetRow_ = new QPushButton(target_ == WallpaperTarget::app ? t.resetApp : t.resetChat, page);
    resetRow_->setObjectName(QStringLiteral("wallpaper-reset"));
    resetRow_->setFlat(true);
    connect(resetRow_, &QPushButton::clicked, this, &WallpaperListScreen::reset);
    column->addWidget(resetRow_);
    auto* note = new QLabel(target_ == WallpaperTarget::app ? t.noteApp : t.noteChat, page);
    note->setWordWrap(true);
    note->setContentsMargins(16, 4, 16, 4);
    column->addWidget(note);
    column->addStretch(1);
    scroll->setWidget(page);
    refresh();
}

void WallpaperListScreen::refresh() {
    const AppSettings settings = deps_.settings ? deps_.settings() : AppSettings{};
    // Stays an optional for the grid, so that without a current wallpaper no tile is marked, while
    // the list of choices is built from a default Wallpaper instead.
    const auto current = currentWallpaper(settings, target_, dark());
    grid_->setChoices(wallpaperChoices(current.value_or(Wallpaper{}), dark()), current);
}

void WallpaperListScreen::openTile(int index) {
    if (index < 0 || index >= static_cast<int>(grid_->choices().size())) return;
    preview(grid_->choices()[static_cast<size_t>(index)]);
}

void WallpaperListScreen::preview(const Wallpaper& wallpaper, std::function<void()> after) {
    QPointer<WallpaperListScreen> self(this);
    // Runs once the preview has been answered. The after callback comes first and runs even if
    // this list is gone, while the rest needs the list. By then an applied wallpaper has been
    // stored, so tidy keeps its photo and removes one that was picked and abandoned.
    auto done = [self, after = std::move(after)](bool applied) {
        if (after) after();
        if (!self) return;
        self->tidy();
        self->refresh();
        if (applied) Q_EMIT self->closeRequested();
    };
    // An opener supplied from outside takes over the showing and has to call done with the answer.
    if (deps_.openPreview) {
        deps_.openPreview(target_, wallpaper, done);
        return;
    }
    auto* screen = new WallpaperPreviewScreen(target_, wallpaper, deps_);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by the two handlers below, which each hold a copy of the pointer. An applied preview
    // sends finished and is destroyed later, and the flag keeps done from running twice.
    auto answered = std::make_shared<bool>(false);
    connect(screen, &WallpaperPreviewScreen::finished, this, [done, answered](bool applied) {
        *answered = true;
        done(applied);
    });
    // Closing the window without applying ends here and counts as not applied.
    connect(screen, &QObject::destroyed, this, [done, answered] {
        if (!*answered) done(false);
    });
    screen->show();
}

void WallpaperListScreen::pickFromGallery() {
    // picking_ stays set from the picker until the preview is answered, so a second click in
    // between does nothing.
    if (picking_ || !deps_.pickPhoto) return;
    picking_ = true;
    const auto path = deps_.pickPhoto();
    // None covers a cancelled picker, an absent store and a failed copy alike; each of them
    // releases the flag and opens no preview.
    const auto name = path && deps_.photos ? deps_.photos->keep(*path) : std::nullopt;
    if (!name) {
        picking_ = false;
        return;
    }
    QPointer<WallpaperListScreen> self(this);
    // The new photo starts without colours, pattern or blur; the blur can be switched on in the
    // preview.
    preview(Wallpaper{{}, false, *name, false}, [self] {
        if (self) self->picking_ = false;
    });
}

// App backgrounds are cleared without a question. The chat reset needs a confirmation, and without
// a confirm callback it does nothing.
void WallpaperListScreen::reset() {
    if (!deps_.settings || !deps_.store) return;
    if (target_ == WallpaperTarget::app) {
        deps_.store(withAppBackgroundsCleared(deps_.settings()));
    } else {
        const WallpaperTexts& t = deps_.texts;
        if (!deps_.confirm || !deps_.confirm(t.resetTitle, t.resetQuestion, t.resetAction)) return;
        deps_.store(withWallpapersReset(deps_.settings()));
    }
    // Has to follow the store call, since tidy reads the settings again to learn which photos are
    // still named.
    tidy();
    refresh();
}

// Must not run between keeping a photo and storing the wallpaper that names it, or the new copy
// would be deleted. Without a settings source nothing is deleted, as the names in use are then
// unknown.
void WallpaperListScreen::tidy() {
    if (deps_.photos && deps_.settings) deps_.photos->keepOnly(wallpaperPhotoNames(deps_.settings()));
}

} // namespace tolm
