/*
 * Shows the emoji, GIF and sticker pages in one stack with a tab bar below, and drives a backspace
 * key that deletes through the controller. The list of offered tabs is rebuilt when a page is set
 * or removed, and the chosen tab is kept inside that list, so its index there is the highlight's
 * resting place. Setting a page jumps straight to that place, while choosing a tab slides to it
 * and is remembered. Painting and hit testing use the same measured geometry, so a click lands on
 * the tab that is drawn there.
 */
#include "features/input/composer_panel.h"

#include "base/clock.h"
#include "data/composer_memory_controller.h"
#include "features/input/composer_controller.h"
#include "features/input/emoji_page.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

struct PanelTabText {
    ComposerTab tab;
    const char* label;
    const char* key;
    // Space kept on each side of the label, inside the tab.
    double side;
};

const PanelTabText& panelTabText(ComposerTab tab) {
    static const PanelTabText texts[] = {
        {ComposerTab::emoji, "panelTabEmoji", "emoji", 18},
        {ComposerTab::gif, "panelTabGifs", "gif", 12},
        {ComposerTab::stickers, "panelTabStickers", "stickers", 18},
    };
    for (const PanelTabText& t : texts)
        if (t.tab == tab) return t;
    // A tab with no row of its own gets the emoji row, so the returned reference stays valid.
    return texts[0];
}

// Used both to measure the labels and to paint them. If the two differed, the highlight would no
// longer fit the text.
TextStyle panelLabelStyle(const Theme& theme) {
    TextStyle style = theme.text.composerSection.withSize(14).withWeight(500);
    style.height = 1.0;
    style.letterSpacing = 0;
    return style;
}

} // namespace

// A held key speeds up: the waits are 350, 250, 150 and then 50 ms for as long as it is held. The
// floor keeps the wait from shrinking to 0.
int backspaceNextDelay(int delayMs) { return std::max(ComposerBackspaceKey::kLeastDelayMs, delayMs - 100); }

// Lays the tabs edge to edge with 4 free at both ends. Labels 40, 30 and 50 wide with sides 18, 12
// and 18 give tabs at 4, 80 and 134, labels at 22, 92 and 152, and a bar 224 wide.
ComposerTabGeometry composerTabGeometry(const std::vector<double>& labelWidths, const std::vector<double>& sideSpaces) {
    ComposerTabGeometry g;
    double x = 4;
    for (std::size_t i = 0; i < labelWidths.size(); ++i) {
        const double side = i < sideSpaces.size() ? sideSpaces[i] : 18;
        g.tabLeft.push_back(x);
        g.tabWidth.push_back(labelWidths[i] + 2 * side);
        g.labelLeft.push_back(x + side);
        g.labelWidth.push_back(labelWidths[i]);
        x += labelWidths[i] + 2 * side;
    }
    g.width = x + 4;
    return g;
}

// Blends the two labels around a fractional page, then adds 11 on each side. With labels at 22 and
// 92 that are 40 and 30 wide, page 0.5 gives left 46 and width 57.
std::pair<double, double> composerTabHighlight(const ComposerTabGeometry& g, double page) {
    // Must come before the clamp: size() is unsigned, so size() - 1 would wrap around on an empty
    // list.
    if (g.labelLeft.empty()) return {0, 0};
    const double p = std::clamp(page, 0.0, double(g.labelLeft.size() - 1));
    const auto i = std::size_t(std::floor(p));
    // On a whole page both indexes are the same, so the last page never reads past the end.
    const auto j = std::size_t(std::ceil(p));
    const double s = p - double(i);
    const double left = g.labelLeft[i] + (g.labelLeft[j] - g.labelLeft[i]) * s - 11;
    const double width = g.labelWidth[i] + (g.labelWidth[j] - g.labelWidth[i]) * s + 22;
    return {left, width};
}

// ---- backspace -----------------------------------------------------------

ComposerBackspaceKey::ComposerBackspaceKey(std::function<void()> onBackspace, std::shared_ptr<Clock> clock,
                                           QWidget* parent)
    : QWidget(parent), onBackspace_(std::move(onBackspace)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("composer-backspace"));
    // The tip is shown only when asked for (never on hover), as the key repeats.
    setAccessibleName(AppLocalizations::of(this).text("panelBackspace"));
    setCursor(Qt::PointingHandCursor);
}

ComposerBackspaceKey::~ComposerBackspaceKey() = default;

// Each firing arms the next, shorter wait, so the repeat goes on until repeat_ is reset by
// release() or cancel().
void ComposerBackspaceKey::arm(int delayMs) {
    repeat_ = clock_->startTimer(std::chrono::milliseconds(delayMs), [this, delayMs] {
        repeated_ = true;
        const int next = backspaceNextDelay(delayMs);
        arm(next);  // first, so a callback that hides the key cannot leave it armed
        if (onBackspace_) onBackspace_();
    });
}

void ComposerBackspaceKey::press() {
    // Cleared on each press, so that release() can tell a short tap from a hold that has already
    // deleted something.
    repeated_ = false;
    arm(kFirstDelayMs);
}

// A tap shorter than the first 350 ms deletes once, here. After a hold the timer has done the
// deleting, and one more on letting go would take a character too many. Without a press before it,
// this does nothing.
void ComposerBackspaceKey::release() {
    const bool wasArmed = static_cast<bool>(repeat_);
    // Stopped before the callback runs, so no repeat can follow the tap's own delete.
    repeat_.reset();
    if (wasArmed && !repeated_ && onBackspace_) onBackspace_();
}

void ComposerBackspaceKey::cancel() { repeat_.reset(); }

void ComposerBackspaceKey::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGlyph(p, QRectF(rect()), Glyph::backspace, Theme::of(this).colors.panelIconActive, 22);
}

void ComposerBackspaceKey::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) press();
}

void ComposerBackspaceKey::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Released away from the key: a cancelled press deletes nothing.
    if (rect().contains(event->position().toPoint())) release();
    else cancel();
}

// ---- the panel -------------------------------------------------------------

ComposerPanel::ComposerPanel(EmojiPageUses emoji, ComposerController& controller, ComposerMemoryController* memory,
                             QWidget* parent, std::shared_ptr<Clock> clock)
    : QWidget(parent), controller_(controller), memory_(memory),
      clock_(clock ? std::move(clock) : SystemClock::shared()) {
    setObjectName(QStringLiteral("composer-panel"));
    setAutoFillBackground(false);
    // The stack and the backspace key must both exist before showTab(), which uses them without a
    // check.
    pages_ = new QStackedWidget(this);
    emoji_ = new EmojiPage(std::move(emoji), controller_, memory_, pages_, clock_);
    pages_->addWidget(emoji_);
    backspace_ = new ComposerBackspaceKey([this] { controller_.backspace(); }, clock_, this);
    retab();
    const ComposerTab remembered = memory_ ? memory_->memory().tab : ComposerTab::emoji;
    tab_ = std::find(tabs_.begin(), tabs_.end(), remembered) != tabs_.end() ? remembered : ComposerTab::emoji;
    showTab();
}

ComposerPanel::~ComposerPanel() = default;

void ComposerPanel::setGifPage(QWidget* page) {
    // Handing in the current page again must stop here, or the page in use would be scheduled for
    // deletion.
    if (gif_ == page) return;
    if (gif_) gif_->deleteLater();
    // Stored before retab(), which offers the tab only if this pointer is set. With null the tab
    // goes, and if it was the chosen one the panel falls back to emoji.
    gif_ = page;
    if (page) pages_->addWidget(page);
    retab();
    showTab();
}

void ComposerPanel::setStickerPage(QWidget* page) {
    if (stickers_ == page) return;
    if (stickers_) stickers_->deleteLater();
    stickers_ = page;
    if (page) pages_->addWidget(page);
    retab();
    showTab();
}

// May give null for a GIF or sticker tab without a page. Callers pass tab_, which is kept among
// the offered tabs.
QWidget* ComposerPanel::pageOf(ComposerTab tab) const {
    switch (tab) {
    case ComposerTab::emoji: return emoji_;
    case ComposerTab::gif: return gif_;
    case ComposerTab::stickers: return stickers_;
    }
    return emoji_;
}

// Keeps the order emoji, GIF, stickers, and keeps tab_ inside tabs_. Positions count offered tabs
// only: with no GIF page, stickers stand at 1, not 2.
void ComposerPanel::retab() {
    tabs_ = {ComposerTab::emoji};
    if (gif_) tabs_.push_back(ComposerTab::gif);
    if (stickers_) tabs_.push_back(ComposerTab::stickers);
    if (std::find(tabs_.begin(), tabs_.end(), tab_) == tabs_.end()) tab_ = ComposerTab::emoji;
}

// Puts the highlight at its tab without a slide. The search always finds tab_, because retab() has
// run before.
void ComposerPanel::showTab() {
    pages_->setCurrentWidget(pageOf(tab_));
    const auto at = std::find(tabs_.begin(), tabs_.end(), tab_);
    page_ = double(at - tabs_.begin());
    backspace_->setVisible(tab_ == ComposerTab::emoji);
    update();
}

// Ignores the current tab and tabs that are not offered. Only a choice made here is written to
// memory; the fallback to emoji in retab() is not.
void ComposerPanel::choose(ComposerTab tab) {
    if (tab == tab_ || std::find(tabs_.begin(), tabs_.end(), tab) == tabs_.end()) return;
    // Taken from where the highlight is now, so a choice made in the middle of a slide goes on
    // from there without a jump.
    const double from = page_;
    tab_ = tab;
    pages_->setCurrentWidget(pageOf(tab_));
    backspace_->setVisible(tab_ == ComposerTab::emoji);
    if (memory_) memory_->setTab(tab_);
    const double to = double(std::find(tabs_.begin(), tabs_.end(), tab_) - tabs_.begin());
    // The highlight slides to the new label.
    auto elapsed = std::make_shared<double>(0);
    auto motion = std::make_shared<Subscription>();
    *motion = AnimationTicker::of(this).listen([this, from, to, elapsed](double ms) {
        *elapsed += ms;
        const double t = std::min(1.0, *elapsed / kComposerMetrics.panel.slideMs);
        // Fast at first, then slowing down: halfway through the time the highlight has covered
        // about 97% of the way, so from 0 to 2 it stands near 1.94.
        page_ = from + (to - from) * (1 - std::pow(1 - t, 5));
        // Only the tab bar is repainted on each step, not the pages above it.
        update(0, height() - kComposerMetrics.panel.tabBarHeight, width(), kComposerMetrics.panel.tabBarHeight);
        if (t >= 1) slide_.reset();
    });
    // The member keeps the subscription alive after this method returns, and storing a new one
    // lets go of the slide before it.
    slide_ = motion;
}

// Measured anew on each call, so the theme and language in force are used and there is no stored
// copy to refresh.
ComposerTabGeometry ComposerPanel::tabGeometry() const {
    const Theme& theme = Theme::of(this);
    const QFontMetricsF metrics(panelLabelStyle(theme).font());
    const AppLocalizations l10n = AppLocalizations::of(this);
    std::vector<double> widths, sides;
    for (ComposerTab tab : tabs_) {
        const PanelTabText& text = panelTabText(tab);
        widths.push_back(metrics.horizontalAdvance(l10n.text(text.label)));
        sides.push_back(text.side);
    }
    return composerTabGeometry(widths, sides);
}

double ComposerPanel::barLeft() const {
    const double inner = width() - 2 * kComposerMetrics.panel.sideArea;
    // Centres the bar between the two side areas. A bar wider than that space starts at the left
    // side area instead of moving further left.
    return kComposerMetrics.panel.sideArea + std::max(0.0, (inner - tabGeometry().width) / 2);
}

QRect ComposerPanel::tabRect(ComposerTab tab) const {
    const auto at = std::find(tabs_.begin(), tabs_.end(), tab);
    // A tab that is not offered gets an empty rectangle, which contains no point.
    if (at == tabs_.end()) return {};
    const auto g = tabGeometry();
    const auto i = std::size_t(at - tabs_.begin());
    return QRectF(barLeft() + g.tabLeft[i], height() - kComposerMetrics.panel.tabBarHeight, g.tabWidth[i], kComposerMetrics.panel.tabBarHeight).toRect();
}

void ComposerPanel::resizeEvent(QResizeEvent*) {
    // The pages take all the height above the tab bar; in a panel lower than the bar they get 0
    // rather than a negative height.
    pages_->setGeometry(0, 0, width(), std::max(0, height() - kComposerMetrics.panel.tabBarHeight));
    backspace_->setGeometry(width() - kComposerMetrics.panel.sideArea, height() - kComposerMetrics.panel.tabBarHeight, kComposerMetrics.panel.sideArea, kComposerMetrics.panel.tabBarHeight);
}

void ComposerPanel::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.fillRect(rect(), theme.colors.panelBackground);
    p.setRenderHint(QPainter::Antialiasing);
    const auto g = tabGeometry();
    const double left = barLeft();
    const double top = height() - kComposerMetrics.panel.tabBarHeight;
    QColor pill = theme.colors.panelTabPill;
    QColor faint = pill;
    // The whole bar is a paler version of the highlight's colour, so the highlight stands out on
    // top of it.
    faint.setAlphaF(pill.alphaF() * 0.55f);
    p.setPen(Qt::NoPen);
    p.setBrush(faint);
    p.drawRoundedRect(QRectF(left, top + 6, g.width, kComposerMetrics.panel.tabBarHeight - 12), 18, 18);
    const auto [hx, hw] = composerTabHighlight(g, page_);
    p.setBrush(pill);
    // The radius is half of the height of 26, which makes the ends fully round.
    p.drawRoundedRect(QRectF(left + hx, top + 11, hw, 26), 13, 13);
    const TextStyle style = panelLabelStyle(theme);
    p.setFont(style.font());
    const AppLocalizations l10n = AppLocalizations::of(this);
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        // The label's colour follows tab_ and changes at once, while the highlight follows page_
        // and is still sliding.
        p.setPen(tabs_[i] == tab_ ? theme.colors.panelIconActive : theme.colors.panelIcon);
        p.drawText(QRectF(left + g.tabLeft[i], top, g.tabWidth[i], kComposerMetrics.panel.tabBarHeight), Qt::AlignCenter,
                   l10n.text(panelTabText(tabs_[i]).label));
    }
}

// Acts on release, over the full height of the bar and not just the painted pill.
void ComposerPanel::mouseReleaseEvent(QMouseEvent* event) {
    for (ComposerTab tab : tabs_)
        if (tabRect(tab).contains(event->position().toPoint())) choose(tab);
}

} // namespace tolm
