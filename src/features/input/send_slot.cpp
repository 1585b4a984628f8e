#include "features/input/send_slot.h"

#include <algorithm>
#include <cmath>

namespace tolm {

SendSlotLayout layoutSendSlot(bool wide, QSizeF button, std::optional<QSizeF> attach, QSizeF min, QSizeF max) {
    SendSlotLayout out;
    double w = 0;
    double h = 0;
    if (wide) {
        w = std::isnan(button.width()) ? button.width() : std::max(button.width(), kSendSlotWideWidth);
        h = button.height();
    } else {
        w = button.width() + (attach ? attach->width() : 0);
        h = std::max(button.height(), attach ? attach->height() : 0.0);
    }
    w = std::clamp(w, min.width(), max.width());
    h = std::clamp(h, min.height(), max.height());
    out.size = {w, h};
    out.button = QRectF(QPointF(w - button.width(), h - button.height()), button);
    if (attach)
        out.attach = QRectF(QPointF(w - button.width() - attach->width(), h - attach->height()), *attach);
    if (wide) out.sendArea = QRectF(QPointF(0, 0), out.size);
    return out;
}

double FadeScale::opacity() const { return std::clamp(progress, 0.0, 1.0); }

SlotHit hitSendSlot(const SendSlotLayout& layout, bool wide, QPointF at, const FadeScale& attachFade) {
    if (!QRectF(QPointF(0, 0), layout.size).contains(at)) return SlotHit::none;
    if (wide) return SlotHit::button;
    if (layout.button.contains(at)) return SlotHit::button;
    if (layout.attach && layout.attach->contains(at) && !attachFade.gone()) return SlotHit::attach;
    return SlotHit::none;
}

} // namespace tolm
