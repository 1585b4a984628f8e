/*
 * Lays out and paints the centred texts of a login page: a title line with a wrapped, partly bold
 * subtitle, and a wrapped error text. Both widgets measure and paint through layOut(), which
 * stacks the lines at the line height of the theme's style. The subtitle first passes through
 * boldMarked(), whose pieces are joined again without their markers, for measuring as for
 * painting. A setter whose text can change the height also calls updateGeometry().
 */
#include "widgets/settings_kit/login_texts.h"

#include "widgets/settings_kit/kit_drawing.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace tolm::accounts {

namespace {

using kit::ceilPx;

// The centred, wrapped lines of a text with formats, laid out at width.
struct Paragraph {
    // Held by pointer because a QTextLayout can't be copied, while the paragraph is returned by
    // value.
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
        // The width comes first: it decides which characters the line holds and thereby its
        // height, which the next step reads.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    made.layout->endLayout();
    made.height = y;
    return made;
}

} // namespace

// "a **b** c" gives "a ", bold "b" and " c". "**b**" splits into "", "b" and "", and the b stays
// bold because its position is still 1. A marker without a partner makes the rest bold.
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
    // The title is one elided line whatever its length, so the height stays and a repaint is
    // enough.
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
    // A subtitle that is empty or holds only markers counts as 0, so heightForWidth() leaves out
    // the gap too.
    if (plain.isEmpty()) return 0;
    return layOut(plain, style.font(), {}, width, style.lineHeight()).height;
}

int LoginHeader::heightForWidth(int width) const {
    const Theme& theme = Theme::of(this);
    const double sub = subtitleHeight(std::max(1, width));
    return ceilPx(theme.text.loginTitle.lineHeight() + (sub > 0 ? kSettingsKitMetrics.loginTitleGap + sub : 0));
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
            // The piece starts where the joined text ends so far, so this must run before the
            // append: in "a **b** c" the range is start 2, length 1.
            formats.append({static_cast<int>(plain.size()), static_cast<int>(piece.text.size()), medium});
        }
        plain += piece.text;
    }
    if (plain.isEmpty()) return;
    const Paragraph para = layOut(plain, subStyle.font(), formats, width(), subStyle.lineHeight());
    // The formats set just the weight, so marked and plain pieces both take this pen's colour.
    p.setPen(theme.colors.textSecondary);
    para.layout->draw(&p, QPointF(0, titleStyle.lineHeight() + kSettingsKitMetrics.loginTitleGap));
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
    // The width is at least 1 here, so a layout that asks with 0 still gets lines to count.
    return ceilPx(layOut(text_, style.font(), {}, std::max(1, width), style.lineHeight()).height);
}

QSize LoginError::sizeHint() const { return {320, heightForWidth(320)}; }

void LoginError::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const TextStyle& style = theme.text.rowSubtitle;
    // Same font, wrapping and line height as in heightForWidth(), so the text fills the height
    // reported for this width.
    const Paragraph para = layOut(text_, style.font(), {}, width(), style.lineHeight());
    p.setPen(theme.colors.danger);
    para.layout->draw(&p, QPointF(0, 0));
}

} // namespace tolm::accounts
