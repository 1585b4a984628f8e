/*
 * Turns files dragged over a chat into one callback with their local paths and a choice between
 * documents and media. An event filter on the watched widget drives it: entering and moving light
 * the half under the pointer, leaving hides the overlay, and a drop hides it before the callback
 * runs. The overlay only paints; the choice comes from the pointer's height alone. It is made at
 * the first drag that carries local files, then hidden and shown again for later ones.
 */
#include "features/conversation/chat_drop_area.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace tolm {

// Null data gives an empty list, which eventFilter() takes as a drag to refuse. In a mixed drag
// the local files still pass: one file and one web link give one path.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls()) {
        // Only files of this machine; other addresses are not ours to send.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}

DropZones::DropZones(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("drop-zones"));
    // Once raised, the overlay would otherwise be the widget under the pointer, in place of the
    // area whose events are filtered.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* files = new QWidget(this);
    files->setObjectName(QStringLiteral("drop-files"));
    files->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* media = new QWidget(this);
    media->setObjectName(QStringLiteral("drop-media"));
    media->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString DropZones::title(bool upper, bool russian) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    return l10n.text(upper ? "chatDropFiles" : "chatDropMedia");
}

QString DropZones::subtitle(bool upper, bool russian) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    return l10n.text(upper ? "chatDropFilesHint" : "chatDropMediaHint");
}

void DropZones::setUpperActive(bool upper) {
    if (upper == upper_) return;
    upper_ = upper;
    update();
}

// The margin comes off each half separately, so the gap between the zones is twice the margin.
// With a margin of 10, a 400-high overlay has its upper box from y 10 to 190 and its lower one
// from 210 to 390.
QRectF DropZones::zoneRect(bool upper) const {
    const double half = height() / 2.0;
    const QRectF slot(0, upper ? 0 : half, width(), half);
    return slot.adjusted(kConversationMetrics.dropArea.zoneMargin, kConversationMetrics.dropArea.zoneMargin, -kConversationMetrics.dropArea.zoneMargin, -kConversationMetrics.dropArea.zoneMargin);
}

void DropZones::paintEvent(QPaintEvent*) {
    ++paints_;
    // The keyed parts follow the painted boxes, so tests and tools find them.
    if (auto* files = findChild<QWidget*>(QStringLiteral("drop-files"))) files->setGeometry(zoneRect(true).toRect());
    if (auto* media = findChild<QWidget*>(QStringLiteral("drop-media"))) media->setGeometry(zoneRect(false).toRect());
    const Theme& theme = Theme::of(this);
    const bool russian = AppLocalizations::of(this).isRussian();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.colors.dialogBarrier);
    for (bool upper : {true, false}) {
        const bool active = upper == upper_;
        const QRectF box = zoneRect(upper);
        const QColor ink = active ? theme.colors.accent : theme.colors.textSecondary;
        QPainterPath shape;
        // A pen is centred on its path, so the shape moves in by half the border to keep the whole
        // stroke inside the box.
        const double inset = kConversationMetrics.dropArea.zoneBorder / 2;
        shape.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), kConversationMetrics.dropArea.zoneRadius, kConversationMetrics.dropArea.zoneRadius);
        p.fillPath(shape, theme.colors.panelBackground);
        p.setPen(QPen(active ? theme.colors.accent : theme.colors.divider, kConversationMetrics.dropArea.zoneBorder));
        p.drawPath(shape);

        TextStyle titleStyle = theme.text.dialogTitle.withSize(kConversationMetrics.dropArea.titleSize);
        TextStyle subStyle = theme.text.dialogBody.withSize(kConversationMetrics.dropArea.subtitleSize);
        const QFont titleFont = titleStyle.font();
        const QFont subFont = subStyle.font();
        const QFontMetricsF tm(titleFont);
        const QFontMetricsF sm(subFont);
        const QRectF inner = box.adjusted(kConversationMetrics.dropArea.zonePadX, 0, -kConversationMetrics.dropArea.zonePadX, 0);
        // Title, gap and subtitle are centred as one block: heights of 20 and 14 with a gap of 6
        // make 40, so the title starts 20 above the centre and the subtitle 6 below it.
        const double block = tm.height() + kConversationMetrics.dropArea.lineGap + sm.height();
        const double top = box.center().y() - block / 2;
        p.setPen(ink);
        p.setFont(titleFont);
        p.drawText(QRectF(inner.left(), top, inner.width(), tm.height()), Qt::AlignCenter,
                   tm.elidedText(title(upper, russian), Qt::ElideRight, inner.width()));
        p.setFont(subFont);
        p.drawText(QRectF(inner.left(), top + tm.height() + kConversationMetrics.dropArea.lineGap, inner.width(), sm.height()), Qt::AlignCenter,
                   sm.elidedText(subtitle(upper, russian), Qt::ElideRight, inner.width()));
    }
}

ChatDropArea::ChatDropArea(QWidget* area, OnDrop onDrop) : QObject(area), area_(area), onDrop_(std::move(onDrop)) {
    area->setAcceptDrops(true);
    area->installEventFilter(this);
}

ChatDropArea::~ChatDropArea() {
    // The overlay is a child of the area and may already have gone with it; the QPointer is null
    // then, so it is not deleted twice.
    if (zones_) delete zones_.data();
}

void ChatDropArea::hover(double y) {
    if (!area_) return;
    const bool upper = inUpperHalf(y, area_->height());
    // Only a change of half redraws.
    if (dragging_ && upper == upper_) return;
    // leave() clears this flag, so the first hover of a new drag gets here even over the same half
    // as last time.
    dragging_ = true;
    upper_ = upper;
    if (!zones_) zones_ = new DropZones(area_);
    zones_->setGeometry(area_->rect());
    zones_->setUpperActive(upper);
    zones_->show();
    zones_->raise();
}

void ChatDropArea::leave() {
    dragging_ = false;
    if (zones_) zones_->hide();
}

bool ChatDropArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched != area_) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (droppedPaths(e->mimeData()).isEmpty()) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        hover(e->position().y());
        return true;
    }
    case QEvent::DragLeave:
        leave();
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // Read from the drop's own position, not from the last hover. In an area 400 high, y 199
        // means documents and y 200 media.
        const bool asDocuments = area_ && inUpperHalf(e->position().y(), area_->height());
        leave();
        const QStringList paths = droppedPaths(e->mimeData());
        if (paths.isEmpty()) return true;
        e->acceptProposedAction();
        if (onDrop_) onDrop_(paths, asDocuments);
        return true;
    }
    case QEvent::Resize:
        // A visible overlay must follow the area's size; false lets the area handle its own resize
        // too.
        if (zones_) zones_->setGeometry(area_->rect());
        return false;
    default:
        return false;
    }
}

} // namespace tolm
