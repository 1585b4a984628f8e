/*
 * A button whose look is entirely the caller's: paintEvent hands the painter and the full square
 * to the face, while QAbstractButton handles the clicks.
 */
#include "features/stories/story_round_button.h"

#include "widgets/theme/story_overlay_metrics.h"

#include <QPainter>

namespace tolm {

StoryRoundButton::StoryRoundButton(const QString& key, const QString& label, Face face, QWidget* parent)
    : QAbstractButton(parent), face_(std::move(face)) {
    setObjectName(key);
    setLabel(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    const int side = static_cast<int>(kStoryOverlayMetrics.reply.button);
    resize(side, side);
}

void StoryRoundButton::setFace(Face face) {
    // The face is only called while painting, so a new one needs a repaint to show.
    face_ = std::move(face);
    update();
}

void StoryRoundButton::setLabel(const QString& label) {
    setAccessibleName(label);
    setToolTip(label);
}

QSize StoryRoundButton::sizeHint() const {
    const int side = static_cast<int>(kStoryOverlayMetrics.reply.button);
    return {side, side};
}

void StoryRoundButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a face nothing is drawn, yet the button still takes clicks.
    if (face_) face_(p, QRectF(rect()));
}

} // namespace tolm
