/*
 * Fades a widget either through an opacity effect or by showing a picture in its place.
 * PictureFade::set takes the picture on the first call below full opacity, reuses it for later
 * values and deletes it at 1. Both pointers are QPointers, as widget and picture can each be
 * deleted by their parent.
 */
#include "widgets/widget_fade.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace tolm {

void fadeWidget(QWidget* widget, double opacity) {
    if (!widget) return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1) {
        // Qt deletes the effect being replaced. One of another type fails the cast above and
        // stays.
        if (effect) widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        // Another kind of effect of the widget's own is left alone.
        if (widget->graphicsEffect()) return;
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

class PictureFade::Picture final : public QWidget {
public:
    Picture(QPixmap pixmap, QWidget* parent) : QWidget(parent), pixmap_(std::move(pixmap)) {
        setObjectName(QStringLiteral("picture-fade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    double opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        if (opacity <= 0) return;
        QPainter p(this);
        p.setOpacity(opacity);
        p.drawPixmap(QPoint(0, 0), pixmap_);
    }

private:
    QPixmap pixmap_;
};

PictureFade::PictureFade(QWidget* widget) : widget_(widget) {}

PictureFade::~PictureFade() { delete picture_.data(); }

void PictureFade::set(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    opacity_ = opacity;
    if (!widget_) {
        delete picture_.data();
        return;
    }
    if (opacity >= 1) {
        delete picture_.data();
        widget_->show();
        return;
    }
    if (!picture_) {
        // Grabbing delivers pending resizes, whose layout may ask again.
        if (grabbing_) return;
        // Taken from the widget as it shows now; a widget already hidden
        // leaves nothing to fade.
        QPixmap pixmap;
        grabbing_ = true;
        if (!widget_->isHidden()) pixmap = widget_->grab();
        grabbing_ = false;
        // The events delivered during the grab may have destroyed the widget, so it is tested
        // again.
        if (!widget_) return;
        picture_ = new Picture(std::move(pixmap), widget_->parentWidget());
        // Position and size are copied once, when the picture is made; later calls change only its
        // opacity.
        picture_->setGeometry(widget_->geometry());
        picture_->stackUnder(widget_);
        picture_->show();
    }
    widget_->hide();
    static_cast<Picture*>(picture_.data())->opacity = opacity;
    // At 0 the picture is hidden but kept: by then the widget is hidden too, and a new picture
    // would come out empty when the opacity rises again.
    picture_->setVisible(opacity > 0);
    picture_->update();
}

} // namespace tolm
