/*
 * Draws a button as a glass pill and turns its clicks into one of two callbacks. The text comes
 * from shownText(), which prefers the caller's label to the mute texts, and the setters and
 * language changes copy it into the button's own text. Painting is done wholly here, so that copy
 * is not what appears on screen. A tap changes no state: the owner reacts to the callback and
 * calls setMuted() to show the new one.
 */
#include "features/conversation/read_only_bar.h"

#include "l10n/app_localizations.h"
#include "widgets/panels.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tolm {

ReadOnlyBar::ReadOnlyBar(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("read-only-bar"));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    // The same sum as in sizeHint(); the two must change together.
    setFixedHeight(kConversationMetrics.readOnlyBar.above + kConversationMetrics.readOnlyBar.height + kConversationMetrics.readOnlyBar.below);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, &ReadOnlyBar::tapped);
    setText(shownText());
}

void ReadOnlyBar::setMuted(bool muted) {
    muted_ = muted;
    setText(shownText());
    update();
}

// An empty optional brings the mute texts back, while an empty string counts as a label and shows
// nothing.
void ReadOnlyBar::setLabel(std::optional<QString> label) {
    label_ = std::move(label);
    setText(shownText());
    update();
}

QString ReadOnlyBar::shownText() const {
    if (label_) return *label_;
    return AppLocalizations::of(this).text(muted_ ? "readOnlyUnmute" : "readOnlyMute");
}

// The side margin is taken off twice: with 7 px sides a 360 px wide widget gets a 346 px bar.
QRectF ReadOnlyBar::barRect() const { return QRectF(kConversationMetrics.readOnlyBar.side, kConversationMetrics.readOnlyBar.above, width() - 2 * kConversationMetrics.readOnlyBar.side, kConversationMetrics.readOnlyBar.height); }

QSize ReadOnlyBar::sizeHint() const { return QSize(200, kConversationMetrics.readOnlyBar.above + kConversationMetrics.readOnlyBar.height + kConversationMetrics.readOnlyBar.below); }

void ReadOnlyBar::tapped() {
    // onTap takes the whole tap, so onMutedChange is not called while it is set.
    if (onTap) {
        onTap();
        return;
    }
    if (onMutedChange) onMutedChange(!muted_);
}

void ReadOnlyBar::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Looks the mute text up in the new language; a caller's label stays as given until setLabel()
    // is called again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) setText(shownText());
}

void ReadOnlyBar::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    paintGlassPanel(p, bar, kConversationMetrics.readOnlyBar.height / 2.0, theme.colors.inputBar, theme, false);
    if (isDown() || underMouse()) {
        QPainterPath pill;
        // Same rectangle and radius as the panel, so the hover and press tint does not spill past
        // the round ends.
        pill.addRoundedRect(bar, kConversationMetrics.readOnlyBar.height / 2.0, kConversationMetrics.readOnlyBar.height / 2.0);
        p.fillPath(pill, theme.colors.dialogButtonOverlay);
    }
    QFont font = theme.text.dialogButton.font();
    p.setFont(font);
    p.setPen(theme.colors.accentText);
    const QFontMetricsF metrics(font);
    const QRectF room = bar.adjusted(16, 0, -16, 0);
    // A long label takes two lines before it is cut.
    if (metrics.horizontalAdvance(shownText()) > room.width() &&
        metrics.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, shownText()).height() <= room.height()) {
        p.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, shownText());
        return;
    }
    // The 32 is the 16 px kept free on both sides in room; a text that fits comes back from
    // elidedText unchanged.
    p.drawText(bar, Qt::AlignCenter, metrics.elidedText(shownText(), Qt::ElideRight, bar.width() - 32));
}

} // namespace tolm
