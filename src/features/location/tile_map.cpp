/*
 * Shows a tile map around a centre and turns mouse, wheel and touchpad input into pans and zoom
 * steps. Changes of centre, zoom or size lead to rebuild, which lays out the tiles, forgets those
 * out of view and asks for new ones; their answers repaint the map and may tell the owner whether
 * tiles can be had. Drags, wheel notches and pinches all run through gestureStart, gestureUpdate
 * and gestureEnd, in that order, and the owner hears the centre at the end.
 */
#include "features/location/tile_map.h"

#include "widgets/glyph_font.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <set>

namespace tolm::location {

namespace {

// The pin's tip lies 18 across and 34 down in its 36-pixel box, so 2 pixels of the box fall below
// the place.
constexpr double kMarkerSide = 36;
constexpr double kMarkerLeft = 18;
constexpr double kMarkerLift = 34;
constexpr double kAttributionText = 10;
constexpr double kAttributionSide = 4;
constexpr double kAttributionEdge = 1;
constexpr double kAttributionRadius = 4;
// A pinch that ends between these two scales leaves the zoom as it was.
constexpr double kZoomInScale = 1.5;
constexpr double kZoomOutScale = 0.67;
constexpr int kWheelNotch = 120;
// The attribution's box: the page background, a little see-through.
constexpr int kAttributionAlpha = 204;

QString attributionText() { return QStringLiteral("\u00A9 OpenStreetMap"); }

} // namespace

TileMap::TileMap(TileMapView view, MapTileSource tiles, QWidget* parent)
    : QWidget(parent), view_(std::move(view)),
      pictures_(std::move(tiles), [this](const QString& key, bool ok) {
          answered(key, ok);
          update();
      }) {
    // The centre and zoom are brought into range before the first layout uses them.
    center_ = mapCenterOf(view_.center);
    zoom_ = clampedMapZoom(view_.zoom);
    if (view_.interactive) {
        setObjectName(QStringLiteral("map-gestures"));
        setCursor(Qt::OpenHandCursor);
    } else {
        // A still map: the bubble or page around it takes every pointer.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The tiles are laid out once the map has its size (its first resize).
    follow(view_.controller);
}

TileMap::~TileMap() {
    // Disconnecting a connection that has already ended does nothing, so the controller may be
    // gone by now.
    QObject::disconnect(listening_);
    QObject::disconnect(moving_);
}

void TileMap::follow(TileMapController* controller) {
    // Repeated calls with the same controller do not stack connections. The guarded pointer reads
    // null once its controller is destroyed, so a new one at the same address is not taken for the
    // old.
    if (controller == controller_.data() && listening_) return;
    QObject::disconnect(listening_);
    QObject::disconnect(moving_);
    controller_ = controller;
    if (!controller) return;
    // A notification leaves the view as it is.
    listening_ = connect(controller, &TileMapController::changed, this, [] {});
    // A move asked for by the controller keeps the zoom and does not run onMoved.
    moving_ = connect(controller, &TileMapController::moveRequested, this, [this](GeoPoint point) {
        center_ = mapCenterOf(point);
        rebuild();
    });
}

void TileMap::setView(TileMapView view) {
    // The old description is held for the comparison below, which decides whether a still map
    // takes the new centre and zoom.
    const TileMapView before = std::exchange(view_, std::move(view));
    follow(view_.controller);
    if (view_.interactive) {
        setObjectName(QStringLiteral("map-gestures"));
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    // A still map follows its description; an interactive one keeps the user's view.
    if (!view_.interactive && (!(before.center == view_.center) || before.zoom != view_.zoom)) {
        center_ = mapCenterOf(view_.center);
        zoom_ = clampedMapZoom(view_.zoom);
    }
    // The map is rebuilt even when the centre stays, since the marker may differ. Tiles in view
    // that were asked for before are not asked for again.
    rebuild();
}

void TileMap::rebuild() {
    laid_ = tilesFor(center_, zoom_, width(), height());
    // Copies of one tile across a wrapped world share a key, so they are asked for once. Entries
    // out of view are erased below, which lets a tile that returns be asked for again.
    std::set<QString> wanted;
    for (const MapTile& t : laid_) wanted.insert(t.key());
    for (auto* keyed : {&futures_, &answers_})
        for (auto it = keyed->begin(); it != keyed->end();) it = wanted.count(it->first) ? std::next(it) : keyed->erase(it);
    // An answer may come at once and its owner may rebuild the map: a copy is walked.
    const std::vector<MapTile> laid = laid_;
    for (const MapTile& t : laid)
        if (!futures_.count(t.key())) ask(t);
    update();
}

void TileMap::ask(const MapTile& tile) {
    // Marked before the ask: an answer within the call may lead to another rebuild, which would
    // otherwise ask for the same tile again.
    futures_[tile.key()] = true;
    // A held picture answers at once; the others come from the decoder.
    pictures_.ask(tile.zoom, tile.x, tile.y);
}

// One picture is enough to report true; false needs as many answers as asked tiles and no picture
// among them. With six tiles asked for, five misses report nothing and the sixth reports false.
void TileMap::answered(const QString& key, bool ok) {
    answers_[key] = ok;
    std::optional<bool> available;
    if (ok) {
        available = true;
    } else {
        const bool any = std::any_of(answers_.begin(), answers_.end(), [](const auto& a) { return a.second; });
        if (!any && answers_.size() >= futures_.size()) available = false;
    }
    if (!available || available == reported_) return;
    // Stored before the callback runs, so an answer that arrives during it does not report the
    // same state twice.
    reported_ = available;
    if (view_.onTiles) view_.onTiles(*available);
}

const QColor& mapGround(const Theme& theme) { return theme.colors.mediaPlaceholder; }

QRectF mapMarkerBox(QPointF at) { return QRectF(at.x() - kMarkerLeft, at.y() - kMarkerLift, kMarkerSide, kMarkerSide); }

void paintMapMarker(QPainter& p, QPointF at, const Theme& theme) {
    paintGlyph(p, mapMarkerBox(at), Glyph::location_on, theme.colors.danger, kMarkerSide);
}

QRectF mapAttributionBox(const QRectF& view, const Theme& theme) {
    const QFontMetricsF fm(theme.text.chatTime.withSize(kAttributionText).font());
    // The box is the text with 4 pixels at each side and 1 above and below.
    const QSizeF box(fm.horizontalAdvance(attributionText()) + 2 * kAttributionSide, fm.height() + 2 * kAttributionEdge);
    return QRectF(QPointF(view.left(), view.bottom() - box.height()), box);
}

void paintMapAttribution(QPainter& p, const QRectF& view, const Theme& theme) {
    const QRectF box = mapAttributionBox(view, theme);
    QPainterPath path;
    // Only the corner that faces the map is rounded.
    path.moveTo(box.topLeft());
    path.lineTo(box.right() - kAttributionRadius, box.top());
    // The corner itself is the control point, so the curve starts and ends 4 pixels from it.
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + kAttributionRadius));
    path.lineTo(box.bottomRight());
    path.lineTo(box.bottomLeft());
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor overlay = theme.colors.background;
    overlay.setAlpha(kAttributionAlpha);
    p.fillPath(path, overlay);
    p.setFont(theme.text.chatTime.withSize(kAttributionText).font());
    p.setPen(theme.colors.textSecondary);
    p.drawText(box, Qt::AlignCenter, attributionText());
    p.restore();
}

QRectF TileMap::partRect(const QString& key) const {
    if (key == u"map-marker") {
        // A marker that is no number is not drawn.
        if (!view_.marker || !std::isfinite(view_.marker->latitude) || !std::isfinite(view_.marker->longitude))
            return {};
        // The pin is placed by its distance from the centre in world pixels at the current zoom:
        // 100 pixels east in a view 400 wide puts the tip at x = 300.
        const auto [mx, my] = worldOf(*view_.marker, zoom_);
        const auto [cx, cy] = worldOf(center_, zoom_);
        return mapMarkerBox(QPointF(width() / 2.0 + mx - cx, height() / 2.0 + my - cy));
    }
    if (key == u"map-attribution") return mapAttributionBox(QRectF(rect()), Theme::of(this));
    for (const MapTile& t : laid_) {
        const QRectF r(t.left, t.top, kTileSide, kTileSide);
        if (key == t.placementKey()) return r;
        // This key finds the first copy laid out, and only while its picture is held.
        if (key == QStringLiteral("map-tile-") + t.key() && pictures_.holds(t.key())) return r;
    }
    return {};
}

void TileMap::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setClipRect(rect());
    p.fillRect(rect(), mapGround(theme));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A tile without a picture is skipped and leaves the ground showing.
    for (const MapTile& t : laid_)
        if (const QImage* picture = pictures_.picture(t.key()))
            p.drawImage(QRectF(t.left, t.top, kTileSide, kTileSide), *picture);
    // partRect gives a null rectangle when there is no marker to draw.
    if (const QRectF marker = partRect(QStringLiteral("map-marker")); !marker.isNull())
        paintGlyph(p, marker, Glyph::location_on, theme.colors.danger, kMarkerSide);
    // Painted last, so neither tiles nor the pin cover the attribution.
    paintMapAttribution(p, QRectF(rect()), theme);
}

void TileMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

void TileMap::gestureStart() { scale_ = 1; }

// The scale counts from the start of the gesture and replaces the last one, while focalDelta is
// the step since the last update and moves the map at once.
void TileMap::gestureUpdate(double scale, QPointF focalDelta) {
    scale_ = scale;
    if (!focalDelta.isNull()) drag(focalDelta);
}

// The zoom changes only here, so one gesture gives at most one step however far it scales. onMoved
// runs even when the zoom stayed.
void TileMap::gestureEnd() {
    if (scale_ > kZoomInScale) zoomBy(+1);
    else if (scale_ < kZoomOutScale) zoomBy(-1);
    if (view_.onMoved) view_.onMoved(center_);
}

// The centre does not change, and onMoved is not run.
void TileMap::doubleTap() { zoomBy(+1); }

// The centre moves against the drag, so the map follows the pointer: 30 pixels to the right take
// the centre 30 pixels west. Vertically it stops at the world's edge, while pointOf wraps it
// sideways.
void TileMap::drag(QPointF delta) {
    const auto [x, y] = worldOf(center_, zoom_);
    const double size = kTileSide * std::ldexp(1.0, zoom_);
    center_ = pointOf(zoom_, x - delta.x(), std::clamp(y - delta.y(), 0.0, size));
    rebuild();
}

void TileMap::zoomBy(int step) {
    const int next = clampedMapZoom(zoom_ + step);
    // At zoom 2 or 19 a further step changes nothing and lays out nothing.
    if (next == zoom_) return;
    zoom_ = next;
    rebuild();
}

void TileMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressAt_ = event->position();
    lastAt_ = event->position();
    panning_ = false;
}

void TileMap::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return QWidget::mouseMoveEvent(event);
    const QPointF at = event->position();
    if (!panning_) {
        // A click is no pan: the drag starts past the platform's distance.
        if ((at - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        panning_ = true;
        setCursor(Qt::ClosedHandCursor);
        gestureStart();
    }
    // The first update covers the whole way from the press, since lastAt_ still holds that point;
    // the distance spent on telling a drag from a click is not lost.
    gestureUpdate(1, at - lastAt_);
    lastAt_ = at;
}

void TileMap::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) return QWidget::mouseReleaseEvent(event);
    pressAt_.reset();
    // A press that never became a pan ends here without gestureEnd, so onMoved does not run for a
    // click.
    if (!std::exchange(panning_, false)) return;
    setCursor(Qt::OpenHandCursor);
    gestureEnd();
}

// pressAt_ stays unset here, so moving with the button still down after a double click does not
// pan.
void TileMap::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    doubleTap();
}

void TileMap::wheelEvent(QWheelEvent* event) {
    // Each notch of the wheel is one pinch of one step.
    wheelRest_ += event->angleDelta().y();
    // Small turns add up: three deltas of 50 make 150, which gives one step and leaves 30 for the
    // next event. The scales 2.0 and 0.5 lie past the thresholds gestureEnd tests.
    while (std::abs(wheelRest_) >= kWheelNotch) {
        const bool in = wheelRest_ > 0;
        wheelRest_ += in ? -kWheelNotch : kWheelNotch;
        gestureStart();
        gestureUpdate(in ? 2.0 : 0.5, {});
        gestureEnd();
    }
    event->accept();
}

bool TileMap::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture && view_.interactive) {
        // A touchpad's pinch.
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture: gestureStart(); break;
        // Each event carries a change relative to the scale so far, hence the product: two of 0.25
        // give 1.5625, enough to zoom in.
        case Qt::ZoomNativeGesture: gestureUpdate(scale_ * (1 + gesture->value()), {}); break;
        case Qt::EndNativeGesture: gestureEnd(); break;
        default: break;
        }
        return true;
    }
    return QWidget::event(event);
}

// The source keeps a pointer to the container, which must outlive it. The provider is read at each
// call, not when the source is made.
MapTileSource mapTileSourceOf(ProviderContainer& container) {
    ProviderContainer* c = &container;
    return [c] { return c->read(mapTilesProvider); };
}

} // namespace tolm::location
