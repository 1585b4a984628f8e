/*
 * Keeps sizes given in app pixels in step with the interface scale. Each setter records its value
 * in a ScaledSizeKeeper, a child object of the widget, and applies it at once. The keeper applies
 * its record again when the widget is shown or gets a new parent, and rescaleTree does so for a
 * whole tree after a scale change.
 */
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "widgets/theme/theme.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <vector>

namespace tolm {

namespace {

// Rounds to the nearest pixel: 15 at a scale of 1.25 is 18.75 and gives 19.
int roundedPixels(double px, double k) { return int(std::lround(px * k)); }

// Kept on the widget as a child: the sizes in app pixels, and the gaps of
// layouts the widget owns, set again on show and when the scale changes.
class ScaledSizeKeeper final : public QObject {
public:
    // As a child of the widget the keeper is deleted with it, so widget_ needs no guard.
    // rescaleTree searches by this object name, so the two strings must match.
    explicit ScaledSizeKeeper(QWidget* widget) : QObject(widget), widget_(widget) {
        setObjectName(QStringLiteral("scaled-size"));
        widget->installEventFilter(this);
    }
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> minimumWidth;

    struct LayoutGaps {
        // A layout can be deleted before its owner; the pointer then turns null and the entry is
        // skipped.
        QPointer<QLayout> layout;
        std::optional<QMarginsF> margins;
        std::optional<double> spacing;
    };
    std::vector<LayoutGaps> layouts;

    // The reference holds until the next call, since adding an entry may move the vector's
    // storage.
    LayoutGaps& gapsOf(QLayout* layout) {
        for (LayoutGaps& g : layouts)
            if (g.layout == layout) return g;
        // Entries of deleted layouts are dropped before a new one is added, so the list does not
        // grow as layouts are replaced.
        std::erase_if(layouts, [](const LayoutGaps& g) { return g.layout.isNull(); });
        layouts.push_back({layout, std::nullopt, std::nullopt});
        return layouts.back();
    }

    void apply() {
        const double k = interfaceScaleOf(widget_);
        // Repeated shows at an unchanged scale stop here. The test does not look at the minimum
        // width or the gaps, which is why their setters call applyRest directly.
        if (k == applied_ && appliedWidth_ == width && appliedHeight_ == height) return;
        applied_ = k;
        appliedWidth_ = width;
        appliedHeight_ = height;
        if (width && height) widget_->setFixedSize(roundedPixels(*width, k), roundedPixels(*height, k));
        else if (width) widget_->setFixedWidth(roundedPixels(*width, k));
        else if (height) widget_->setFixedHeight(roundedPixels(*height, k));
        applyRest(k);
    }

    // The minimum and the layouts' gaps, at the scale in force.
    void applyRest(double k) {
        // A kept fixed width wins over a kept least width (a box made fixed
        // over a dialog's least width).
        if (minimumWidth && !width) widget_->setMinimumWidth(roundedPixels(*minimumWidth, k));
        for (const LayoutGaps& g : layouts) {
            if (!g.layout) continue;
            if (g.margins)
                g.layout->setContentsMargins(roundedPixels(g.margins->left(), k), roundedPixels(g.margins->top(), k),
                                             roundedPixels(g.margins->right(), k),
                                             roundedPixels(g.margins->bottom(), k));
            if (g.spacing) g.layout->setSpacing(roundedPixels(*g.spacing, k));
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Both events can put the widget under a different theme, and so a different scale. The
        // filter returns false to let the event go on to the widget.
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
    // One keeper serves a widget, so its fixed size, minimum width and gaps share a record. The
    // class has no Q_OBJECT, hence dynamic_cast.
    for (QObject* child : widget->children())
        if (auto* k = dynamic_cast<ScaledSizeKeeper*>(child)) return k;
    return new ScaledSizeKeeper(widget);
}

} // namespace

double interfaceScaleOf(const QWidget* widget) {
    return Theme::of(widget).metrics.appScale();
}

// A one-time conversion: nothing is recorded, so the caller must ask again after a scale change.
int scaledPixels(const QWidget* widget, double px) { return roundedPixels(px, interfaceScaleOf(widget)); }

void setScaledFixedSize(QWidget* widget, QSizeF appPixels) {
    ScaledSizeKeeper* k = keeperOf(widget);
    k->width = appPixels.width();
    k->height = appPixels.height();
    k->apply();
}

void setScaledFixedHeight(QWidget* widget, double appPixels) {
    ScaledSizeKeeper* k = keeperOf(widget);
    // Dropping the kept width leaves the height as the one fixed side that later scale changes
    // set.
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

void setScaledMinimumWidth(QWidget* widget, double appPixels) {
    ScaledSizeKeeper* k = keeperOf(widget);
    k->minimumWidth = appPixels;
    k->applyRest(interfaceScaleOf(widget));
}

void setScaledMargins(QWidget* owner, QLayout* layout, QMarginsF appPixels) {
    ScaledSizeKeeper* k = keeperOf(owner);
    k->gapsOf(layout).margins = appPixels;
    k->applyRest(interfaceScaleOf(owner));
}

void setScaledSpacing(QWidget* owner, QLayout* layout, double appPixels) {
    ScaledSizeKeeper* k = keeperOf(owner);
    // Margins and spacing of a layout share one entry, so setting one leaves the other as
    // recorded.
    k->gapsOf(layout).spacing = appPixels;
    k->applyRest(interfaceScaleOf(owner));
}

void rescaleTree(QWidget* root) {
    // The search below is recursive and also finds root's own keeper, as that is a child of root.
    if (!root) return;
    for (QObject* o : root->findChildren<QObject*>(QStringLiteral("scaled-size")))
        if (auto* k = dynamic_cast<ScaledSizeKeeper*>(o)) k->apply();
}

} // namespace tolm
