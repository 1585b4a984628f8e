#pragma once
// The photo editor's canvas: shows the edit, turns the pointer gestures of
// the current tab into crop, stroke and text changes, and on the Crop tab
// paints the crop frame; and the angle wheel that straightens the crop.
// Element keys: "editor-canvas", "editor-wheel", "editor-angle".

#include "data/photo/photo_edit.h"

#include <QWidget>

#include <optional>
#include <utility>

namespace tolm {

class PhotoEditorScreen;

// The wheel's label: one decimal and "º"; a negative zero reads 0.0º.
QString angleLabel(double angle);

class PhotoEditorCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PhotoEditorCanvas(PhotoEditorScreen* screen);

    // Where the output frame shows and at what scale, for the canvas now.
    QRectF imageRect() const { return imageRect_; }
    double scale() const { return scale_; }
    void layoutFrame();
    QPointF toSourcePoint(QPointF point) const;
    // The frame side or corner within reach of p: each part -1, 0 or +1.
    std::optional<std::pair<int, int>> handleAt(QPointF p) const;
    // The topmost text under p (its index), if any.
    std::optional<std::size_t> textAt(QPointF p) const;
    bool cropGestureRunning() const { return startCrop_.has_value(); }

    // The gestures by hand, for the mouse and for tests: one pointer.
    void pressAt(QPointF p);
    void dragTo(QPointF p);
    void release(QPointF p);
    void zoomAt(QPointF p, double factor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    PhotoEditorScreen* screen_;
    QRectF imageRect_;
    double scale_ = 1;
    std::optional<PhotoCrop> startCrop_;
    double startScale_ = 1;
    std::optional<std::pair<int, int>> handle_;
    std::optional<QRectF> dragRect_;
    QPointF dragSum_;
    std::optional<QPointF> last_;
    QPointF pressedAt_;
    bool moved_ = false;
};

class AngleWheel : public QWidget {
    Q_OBJECT
public:
    explicit AngleWheel(PhotoEditorScreen* screen, QWidget* parent);
    // A horizontal drag by dx pixels.
    void dragBy(double dx);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    PhotoEditorScreen* screen_;
    double lastX_ = 0;
};

} // namespace tolm
