/*
 * Draws the network badge, verified rosette, unread pill and check marks as vector shapes, with
 * proportions taken from the box or a design size. The free paint functions do the drawing, and
 * the widgets fix their own size, then call them from paintEvent with the current theme. For the
 * unread pill, unreadBadgeSize() decides both whether anything is shown and how wide it is, so
 * layout and painting agree. The public paint functions save and restore the painter, while the
 * glyph helpers change its pen and brush freely.
 */
#include "widgets/badges.h"

#include "l10n/app_localizations.h"
#include "widgets/texts/chat_text.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tolm {

// The values are height, padding and radius. The radius may exceed half the height, as 11.5 does
// against 10.335 here; painting clamps it.
const BadgeSize BadgeSize::chat{20.67, 6.33, 11.5};
const BadgeSize BadgeSize::filter{17.33, 5.0, 8.67};
const BadgeSize BadgeSize::nav{16.0, 4.0, 8.0};
const BadgeSize BadgeSize::desktop{19.0, 5.0, 9.5};

namespace {

// The points are fractions of the square around the disc: with r = 10, (0.20, 0.50) lies 6 left of
// the centre. The fill comes from the brush the caller has set.
void paintTelegramGlyph(QPainter& p, QPointF c, double r) {
    const QPointF corner = c - QPointF(r, r);
    const double side = 2 * r;
    const QPointF points[] = {{0.20, 0.50}, {0.78, 0.27}, {0.67, 0.75}, {0.49, 0.64}, {0.43, 0.74}, {0.41, 0.60}};
    QPolygonF plane;
    for (const auto& pt : points) plane << corner + pt * side;
    p.drawPolygon(plane);
}

void paintWhatsAppGlyph(QPainter& p, QPointF c, double r, const QColor& glyph) {
    const double a = 0.62 * r;
    QPen pen(glyph, 0.14 * r, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, a, a);
    QPainterPath tail;
    tail.moveTo(c + QPointF(-0.62 * a, 0.78 * a));
    tail.lineTo(c + QPointF(-0.95 * a, 0.98 * a));
    tail.lineTo(c + QPointF(-0.86 * a, 0.56 * a));
    p.drawPath(tail);
    // The handset has its own square of side 1.5a centred on c, and at() maps fractions of it to
    // painter coordinates, so the shape scales with the outline circle.
    const double h = 1.5 * a;
    const QPointF o = c - QPointF(h / 2, h / 2);
    auto at = [&](double x, double y) { return o + QPointF(x * h, y * h); };
    QPainterPath handset;
    handset.moveTo(at(0.22, 0.30));
    handset.quadTo(at(0.24, 0.20), at(0.34, 0.18));
    handset.lineTo(at(0.42, 0.30));
    handset.lineTo(at(0.36, 0.38));
    handset.quadTo(at(0.44, 0.54), at(0.60, 0.62));
    handset.lineTo(at(0.68, 0.56));
    handset.lineTo(at(0.80, 0.64));
    handset.quadTo(at(0.78, 0.74), at(0.68, 0.78));
    handset.quadTo(at(0.28, 0.70), at(0.22, 0.30));
    handset.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    p.drawPath(handset);
}

void paintInstagramGlyph(QPainter& p, QPointF c, double r, const QColor& glyph) {
    const double w = 1.12 * r;
    const double pen = 0.13 * r;
    p.setPen(QPen(glyph, pen));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - w / 2, c.y() - w / 2, w, w), 0.3 * w, 0.3 * w);
    p.drawEllipse(c, 0.23 * w, 0.23 * w);
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    p.drawEllipse(c + QPointF(0.27 * w, -0.27 * w), 0.6 * pen, 0.6 * pen);
}

} // namespace

void paintNetworkBadge(QPainter& p, const QRectF& box, ChatNetwork network, const Theme& theme,
                       std::optional<QColor> ring) {
    const auto& c = theme.colors;
    // Telegram's colours are the default, matching the default branch of the switch below, so a
    // network without its own case still gets a full badge.
    QColor fill = c.telegramBadge, glyph = c.onTelegramBadge;
    if (network == ChatNetwork::whatsapp) fill = c.whatsappBadge, glyph = c.onWhatsappBadge;
    if (network == ChatNetwork::instagram) fill = c.instagramBadge, glyph = c.onInstagramBadge;
    const double m = std::min(box.width(), box.height());
    const QPointF centre = box.center();
    // The inner disc leaves a ring of 0.11 m showing: a 20-pixel box gives an outer radius of 10
    // and an inner one of 7.8.
    const double r = m / 2 - 0.11 * m;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ring.value_or(c.background));
    p.drawEllipse(centre, m / 2, m / 2);
    p.setBrush(fill);
    p.drawEllipse(centre, r, r);
    // The Telegram glyph relies on this brush and on the absent pen; the other two set their own.
    p.setBrush(glyph);
    switch (network) {
    case ChatNetwork::whatsapp: paintWhatsAppGlyph(p, centre, r, glyph); break;
    case ChatNetwork::instagram: paintInstagramGlyph(p, centre, r, glyph); break;
    default: paintTelegramGlyph(p, centre, r); break;
    }
    p.restore();
}

QString networkBadgeLabel(const AppLocalizations& l10n, ChatNetwork network) {
    if (network == ChatNetwork::telegram) return l10n.text("networkBadgeTelegram");
    // A network with no label yields the text with an empty label.
    return l10n.textWith("networkBadge", {{"label", networkLabel(network).value_or(QString())}});
}

void paintVerifiedRosette(QPainter& p, const QRectF& box, const QColor& fill, const QColor& tick) {
    const double m = std::min(box.width(), box.height());
    const QPointF c = box.center();
    QPolygonF rosette;
    for (int i = 0; i <= 144; ++i) {
        const double t = 2 * std::numbers::pi * i / 144;
        // The radius swings between 0.82 and 1.00 of m / 2, eight times per turn, which makes
        // eight lobes that stay within the box. The 144 steps give each lobe 18 segments.
        const double rho = 0.91 * m / 2 + 0.09 * m / 2 * std::cos(8 * t);
        // The quarter turn back puts a lobe's peak at the top, since t = 0 has the largest radius.
        const double a = t - std::numbers::pi / 2;
        rosette << c + QPointF(rho * std::cos(a), rho * std::sin(a));
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(rosette);
    // The tick is laid out in fractions of the centred square, not of box, so it stays in place
    // when box isn't square.
    const QPointF o = c - QPointF(m / 2, m / 2);
    QPainterPath mark;
    mark.moveTo(o + QPointF(0.29, 0.52) * m);
    mark.lineTo(o + QPointF(0.44, 0.665) * m);
    mark.lineTo(o + QPointF(0.72, 0.37) * m);
    p.setPen(QPen(tick, 0.12 * m, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.restore();
}

QString verifiedBadgeLabel(const AppLocalizations& l10n, bool serviceAccount) {
    return l10n.text(serviceAccount ? "verifiedOfficial" : "verifiedAccount");
}

namespace {

const TextStyle& badgeStyle(const UnreadBadgeLook& look, const Theme& theme) {
    // Sizes compare by all their measures, so a custom size, like the desktop one, falls through
    // to the general badge style.
    if (look.size == BadgeSize::filter) return theme.text.filterBadge;
    if (look.size == BadgeSize::nav) return theme.text.navBadge;
    return theme.text.badge;
}

QString badgeText(const UnreadBadgeLook& look) {
    // A chat marked unread without a count gets a pill with no number.
    return look.count >= 1 ? QString::number(look.count) : QString();
}

} // namespace

QColor unreadBadgeFill(const UnreadBadgeLook& look, const Theme& theme) {
    // An explicit colour wins over everything; muted matters only for sizes other than filter and
    // nav.
    if (look.color) return *look.color;
    if (look.size == BadgeSize::filter) return theme.colors.filterTabSelected;
    if (look.size == BadgeSize::nav) return theme.colors.accent;
    return look.muted ? theme.colors.pinMark : theme.colors.mentionBadge;
}

QSizeF unreadBadgeSize(const UnreadBadgeLook& look, const Theme& theme) {
    if (look.count < 1 && !look.markedUnread) return {};
    const QString text = badgeText(look);
    const QFontMetricsF metrics(badgeStyle(look, theme).font());
    const double k = look.scale;
    // At scale 1 a chat badge with text 7 wide needs 7 + 12.66 = 19.66, so it keeps the least
    // width of 20.67 and is round; text 20 wide gives 32.66.
    const double width = std::max(look.size.height * k, metrics.horizontalAdvance(text) + 2 * look.size.padding * k);
    return {width, look.size.height * k};
}

void paintUnreadBadge(QPainter& p, const QPointF& origin, const UnreadBadgeLook& look, const Theme& theme) {
    const QSizeF size = unreadBadgeSize(look, theme);
    if (size.isEmpty()) return;
    const QRectF pill(origin, size);
    // Capped at half the height so that a one-digit badge becomes a circle.
    const double radius = std::min(look.size.radius, look.size.height / 2) * look.scale;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (look.borderColor) {
        // The border lies outside the pill's edge.
        p.setPen(Qt::NoPen);
        p.setBrush(*look.borderColor);
        const double ring = 1.33 * look.scale;
        // A larger pill is painted underneath and the badge covers its middle. Adding the ring to
        // the radius keeps the border even round the corners. unreadBadgeSize() doesn't count this
        // ring, so callers must leave room for it.
        p.drawRoundedRect(pill.adjusted(-ring, -ring, ring, ring), radius + ring, radius + ring);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(unreadBadgeFill(look, theme));
    p.drawRoundedRect(pill, radius, radius);
    const TextStyle& style = badgeStyle(look, theme);
    p.setFont(style.font());
    p.setPen(look.textColor.value_or(style.colorOr(theme.colors.onBadge)));
    p.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, badgeText(look));
    p.restore();
}

// At size 14 this gives 19.5 x 12.
QSizeF doubleCheckSize(double size) { return {size + 5.5 * size / 14, std::min(size, 12.0)}; }

void paintChecks(QPainter& p, const QRectF& box, double s, const QColor& color, bool twoTicks) {
    const double u = s / 14;
    // In units of u the width is half the pen, 0.85, plus the short arm 3.6, the long arm 7.7 and
    // another 0.85, which makes 13; the second tick adds its shift of 5.5.
    const double drawing = (twoTicks ? 18.5 : 13.0) * u;
    // v is the bottom corner of the first tick, from which both arms are measured. With s = 14 in
    // a box 12 high, v lies about 9.23 below the top, and the strokes reach from about 0.08 to
    // 10.08.
    const QPointF v(box.left() + (box.width() - drawing) / 2 + 0.85 * u + 3.6 * u,
                    box.top() + (box.height() - s) / 2 + s * 19 / 24 - 0.85 * u);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.7 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath first;
    first.moveTo(v + QPointF(-3.6 * u, -3.6 * u));
    first.lineTo(v);
    first.lineTo(v + QPointF(7.7 * u, -8.3 * u));
    p.drawPath(first);
    if (twoTicks) {
        // The second tick's short arm stops 2.2 u short of the first tick's
        // long arm, so it reads as tucked behind it.
        const QPointF w = v + QPointF(5.5 * u, 0);
        const double armLength = std::hypot(7.7, 8.3);
        // A point q left of and above w is (5.5 * 8.3 - 16q) / armLength from the long arm.
        // Setting that to 2.2 gives q of about 1.30, or a length g of 1.83 along the diagonal,
        // against 3.6 each way for the first tick.
        const double g = std::max(0.0, (5.5 * 8.3 - 2.2 * armLength) / (16 / std::numbers::sqrt2)) * u;
        QPainterPath second;
        second.moveTo(w + QPointF(-g / std::numbers::sqrt2, -g / std::numbers::sqrt2));
        second.lineTo(w);
        second.lineTo(w + QPointF(7.7 * u, -8.3 * u));
        p.drawPath(second);
    }
    p.restore();
}

NetworkBadge::NetworkBadge(ChatNetwork network, double size, std::optional<QColor> ring, QWidget* parent)
    : QWidget(parent), network_(network), ring_(std::move(ring)) {
    setObjectName(chatNetworkName(network) + QStringLiteral("-badge"));
    // Rounded up so a fractional size isn't cut off; painting centres the badge in the whole-pixel
    // box.
    setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
    setAccessibleName(networkBadgeLabel(AppLocalizations::of(this), network));
}

void NetworkBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintNetworkBadge(p, rect(), network_, Theme::of(this), ring_);
}

VerifiedBadge::VerifiedBadge(double size, const QString& label, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("verified-badge"));
    setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
    setAccessibleName(label);
}

void VerifiedBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    paintVerifiedRosette(p, rect(), theme.colors.accent, theme.colors.onAccent);
}

UnreadBadge::UnreadBadge(UnreadBadgeLook look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
    setObjectName(QStringLiteral("unread-badge"));
    // Called for its sizing: the widget needs its fixed size from the start. The argument is a
    // copy, so setLook() doesn't move look_ into itself.
    setLook(look_);
}

void UnreadBadge::setLook(UnreadBadgeLook look) {
    look_ = std::move(look);
    const QSizeF s = unreadBadgeSize(look_, Theme::of(this));
    // With nothing to show the size is 0 x 0, so the widget takes no room of its own.
    setFixedSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
    update();
}

// The fixed size set by setLook() is also the preferred one.
QSize UnreadBadge::sizeHint() const { return size(); }

void UnreadBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintUnreadBadge(p, QPointF(0, 0), look_, Theme::of(this));
}

DoubleCheck::DoubleCheck(double size, std::optional<QColor> color, bool twoTicks, QWidget* parent)
    : QWidget(parent), size_(size), color_(std::move(color)), twoTicks_(twoTicks) {
    setObjectName(QStringLiteral("double-check"));
    const QSizeF box = twoTicks ? doubleCheckSize(size) : QSizeF(size, std::min(size, 12.0));
    setFixedSize(static_cast<int>(std::ceil(box.width())), static_cast<int>(std::ceil(box.height())));
}

void DoubleCheck::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The theme colour is looked up at paint time, so a repaint picks up a changed theme.
    paintChecks(p, rect(), size_, color_.value_or(Theme::of(this).colors.chatCheck), twoTicks_);
}

} // namespace tolm
