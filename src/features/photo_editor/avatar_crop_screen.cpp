/*
 * Shows a photo under a fixed round window and saves the square around that window as an avatar.
 * The canvas paints the screen's crop and hands pointer and wheel input to the screen, which owns
 * the crop and repaints the canvas when it changes. Edits are ignored once a save has begun; a
 * failed save allows them again, while a good one fills the result and ends the dialog.
 * openAvatarCrop ties this together: it decodes the file, runs the screen and reads the result.
 */
#include "features/photo_editor/avatar_crop_screen.h"

#include "data/photo/photo_render.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/photo_editor_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace tolm {

AvatarCropCanvas::AvatarCropCanvas(AvatarCropScreen* screen) : QWidget(screen), screen_(screen) {
    setObjectName(QStringLiteral("avatar-crop-canvas"));
    setCursor(Qt::OpenHandCursor);
}

QRectF AvatarCropCanvas::windowFor(QSizeF canvas) {
    // The side is the shorter canvas side less the inset: with an inset of 40, a 400 by 300 canvas
    // gives a 260 square at (70, 20). The floor of 1 keeps the side positive on a tiny canvas.
    const double side = std::max(1.0, std::min(canvas.width(), canvas.height()) - avatarCropMetrics().windowInset);
    return {QPointF((canvas.width() - side) / 2, (canvas.height() - side) / 2), QSizeF(side, side)};
}

QRectF AvatarCropCanvas::window() const { return windowFor(size()); }

void AvatarCropCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const QRectF w = window();
    const PhotoCrop& crop = screen_->crop();
    painter.save();
    painter.translate(w.topLeft());
    const double k = w.width() / crop.size().width();
    painter.scale(k, k);
    paintPhotoEdit(painter, screen_->image(), PhotoEdit{crop}, false);
    painter.restore();
    QPainterPath veil;
    veil.addRect(rect());
    QPainterPath hole;
    // The hole is round, but the saved crop is the whole square around it, veiled corners
    // included.
    hole.addEllipse(w);
    painter.fillPath(veil.subtracted(hole), avatarCropMetrics().veil);
}

void AvatarCropCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) last_ = event->position();
}

void AvatarCropCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!last_) return;
    const QPointF delta = event->position() - *last_;
    // Moved on before the drag is handed over, so each event adds only its own step.
    last_ = event->position();
    screen_->dragBy(delta);
}

void AvatarCropCanvas::mouseReleaseEvent(QMouseEvent*) { last_.reset(); }

void AvatarCropCanvas::wheelEvent(QWheelEvent* event) {
    // Accepted even without a vertical turn, so the event does not go on to the parent widget.
    event->accept();
    // A turn of 120 gives exp(0.5), about 1.65; the same turn down gives the inverse factor.
    const double steps = event->angleDelta().y();
    if (steps == 0) return;
    // 240 units of scroll change the scale by e; up zooms in.
    screen_->zoomAt(event->position(), std::exp(steps / 240.0));
}

// The crop is built from image_, not from the parameter, which has been moved from by then; this
// needs image_ to stay declared before crop_.
AvatarCropScreen::AvatarCropScreen(QImage image, QString name, std::shared_ptr<EditedPhotos> photos, QWidget* parent)
    : PhotoPage(parent), image_(std::move(image)), name_(std::move(name)), photos_(std::move(photos)),
      crop_(PhotoCrop::avatar(QSizeF(image_.size()))) {
    setObjectName(QStringLiteral("avatar-crop"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    canvas_ = new AvatarCropCanvas(this);
    column->addWidget(canvas_, 1);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(int(avatarCropMetrics().barHeight));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    cancel_ = new PhotoTextButton(QStringLiteral("avatar-crop-cancel"), l10n.text("photoEditCancel"), false, bar);
    rotate_ = new PhotoIconButton(QStringLiteral("avatar-crop-rotate"), kPhotoGlyphRotate, l10n.text("photoEditRotate"), bar);
    flip_ = new PhotoIconButton(QStringLiteral("avatar-crop-flip"), kPhotoGlyphFlip, l10n.text("photoEditFlip"), bar);
    done_ = new PhotoTextButton(QStringLiteral("avatar-crop-done"), l10n.text("photoEditDone"), true, bar);
    row->addWidget(cancel_);
    row->addStretch(1);
    row->addWidget(rotate_);
    row->addWidget(flip_);
    row->addStretch(1);
    row->addWidget(done_);
    column->addWidget(bar);
    connect(cancel_, &QAbstractButton::clicked, this, &AvatarCropScreen::cancel);
    connect(rotate_, &QAbstractButton::clicked, this, &AvatarCropScreen::rotate);
    connect(flip_, &QAbstractButton::clicked, this, &AvatarCropScreen::flip);
    connect(done_, &QAbstractButton::clicked, this, &AvatarCropScreen::done);
}

// The same ratio paintEvent draws with, so pointer movements match what is on screen.
double AvatarCropScreen::scale() const { return canvas_->window().width() / crop_.size().width(); }

void AvatarCropScreen::setCrop(const PhotoCrop& crop) {
    if (crop == crop_) return;
    crop_ = crop;
    canvas_->update();
}

void AvatarCropScreen::rotate() {
    if (!saving_) setCrop(crop_.rotated());
}

void AvatarCropScreen::flip() {
    if (!saving_) setCrop(crop_.flipped());
}

void AvatarCropScreen::dragBy(QPointF delta) {
    // A window of one unit means the canvas has no room yet, and its scale would turn small
    // movements into huge ones. The crop moves against the pointer: at scale 0.5, a drag of 30 to
    // the right shifts it 60 image pixels to the left.
    if (saving_ || canvas_->window().width() <= 1) return;
    // The photo follows the pointer.
    setCrop(crop_.moved(-delta / scale()));
}

void AvatarCropScreen::zoomAt(QPointF point, double factor) {
    if (saving_ || canvas_->window().width() <= 1 || factor == 1) return;
    // The focus is measured from the window's centre in image pixels: at scale 0.5, a pointer 50
    // right of the centre gives 100.
    const QPointF focus = (point - canvas_->window().center()) / scale();
    setCrop(crop_.zoomed(focus, factor));
}

void AvatarCropScreen::cancel() {
    if (saving_) return;
    result_.reset();
    // Named in full because this class's own done() hides the dialog's.
    QDialog::done(QDialog::Rejected);
}

void AvatarCropScreen::refresh() {
    for (QWidget* control : {static_cast<QWidget*>(cancel_), static_cast<QWidget*>(rotate_),
                             static_cast<QWidget*>(flip_), static_cast<QWidget*>(done_)})
        control->setEnabled(!saving_);
}

void AvatarCropScreen::done() {
    if (saving_ || !photos_) return;
    // Set before the task is spawned; set afterwards, it could undo the reset made by a save that
    // fails at once.
    saving_ = true;
    refresh();
    tasks_.spawn(writeSaved());
}

QCoro::Task<void> AvatarCropScreen::writeSaved() {
    try {
        auto save = photos_->save(image_, PhotoEdit{crop_}, name_, avatarCropMetrics().maxSide);
        EditedPhoto photo = co_await tasks_.run(std::move(save));
        // Filled before the dialog ends, because openAvatarCrop takes its answer from result().
        // saving_ stays true here, so the controls remain disabled.
        result_ = std::move(photo);
        QDialog::done(QDialog::Accepted);
    } catch (const TaskCancelled&) {
        // Passed on ahead of the general handler, so a cancelled save neither enables the controls
        // nor shows the failure message.
        throw;
    } catch (const std::exception&) {
        saving_ = false;
        refresh();
        SnackHost::of(this)->show(AppLocalizations::of(this).text("photoEditSaveFailed"));
    }
}

QCoro::Task<std::optional<PhotoEditResult>> openAvatarCrop(QPointer<QWidget> context,
                                                           std::shared_ptr<EditedPhotos> photos, QString name,
                                                           QString path) {
    if (!photos) co_return PhotoEditResult{};
    auto opening = photos->open(path);
    std::optional<QImage> image = co_await std::move(opening);
    if (!image) co_return PhotoEditResult{};
    // The context may have been destroyed while the file was being decoded, so it is checked again
    // before it becomes the screen's parent.
    if (!context) co_return std::nullopt;
    auto* screen = new AvatarCropScreen(std::move(*image), std::move(name), std::move(photos), context);
    std::optional<EditedPhoto> saved = co_await openAndWait(screen, [](AvatarCropScreen& s) { return s.result(); });
    if (!saved) co_return std::nullopt;
    co_return PhotoEditResult{std::move(saved)};
}

} // namespace tolm
