#include "widgets/scaled_size.h"

#include "widgets/theme/theme.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

namespace tolm {

namespace {

// Kept on the widget as a child: the sizes in app pixels, set again on show.
class ScaledSizeKeeper final : public QObject {
public:
    explicit ScaledSizeKeeper(QWidget* widget) : QObject(widget), widget_(widget) {
        setObjectName(QStringLiteral("scaled-size"));
        widget->installEventFilter(this);
    }
    std::optional<double> width;
    std::optional<double> height;

    void apply() {
        const double k = interfaceScaleOf(widget_);
        if (k == applied_ && appliedWidth_ == width && appliedHeight_ == height) return;
        applied_ = k;
        appliedWidth_ = width;
        appliedHeight_ = height;
        if (width && height) widget_->setFixedSize(int(std::lround(*width * k)), int(std::lround(*height * k)));
        else if (width) widget_->setFixedWidth(int(std::lround(*width * k)));
        else if (height) widget_->setFixedHeight(int(std::lround(*height * k)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) apply();
        return false;
    }

private:
    QWidget* widget_;
    double applied_ = 0;
    std::optional<double> appliedWidth_;
    std::optional<double> appliedHeight_;
};

ScaledSizeKeeper* keeperOf(QWidget* widget) {
    for (QObject* child : widget->children())
        if (auto* k = dynamic_cast<ScaledSizeKeeper*>(child)) return k;
    return new ScaledSizeKeeper(widget);
}

} // namespace

double interfaceScaleOf(const QWidget* widget) {
    const double k = Theme::of(widget).metrics.scale;
    return k > 0 ? k : 1;
}

int scaledPixels(const QWidget* widget, double px) { return int(std::lround(px * interfaceScaleOf(widget))); }

void setScaledFixedSize(QWidget* widget, QSizeF appPixels) {
    ScaledSizeKeeper* k = keeperOf(widget);
    k->width = appPixels.width();
    k->height = appPixels.height();
    k->apply();
}

void setScaledFixedHeight(QWidget* widget, double appPixels) {
    ScaledSizeKeeper* k = keeperOf(widget);
    k->width.reset();
    k->height = appPixels;
    k->apply();
}

void setScaledFixedWidth(QWidget* widget, double appPixels) {
    ScaledSizeKeeper* k = keeperOf(widget);
    k->width = appPixels;
    k->height.reset();
    k->apply();
}

void rescaleTree(QWidget* root) {
    if (!root) return;
    for (QObject* o : root->findChildren<QObject*>(QStringLiteral("scaled-size")))
        if (auto* k = dynamic_cast<ScaledSizeKeeper*>(o)) k->apply();
}

} // namespace tolm
