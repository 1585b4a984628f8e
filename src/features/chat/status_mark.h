#pragma once
// The delivery mark of an own message and its motion when the status
// changes: the old mark fades (sliding left for sent to read, shrinking
// otherwise) while the new one fades in.

#include "content/model_enums.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

#include <cstdint>

#include <optional>

class QColor;
class QPainter;

namespace tolm::bubble {

// One drawn mark: dx moves it right (negative: left), scale about its centre.
struct MarkFrame {
    MessageStatus status = MessageStatus::sent;
    double opacity = 1;
    double scale = 1;
    double dx = 0;

    bool operator==(const MarkFrame&) const = default;
};

struct MarkFrames {
    std::optional<MarkFrame> going;
    MarkFrame current;
    bool running = false;
};

class StatusMotion {
public:
    explicit StatusMotion(MessageStatus status) : status_(status) {}

    MessageStatus status() const { return status_; }
    // A new status at now; with motion off the new mark shows at once.
    void setStatus(MessageStatus status, const QDateTime& now, bool motion);
    MarkFrames frameAt(const QDateTime& now) const;
    // Ends a finished change (the old status is dropped).
    void settle(const QDateTime& now);

private:
    MessageStatus status_;
    std::optional<MessageStatus> previous_;
    QDateTime started_;
    double durationMs_ = 0;
};

// A channel post's views at the start of its meta line: an eye of the
// style's size + 2, 3 px, the count in short form (no less than 1), then
// 7 px before what follows.
struct MetaViews {
    QString count;
    double glyph = 0;  // the eye's size
    double width = 0;  // all of it, the 7 px after included
};
std::optional<MetaViews> metaViews(std::optional<std::int64_t> views, std::optional<double> styleSize,
                                   double countWidth);
// Paints them ending at right, centred on the box's height.
void paintMetaViews(QPainter& p, const MetaViews& views, const QRectF& box, double right, const QColor& colour);

} // namespace tolm::bubble
