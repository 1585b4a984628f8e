/*
 * Shows the phone attachment sheet and gives back at most one AttachChoice. AttachSheet holds the
 * loaded items and the picks; AttachGrid draws the items through a pointer and reports taps by
 * index, and a change of the picks comes back through the changed signal to refresh, which brings
 * grid, caption, count and visible bar into line. Access is asked for first, then pages are loaded
 * as the grid nears its end. A result leaves through finish, which keeps the first choice only,
 * while dragging the sheet down closes it without one.
 */
#include "features/input/attachment_sheet.h"

#include "widgets/scaled_size.h"

#include "features/input/gallery_preview.h"
#include "features/input/scheduled_screen.h"
#include "features/media/media_formats.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/popup_menu.h"
#include "widgets/scaled_layout.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

// ---- The shared choice

void AttachPicks::toggle(const GalleryItem& item) {
    // picked_ keeps the order of choosing, which is also the order of the numbers on the tiles and
    // of sending. Taking an item out and choosing it again therefore moves it to the end.
    const auto it = std::find(picked_.begin(), picked_.end(), item);
    if (it != picked_.end()) picked_.erase(it);
    else picked_.push_back(item);
    Q_EMIT changed();
}

// The number is the place in picked_ plus one, so it is worked out anew at each paint. With A, B
// and C chosen, taking out A turns B into 1 and C into 2.
std::optional<int> AttachPicks::numberOf(const QString& id) const {
    for (std::size_t i = 0; i < picked_.size(); ++i)
        if (picked_[i].id == id) return int(i) + 1;
    return std::nullopt;
}

// Edits are kept by item id apart from the choice, so an item can have an edit without being
// picked; none as the edit removes it.
void AttachPicks::setEdit(const QString& id, std::optional<EditedPhoto> edit) {
    if (edit) edits_[id] = std::move(*edit);
    else edits_.erase(id);
    Q_EMIT changed();
}

void AttachPicks::setCaption(const QString& caption) {
    // An unchanged caption sends no signal, which spares a needless refresh.
    if (caption == caption_) return;
    caption_ = caption;
    Q_EMIT changed();
}

// Takes a copy of the present state. Spaces around the caption are trimmed only here, so the field
// keeps them while the user types. The whole edits map goes along, also entries of items that are
// not picked; the sender looks edits up by the id of each picked item.
AttachMedia AttachPicks::media(bool schedule) const { return AttachMedia{picked_, caption_.trimmed(), schedule, edits_}; }

// k is the interface scale and sizes both ring and digits. The circle is drawn in by half the ring
// because a pen paints on both sides of its line: at k 1 a box of 24 gives a circle of 22.5, whose
// stroke of 1.5 ends just at the box. Numbers above 99 get the smaller font so that three digits
// fit.
void paintAttachCheck(QPainter& p, const QRectF& box, std::optional<int> number, const Theme& theme, double k) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double ring = 1.5 * k;
    const QRectF circle = box.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    if (number) {
        p.setPen(QPen(theme.colors.onAccent, ring));
        p.setBrush(theme.colors.accent);
        p.drawEllipse(circle);
        TextStyle style = theme.text.attachCheck.withSize((*number > 99 ? 10 : 14) * k);
        p.setFont(style.font());
        p.setPen(style.colorOr(theme.colors.onAccent));
        p.drawText(box, Qt::AlignCenter, QString::number(*number));
    } else {
        QColor faint = theme.colors.mediaOverlay;
        p.setPen(QPen(theme.colors.onMediaOverlay, ring));
        p.setBrush(faint);
        p.drawEllipse(circle);
    }
    p.restore();
}

// ---- The grid

AttachGrid::AttachGrid(Gallery& gallery, AttachPicks& picks, std::shared_ptr<Clock> clock, QWidget* parent)
    : QAbstractScrollArea(parent), gallery_(gallery), picks_(picks), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("attach-grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A phone grid scrolls without a bar.
    if (!Theme::of(parent).desktop) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frames_.setInterval(16);
    // Repaints first and then looks whether any motion is younger than kChooseMotion, so the last
    // tick still asks for a paint at the resting size before the timer stops.
    connect(&frames_, &QTimer::timeout, this, [this] {
        viewport()->update();
        const QDateTime now = clock_->now();
        bool moving = false;
        for (const auto& [id, m] : motion_)
            if (m.first.msecsTo(now) < kChooseMotion.count()) moving = true;
        if (!moving) frames_.stop();
    });
    connect(&picks_, &AttachPicks::changed, this, &AttachGrid::choiceChanged);
}

// Compares the new choice with chosen_, the ids of the last call, and starts a motion just for the
// ids that came or went. A changed signal for a caption or an edit finds no difference, and the
// timer then stops again once no motion is running.
void AttachGrid::choiceChanged() {
    const QDateTime now = clock_->now();
    std::set<QString> chosen;
    for (const GalleryItem& item : picks_.picked()) chosen.insert(item.id);
    // Tiles whose look changed start their motion from where they stand.
    for (const QString& id : chosen)
        if (!chosen_.count(id)) motion_[id] = {now, true};
    for (const QString& id : chosen_)
        if (!chosen.count(id)) motion_[id] = {now, false};
    chosen_ = std::move(chosen);
    if (!frames_.isActive()) frames_.start();
    viewport()->update();
}

// The tile's size as a factor, eased out. With a chosenScale of 0.8, halfway in time t is 0.5 and
// eased 0.75, so a tile being chosen stands at 0.85 and one being released at 0.95. Past the end t
// is held at 1, so old entries in motion_ simply give the resting size.
double AttachGrid::scaleOf(const QString& id) const {
    const bool chosen = chosen_.count(id) > 0;
    const auto it = motion_.find(id);
    if (it == motion_.end()) return chosen ? kComposerMetrics.attach.chosenScale : 1;
    const double t = std::clamp(double(it->second.first.msecsTo(clock_->now())) / double(kChooseMotion.count()), 0.0, 1.0);
    const double eased = 1 - (1 - t) * (1 - t);
    return it->second.second ? 1 + (kComposerMetrics.attach.chosenScale - 1) * eased : kComposerMetrics.attach.chosenScale + (1 - kComposerMetrics.attach.chosenScale) * eased;
}

// The grid keeps the pointer and copies nothing: the vector must outlive the grid's use of it.
// Call this again after the vector grows, since the scroll range is worked out here and on a
// resize only.
void AttachGrid::setItems(const std::vector<GalleryItem>* items, bool accessKnown) {
    items_ = items;
    accessKnown_ = accessKnown;
    updateRange();
    viewport()->update();
}

// Two tiles high with the gap between them, so its lower edge meets that of the second row beside
// it. Like the other rects it is in content coordinates, before scrolling.
QRectF AttachGrid::cameraRect() const {
    const double side = sideFor(viewport()->width());
    const double gap = kComposerMetrics.attach.gap;
    return {gap, 0, side, 2 * side + gap};
}

// The first four tiles form a 2 x 2 block right of the camera, the rest fill rows of three below.
// With side 100 and gap 4, index 3 is column 2, row 1, at (212, 104); index 4 starts the first
// full row at (4, 208); index 8 has n 4, so column 1, row 1, at (108, 312).
QRectF AttachGrid::tileRect(int index) const {
    const double side = sideFor(viewport()->width());
    const double gap = kComposerMetrics.attach.gap;
    if (index < 4) {
        const int col = 1 + index % 2;
        const int row = index / 2;
        return {gap + col * (side + gap), row * (side + gap), side, side};
    }
    const int n = index - 4;
    const double top = 2 * side + gap + gap;
    return {gap + (n % 3) * (side + gap), top + (n / 3) * (side + gap), side, side};
}

// The tap target in the tile's top right corner, larger in purpose than the mark drawn inside it
// by markRect. It follows the unscaled tile, so it does not move while a chosen tile changes size.
QRectF AttachGrid::checkRect(int index) const {
    const QRectF tile = tileRect(index);
    const double target = kComposerMetrics.attach.checkTarget * interfaceScaleOf(this);
    return {tile.right() - target, tile.top(), target, target};
}

QRectF AttachGrid::markRect(int index) const {
    const QRectF check = checkRect(index);
    const double k = interfaceScaleOf(this);
    const double inset = kComposerMetrics.attach.markInset * k;
    const double side = kComposerMetrics.attach.markSide * k;
    return {check.right() - inset - side, check.top() + inset, side, side};
}

// The camera block sets the least height, whatever the count; from the fifth item on the last
// tile's bottom counts instead.
double AttachGrid::contentHeight() const {
    const double side = sideFor(viewport()->width());
    const int count = items_ ? int(items_->size()) : 0;
    const double gap = kComposerMetrics.attach.gap;
    double bottom = 2 * side + gap;
    if (count > 4) bottom = tileRect(count - 1).bottom();
    return bottom + gap + kComposerMetrics.attach.bottomSpace;
}

// Device pixels, rounded up, so that a thumbnail is not stretched on a dense screen: a side of
// 120.5 at ratio 2 asks for 241.
int AttachGrid::thumbnailSide() const {
    return int(std::ceil(sideFor(viewport()->width()) * devicePixelRatioF()));
}

// The height is rounded up so the last part of a pixel can still be reached, and content shorter
// than the viewport gives a range of 0. One step scrolls half a tile.
void AttachGrid::updateRange() {
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight())) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(int(sideFor(viewport()->width()) / 2));
}

void AttachGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

// Called from painting, so a thumbnail is loaded only once its tile has been in view. The empty
// entry put into thumbs_ before the task starts marks the item as asked, otherwise each repaint
// would ask again. A failure is stored as well and is not tried again.
void AttachGrid::askThumbnail(const GalleryItem& item) {
    if (thumbs_.count(item.id)) return;
    // Fixed at the first request, so all thumbnails share one size even if the sheet is resized
    // later.
    if (thumbSide_ == 0) thumbSide_ = thumbnailSide();
    thumbs_[item.id] = Thumb{};
    // The item is passed by value because the items vector may grow, and move its elements, while
    // the thumbnail loads.
    tasks_.spawn([](AttachGrid* self, GalleryItem it, int side) -> QCoro::Task<> {
        std::optional<QImage> image;
        try {
            auto bytes = co_await self->tasks_.run(self->gallery_.thumbnail(it, side));
            if (bytes) image = co_await self->tasks_.run(self->gallery_.decode(std::move(*bytes)));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            image.reset();  // shown as the placeholder
        }
        self->thumbs_[it.id] = Thumb{true, std::move(image)};
        self->viewport()->update();
    }(this, item, thumbSide_));
}

void AttachGrid::paintTile(QPainter& p, int index, const QRectF& r) {
    const Theme& theme = Theme::of(this);
    const bool loaded = items_ && index < int(items_->size());
    // The 2 x 2 block is painted even with fewer than four items, so an index past the loaded ones
    // is expected here and gets a plain square.
    if (!loaded) {
        p.fillRect(r, theme.colors.mediaPlaceholder);
        return;
    }
    const GalleryItem& item = (*items_)[std::size_t(index)];
    askThumbnail(item);
    const double scale = scaleOf(item.id);
    // Scaled about the centre of the tile, so a chosen picture shrinks or grows evenly while the
    // check mark stays in its place.
    const QRectF picture(r.center().x() - r.width() * scale / 2, r.center().y() - r.height() * scale / 2,
                         r.width() * scale, r.height() * scale);
    const auto& thumb = thumbs_[item.id];
    if (thumb.image) {
        const QImage& image = *thumb.image;
        // Cropped to fill.
        const QSizeF fill = QSizeF(image.size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
        // The crop is found in the filled size and brought back to image pixels. A 400 x 200 image
        // in a 100 x 100 picture fills as 200 x 100; 50 too many on each side become 100 image
        // pixels, so the source is the middle 200 x 200.
        const QRectF source((fill.width() - picture.width()) / 2 * image.width() / fill.width(),
                            (fill.height() - picture.height()) / 2 * image.height() / fill.height(),
                            picture.width() * image.width() / fill.width(),
                            picture.height() * image.height() / fill.height());
        p.drawImage(picture, image, source);
    } else {
        p.fillRect(picture, theme.colors.mediaPlaceholder);
    }
    if (item.video) {
        const QString time = formatDuration(std::chrono::duration_cast<std::chrono::microseconds>(item.duration));
        const QFont font = theme.text.attachTileTime.font();
        const double textWidth = QFontMetricsF(font).horizontalAdvance(time);
        // The width adds up from left padding 5, triangle 12, space 2, the text and right padding
        // 5: a text of 30 gives 54. The badge hangs on the scaled picture and so moves with it.
        const QRectF badge(picture.left() + 4, picture.bottom() - 4 - 17, 5 + 12 + 2 + textWidth + 5, 17);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.mediaOverlay);
        p.drawRoundedRect(badge, 4, 4);
        const QRectF play(badge.left() + 5, badge.center().y() - 6, 12, 12);
        QPainterPath triangle;
        triangle.moveTo(play.left() + 2.5, play.top() + 1.5);
        triangle.lineTo(play.right() - 1.5, play.center().y());
        triangle.lineTo(play.left() + 2.5, play.bottom() - 1.5);
        triangle.closeSubpath();
        p.setBrush(theme.colors.onMediaOverlay);
        p.drawPath(triangle);
        p.setFont(font);
        p.setPen(theme.text.attachTileTime.colorOr(theme.colors.onMediaOverlay));
        p.drawText(QRectF(play.right() + 2, badge.top(), textWidth + 1, badge.height()), Qt::AlignVCenter, time);
    }
    paintAttachCheck(p, markRect(index), picks_.numberOf(item.id), theme, interfaceScaleOf(this));
}

void AttachGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    p.fillRect(viewport()->rect(), theme.colors.sheetBackground);
    const double scroll = verticalScrollBar()->value();
    p.translate(0, -scroll);
    // The painter is shifted up by the scroll value, so the visible part in content coordinates
    // begins at that value; tiles are tested against it.
    const QRectF view(0, scroll, viewport()->width(), viewport()->height());
    // The camera tile: its top-left corner rounded.
    const QRectF camera = cameraRect();
    if (camera.intersects(view)) {
        QPainterPath shape;
        shape.setFillRule(Qt::WindingFill);  // the three parts add up
        shape.addRoundedRect(camera, 16, 16);
        // These two parts square off the corners again: the first covers all right of x 16, the
        // second all below y 16, which leaves only the top left 16 x 16 rounded.
        shape.addRect(camera.adjusted(16, 0, 0, 0));
        shape.addRect(camera.adjusted(0, 16, 0, 0));
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape.simplified(), theme.colors.mediaPlaceholder);
        paintGlyph(p, camera, Glyph::photo_camera, theme.colors.panelIcon, 36);
    }
    const int count = items_ ? int(items_->size()) : 0;
    // The block always shows four squares; the grid only what is loaded.
    const int tiles = std::max(4, count);
    int lastShown = -1;
    for (int i = 0; i < tiles; ++i) {
        const QRectF r = tileRect(i);
        // The tops never go up again as the index grows, so the first tile below the view ends the
        // loop.
        if (r.top() > view.bottom()) break;
        if (!r.intersects(view)) continue;
        paintTile(p, i, r);
        lastShown = i;
    }
    // Paging: the last 12 loaded tiles coming into view ask for more, once
    // per reached end (a new page moves the end).
    if (count > 0 && lastShown >= count - 12 && askedAt_ != count) {
        askedAt_ = count;
        // Queued because the answer can lead to setItems and a new scroll range, which must not
        // happen in the middle of painting.
        QMetaObject::invokeMethod(this, [this] { Q_EMIT nearEnd(); }, Qt::QueuedConnection);
    }
}

void AttachGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The release point is moved by the scroll value into the content coordinates of the rects. A
    // release that ends a drag does not get here, as the sheet's event filter takes it.
    const QPointF at = event->position() + QPointF(0, verticalScrollBar()->value());
    if (cameraRect().contains(at)) {
        Q_EMIT cameraTapped();
        return;
    }
    const int count = items_ ? int(items_->size()) : 0;
    // Runs over loaded items only, so the empty squares of the block do nothing. The check corner
    // lies inside the tile and is tested first, or a tap on it would open the preview.
    for (int i = 0; i < count; ++i) {
        if (!tileRect(i).contains(at)) continue;
        if (checkRect(i).contains(at)) Q_EMIT toggleTapped(i);
        else Q_EMIT openTapped(i);
        return;
    }
}

// ---- The sheet's controls

namespace {

// One cell of the strip, painted by hand: the icon in a band of 24 at the top, the label below it,
// cut with an ellipsis at the width less 4. active_ is fixed for the tab's life, since the other
// tabs end the sheet instead of changing its page.
class AttachTab : public QToolButton {
public:
    AttachTab(Glyph glyph, const QString& label, bool active, int width, QWidget* parent)
        : QToolButton(parent), glyph_(glyph), active_(active) {
        setText(label);
        setAccessibleName(label);
        setFixedSize(width, 48);
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        const QColor colour = active_ ? theme.colors.panelIconActive : theme.colors.panelIcon;
        paintGlyph(p, QRectF(0, 2, width(), 24), glyph_, colour, 24);
        const TextStyle& style = theme.text.attachTab;
        p.setFont(style.font());
        p.setPen(style.colorOr(colour));
        const QString label = QFontMetricsF(style.font()).elidedText(text(), Qt::ElideRight, width() - 4);
        p.drawText(QRectF(2, 28, width() - 4, height() - 28), Qt::AlignHCenter | Qt::AlignTop, label);
    }

private:
    Glyph glyph_;
    bool active_;
};

// Paints only the panel behind the tabs, which are child widgets in its layout.
class AttachTabStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        paintGlassPanel(p, QRectF(rect()), 28, theme.colors.panelBackground, theme, false);
    }
};

// The one-item menu above the send button; true when its item was chosen.
QCoro::Task<bool> attachScheduleMenu(QWidget* sheet, QWidget* button, QString label) {
    auto* menu = new QMenu(sheet);
    QAction* item = menu->addAction(label);
    item->setObjectName(QStringLiteral("attach-schedule"));
    // Shared with the handler so that the value outlives the menu: the coroutine goes on only
    // after the menu is destroyed and reads the answer then.
    auto chosen = std::make_shared<bool>(false);
    QObject::connect(item, &QAction::triggered, menu, [chosen] { *chosen = true; });
    // Deleted after the triggering event is done, so a choice is seen first.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    const QRect box(button->mapTo(sheet, QPoint(0, 0)), button->size());
    // Starts above the button's top by its height plus 12, 58 for a button 46 high, and is then
    // moved if it would leave the popup area.
    menu->popup(popupKeptInside(sheet->mapToGlobal(box.topLeft() - QPoint(0, box.height() + 12)), menu->sizeHint(),
                                popupArea(sheet)));
    auto closed = whenDestroyed(menu);
    co_await std::move(closed);
    co_return *chosen;
}

} // namespace

AttachSendButton::AttachSendButton(QWidget* parent) : QAbstractButton(parent) { setFixedSize(60, 46); }

void AttachSendButton::setCount(int count) {
    count_ = count;
    update();
}

void AttachSendButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    // The widget is larger than the button it shows: at 60 x 46 the pill takes 52 x 38 from (8,
    // 8), which leaves room at the top left for the count badge.
    const QRectF button(width() - 52, height() - 38, 52, 38);
    p.setPen(Qt::NoPen);
    p.setBrush(brandActionBrush(button, isDown()));
    p.drawRoundedRect(button, 19, 19);
    paintSendGlyph(p, QRectF(button.center().x() - 9.5, button.center().y() - 9.5, 19, 19), theme.colors.onAccent);
    const QString text = QString::number(count_);
    const QFont font = theme.text.attachCheck.withSize(12).font();
    // At least a circle of 22; wider counts stretch it, so a text 30 wide gives a badge of 40.
    const double w = std::max(22.0, QFontMetricsF(font).horizontalAdvance(text) + 10);
    const QRectF badge(1, 1, w, 22);
    p.setPen(QPen(theme.colors.inputBar, 2));
    p.setBrush(QColor::fromRgba(kBrandActionTop));
    p.drawRoundedRect(badge, 11, 11);
    p.setFont(font);
    p.setPen(theme.colors.onAccent);
    p.drawText(badge, Qt::AlignCenter, text);
}

// ---- The sheet

AttachSheet::AttachSheet(Gallery& gallery, AttachOffers offers, std::shared_ptr<Clock> clock, QWidget* parent)
    : QDialog(parent), gallery_(gallery), offers_(std::move(offers)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("attach-sheet"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    const Theme& theme = Theme::of(parent ? parent : this);
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);
    body_ = new QStackedWidget(this);
    grid_ = new AttachGrid(gallery_, picks_, clock_, body_);
    body_->addWidget(grid_);

    // Without access: the explanation, the button and the camera tile.
    auto* none = new QWidget(body_);
    auto* noneColumn = new QVBoxLayout(none);
    noneColumn->setContentsMargins(24, 32, 24, 24);
    noneColumn->setSpacing(0);
    auto* icon = new QLabel(glyphText(Glyph::photo_library), none);
    icon->setFont(glyphFont(72));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(l10n.text("attachNoAccessTitle"), none);
    title->setObjectName(QStringLiteral("gallery-no-access-title"));
    title->setFont(theme.text.dialogTitle.font());
    title->setAlignment(Qt::AlignCenter);
    auto* body = new QLabel(l10n.text("attachNoAccessBody"), none);
    body->setWordWrap(true);
    body->setMaximumWidth(260);
    body->setFont(theme.text.dialogBody.font());
    body->setAlignment(Qt::AlignCenter);
    auto* allow = new QPushButton(l10n.text("attachAllowAccess"), none);
    allow->setObjectName(QStringLiteral("gallery-allow"));
    allow->setFixedHeight(44);
    allow->setStyleSheet(QStringLiteral("QPushButton { border-radius: 22px; padding: 0 28px; background: %1; color: %2; }")
                             .arg(theme.colors.accent.name(QColor::HexArgb), theme.colors.onAccent.name(QColor::HexArgb)));
    // Asks for access once more; true makes asking offer the system settings when the answer is
    // still denied.
    connect(allow, &QPushButton::clicked, this, [this] { ask(true); });
    auto* camera = new QToolButton(none);
    camera->setObjectName(QStringLiteral("attach-camera"));
    setButtonGlyph(camera, Glyph::photo_camera, 36);
    camera->setFixedSize(96, 194);
    connect(camera, &QToolButton::clicked, this, [this] { finish(AttachFrom{AttachSource::camera}); });
    noneColumn->addWidget(icon);
    noneColumn->addSpacing(16);
    noneColumn->addWidget(title);
    noneColumn->addSpacing(8);
    noneColumn->addWidget(body, 0, Qt::AlignHCenter);
    noneColumn->addSpacing(20);
    noneColumn->addWidget(allow, 0, Qt::AlignHCenter);
    noneColumn->addSpacing(24);
    noneColumn->addWidget(camera, 0, Qt::AlignLeft);
    noneColumn->addStretch(1);
    body_->addWidget(none);
    column->addWidget(body_, 1);

    // The tab strip, centred over the bottom.
    tabs_ = new AttachTabStrip(this);
    tabs_->setObjectName(QStringLiteral("attach-tabs"));
    auto* tabRow = new QHBoxLayout(tabs_);
    tabRow->setContentsMargins(4, 0, 4, 0);
    tabRow->setSpacing(0);
    // Worked out once for all tabs, as the offers do not change after construction.
    const int width = tabWidth();
    auto addTab = [&](const char* key, Glyph glyph, const char* label, bool active, std::optional<AttachChoice> choice) {
        auto* tab = new AttachTab(glyph, l10n.text(label), active, width, tabs_);
        tab->setObjectName(QLatin1String(key));
        // A tab with a choice closes the sheet with it. The gallery tab has none, as its page is
        // already shown, and does nothing when tapped.
        if (choice) connect(tab, &QToolButton::clicked, this, [this, c = *choice] { finish(c); });
        tabRow->addWidget(tab);
    };
    addTab("attach-tab-gallery", Glyph::photo, "attachTabGallery", true, std::nullopt);
    addTab("attach-tab-file", Glyph::insert_drive_file, "attachTabFile", false, AttachChoice{AttachFrom{AttachSource::file}});
    if (offers_.location) addTab("attach-tab-location", Glyph::location_on, "attachTabLocation", false, AttachChoice{AttachLocation{}});
    if (offers_.contact) addTab("attach-tab-contact", Glyph::person_outline, "attachTabContact", false, AttachChoice{AttachContact{}});
    if (offers_.poll) addTab("attach-tab-poll", Glyph::poll, "attachTabPoll", false, AttachChoice{AttachPoll{}});
    auto* tabHolder = new QHBoxLayout;
    tabHolder->setContentsMargins(0, 0, 0, 11);
    tabHolder->addStretch(1);
    tabHolder->addWidget(tabs_);
    tabHolder->addStretch(1);
    column->addLayout(tabHolder);

    // The caption bar, while something is chosen.
    captionBar_ = new QWidget(this);
    captionBar_->setObjectName(QStringLiteral("attach-caption-bar"));
    QPalette barColours = captionBar_->palette();
    barColours.setColor(QPalette::Window, theme.colors.inputBar);
    captionBar_->setPalette(barColours);
    captionBar_->setAutoFillBackground(true);
    auto* captionRow = new QHBoxLayout(captionBar_);
    setScaledMargins(captionBar_, captionRow, QMarginsF(12, 8, 8, 8));
    setScaledSpacing(captionBar_, captionRow, 8);
    caption_ = new QTextEdit(captionBar_);
    caption_->setObjectName(QStringLiteral("attach-caption"));
    caption_->setAcceptRichText(false);
    caption_->setFrameShape(QFrame::NoFrame);
    caption_->setPlaceholderText(l10n.text("attachCaptionHint"));
    // 16 app pixels, at the interface scale.
    caption_->setFont(theme.text.inputField.withSize(16 * theme.metrics.appScale()).font());
    QPalette fieldColours = caption_->palette();
    fieldColours.setColor(QPalette::Base, theme.colors.inputBar);
    fieldColours.setColor(QPalette::Text, theme.colors.inputText);
    fieldColours.setColor(QPalette::PlaceholderText, theme.colors.inputHint);
    caption_->setPalette(fieldColours);
    // The field is one to four lines high: with a line of 20 and padding of 12 it goes from 32 to
    // 92, and a longer caption scrolls inside it.
    const double line = QFontMetricsF(caption_->font()).lineSpacing();
    const double padding = 12 * theme.metrics.appScale();
    caption_->setMinimumHeight(int(std::ceil(line + padding)));
    caption_->setMaximumHeight(int(std::ceil(line * 4 + padding)));
    // setCaption leads to refresh through the changed signal. With syncing_ set, refresh leaves
    // the text alone; writing it back would move the cursor while the user types.
    connect(caption_, &QTextEdit::textChanged, this, [this] {
        if (syncing_) return;
        syncing_ = true;
        picks_.setCaption(caption_->toPlainText());
        syncing_ = false;
    });
    send_ = new AttachSendButton(captionBar_);
    send_->setObjectName(QStringLiteral("attach-send"));
    send_->setAccessibleName(l10n.text("inputSend"));
    send_->installEventFilter(this);
    connect(send_, &QAbstractButton::clicked, this, [this] {
        // After a long press the release still counts as a click. held_ swallows that one click
        // and is cleared by it, so the next tap sends again.
        if (std::exchange(held_, false)) return;  // the long press took it
        send(false);
    });
    captionRow->addWidget(caption_, 1, Qt::AlignBottom);
    captionRow->addWidget(send_, 0, Qt::AlignBottom);
    column->addWidget(captionBar_);

    connect(grid_, &AttachGrid::cameraTapped, this, [this] { finish(AttachFrom{AttachSource::camera}); });
    connect(grid_, &AttachGrid::toggleTapped, this, [this](int i) { picks_.toggle(items_.at(std::size_t(i))); });
    connect(grid_, &AttachGrid::openTapped, this, [this](int i) { openPreview(i); });
    connect(grid_, &AttachGrid::nearEnd, this, &AttachSheet::loadMore);
    // Lets the sheet see the grid's mouse events before the grid does, so a drag that begins on a
    // tile can move the sheet.
    grid_->viewport()->installEventFilter(this);
    connect(&picks_, &AttachPicks::changed, this, &AttachSheet::refresh);

    // The defaults for the dialogs the sheet opens; setHooks replaces all of them at once, so a
    // caller must fill each one it wants to work.
    hooks_.preview = [this](int index) { return showGalleryPreview(this, gallery_, items_, index, picks_); };
    hooks_.scheduleMenu = [this](QString label) { return attachScheduleMenu(this, send_, std::move(label)); };
    hooks_.settings = [this] {
        const AppLocalizations t = AppLocalizations::of(this);
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("gallery-settings");
        auto* dialog = new ConfirmDialog(t.text("attachSettings"), t.text("attachSettingsText"), options, this);
        dialog->cancelButton()->setText(t.text("attachNotNow"));
        return openAndWait(dialog, [](ConfirmDialog& d) { return d.result() == QDialog::Accepted; });
    };
    refresh();
    // Asked once the sheet is set up, not inside its construction.
    QMetaObject::invokeMethod(this, [this] { ask(false); }, Qt::QueuedConnection);
}

AttachSheet::~AttachSheet() = default;

void AttachSheet::setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

// Location or contact brings more tabs into the strip, so each gets narrower: all five take 380,
// while gallery and file alone take 176.
int AttachSheet::tabWidth() const { return offers_.location || offers_.contact ? 76 : 88; }

void AttachSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

// The one place that brings the widgets into line with access_, items_ and picks_; call it after
// changing any of them. While access_ has no value the grid page shows, so the explanation does
// not flash up before the answer.
void AttachSheet::refresh() {
    const bool denied = access_ == GalleryAccess::denied;
    body_->setCurrentIndex(denied ? 1 : 0);
    grid_->setItems(&items_, access_.has_value());
    const bool chosen = !picks_.picked().empty();
    // The tab strip and the caption bar take turns: choosing the first item swaps them, and giving
    // up the last one swaps them back.
    tabs_->setVisible(!chosen);
    captionBar_->setVisible(chosen);
    send_->setCount(int(picks_.picked().size()));
    // Takes over a caption changed elsewhere. The comparison keeps the cursor where it is when
    // nothing differs, and syncing_ keeps textChanged from sending the same text back to the
    // picks.
    if (!syncing_ && caption_->toPlainText() != picks_.caption()) {
        syncing_ = true;
        caption_->setPlainText(picks_.caption());
        syncing_ = false;
    }
}

void AttachSheet::ask(bool again) { tasks_.spawn(asking(again)); }

// The explanation page must be up before the settings dialog is offered, hence refresh straight
// after the answer. On the first call, with again false, a denial stops there; only the allow
// button goes on to the dialog.
QCoro::Task<> AttachSheet::asking(bool again) {
    const GalleryAccess answer = co_await tasks_.run(gallery_.access());
    access_ = answer;
    refresh();
    if (answer != GalleryAccess::denied) {
        co_await loading();
        co_return;
    }
    if (!again) co_return;
    const bool settings = co_await tasks_.run(hooks_.settings());
    if (settings) gallery_.openSettings();
}

void AttachSheet::loadMore() { tasks_.spawn(loading()); }

QCoro::Task<> AttachSheet::loading() {
    // One page at a time: a second request during a load would ask from the same offset and add
    // the same items twice.
    if (loading_ || !more_) co_return;
    loading_ = true;
    std::vector<GalleryItem> page;
    try {
        page = co_await tasks_.run(gallery_.recent(int(items_.size())));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // The library could not be read: nothing more is asked this time.
        loading_ = false;
        more_ = false;
        co_return;
    }
    loading_ = false;
    // A page that is not full is the last one. An exact multiple of kGalleryPage costs one more
    // request, which comes back empty and ends the paging.
    more_ = int(page.size()) == kGalleryPage;
    // Growing the vector can move its items but not the vector itself, so the grid's pointer stays
    // good; refresh then gives it the new range.
    items_.insert(items_.end(), page.begin(), page.end());
    refresh();
}

void AttachSheet::openPreview(int index) { tasks_.spawn(opening(index)); }

// A result from the preview closes the sheet as its own choice.
QCoro::Task<> AttachSheet::opening(int index) {
    const std::optional<AttachMedia> result = co_await tasks_.run(hooks_.preview(index));
    if (result) finish(*result);
    else refresh();  // the choice or the edits may have changed
}

void AttachSheet::send(bool schedule) { finish(picks_.media(schedule)); }

void AttachSheet::holdSend() {
    // Without a schedule label there is no menu, and held_ must stay false or the tap would be
    // lost.
    if (!offers_.schedule) return;
    held_ = true;
    tasks_.spawn(holding());
}

QCoro::Task<> AttachSheet::holding() {
    // Leaving the menu without choosing keeps the sheet open with its choice as it was.
    if (co_await tasks_.run(hooks_.scheduleMenu(*offers_.schedule))) send(true);
}

void AttachSheet::place(const QRect& area) {
    area_ = area;
    extent_ = kComposerMetrics.attach.sheetStartExtent;
    applyExtent();
}

// extent_ is the sheet's share of the area's height, measured from the bottom: 0.5 of an area 800
// high gives 400, starting 400 down. The width stops at sheetMaxWidth and is centred, so an area
// of 1000 with a limit of 600 leaves 200 on each side.
void AttachSheet::applyExtent() {
    if (!area_) return;
    const int height = int(std::lround(area_->height() * extent_));
    const int width = std::min(area_->width(), kComposerMetrics.attach.sheetMaxWidth);
    setGeometry(area_->left() + (area_->width() - width) / 2, area_->top() + area_->height() - height, width, height);
}

// dy is the pointer's way in pixels, negative upwards, and each drag is split between sheet and
// grid without losing any of it. With h 800, a greatest extent of 0.9 and extent_ at 0.85, a dy of
// -60 grows the sheet by 40 and scrolls 20. Down with the grid scrolled by 30, a dy of 50 takes
// back 30 and shrinks the sheet by 20, that is 0.025.
void AttachSheet::dragBy(double dy) {
    if (!area_ || area_->height() <= 0 || dy == 0) return;
    const double h = area_->height();
    QScrollBar* scroll = grid_->verticalScrollBar();
    if (dy < 0) {
        // Up: the sheet grows to its full height, then the grid scrolls.
        const double grow = std::min(-dy, (kComposerMetrics.attach.sheetMaxExtent - extent_) * h);
        extent_ += grow / h;
        const double rest = -dy - grow;
        if (rest > 0) scroll->setValue(scroll->value() + int(std::lround(rest)));
    } else {
        // Down: the grid comes back to its top, then the sheet shrinks.
        const double back = std::min(dy, double(scroll->value()));
        if (back > 0) scroll->setValue(scroll->value() - int(std::lround(back)));
        extent_ -= (dy - back) / h;
        if (extent_ <= kComposerMetrics.attach.sheetMinExtent) {
            extent_ = kComposerMetrics.attach.sheetMinExtent;
            applyExtent();
            // The rest of this drag moves nothing, and its release is no tap.
            pressAt_.reset();
            if (!choice_) reject();  // dragged away: no result
            return;
        }
    }
    extent_ = std::clamp(extent_, kComposerMetrics.attach.sheetMinExtent, kComposerMetrics.attach.sheetMaxExtent);
    applyExtent();
}

// Returns true when the event belongs to a drag and must go no further. A press is always passed
// on, because only later moves show whether it is a tap. Global positions are used since the sheet
// itself moves under the pointer.
bool AttachSheet::dragEvent(QMouseEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton) return false;
        pressAt_ = event->globalPosition();
        lastY_ = pressAt_->y();
        dragging_ = false;
        return false;
    case QEvent::MouseMove: {
        if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return false;
        const QPointF at = event->globalPosition();
        // lastY_ is not touched before the threshold, so the first step of a drag makes up for the
        // way so far: with a distance of 10, a move to 4 does nothing and one to 12 moves the
        // sheet by 12.
        if (!dragging_ && (at - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return false;
        dragging_ = true;
        const double dy = at.y() - lastY_;
        lastY_ = at.y();
        dragBy(dy);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        pressAt_.reset();
        // True only at the end of a drag, which keeps the grid from taking the release as a tap on
        // a tile.
        return std::exchange(dragging_, false);
    }
    default: return false;
    }
}

void AttachSheet::mousePressEvent(QMouseEvent* event) {
    // The result is not needed, as a press is never taken.
    dragEvent(event);
    QDialog::mousePressEvent(event);
}

void AttachSheet::mouseMoveEvent(QMouseEvent* event) {
    if (!dragEvent(event)) QDialog::mouseMoveEvent(event);
}

void AttachSheet::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragEvent(event)) QDialog::mouseReleaseEvent(event);
}

bool AttachSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)
            if (dragEvent(static_cast<QMouseEvent*>(event))) return true;
        return QDialog::eventFilter(watched, event);
    }
    if (watched == send_) {
        // The press starts the hold and the release drops it. Both go on to the button, so a short
        // tap still becomes a click. Clearing held_ here also forgets a long press whose click
        // never came.
        if (event->type() == QEvent::MouseButtonPress && offers_.schedule) {
            held_ = false;
            holdTimer_ = clock_->startTimer(kHold, [this] { holdSend(); });
        } else if (event->type() == QEvent::MouseButtonRelease) {
            holdTimer_.reset();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AttachSheet::finish(AttachChoice choice) {
    // Several sources can end the sheet, such as a tab, the send button or a preview that closes
    // late; the first one counts, and accept is called just once.
    if (choice_) return;  // one result
    choice_ = std::move(choice);
    accept();
}

QCoro::Task<std::optional<AttachChoice>> showAttachSheet(QWidget* parent, Gallery& gallery, AttachOffers offers) {
    auto* sheet = new AttachSheet(gallery, std::move(offers), SystemClock::shared(), parent);
    // At the bottom of the window.
    if (parent) sheet->place(parent->window()->geometry());
    // The choice is read after the sheet has closed; one dragged away has none, and the caller
    // then gets an empty optional.
    return openAndWait(sheet, [](AttachSheet& s) { return s.choice(); });
}

} // namespace tolm
