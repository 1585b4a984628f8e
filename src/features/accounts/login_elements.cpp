#include "features/accounts/login_elements.h"

#include "widgets/animation_ticker.h"
#include "widgets/settings_kit.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace tolm::accounts {

namespace {

int ceilPx(double v) { return static_cast<int>(std::ceil(v)); }

// The centred, wrapped lines of a text with formats, laid out at width.
struct Paragraph {
    std::unique_ptr<QTextLayout> layout;
    double height = 0;
};

Paragraph layOut(const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& formats,
                 double width, double lineHeight) {
    Paragraph made;
    made.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    made.layout->setTextOption(option);
    made.layout->setFormats(formats);
    made.layout->beginLayout();
    double y = 0;
    for (QTextLine line = made.layout->createLine(); line.isValid(); line = made.layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    made.layout->endLayout();
    made.height = y;
    return made;
}

constexpr double kTitleGap = 8;

} // namespace

std::vector<MarkedPiece> boldMarked(const QString& text) {
    std::vector<MarkedPiece> pieces;
    const QStringList parts = text.split(QStringLiteral("**"));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Odd positions count before empty pieces are dropped.
        if (!parts[i].isEmpty()) pieces.push_back({parts[i], i % 2 == 1});
    }
    return pieces;
}

LoginHeader::LoginHeader(QString title, QString subtitle, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)) {
    setObjectName(QStringLiteral("login-header"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LoginHeader::setTitle(const QString& title) {
    title_ = title;
    update();
}

void LoginHeader::setSubtitle(const QString& subtitle) {
    subtitle_ = subtitle;
    updateGeometry();
    update();
}

double LoginHeader::subtitleHeight(double width) const {
    const TextStyle& style = Theme::of(this).text.body;
    QString plain;
    for (const MarkedPiece& piece : boldMarked(subtitle_)) plain += piece.text;
    if (plain.isEmpty()) return 0;
    return layOut(plain, style.font(), {}, width, style.lineHeight()).height;
}

int LoginHeader::heightForWidth(int width) const {
    const Theme& theme = Theme::of(this);
    const double sub = subtitleHeight(std::max(1, width));
    return ceilPx(theme.text.loginTitle.lineHeight() + (sub > 0 ? kTitleGap + sub : 0));
}

QSize LoginHeader::sizeHint() const { return {320, heightForWidth(320)}; }

void LoginHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const TextStyle& titleStyle = theme.text.loginTitle;
    p.setFont(titleStyle.font());
    p.setPen(titleStyle.colorOr(theme.colors.text));
    const QRectF titleBox(0, 0, width(), titleStyle.lineHeight());
    p.drawText(titleBox, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetricsF(titleStyle.font()).elidedText(title_, Qt::ElideRight, width()));
    const TextStyle& subStyle = theme.text.body;
    QString plain;
    QList<QTextLayout::FormatRange> formats;
    for (const MarkedPiece& piece : boldMarked(subtitle_)) {
        if (piece.bold) {
            QTextCharFormat medium;
            medium.setFontWeight(500);
            formats.append({static_cast<int>(plain.size()), static_cast<int>(piece.text.size()), medium});
        }
        plain += piece.text;
    }
    if (plain.isEmpty()) return;
    const Paragraph para = layOut(plain, subStyle.font(), formats, width(), subStyle.lineHeight());
    p.setPen(theme.colors.textSecondary);
    para.layout->draw(&p, QPointF(0, titleStyle.lineHeight() + kTitleGap));
}

LoginError::LoginError(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("telegram-login-error"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text_);
}

void LoginError::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

int LoginError::heightForWidth(int width) const {
    const TextStyle& style = Theme::of(this).text.rowSubtitle;
    return ceilPx(layOut(text_, style.font(), {}, std::max(1, width), style.lineHeight()).height);
}

QSize LoginError::sizeHint() const { return {320, heightForWidth(320)}; }

void LoginError::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const TextStyle& style = theme.text.rowSubtitle;
    const Paragraph para = layOut(text_, style.font(), {}, width(), style.lineHeight());
    p.setPen(theme.colors.danger);
    para.layout->draw(&p, QPointF(0, 0));
}

Shake::Shake(int shakeCount, QWidget* child, QWidget* parent)
    : QWidget(parent), count_(shakeCount), child_(child) {
    setObjectName(QStringLiteral("shake"));
    child_->setParent(this);
    setSizePolicy(child_->sizePolicy());
}

Shake::~Shake() = default;

double Shake::offsetAt(double t) {
    if (t <= 0 || t >= 1) return 0;
    return 10 * std::sin(6 * std::numbers::pi * t) * (1 - t);
}

double Shake::offset() const { return offsetAt(elapsed_ / kDurationMs); }

void Shake::setShakeCount(int count) {
    if (count == count_) return;
    count_ = count;
    // From the start each time, also while a shake still runs.
    elapsed_ = 0;
    if (!frames_.active()) frames_ = AnimationTicker::of(this).listen([this](double ms) { advance(std::min(ms, 17.0)); });
    place();
}

void Shake::advance(double ms) {
    elapsed_ = std::min(kDurationMs, elapsed_ + ms);
    if (elapsed_ >= kDurationMs) frames_.cancel();
    place();
}

void Shake::place() {
    child_->setGeometry(static_cast<int>(std::round(offset())), 0, width(), height());
}

void Shake::resizeEvent(QResizeEvent*) { place(); }

QSize Shake::sizeHint() const { return child_->sizeHint(); }
QSize Shake::minimumSizeHint() const { return child_->minimumSizeHint(); }
bool Shake::hasHeightForWidth() const { return child_->hasHeightForWidth(); }
int Shake::heightForWidth(int width) const { return child_->heightForWidth(width); }

LoginFieldLook loginFieldDecoration(const Theme& theme, bool focused, bool refused) {
    const auto& c = theme.colors;
    LoginFieldLook look;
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
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("login-field-content"));
    // Its focused look follows the focus of what it holds.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if ((old && isAncestorOf(old)) || (now && isAncestorOf(now))) update();
    });
}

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
    content_->setGeometry(16, static_cast<int>(kBorderTop) + 2, std::max(0, width() - 32),
                          kHeight - static_cast<int>(kBorderTop) - 4);
}

void LoginFieldFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const LoginFieldLook l = look();
    const TextStyle& labelStyle = theme.text.rowSubtitle;
    const QFont font = labelStyle.font();
    const QFontMetricsF metrics(font);
    const double labelWidth = metrics.horizontalAdvance(label_);
    const QRectF labelBox(12, kBorderTop - labelStyle.lineHeight() / 2, labelWidth + 8, labelStyle.lineHeight());
    const double half = l.borderWidth / 2;
    const QRectF border = QRectF(rect()).adjusted(half, kBorderTop + half, -half, -half);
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
    p.setClipping(false);
    p.setFont(font);
    p.setPen(l.label);
    p.drawText(labelBox, Qt::AlignCenter | Qt::TextSingleLine, label_);
}

} // namespace tolm::accounts
