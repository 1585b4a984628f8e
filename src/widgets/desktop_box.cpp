#include "widgets/desktop_box.h"

#include "widgets/scaled_size.h"
#include "widgets/theme/desktop_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tolm {

namespace {

// Clips the frame and everything in it to its rounded shape with smooth
// edges (a widget mask would leave the corners jagged).
class RoundedClip final : public QGraphicsEffect {
public:
    RoundedClip(double radius, QObject* parent) : QGraphicsEffect(parent), radius_(radius) {}
    void setRadius(double radius) {
        radius_ = radius;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull()) return;
        const double dpr = source.devicePixelRatio();
        QImage clipped(source.size(), QImage::Format_ARGB32_Premultiplied);
        clipped.setDevicePixelRatio(dpr);
        clipped.fill(Qt::transparent);
        {
            // The shape first, then the frame's picture kept only where it is.
            QPainter p(&clipped);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(source.size()) / dpr), radius_, radius_);
            p.fillPath(shape, Qt::black);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.drawPixmap(0, 0, source);
        }
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->drawImage(offset, clipped);
        painter->restore();
    }

private:
    double radius_;
};

// The dim under the frame: a sibling below it rather than the box itself, so
// that the pages' opaque widgets do not keep it from the frame's corners.
class Barrier final : public QWidget {
public:
    explicit Barrier(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::of(this).colors.boxBarrier); }
};

} // namespace

DesktopBox::DesktopBox(QWidget* over, QWidget* from) : QDialog(over), over_(over), opener_(from ? from : over) {
    // Drawn inside its window: no window of its own, no compositing needed.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("desktop-box-barrier"));
    setAttribute(Qt::WA_DeleteOnClose);
    barrier_ = new Barrier(this);
    frame_ = new QWidget(this);
    frame_->setObjectName(QStringLiteral("desktop-box"));
    frame_->setAutoFillBackground(false);
    frame_->setGraphicsEffect(new RoundedClip(kDesktopMetrics.box.radius * interfaceScaleOf(this), frame_));
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(0, 0, 0, 0);
    pages_ = new PageStack(frame_);
    column->addWidget(pages_);
    pages_->push(new QWidget, QStringLiteral("box-blank"));
    // Back from the box's first page, or a close to the first one, ends it.
    connect(pages_, &PageStack::countChanged, this, [this](int count) {
        if (count <= 1 && isVisible()) reject();
    });
    // Closing (a click outside, Escape, a chat opened in the pane) deletes it.
    connect(this, &QDialog::finished, this, [this] {
        hide();
        deleteLater();
    });
    if (opener_ && opener_ != over)
        connect(opener_, &QObject::destroyed, this, [this] {
            hide();
            deleteLater();
        });
    over->installEventFilter(this);
    place();
    show();
    raise();
}

DesktopBox::~DesktopBox() {
    if (over_) over_->removeEventFilter(this);
}

QWidget* DesktopBox::anchor() const { return pages_->top(); }

QWidget* DesktopBox::page() const { return pages_->count() > 1 ? pages_->top() : nullptr; }

DesktopBox* DesktopBox::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* box = qobject_cast<DesktopBox*>(const_cast<QWidget*>(w))) return box;
    return nullptr;
}

DesktopBox* DesktopBox::openOver(const QWidget* window) {
    if (!window) return nullptr;
    for (auto* box : window->findChildren<DesktopBox*>(QString(), Qt::FindDirectChildrenOnly))
        if (box->isVisible()) return box;
    return nullptr;
}

void DesktopBox::place() {
    if (!over_) return;
    setGeometry(over_->rect());
    barrier_->setGeometry(rect());
    // The same size whatever the window's: the box may reach past a small one.
    const QSize size(scaledPixels(this, kDesktopMetrics.box.width), scaledPixels(this, kDesktopMetrics.box.height));
    frame_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    if (auto* clip = dynamic_cast<RoundedClip*>(frame_->graphicsEffect()))
        clip->setRadius(kDesktopMetrics.box.radius * interfaceScaleOf(this));
    update();
}

void DesktopBox::mousePressEvent(QMouseEvent* event) {
    if (!frame_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

bool DesktopBox::focusNextPrevChild(bool next) {
    QWidget* start = focusWidget();
    if (!start || !frame_->isAncestorOf(start)) start = frame_;
    QWidget* w = start;
    // The focus chain is a ring over the window: walk it until a field of the box takes Tab.
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (frame_->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != start);
    return true;
}

void DesktopBox::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A style change comes with a new interface scale.
    if (event->type() == QEvent::StyleChange) place();
}

bool DesktopBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == over_ && event->type() == QEvent::Resize) place();
    return QDialog::eventFilter(watched, event);
}

DesktopBox* showDesktopBox(QWidget* from, const PageBuilder& builder) {
    QWidget* over = from ? from->window() : nullptr;
    if (!over) return nullptr;
    auto* box = new DesktopBox(over, from);
    box->pages()->push(builder(box->pages()), QStringLiteral("box"));
    if (QWidget* page = box->page()) page->setFocus(Qt::PopupFocusReason);
    return box;
}

bool openInDesktopBox(QWidget* from, const std::function<void(QWidget* inside)>& open) {
    QWidget* over = from ? from->window() : nullptr;
    if (!over) return false;
    QPointer<DesktopBox> box = new DesktopBox(over, from);
    open(box->anchor());
    if (!box) return false;
    if (!box->page()) {
        box->reject();
        return false;
    }
    box->page()->setFocus(Qt::PopupFocusReason);
    return true;
}

} // namespace tolm
