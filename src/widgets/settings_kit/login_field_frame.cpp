/*
 * Draws an outlined input frame whose label sits in a gap of the top border, around a content
 * widget that callers fill. The look is not stored: look() derives it at each paint from the
 * current focus, the refused flag and the theme. So a change of focus or of the flag only has to
 * trigger a repaint.
 */
#include "widgets/settings_kit/login_field_frame.h"

#include "widgets/theme/settings_kit_metrics.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tolm::accounts {

LoginFieldLook loginFieldDecoration(const Theme& theme, bool focused, bool refused) {
    const auto& c = theme.colors;
    LoginFieldLook look;
    // The width follows the focus alone and a refusal overrides just the colours: a focused,
    // refused field has a 2 px danger border.
    look.borderWidth = focused ? 2 : 1;
    if (refused) {
        look.border = c.danger;
        look.label = c.danger;
    } else {
        look.border = focused ? c.accent : c.outline;
        look.label = focused ? c.accent : c.textSecondary;
    }
    return look;
}

LoginFieldFrame::LoginFieldFrame(QString label, QWidget* parent) : QWidget(parent), label_(std::move(label)) {
    setObjectName(QStringLiteral("login-field"));
    setFixedHeight(kSettingsKitMetrics.loginFieldHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("login-field-content"));
    // Its focused look follows the focus of what it holds.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The signal reports focus changes of the whole application, so those that don't touch a
        // descendant are skipped.
        if ((old && isAncestorOf(old)) || (now && isAncestorOf(now))) update();
    });
}

QSize LoginFieldFrame::sizeHint() const { return {320, kSettingsKitMetrics.loginFieldHeight}; }

void LoginFieldFrame::setRefused(bool refused) {
    refused_ = refused;
    update();
}

bool LoginFieldFrame::focusInside() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus);
}

LoginFieldLook LoginFieldFrame::look() const { return loginFieldDecoration(Theme::of(this), focusInside(), refused_); }

void LoginFieldFrame::resizeEvent(QResizeEvent*) {
    const int borderTop = static_cast<int>(kSettingsKitMetrics.loginBorderTop);
    // The content ends 2 px above the bottom and starts 2 px below the border's top edge, clear of
    // the focused 2 px border.
    content_->setGeometry(16, borderTop + 2, std::max(0, width() - 32),
                          kSettingsKitMetrics.loginFieldHeight - borderTop - 4);
}

void LoginFieldFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const LoginFieldLook l = look();
    const TextStyle& labelStyle = theme.text.rowSubtitle;
    const QFont font = labelStyle.font();
    const QFontMetricsF metrics(font);
    const double labelWidth = metrics.horizontalAdvance(label_);
    const double borderTop = kSettingsKitMetrics.loginBorderTop;
    // The box is 8 wider than the text, which is centred in it, so the label starts at 12 + 4 =
    // 16, in line with the content.
    const QRectF labelBox(12, borderTop - labelStyle.lineHeight() / 2, labelWidth + 8, labelStyle.lineHeight());
    // A pen paints half its width on either side of the path; the inset keeps the outer half
    // inside the widget.
    const double half = l.borderWidth / 2;
    const QRectF border = QRectF(rect()).adjusted(half, borderTop + half, -half, -half);
    p.setRenderHint(QPainter::Antialiasing);
    // The border leaves a gap where the label floats on it.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath gap;
    gap.addRect(labelBox);
    p.setClipPath(outside.subtracted(gap));
    p.setPen(QPen(l.border, l.borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(border, 8, 8);
    // The label lies in the area just clipped out and would not show with the clip still set.
    p.setClipping(false);
    p.setFont(font);
    p.setPen(l.label);
    p.drawText(labelBox, Qt::AlignCenter | Qt::TextSingleLine, label_);
}

} // namespace tolm::accounts
