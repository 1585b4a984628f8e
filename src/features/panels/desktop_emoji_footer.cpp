/*
 * Lays out, paints and hit-tests one row of buttons that can be wider than the widget. The layout
 * is not stored: painting, highlight(), idAt() and the wheel compute it anew from section_, packs_
 * and the expansion, so they agree at any moment of an animation. setState() compares the marked
 * button before and after a change and calls retarget() when it differs, which moves scroll_,
 * left_ and width_ to their new values. Sizes are in app pixels; the interface scale is applied
 * where widget pixels come in or go out.
 */
#include "features/panels/desktop_emoji_footer.h"

#include "widgets/scaled_size.h"

#include "features/panels/desktop_emoji_model.h"
#include "widgets/animation_ticker.h"
#include "widgets/glyph_font.h"
#include "widgets/power_saving.h"
#include "widgets/theme/panels_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm::panels {

// The order is relied on: placeSubicons(), idAt() and painting use an index in this list as the
// place of the section inside the widened group.
const std::vector<QString>& emojiSectionIds() {
    static const std::vector<QString> ids = {QStringLiteral("smileys"), QStringLiteral("animals"),
                                             QStringLiteral("food"),    QStringLiteral("activity"),
                                             QStringLiteral("travel"),  QStringLiteral("objects"),
                                             QStringLiteral("symbols")};
    return ids;
}

char16_t footerIconData(const QString& id) {
    if (id == QLatin1String("recent")) return 0xE192;                               // access_time
    if (id == QLatin1String("smileys") || id == QLatin1String("all")) return 0xEA22;  // emoji_emotions
    if (id == QLatin1String("animals")) return 0xEA1C;                              // emoji_nature
    if (id == QLatin1String("food")) return 0xEA1B;                                 // emoji_food_beverage
    if (id == QLatin1String("activity")) return 0xEA23;                             // emoji_events
    if (id == QLatin1String("travel")) return 0xEA1F;                               // emoji_transportation
    if (id == QLatin1String("objects")) return 0xEA24;                              // emoji_objects
    return 0xEA1E;                                                                  // emoji_symbols
}

// The room left beside the other buttons, held between 165 and 210. With 7 buttons in 370 it is
// 370 + 30 - 210 = 190, which is then cut to 165.
double footerSubiconsWidth(int buttons, double width) {
    double g = std::clamp(width + 30 - 30.0 * buttons, 165.0, 210.0);
    // Below the full 210 the width becomes 165 or 195, that is 5.5 or 6.5 buttons of 30, so half a
    // button shows at the edge when the offset is 0.
    if (g < 210) g = 15 + 30 * std::floor((g - 15) / 30);
    return g;
}

// The row has a margin of 3 at both ends, hence the 6. For a width of 300, a row of 600 and a
// button of 30 at 270 the result is (540 + 6 + 30 - 300) / 2 = 138, which puts the button's centre
// at 150. The clamp stops at the ends of the row, and a row that fits gives 0.
double footerScrollFor(double width, double left, double rowWidth, double buttonWidth) {
    return std::clamp((2 * left + 6 + buttonWidth - width) / 2, 0.0, std::max(0.0, rowWidth + 6 - width));
}

namespace {

bool isSection(const QString& id) {
    const auto& ids = emojiSectionIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

FooterLayout desktopEmojiFooterLayout(double width, const std::optional<QString>& section,
                                      const std::vector<StickerPack>& packs, double expansion) {
    FooterLayout out;
    out.ids.push_back(QStringLiteral("recent"));
    if (!packs.empty()) out.ids.push_back(QStringLiteral("all"));
    else out.ids.insert(out.ids.end(), emojiSectionIds().begin(), emojiSectionIds().end());
    for (const StickerPack& pack : packs) out.ids.push_back(footerPackId(pack));
    const int n = int(out.ids.size());
    // Without packs the eight buttons share the width: 326 gives 40 each, and nothing is left to
    // scroll. With packs a button is 30 wide.
    const double single = packs.empty() ? (width - 6) / n : 30;
    const double group = footerSubiconsWidth(n, width);
    for (const QString& id : out.ids) {
        // Only the group button grows with the expansion: with a group of 210 it is 30 at 0, 120
        // at 0.5 and 210 at 1.
        const double w = id == QLatin1String("all") ? (group - 30) * expansion + 30 : single;
        out.widths.push_back(w);
        out.rowWidth += w;
    }
    if (section) {
        QString mark = *section;
        // With packs shown the sections have no buttons of their own, so the group's button marks
        // them. A section that is not in the row leaves current empty, and no highlight is drawn.
        if (!packs.empty() && isSection(mark)) mark = QStringLiteral("all");
        const auto it = std::find(out.ids.begin(), out.ids.end(), mark);
        if (it != out.ids.end()) out.current = int(it - out.ids.begin());
    }
    return out;
}

DesktopEmojiFooter::DesktopEmojiFooter(std::function<void(const QString&)> showSection, QWidget* parent)
    : QWidget(parent), showSection_(std::move(showSection)) {
    setObjectName(QStringLiteral("emoji-footer"));
    setScaledFixedHeight(this, kPanelsMetrics.desktopEmoji.footerHeight);
    setCursor(Qt::PointingHandCursor);
}

double DesktopEmojiFooter::appWidth() const { return width() / interfaceScaleOf(this); }

// Only the number of buttons matters here, and that does not depend on the expansion, so 0 does.
double DesktopEmojiFooter::groupWidth() const {
    return footerSubiconsWidth(int(desktopEmojiFooterLayout(appWidth(), section_, packs_, 0).ids.size()), appWidth());
}

// Compares buttons, not sections: with packs, going from food to travel stays on the group's
// button, so the icons inside it shift and the highlight keeps its place.
void DesktopEmojiFooter::setState(std::optional<QString> section, std::vector<StickerPack> packs) {
    // Taken before the members are overwritten; the count of packs and the comparison of sections
    // below have to precede the moves as well.
    const FooterLayout before = desktopEmojiFooterLayout(appWidth(), section_, packs_, expand_.value());
    const std::optional<QString> beforeButton =
        before.current ? std::optional(before.ids[std::size_t(*before.current)]) : std::nullopt;
    const std::size_t packsBefore = packs_.size();
    const bool sameSection = section == section_;
    section_ = std::move(section);
    packs_ = std::move(packs);
    const FooterLayout after = desktopEmojiFooterLayout(appWidth(), section_, packs_, expand_.value());
    const std::optional<QString> afterButton =
        after.current ? std::optional(after.ids[std::size_t(*after.current)]) : std::nullopt;
    if (beforeButton == afterButton && packsBefore == packs_.size()) {
        if (!sameSection) {
            placeSubicons();
            update();
        }
        return;
    }
    retarget(true);
}

// Centres the section's button inside the group as far as the seven allow. In a group of 165,
// index 3 gives (180 + 30 - 165) / 2 = 22.5, and index 6 is held at 45. A section outside the
// seven leaves the offset as it was, so the icons stay put while the group closes.
void DesktopEmojiFooter::placeSubicons() {
    if (!section_) return;
    const auto& ids = emojiSectionIds();
    const auto it = std::find(ids.begin(), ids.end(), *section_);
    if (it == ids.end()) return;
    const double g = groupWidth();
    const int i = int(it - ids.begin());
    subOffset_ = std::clamp((60.0 * i + 30 - g) / 2, 0.0, std::max(0.0, 210 - g));
}

void DesktopEmojiFooter::retarget(bool animate) {
    const FooterLayout now = desktopEmojiFooterLayout(appWidth(), section_, packs_, expand_.value());
    const bool grouped = now.current && now.ids[std::size_t(*now.current)] == QLatin1String("all");
    const double targetExpansion = grouped ? 1 : 0;
    AnimationTicker& ticker = AnimationTicker::of(this);
    // Power saving's chat motion off: the strip jumps to its new place.
    animate = animate && PowerSavingScope::chatMotionOf(this);
    // Without packs there is no group button to widen, so the value is set at once.
    if (animate && !packs_.empty()) expand_.animateTo(ticker, targetExpansion, [this] { update(); });
    else expand_.set(targetExpansion);
    placeSubicons();
    if (!now.current) {
        update();
        return;
    }
    // Measured at the final expansion, not the present one, so that the highlight heads for where
    // the button will be once the group has opened or closed.
    const FooterLayout target = desktopEmojiFooterLayout(appWidth(), section_, packs_, targetExpansion);
    double left = 0;
    for (int i = 0; i < *target.current; ++i) left += target.widths[std::size_t(i)];
    const double w = target.widths[std::size_t(*target.current)];
    // The move starts from the values now on screen, so one that interrupts another goes on from
    // midway without a jump.
    scrollFrom_ = scroll_;
    leftFrom_ = left_;
    widthFrom_ = width_;
    scrollTo_ = footerScrollFor(appWidth(), left, target.rowWidth, w);
    leftTo_ = left;
    widthTo_ = w;
    // The first placement jumps: there is no earlier place to slide from.
    if (animate && placed_) {
        move_.run(ticker, 0, 1, [this] {
            // The scroll follows the time evenly, while the highlight's edges are eased.
            const double t = move_.value();
            const double c = easeOutCubic(t);
            scroll_ = scrollFrom_ + (scrollTo_ - scrollFrom_) * t;
            left_ = leftFrom_ + (leftTo_ - leftFrom_) * c;
            width_ = widthFrom_ + (widthTo_ - widthFrom_) * c;
            update();
        });
    } else {
        move_.set(1);
        scroll_ = scrollTo_;
        left_ = leftTo_;
        width_ = widthTo_;
    }
    placed_ = true;
    update();
}

std::optional<QRectF> DesktopEmojiFooter::highlight() const {
    const FooterLayout now = desktopEmojiFooterLayout(appWidth(), section_, packs_, expand_.value());
    if (!now.current) return std::nullopt;
    double left = left_;
    double w = width_;
    // At rest the box is measured from the layout, so it keeps to its button while the group's
    // width is still changing.
    if (!move_.running()) {
        left = 0;
        for (int i = 0; i < *now.current; ++i) left += now.widths[std::size_t(i)];
        w = now.widths[std::size_t(*now.current)];
    }
    const double s = packs_.empty() ? (appWidth() - 6) / double(now.ids.size()) : 30;
    const double k = interfaceScaleOf(this);
    const double side = kPanelsMetrics.footer.highlight;
    // The box is narrower than its button by s - side, half of it on either side, and is turned
    // into window pixels.
    return QRectF(k * (3 - scroll_ + left + (s - side) / 2), k * 4, k * std::max(0.0, w - (s - side)), k * side);
}

std::optional<QString> DesktopEmojiFooter::idAt(QPointF windowPoint) const {
    const QPointF point = windowPoint / interfaceScaleOf(this);
    const FooterLayout now = desktopEmojiFooterLayout(appWidth(), section_, packs_, expand_.value());
    double x = 3 - scroll_;
    for (std::size_t i = 0; i < now.ids.size(); ++i) {
        const double w = now.widths[i];
        if (point.x() >= x && point.x() < x + w) {
            if (now.ids[i] != QLatin1String("all")) return now.ids[i];
            if (w <= 30) return QStringLiteral("smileys");
            // The widened group: its seven buttons, shifted by the offset.
            const int sub = int((point.x() - x + subOffset_ - 3) / 30);
            // A point 80 into the group at an offset of 22.5 gives 99.5 / 30, index 3, "activity".
            // The clamp keeps the index within the seven ids whatever the offset.
            return emojiSectionIds()[std::size_t(std::clamp(sub, 0, 6))];
        }
        x += w;
    }
    return std::nullopt;
}

void DesktopEmojiFooter::resizeEvent(QResizeEvent*) {
    // Measured now and once more when the pending events have run, both times without a slide,
    // since the old places belong to another width.
    QPointer<DesktopEmojiFooter> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->retarget(false);
    });
    retarget(false);
}

void DesktopEmojiFooter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const std::optional<QString> id = idAt(event->position())) showSection_(*id);
}

void DesktopEmojiFooter::wheelEvent(QWheelEvent* event) {
    if (packs_.empty()) return;
    // A running move would write scroll_ again on its next tick and undo the wheel.
    move_.stop();
    // Touchpads report pixels. A mouse wheel reports eighths of a degree, so a notch of 120 counts
    // as 15.
    const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
    const FooterLayout now = desktopEmojiFooterLayout(appWidth(), section_, packs_, expand_.value());
    scroll_ = std::clamp(scroll_ + (d.x() != 0 ? d.x() : d.y()) / interfaceScaleOf(this), 0.0, std::max(0.0, now.rowWidth + 6 - appWidth()));
    update();
}

void DesktopEmojiFooter::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    // The strip is laid out in app pixels and drawn at the interface scale.
    const double scale = interfaceScaleOf(this);
    const double h = height() / scale;
    const std::optional<QRectF> shownBox = highlight();
    painter.scale(scale, scale);
    const FooterLayout now = desktopEmojiFooterLayout(appWidth(), section_, packs_, expand_.value());
    if (shownBox) {
        // highlight() answers in window pixels, but the painter is scaled already, so the scale is
        // taken out again.
        const QRectF box(shownBox->topLeft() / scale, shownBox->size() / scale);
        const double g = groupWidth();
        // How far the highlight has widened from one button to the group, as 0 to 1. At 120 in a
        // group of 210 it is 0.5, which gives a corner radius of 11, between 8 and 14.
        const double k = std::clamp((width_ - 30) / std::max(g - 30, 1.0), 0.0, 1.0);
        const double radius = 8 + 6 * (move_.running() ? k : (box.width() > 40 ? 1.0 : 0.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.panelTabPill);
        painter.drawRoundedRect(box, radius, radius);
    }
    double x = 3 - scroll_;
    const QString current = now.current ? now.ids[std::size_t(*now.current)] : QString();
    for (std::size_t i = 0; i < now.ids.size(); ++i) {
        const QString& id = now.ids[i];
        const double w = now.widths[i];
        if (id == QLatin1String("all") && w > 30) {
            painter.save();
            // Cuts off the icons that lie outside the group while it is narrower than seven
            // buttons.
            painter.setClipRect(QRectF(x + 3, 0, w - 6, h));
            for (std::size_t s = 0; s < emojiSectionIds().size(); ++s) {
                const QString& sub = emojiSectionIds()[s];
                const QRectF cell(x + 30.0 * double(s) - subOffset_, 0, 30, h);
                paintGlyph(painter, cell, static_cast<Glyph>(footerIconData(sub)),
                           section_ == sub ? theme.colors.panelIconActive : theme.colors.panelIcon, 20);
            }
            painter.restore();
        } else if (id.startsWith(QLatin1String("pack:"))) {
            // A pack's first sticker stands for it, as a picture of 24 with
            // corners of 8; while it loads or when it fails, its alt text.
            const StickerPack* pack = nullptr;
            for (const StickerPack& p : packs_)
                if (footerPackId(p) == id) pack = &p;
            if (!pack || pack->stickers.empty()) {
                // An empty pack still takes up its width, as it does in idAt(); otherwise the
                // buttons after it would be drawn away from where they are hit.
                x += w;
                continue;
            }
            const RecentCustomEmoji first = customEmojiOf(pack->stickers.front());
            const QRectF cell(x, 0, w, h);
            const QRectF picture(cell.center() - QPointF(12, 12), QSizeF(24, 24));
            painter.save();
            QPainterPath corners;
            corners.addRoundedRect(picture, 8, 8);
            painter.setClipPath(corners, Qt::IntersectClip);
            const bool drawn = paintPack && paintPack(painter, first, picture);
            painter.restore();
            // Drawn after the restore, so the picture's rounded clip does not cut the text.
            if (!drawn) {
                QFont font(QString::fromLatin1(kEmojiFamily));
                font.setPixelSize(18);
                painter.setFont(font);
                painter.setPen(theme.colors.text);
                painter.drawText(cell, Qt::AlignCenter, first.emoji.alt);
            }
        } else {
            const bool active = id == current && id != QLatin1String("all");
            paintGlyph(painter, QRectF(x, 0, w, h), static_cast<Glyph>(footerIconData(id)),
                       active ? theme.colors.panelIconActive : theme.colors.panelIcon, 20);
        }
        x += w;
    }
}

} // namespace tolm::panels
