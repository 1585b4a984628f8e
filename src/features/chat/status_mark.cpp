/*
 * Keeps a status change as the old status, a start time and a duration, and works out each frame
 * from the time passed in. No timer runs here: the caller asks frameAt while running is true and
 * calls settle to drop the old status. The view count's measuring and painting share one set of
 * gaps.
 */
#include "features/chat/status_mark.h"

#include "features/chat/bubble_shape.h"
#include "data/telegram/telegram_text.h"
#include "widgets/glyph_font.h"

#include <QPainter>

#include <algorithm>

namespace tolm::bubble {

void StatusMotion::setStatus(MessageStatus status, const QDateTime& now, bool motion) {
    // Setting the same status again leaves a running change undisturbed.
    if (status == status_)
        return;
    if (!motion) {
        previous_.reset();
        status_ = status;
        return;
    }
    // The old status must be read before status_ is overwritten. A change during another starts
    // from the latest status and drops the mark still fading.
    previous_ = status_;
    durationMs_ = status_ == MessageStatus::sent && status == MessageStatus::read ? 220 : 150;
    started_ = now;
    status_ = status;
}

MarkFrames StatusMotion::frameAt(const QDateTime& now) const {
    MarkFrames out;
    out.current.status = status_;
    if (!previous_)
        return out;
    const double elapsed = double(started_.msecsTo(now));
    if (elapsed >= durationMs_)
        return out;
    // A time before the start counts as zero.
    const double t = cubicEase(0.25, 0.1, 0.25, 1.0, std::max(0.0, elapsed) / durationMs_);
    const bool toRead = *previous_ == MessageStatus::sent && status_ == MessageStatus::read;
    out.running = true;
    // Halfway, at t = 0.5, the old mark has opacity 0.5 and scale 0.75; for sent to read it keeps
    // scale 1 and dx is about -2.36.
    out.going = MarkFrame{*previous_, 1 - t, toRead ? 1 : 1 - t / 2, toRead ? -4.714285714285715 * t : 0};
    out.current.opacity = t;
    out.current.scale = toRead ? 1 : 0.5 + t / 2;
    return out;
}

void StatusMotion::settle(const QDateTime& now) {
    if (previous_ && double(started_.msecsTo(now)) >= durationMs_)
        previous_.reset();
}

std::optional<MetaViews> metaViews(std::optional<std::int64_t> views, std::optional<double> styleSize,
                                   double countWidth) {
    if (!views) return std::nullopt;
    MetaViews out;
    out.count = telegramShortNumber(std::max<std::int64_t>(*views, 1));
    out.glyph = styleSize.value_or(12) + 2;
    // Size 12 and a count 20 wide give 14 + 3 + 20 + 7 = 44.
    out.width = out.glyph + 3 + countWidth + 7;
    return out;
}

void paintMetaViews(QPainter& p, const MetaViews& views, const QRectF& box, double right, const QColor& colour) {
    const double countRight = right - 7;
    // Recovers the count's width from the total, 44 - 14 - 3 - 7 = 20, so these gaps must match
    // metaViews. The font is the one already set on p.
    const double countLeft = countRight - (views.width - views.glyph - 3 - 7);
    p.save();
    p.setPen(colour);
    p.drawText(QRectF(countLeft, box.top(), countRight - countLeft, box.height()), Qt::AlignRight | Qt::AlignVCenter,
               views.count);
    const QRectF eye(countLeft - 3 - views.glyph, box.center().y() - views.glyph / 2, views.glyph, views.glyph);
    paintGlyph(p, eye, Glyph::visibility, colour, views.glyph);
    p.restore();
}

} // namespace tolm::bubble
