#pragma once
// Files dragged from the computer onto an open chat: while they hover, the
// chat is covered by two drop zones, and the zone under the pointer decides
// whether they go out as documents (upper) or as media (lower).
// Element keys: "drop-zones", "drop-files", "drop-media".

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMimeData;

namespace tolm {

// The paths of the local files of a drag, in order, empty ones left out.
QStringList droppedPaths(const QMimeData* data);
// The upper zone lies strictly above the middle line.
inline bool inUpperHalf(double y, double height) { return y < height / 2; }

// The overlay: a scrim over the whole area and two zones of equal height.
// It lets the pointer through.
class DropZones : public QWidget {
    Q_OBJECT
public:
    explicit DropZones(QWidget* parent = nullptr);
    void setUpperActive(bool upper);
    bool upperActive() const { return upper_; }
    // The zones' boxes (after their 10-pixel margin), upper then lower.
    QRectF zoneRect(bool upper) const;
    int paints() const { return paints_; }

    static QString title(bool upper, bool russian);
    static QString subtitle(bool upper, bool russian);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool upper_ = false;
    int paints_ = 0;
};

class ChatDropArea : public QObject {
    Q_OBJECT
public:
    using OnDrop = std::function<void(const QStringList& paths, bool asDocuments)>;

    // Watches the drags over area (which must accept drops) and answers a
    // drop with onDrop.
    ChatDropArea(QWidget* area, OnDrop onDrop);
    ~ChatDropArea() override;

    bool dragging() const { return dragging_; }
    bool upperHalf() const { return upper_; }
    DropZones* zones() const { return zones_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hover(double y);
    void leave();

    QPointer<QWidget> area_;
    OnDrop onDrop_;
    QPointer<DropZones> zones_;
    bool dragging_ = false;
    bool upper_ = false;
};

} // namespace tolm
