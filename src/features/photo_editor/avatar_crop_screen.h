#pragma once
// The square crop of a picked photo that becomes an avatar: the photo moves
// (drag) and zooms (wheel) under a fixed round window and can be turned and
// mirrored; Done saves the square at no more than 800 pixels.
// Element keys: "avatar-crop", "avatar-crop-canvas", "avatar-crop-cancel",
// "avatar-crop-rotate", "avatar-crop-flip", "avatar-crop-done".

#include "base/task_scope.h"
#include "data/photo/edited_photos.h"
#include "features/photo_editor/photo_page.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>

namespace tolm {

class AvatarCropScreen;
class PhotoIconButton;
class PhotoTextButton;

class AvatarCropCanvas : public QWidget {
    Q_OBJECT
public:
    explicit AvatarCropCanvas(AvatarCropScreen* screen);
    // The round window's square for the canvas's size now.
    QRectF window() const;
    static QRectF windowFor(QSizeF canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    AvatarCropScreen* screen_;
    std::optional<QPointF> last_;
};

class AvatarCropScreen : public PhotoPage {
    Q_OBJECT
public:
    AvatarCropScreen(QImage image, QString name, std::shared_ptr<EditedPhotos> photos, QWidget* parent);

    const PhotoCrop& crop() const { return crop_; }
    const QImage& image() const { return image_; }
    bool saving() const { return saving_; }
    // The saved photo once Done succeeded.
    const std::optional<EditedPhoto>& result() const { return result_; }

    void rotate();
    void flip();
    void done();
    void cancel() override;
    // Screen units per image pixel.
    double scale() const;
    // A drag of the photo by a canvas movement.
    void dragBy(QPointF delta);
    // A zoom about a canvas point.
    void zoomAt(QPointF point, double factor);

private:
    void setCrop(const PhotoCrop& crop);
    void refresh();
    QCoro::Task<void> writeSaved();

    QImage image_;
    QString name_;
    std::shared_ptr<EditedPhotos> photos_;
    PhotoCrop crop_;
    bool saving_ = false;
    std::optional<EditedPhoto> result_;
    AvatarCropCanvas* canvas_;
    PhotoTextButton* cancel_;
    PhotoIconButton* rotate_;
    PhotoIconButton* flip_;
    PhotoTextButton* done_;
    TaskScope tasks_;
};

// Opens the crop on the picture at path: none when cancelled, a result
// without a photo when the file could not be decoded (the picked file is
// used as it is), else the saved square.
QCoro::Task<std::optional<PhotoEditResult>> openAvatarCrop(QPointer<QWidget> context,
                                                           std::shared_ptr<EditedPhotos> photos, QString name,
                                                           QString path);

} // namespace tolm
