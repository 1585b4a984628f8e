#pragma once
// The slot that stacks a bubble and a panel under it (its bot buttons or
// inline keyboard): the panel is as wide as the bubble's body or as wide as
// its buttons want, whichever is larger, and lines up with the body rather
// than the tail.

#include <QRectF>

#include <algorithm>
#include <functional>

namespace tolm::bubble {

struct UnderBubblePlaces {
    QRectF bubble;
    QRectF panel;
    QSizeF size;  // the whole slot
};

// bubble: the laid-out bubble with its tail column; panelWanted: the width the
// panel wants for a body this wide; maxWidth: the most the slot may take.
inline UnderBubblePlaces placeUnderBubble(QSizeF bubble, double panelHeight, bool outgoing, double maxWidth,
                                          const std::function<double(double bodyWidth)>& panelWanted,
                                          double tail = 6) {
    const double body = std::max(0.0, bubble.width() - tail);
    const double panel = std::min(std::max(body, panelWanted ? panelWanted(body) : 0.0), std::max(0.0, maxWidth - tail));
    UnderBubblePlaces out;
    out.size = QSizeF(std::min(maxWidth, std::max(bubble.width(), panel + tail)), bubble.height() + panelHeight);
    if (outgoing) {
        out.bubble = QRectF(QPointF(out.size.width() - bubble.width(), 0), bubble);
        out.panel = QRectF(out.size.width() - tail - panel, bubble.height(), panel, panelHeight);
    } else {
        out.bubble = QRectF(QPointF(0, 0), bubble);
        out.panel = QRectF(tail, bubble.height(), panel, panelHeight);
    }
    return out;
}

} // namespace tolm::bubble
