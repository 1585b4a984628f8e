#pragma once
// The right end of the phone input bar: the attach row and the send or
// microphone button share one slot. With something to send the attach row
// fades away, the slot keeps at least 100 px, and every point of it reaches
// the send button.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tolm {

inline constexpr double kSendSlotWideWidth = 100;

struct SendSlotLayout {
    QSizeF size;
    QRectF button;
    std::optional<QRectF> attach;
    std::optional<QRectF> sendArea;  // wide only: the whole slot
};

// wide: send shown while an attach row exists. The size is held within [min, max].
SendSlotLayout layoutSendSlot(bool wide, QSizeF button, std::optional<QSizeF> attach, QSizeF min = {},
                              QSizeF max = {1e9, 1e9});

// A child faded and scaled by an animation's progress.
struct FadeScale {
    double progress = 1;
    bool outgoing = false;
    double smallest = 0.5;

    double opacity() const;
    double scale() const { return smallest + (1 - smallest) * progress; }
    // Outgoing and fully faded: takes no hits and is not drawn.
    bool gone() const { return outgoing && opacity() == 0; }
};

enum class SlotHit { none, button, attach };

// A point inside the slot; in wide mode everything reaches the button.
SlotHit hitSendSlot(const SendSlotLayout& layout, bool wide, QPointF at, const FadeScale& attachFade);

} // namespace tolm
