/*
 * Lays out, paints and scrolls a row of tabs and turns mouse input into signals. A change of tabs,
 * edit mode, font or scale runs measure, which fills the widths that positions, hit tests and
 * painting are computed from, and then movePill, so the pill follows the new widths. Positions
 * start out in content coordinates, and tabRect shifts them by the scroll offset into widget
 * coordinates. The pill and the offset have separate animations, each driven by the ticker through
 * its own subscription. The strip doesn't change its tabs or choice on a click; it emits a request
 * and waits for the setters.
 */
#include "features/chat_list/filter_tabs.h"

#include "features/chat_list/chat_rows_view.h"

#include "widgets/animation_ticker.h"
#include "widgets/badges.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm::chatlist {

namespace {

// The strip's badge at the scale: its text style stays the strip's own.
UnreadBadgeLook filterBadgeLook(double k) {
    // The count is left for the caller to set, so measuring and painting start from the same look
    // and agree on the badge's size.
    UnreadBadgeLook look;
    look.size = BadgeSize::filter;
    look.scale = k;
    return look;
}

} // namespace

FilterTabs::FilterTabs(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("filter-tabs"));
    setMouseTracking(false);
    // The width is taken from the layout, however many tabs there are; what doesn't fit is reached
    // by scrolling.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setScaledFixedHeight(this, kChatListMetrics.filterTabs.height);
}

FilterTabs::~FilterTabs() = default;

double FilterTabs::scale() const { return interfaceScaleOf(this); }

QSize FilterTabs::sizeHint() const {
    return {static_cast<int>(std::ceil(contentWidth() + 30 * scale())), scaledPixels(this, kChatListMetrics.filterTabs.height)};
}

void FilterTabs::setTabs(std::vector<FolderTab> tabs) {
    if (tabs == tabs_) return;
    tabs_ = std::move(tabs);
    // The widths must be new before movePill, which reads the chosen tab's start and width from
    // them.
    measure();
    movePill();
    update();
}

void FilterTabs::setSelected(const QString& id) {
    if (id == selected_) return;
    selected_ = id;
    movePill();
    // If no tab has the new id, chosenIndex gives 0 and the first tab is brought into view.
    reveal(chosenIndex());
    update();
}

void FilterTabs::setEditing(bool editing, bool removable) {
    if (editing == editing_ && removable == removable_) return;
    editing_ = editing;
    removable_ = removable;
    // Edit mode changes the widths too, as a removable tab without a counter gets room for its
    // cross.
    measure();
    movePill();
    update();
}

void FilterTabs::setSlide(std::optional<QString> target, double progress) {
    // Compared before the move below. The strip scrolls to the target only when the target
    // changes; later progress steps of the same slide would otherwise start the scroll animation
    // over each time.
    const bool newTarget = target != slideTarget_;
    slideTarget_ = std::move(target);
    slideProgress_ = std::clamp(progress, 0.0, 1.0);
    if (newTarget && slideTarget_)
        for (std::size_t i = 0; i < tabs_.size(); ++i)
            if (tabs_[i].id == *slideTarget_) reveal(i);
    update();
}

void FilterTabs::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) remeasure();
    QWidget::changeEvent(event);
}

void FilterTabs::remeasure() {
    measure();
    // A new scale moves the pill at once, without a slide.
    placed_ = false;
    // A run still going would keep moving the pill toward a place measured at the old scale.
    pillRun_.cancel();
    movePill();
}

void FilterTabs::measureIfStale() {
    // Tabs given before the strip stood under its theme (a screen made before
    // it is placed) were measured in another font or scale.
    // A later change of scale or font comes as a style change.
    if (Theme::of(this).text.filterTab.font() != measuredFont_ || scale() != measuredScale_) remeasure();
}

void FilterTabs::measure() {
    const Theme& theme = Theme::of(this);
    measuredFont_ = theme.text.filterTab.font();
    const QFontMetricsF title(measuredFont_);
    const double k = scale();
    // The strip stays scrolled to the same place under a new scale, and at
    // its end when it was there.
    bool atEnd = false;
    if (k != measuredScale_) {
        const double was = measuredScale_;
        // This needs the old widths and the old scale, so it has to come before widths_ is cleared
        // and measuredScale_ is set.
        const double oldMax = std::max(0.0, contentWidth() + 2 * kChatListMetrics.filterTabs.ends * was - (width() - 2 * kChatListMetrics.filterTabs.panelInsetX * was));
        // Half a pixel of tolerance absorbs rounding: with an old maximum of 120, an offset of
        // 119.6 still counts as the end. A strip that had nothing to scroll is not at its end.
        atEnd = oldMax > 0 && offset_ >= oldMax - 0.5;
        offsetRun_.cancel();
        // The offset is in window pixels and grows with the scale: 40 at scale 1 becomes 50 at
        // 1.25. The running scroll is cancelled first, since its start and goal belong to the old
        // scale.
        offset_ *= k / was;
        measuredScale_ = k;
    }
    widths_.clear();
    for (const FolderTab& tab : tabs_) {
        double counter = 0;
        // A counter below 1 takes no room, just as paintEvent draws no badge for it.
        if (tab.counter >= 1) {
            UnreadBadgeLook look = filterBadgeLook(k);
            look.count = tab.counter;
            counter = unreadBadgeSize(look, theme).width() + kChatListMetrics.filterTabs.badgeGap * k;
        } else if (editing_ && removable_ && tab.id != kAllTab)
            counter = kChatListMetrics.filterTabs.removeWidth * k;
        const double padding = 2 * kChatListMetrics.filterTabs.tabPadding * k;
        widths_.push_back(title.horizontalAdvance(tab.title) + counter + padding);
    }
    // The clamp is needed even when the scale stayed, because fewer or narrower tabs lower the
    // maximum. It also asks for a repaint.
    setOffset(atEnd ? maxOffset() : offset_);
}

double FilterTabs::tabWidth(std::size_t index) const { return index < widths_.size() ? widths_[index] : 0; }

// Sums the widths before index. An index past the end gives the whole length, which is what
// contentWidth relies on.
double FilterTabs::tabStart(std::size_t index) const {
    double start = 0;
    for (std::size_t i = 0; i < index && i < widths_.size(); ++i) start += widths_[i];
    return start;
}

double FilterTabs::contentWidth() const { return tabStart(widths_.size()); }

std::size_t FilterTabs::chosenIndex() const {
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].id == selected_) return i;
    // Also returned for an empty strip, so callers that go on to index tabs_ must check that it
    // isn't empty.
    return 0;
}

double FilterTabs::maxOffset() const {
    const double k = scale();
    const double viewport = width() - 2 * kChatListMetrics.filterTabs.panelInsetX * k;
    // Content of 500 with both ends counted in, seen through a viewport of 320, can scroll by 180.
    // Content that fits gives 0, which other methods take to mean that there is nothing to scroll.
    return std::max(0.0, contentWidth() + 2 * kChatListMetrics.filterTabs.ends * k - viewport);
}

void FilterTabs::setOffset(double offset) {
    offset_ = std::clamp(offset, 0.0, maxOffset());
    update();
}

void FilterTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A wider strip has a smaller maximum, so the present offset is clamped again before a waiting
    // tab is brought into view.
    setOffset(offset_);
    revealPending();
}

QRectF FilterTabs::pillRect() const {
    if (tabs_.empty()) return {};
    double start = pillStart_, w = pillWidth_;
    std::optional<std::size_t> target;
    if (slideTarget_)
        for (std::size_t i = 0; i < tabs_.size(); ++i)
            if (tabs_[i].id == *slideTarget_) target = i;
    // A slide toward an id that isn't among the tabs leaves the pill at its own place.
    if (target && !editing_) {
        // Follows the page slide at once.
        const std::size_t c = chosenIndex();
        const double t = slideProgress_;
        // Both edges go straight from the chosen tab to the target. With starts 0 and 140, widths
        // 60 and 80, progress 0.25 and scale 1, the pill starts at 35 - 0.5 = 34.5 and is 65 + 1 =
        // 66 wide. At progress 0 this equals the resting place set in movePill, so a slide begins
        // without a jump.
        start = tabStart(c) + (tabStart(*target) - tabStart(c)) * t - 0.5 * scale();
        w = tabWidth(c) + (tabWidth(*target) - tabWidth(c)) * t + scale();
    }
    return {start, kChatListMetrics.filterTabs.pillTop * scale(), w, kChatListMetrics.filterTabs.pillHeight * scale()};
}

void FilterTabs::movePill() {
    if (tabs_.empty()) return;
    const std::size_t c = chosenIndex();
    const double k = scale();
    const double toStart = tabStart(c) - 0.5 * k, toWidth = tabWidth(c) + 1 * k;
    // The first placing, and a move while hidden, happen at once. The elapsed time is set to its
    // full length, so a run that is still listening finishes at its next tick.
    if (!placed_ || !isVisible()) {
        pillStart_ = pillToStart_ = toStart;
        pillWidth_ = pillToWidth_ = toWidth;
        pillElapsed_ = kChatListMetrics.filterTabs.motionMs;
        placed_ = true;
        return;
    }
    // The pill is already there or on its way; starting again would stretch the motion.
    if (toStart == pillToStart_ && toWidth == pillToWidth_) return;
    // The motion starts from where the pill is drawn now, so a new choice in the middle of a run
    // bends its path instead of jumping.
    pillFromStart_ = pillStart_;
    pillFromWidth_ = pillWidth_;
    pillToStart_ = toStart;
    pillToWidth_ = toWidth;
    pillElapsed_ = 0;
    pillRun_ = AnimationTicker::of(this).listen([this](double ms) {
        pillElapsed_ = std::min(kChatListMetrics.filterTabs.motionMs, pillElapsed_ + ms);
        const double t = quinticOut(pillElapsed_ / kChatListMetrics.filterTabs.motionMs);
        pillStart_ = pillFromStart_ + (pillToStart_ - pillFromStart_) * t;
        pillWidth_ = pillFromWidth_ + (pillToWidth_ - pillFromWidth_) * t;
        update();
        if (pillElapsed_ >= kChatListMetrics.filterTabs.motionMs) pillRun_.cancel();
    });
}

std::optional<double> FilterTabs::revealTarget(std::size_t index) const {
    if (tabs_.empty() || widths_.empty() || maxOffset() <= 0) return std::nullopt;
    // A remembered index may be past the end if the tabs became fewer in the meantime.
    index = std::min(index, tabs_.size() - 1);
    const double k = scale();
    const double viewport = width() - 2 * kChatListMetrics.filterTabs.panelInsetX * k;
    const double s = tabStart(index);
    // The tabs are drawn one end's width inside the panel. Counting both ends here leaves that
    // margin on the right, while scrolling to s leaves it on the left. For the last tab the result
    // is exactly maxOffset.
    const double e = s + tabWidth(index) + 2 * kChatListMetrics.filterTabs.ends * k;
    double target;
    if (s < offset_) target = s;
    else if (e > offset_ + viewport) target = e - viewport;
    else return std::nullopt;
    return std::clamp(target, 0.0, maxOffset());
}

void FilterTabs::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The reveal computes from the widths, so stale ones are replaced first.
    measureIfStale();
    revealPending();
}

void FilterTabs::revealPending() {
    if (!pendingReveal_ || !isVisible()) return;
    const std::size_t index = *pendingReveal_;
    pendingReveal_.reset();
    // Jumps without animation, as the strip is only just appearing or getting its width.
    if (const auto target = revealTarget(index)) setOffset(*target);
}

void FilterTabs::reveal(std::size_t index) {
    // A hidden strip has no width of its own yet (its layout gives it one):
    // the tab is brought into view once it shows.
    if (!isVisible()) {
        // Only the latest request is kept; an earlier one is overwritten.
        pendingReveal_ = index;
        return;
    }
    pendingReveal_.reset();
    const std::optional<double> found = revealTarget(index);
    if (!found) return;
    const double target = *found;
    offsetFrom_ = offset_;
    offsetTo_ = target;
    offsetElapsed_ = 0;
    offsetRun_ = AnimationTicker::of(this).listen([this](double ms) {
        offsetElapsed_ = std::min(kChatListMetrics.filterTabs.motionMs, offsetElapsed_ + ms);
        // setOffset clamps at every tick, so the scroll stays in range even if the maximum shrinks
        // during the run.
        setOffset(offsetFrom_ + (offsetTo_ - offsetFrom_) * quinticOut(offsetElapsed_ / kChatListMetrics.filterTabs.motionMs));
        if (offsetElapsed_ >= kChatListMetrics.filterTabs.motionMs) offsetRun_.cancel();
    });
}

QRectF FilterTabs::tabRect(std::size_t index) const {
    const double k = scale();
    // The height is the whole band, not the pill's, so a click just above or below the pill still
    // hits the tab.
    return {(kChatListMetrics.filterTabs.panelInsetX + kChatListMetrics.filterTabs.ends) * k - offset_ + tabStart(index), kChatListMetrics.filterTabs.panelInsetY * k, tabWidth(index), kChatListMetrics.filterTabs.band * k};
}

std::optional<QRectF> FilterTabs::removeRect(std::size_t index) const {
    // No cross outside edit mode, when removing is off, or on the "all" tab. Painting and clicks
    // both ask here, so what is drawn is what reacts.
    if (!editing_ || !removable_ || index >= tabs_.size() || tabs_[index].id == kAllTab) return std::nullopt;
    const QRectF box = tabRect(index);
    const double k = scale();
    const double side = BadgeSize::filter.height * k;
    const double end = box.right() - kChatListMetrics.filterTabs.tabPadding * k;
    // A square set against the tab's right padding: with a right edge of 200, padding 12 and side
    // 18, it spans 170 to 188.
    return QRectF(end - side, box.center().y() - side / 2, side, side);
}

std::optional<std::size_t> FilterTabs::tabAt(QPointF point) const {
    // Tabs scrolled out of the panel still have rectangles beyond its sides; without this check
    // their clipped parts would take clicks. On an edge shared by two tabs, the left one wins.
    if (!panelRect().contains(point)) return std::nullopt;
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabRect(i).contains(point)) return i;
    return std::nullopt;
}

QColor FilterTabs::textColor(std::size_t index) const {
    const Theme& theme = Theme::of(this);
    const QColor plain = theme.colors.filterTabText, chosen = theme.colors.filterTabSelected;
    const std::size_t c = chosenIndex();
    if (slideTarget_ && !editing_) {
        // The two tabs trade colours with the slide: at progress 0.3 the target is 30% of the way
        // to the chosen colour and the tab being left still has 70% of it. The others stay plain.
        if (tabs_[index].id == *slideTarget_) return lerpColor(plain, chosen, slideProgress_);
        if (index == c) return lerpColor(plain, chosen, 1 - slideProgress_);
        return plain;
    }
    if (index == c) return chosen;
    return plain;
}

QRectF FilterTabs::panelRect() const {
    const double k = scale();
    return {kChatListMetrics.filterTabs.panelInsetX * k, kChatListMetrics.filterTabs.panelInsetY * k, width() - 2 * kChatListMetrics.filterTabs.panelInsetX * k, kChatListMetrics.filterTabs.band * k};
}

void FilterTabs::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const double k = scale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.filterBar);
    p.drawRoundedRect(panel, kChatListMetrics.filterTabs.panelRadius * k, kChatListMetrics.filterTabs.panelRadius * k);
    // Set after the panel is drawn and before the tabs, so titles and pill are cut at the panel's
    // sides.
    p.setClipRect(panel);
    // The same shift as in tabRect; the two must stay equal, or the pill would drift from its
    // title.
    const double originX = (kChatListMetrics.filterTabs.panelInsetX + kChatListMetrics.filterTabs.ends) * k - offset_;
    const double pillRadius = kChatListMetrics.filterTabs.pillHeight / 2 * k;
    // The moving pill is painted before the titles, so that it lies beneath them. Edit mode draws
    // a still one in the loop instead, right at the chosen tab.
    if (!editing_ && !tabs_.empty()) {
        p.setBrush(theme.colors.filterTabPill);
        p.drawRoundedRect(pillRect().translated(originX, kChatListMetrics.filterTabs.panelInsetY * k), pillRadius, pillRadius);
    }
    const QFont titleFont = theme.text.filterTab.font();
    const QFontMetricsF title(titleFont);
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const FolderTab& tab = tabs_[i];
        const QRectF box = tabRect(i);
        if (box.right() < panel.left() || box.left() > panel.right()) continue;
        if (editing_ && i == chosenIndex()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.filterTabPill);
            const double h = kChatListMetrics.filterTabs.pillHeight * k;
            p.drawRoundedRect(QRectF(box.left(), box.center().y() - h / 2, box.width(), h), pillRadius, pillRadius);
        }
        const QColor color = textColor(i);
        const double titleWidth = title.horizontalAdvance(tab.title);
        double x = box.left() + kChatListMetrics.filterTabs.tabPadding * k;
        // Font and pen are set again for each tab, as the cross and the badge painted for the one
        // before may have changed them.
        p.setFont(titleFont);
        p.setPen(color);
        // drawText takes the baseline, not the top. With a centre of 20, a text height of 16 and
        // an ascent of 12, the baseline is at 20 - 8 + 12 = 24.
        p.drawText(QPointF(x, box.center().y() - title.height() / 2 + title.ascent()), tab.title);
        x += titleWidth + kChatListMetrics.filterTabs.badgeGap * k;
        // In edit mode the cross takes the place of the counter; a tab without a cross, such as
        // "all", keeps its counter.
        if (const auto cross = removeRect(i)) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            const double radius = BadgeSize::filter.radius * k;
            p.drawRoundedRect(*cross, radius, radius);
            p.setPen(QPen(theme.colors.onFilterBadge, 1.5 * k, Qt::SolidLine, Qt::RoundCap));
            const double in = 5.5 * k;
            const QRectF mark = cross->adjusted(in, in, -in, -in);
            p.drawLine(mark.topLeft(), mark.bottomRight());
            p.drawLine(mark.topRight(), mark.bottomLeft());
        } else if (tab.counter >= 1) {
            UnreadBadgeLook look = filterBadgeLook(k);
            look.count = tab.counter;
            look.muted = tab.counterMuted;
            look.color = tab.counterMuted ? theme.colors.pinMark : theme.colors.accent;
            look.textColor = theme.colors.onFilterBadge;
            paintUnreadBadge(p, QPointF(x, box.center().y() - BadgeSize::filter.height * k / 2), look, theme);
        }
    }
}

void FilterTabs::mousePressEvent(QMouseEvent* event) {
    press_.reset();
    // A left press counts only with no other button held. The offset at the press is kept, because
    // a drag is measured from there.
    if (event->buttons() == Qt::LeftButton) press_ = Press{event->position(), offset_, false};
    else if (event->button() == Qt::RightButton) press_ = Press{event->position(), offset_, false};
}

void FilterTabs::mouseMoveEvent(QMouseEvent* event) {
    // In edit mode a drag doesn't scroll: it carries a tab, and the release handles that.
    if (!press_ || editing_ || maxOffset() <= 0 || !(event->buttons() & Qt::LeftButton)) return;
    const double distance = event->position().x() - press_->at.x();
    // Small movements remain a click. Once past the threshold the drag goes on, even when the
    // pointer comes back near its start.
    if (!press_->dragging && std::abs(distance) <= kChatListMetrics.filterTabs.dragSlop) return;
    press_->dragging = true;
    // A reveal still running would pull the strip away from the pointer at its next tick.
    offsetRun_.cancel();
    // Uses the whole distance since the press, so steps don't add up errors: pressed at x 200 with
    // offset 50 and now at 170, the offset is 50 + 30 = 80.
    setOffset(press_->offset - distance);
}

void FilterTabs::mouseReleaseEvent(QMouseEvent* event) {
    if (!press_) return;
    const Press press = *press_;
    // Cleared before any signal goes out, so a handler finds no press in progress.
    press_.reset();
    // The end of a scroll must not also choose the tab under the pointer.
    if (press.dragging) return;
    const auto index = tabAt(event->position());
    const auto from = tabAt(press.at);
    if (editing_ && index && from && index != from && event->button() == Qt::LeftButton) {
        // A tab carried onto another's place; "all" stays first.
        if (tabs_[*from].id == kAllTab || tabs_[*index].id == kAllTab) return;
        std::vector<QString> ids;
        int oldAt = -1, newAt = -1;
        for (std::size_t i = 0; i < tabs_.size(); ++i) {
            if (tabs_[i].id == kAllTab) continue;
            // Positions are counted among the folders without "all". For the tabs all, a, b, c,
            // dropping a onto c gives oldAt 0 and newAt 2.
            if (i == *from) oldAt = static_cast<int>(ids.size());
            if (i == *index) newAt = static_cast<int>(ids.size());
            ids.push_back(tabs_[i].id);
        }
        Q_EMIT reorderRequested(movedPins(std::move(ids), oldAt, newAt));
        return;
    }
    // A click needs press and release on the same tab; moving off before the release calls it off.
    if (!index || from != index) return;
    const FolderTab& tab = tabs_[*index];
    if (event->button() == Qt::RightButton) {
        if (!editing_) {
            const QRect bounds = tabRect(*index).toAlignedRect();
            // Only the corner is mapped to the screen; the size is carried over as it is.
            Q_EMIT menuRequested(tab, QRect(mapToGlobal(bounds.topLeft()), bounds.size()));
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Tested before the choice of a tab, since the cross lies inside the tab's own box.
    if (const auto cross = removeRect(*index); cross && cross->contains(event->position())) {
        Q_EMIT removeRequested(tab.id);
        return;
    }
    if (!editing_) Q_EMIT selectRequested(tab.id);
}

void FilterTabs::wheelEvent(QWheelEvent* event) {
    // A vertical wheel scrolls the strip sideways, and so does a sideways
    // swipe of a touchpad, as any horizontal scroll view would.
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    // With nothing to scroll the event is left to the parent, so a list around the strip can still
    // use it.
    if (step == 0 || maxOffset() <= 0) {
        event->ignore();
        return;
    }
    offsetRun_.cancel();
    // Qt reports a wheel turned toward the user as negative, so a usual notch of -120 moves the
    // strip 120 pixels further along, up to its end.
    setOffset(offset_ - step);
    event->accept();
}

} // namespace tolm::chatlist
