/*
 * Runs the phone home: four tab pages that slide sideways, a veil over their lower edge and a
 * floating bar of tabs. Free functions work out cell widths, highlight strength and page offsets;
 * BottomBar paints with them and reports taps, while HomeScreen owns the state. Taps, searching
 * and feed updates change that state, and place() turns it into geometry, visibility and stacking.
 * One ticker subscription drives the slide, the scroll to the top and the bar's fade, and ends
 * when nothing moves. Pages are built once, in the background after start or when first selected.
 */
#include "features/home/home_screen.h"

#include "features/chat/bubble_shape.h"

#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/folder_rules.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/profile_ops.h"
#include "data/providers.h"
#include "features/desktop/desktop_home.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/theme/home_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

// The keys become the pages' object names and, after "nav-", the bar's part keys, so a change here
// reaches both.
QString homeTabKey(HomeTab tab) {
    switch (tab) {
    case HomeTab::chats: return QStringLiteral("chats");
    case HomeTab::contacts: return QStringLiteral("contacts");
    case HomeTab::settings: return QStringLiteral("settings");
    case HomeTab::profile: return QStringLiteral("profile");
    }
    return {};
}

// The cells share the screen width up to 344, less 24: a width of 390 gives 320, a width of 300
// gives 276.
double tabCellsAvailable(double screenWidth) {
    return std::min(screenWidth, 344.0) - 24;
}

// Tries the levels from roomy to tight and keeps the first that fits, or the last if none does.
// With 320 available and labels of 40, 60, 50 and 40 at size 12, the first level gives 72, 92, 82
// and 72, which is 318. The 2 left over go to the two cells no wider than 80, ending at 73, 92, 82
// and 73.
TabCells layoutTabCells(const std::function<std::array<double, 4>(double fontSize)>& measure, double available) {
    constexpr std::array<std::pair<double, double>, 3> levels{{{12, 16}, {12, 8}, {10, 4}}};
    std::array<double, 4> widths{};
    double fontSize = levels.back().first;
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const auto [size, padding] = levels[level];
        const std::array<double, 4> labels = measure(size);
        double sum = 0;
        // Stores each width while adding it up, so after the break the array holds the level that
        // was kept.
        for (std::size_t i = 0; i < 4; ++i) sum += widths[i] = labels[i] + 2 * padding;
        fontSize = size;
        if (sum <= available) break;
    }
    double sum = 0;
    for (double w : widths) sum += w;
    std::array<bool, 4> narrow{};
    bool anyNarrow = false;
    for (std::size_t i = 0; i < 4; ++i) anyNarrow |= narrow[i] = widths[i] <= available / 4;
    // Keeps the count above zero for the division below.
    if (!anyNarrow) narrow.fill(true);
    if (sum > available) {
        // Even the tightest level is too wide, so the cells shrink in proportion: 400 into 320
        // scales each by 0.8.
        for (double& w : widths) w *= available / sum;
    } else if (sum < available) {
        const double count = static_cast<double>(std::count(narrow.begin(), narrow.end(), true));
        for (std::size_t i = 0; i < 4; ++i)
            if (narrow[i]) widths[i] += (available - sum) / count;
    }
    TabCells cells;
    cells.fontSize = fontSize;
    // Each width is rounded by itself, so the total can differ from the available width by a pixel
    // or two.
    for (std::size_t i = 0; i < 4; ++i) cells.widths[i] = static_cast<int>(std::round(widths[i]));
    return cells;
}

// Gives how strongly a cell is highlighted. Going from tab 0 to tab 2 at progress 0.3, cell 2 gets
// 0.3, cell 0 gets 0.7 and the others 0.
double cellSelection(int index, int current, std::optional<int> previous, double slideProgress) {
    if (!previous || *previous == current) return index == current ? 1 : 0;
    if (index == current) return slideProgress;
    if (index == *previous) return 1 - slideProgress;
    return 0;
}

// Both pages move by the same whole number of device pixels, so they stay one screen width apart.
// With w 400, r 2 and progress 0.25 on the way to a later tab, W is 800 and m is 200: the new page
// sits at 300 and the old one at -100.
double slideOffset(HomeTab tab, HomeTab current, std::optional<HomeTab> previous, double progress, double w, double r,
                   bool rightToLeft) {
    // r is a divisor below, so it must be positive; pages outside the slide get no offset.
    if (!previous || (tab != current && tab != *previous) || r <= 0) return 0;
    // A later tab comes in from the right, an earlier one from the left; right-to-left layouts
    // mirror this.
    double s = static_cast<int>(*previous) < static_cast<int>(current) ? -1 : 1;
    if (rightToLeft) s = -s;
    const double W = std::round(w * r);
    const double m = std::floor(progress * W + 0.5);
    return tab == current ? -s * (W - m) / r : s * m / r;
}

// ---- the bottom bar

namespace {

// Never narrower than it is high, so a short number sits in a circle and a longer one stretches it
// to a pill.
QSizeF navBadgeSize(const Theme& theme, int count) {
    const double text = QFontMetricsF(theme.text.navBadge.font()).horizontalAdvance(QString::number(count));
    return QSizeF(std::max(kHomeMetrics.navBadgeHeight, text + 2 * kHomeMetrics.navBadgePadding), kHomeMetrics.navBadgeHeight);
}

// The keys must stand in the order of HomeTab's values, because callers pass a tab's position, 0
// to 3.
QString tabLabel(const AppLocalizations& l10n, int index) {
    static const char* const keys[] = {"homeTabChats", "homeTabContacts", "homeTabSettings", "homeTabProfile"};
    return l10n.text(keys[index]);
}

QFont navFont(const Theme& theme, double size, bool active) {
    QFont font = (active ? theme.text.navLabelActive : theme.text.navLabel).font();
    font.setPixelSize(static_cast<int>(size));
    return font;
}

} // namespace

BottomBar::BottomBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bottom-bar"));
    setAttribute(Qt::WA_TranslucentBackground);
}

// Does not measure: the cells must already fit the screen, which place() ensures by calling
// barSize() first.
void BottomBar::setState(int currentIndex, std::optional<int> previousIndex, double slideProgress, int unread) {
    current_ = currentIndex;
    previous_ = previousIndex;
    progress_ = slideProgress;
    unread_ = unread;
    update();
}

void BottomBar::setProfile(QString userId, QString name) {
    userId_ = std::move(userId);
    name_ = std::move(name);
    update();
}

void BottomBar::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void BottomBar::measureCells(double screenWidth) {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    cells_ = layoutTabCells(
        [&](double size) {
            // Measured in the inactive font for all tabs, so the cells keep their widths as the
            // selection moves.
            const QFontMetricsF metrics(navFont(theme, size, false));
            std::array<double, 4> widths{};
            for (int i = 0; i < 4; ++i) widths[static_cast<std::size_t>(i)] = metrics.horizontalAdvance(tabLabel(l10n, i));
            return widths;
        },
        tabCellsAvailable(screenWidth));
}

// Measuring also stores the cells, so the size returned and the cells painted later come from the
// same screen width.
QSize BottomBar::barSize(double screenWidth) const {
    auto* self = const_cast<BottomBar*>(this);
    self->measureCells(screenWidth);
    return QSize(cells_.total() + 2 * static_cast<int>(kHomeMetrics.barPadding), static_cast<int>(kHomeMetrics.barHeight));
}

void BottomBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The cells depend on the width of the home around the bar, not on the bar's own, which is
    // itself derived from them.
    if (parentWidget()) measureCells(parentWidget()->width());
}

// Cells stand side by side without gaps, so the left edge is the padding plus the widths before
// it.
QRectF BottomBar::cellRect(int index) const {
    double left = kHomeMetrics.barPadding;
    for (int i = 0; i < index; ++i) left += cells_.widths[static_cast<std::size_t>(i)];
    return QRectF(left, kHomeMetrics.barPadding, cells_.widths[static_cast<std::size_t>(index)], kHomeMetrics.cellHeight);
}

// Finds a part in the bar's own coordinates. A highlight or badge that is not drawn now gives an
// empty rectangle, as does an unknown key.
QRectF BottomBar::partRect(const QString& key) const {
    for (HomeTab tab : kHomeTabs)
        if (key == QStringLiteral("nav-") + homeTabKey(tab)) return cellRect(static_cast<int>(tab));
    if (key == QLatin1String("nav-pill")) {
        const double t = std::clamp(cellSelection(current_, current_, previous_, progress_), 0.0, 1.0);
        if (t <= 0) return {};
        const QRectF cell = cellRect(current_);
        // The same sums as in paintEvent(), so keep the two alike: at t 0.5 a cell 80 wide gives a
        // pill 64 wide, centred in the cell.
        const double scale = 0.6 + 0.4 * t;
        const QSizeF size(cell.width() * scale, cell.height() * scale);
        return QRectF(cell.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    if (key == QLatin1String("nav-badge")) {
        if (unread_ <= 0) return {};
        const QSizeF size = navBadgeSize(Theme::of(this), unread_);
        // The badge belongs to the first cell, the chats tab.
        const QRectF cell = cellRect(0);
        const QPointF centre(cell.left() + cell.width() / 2 + kHomeMetrics.navBadgeShift, cell.top() + kHomeMetrics.navBadgeDrop);
        return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
    }
    return {};
}

void BottomBar::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    paintGlassPanel(painter, QRectF(rect()), 28, theme.colors.bottomBar, theme, false);
    for (int i = 0; i < 4; ++i) {
        const QRectF cell = cellRect(i);
        const double t = std::clamp(cellSelection(i, current_, previous_, progress_), 0.0, 1.0);
        const QColor color = lerpColor(theme.colors.navInactive, theme.colors.navActive, t);
        if (t > 0) {
            painter.save();
            // Opacity runs ahead of size: at t 0.5 the highlight is 0.75 opaque at 80% of its
            // size.
            painter.setOpacity(opacity_ * (1 - (1 - t) * (1 - t)));
            const double scale = 0.6 + 0.4 * t;
            const QSizeF size(cell.width() * scale, cell.height() * scale);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.colors.accentContainer);
            painter.drawRoundedRect(QRectF(cell.center() - QPointF(size.width() / 2, size.height() / 2), size), 24, 24);
            painter.restore();
        }
        const QRectF band(cell.left() + cell.width() / 2 - 12, cell.top() + 4, 24, 24);
        const HomeTab tab = kHomeTabs[static_cast<std::size_t>(i)];
        auto glyph = [&](bool filled, double opacity) {
            if (opacity <= 0) return;
            painter.save();
            // setOpacity() replaces the painter's value instead of multiplying it, so the bar's
            // own fade has to be factored in again.
            painter.setOpacity(opacity_ * opacity);
            if (tab == HomeTab::chats) paintChatsGlyph(painter, band, filled, color);
            else if (tab == HomeTab::settings) paintSettingsGlyph(painter, band, filled, color);
            else {
                // The account circle: a ring with a head and shoulders.
                painter.setPen(QPen(color, 1.8));
                painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
                painter.drawEllipse(band.adjusted(2, 2, -2, -2));
                // On the filled disc the head takes the bar's colour, as it would vanish in the
                // disc's own.
                painter.setBrush(filled ? theme.colors.bottomBar : color);
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QPointF(band.center().x(), band.top() + 9), 3.5, 3.5);
            }
            painter.restore();
        };
        if (tab == HomeTab::profile) {
            // Without a name the user id stands in for it.
            paintAvatarPlaceholder(painter, QRectF(band.center().x() - 11, band.top() + 1, 22, 22), theme,
                                   userId_, name_.isEmpty() ? userId_ : name_);
        } else {
            // The outline fades out while the filled glyph fades in.
            glyph(false, 1 - t);
            glyph(true, t);
        }
        // A font cannot be blended, so the label switches style half-way while its colour changes
        // gradually.
        painter.setFont(navFont(theme, cells_.fontSize, t > 0.5));
        painter.setPen(color);
        // The box reaches 20 past the cell on both sides, since the active font may need more room
        // than the one measured.
        painter.drawText(QRectF(cell.left() - 20, cell.top() + 31.4, cell.width() + 40, 16),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, tabLabel(l10n, i));
    }
    // Drawn after the cells so that no highlight or label covers it; the rim of 1.5 in the bar's
    // colour sets it off from the icon.
    if (unread_ > 0) {
        const QRectF badge = partRect(QStringLiteral("nav-badge"));
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.bottomBar);
        painter.drawRoundedRect(badge.adjusted(-1.5, -1.5, 1.5, 1.5), kHomeMetrics.navBadgeHeight / 2 + 1.5, kHomeMetrics.navBadgeHeight / 2 + 1.5);
        painter.setBrush(theme.colors.accent);
        painter.drawRoundedRect(badge, kHomeMetrics.navBadgeHeight / 2, kHomeMetrics.navBadgeHeight / 2);
        painter.setFont(theme.text.navBadge.font());
        painter.setPen(theme.colors.onBadge);
        painter.drawText(badge, Qt::AlignCenter, QString::number(unread_));
    }
}

// Only the release point counts: a press dragged to another cell selects that one, and a release
// outside the cells selects nothing.
void BottomBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < 4; ++i)
        if (cellRect(i).contains(event->position())) Q_EMIT selected(i);
}

// ---- the home

namespace {

// The veil over the pages' bottom, under the bar.
class TabVeil : public QWidget {
public:
    explicit TabVeil(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("tab-veil"));
        // Taps pass through to the page below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        QColor clear = color;
        clear.setAlphaF(0);
        QColor dense = color;
        dense.setAlphaF(0.85f);
        gradient.setColorAt(0, clear);
        // The fade takes 60 pixels and stays even after that: at a height of 72 the stop lies at
        // about 0.83. The max and the clamp keep the stop valid for heights below 60, zero
        // included.
        gradient.setColorAt(std::clamp(60.0 / std::max(1, height()), 0.0, 1.0), dense);
        gradient.setColorAt(1, dense);
        painter.fillRect(rect(), gradient);
    }
};

// A tab whose screen is not built yet.
class EmptyTabPage : public QWidget {
public:
    explicit EmptyTabPage(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::of(this).colors.groupedBackground);
    }
};

} // namespace

// The order matters: the host is filled before the chat list is made from it, and the box, veil
// and bar exist before build(), whose call to place() uses all three.
HomeScreen::HomeScreen(Uses uses, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), host_(std::make_unique<ChatListHost>()) {
    setObjectName(QStringLiteral("phone-home"));
    host_->session = uses_.session;
    host_->chatList = uses_.chatList;
    host_->folders = uses_.folders;
    host_->desktop = false;
    host_->onProfile = [this] { openProfile(); };
    host_->setSearching = [this](bool searching) { setSearching(searching); };
    pagesBox_ = new QWidget(this);
    pagesBox_->setObjectName(QStringLiteral("home-pages"));
    veil_ = new TabVeil(this);
    bar_ = new BottomBar(this);
    connect(bar_, &BottomBar::selected, this, [this](int index) {
        select(kHomeTabs[static_cast<std::size_t>(index)], true);
    });
    build(HomeTab::chats);
    // The page on stage needs no warming, so warmNext() passes over it.
    warm_.insert(HomeTab::chats);
    // A chatList is taken to mean that profile is there too; homeUsesOf() fills both from the same
    // service.
    if (uses_.chatList) {
        // A list that loads or failed counts as empty.
        auto chats = uses_.chatList->watchChats();
        watches_.push_back(chats->listen(
            [this](const ChatRows& rows) {
                unread_ = unreadForBar(rows);
                place();
            },
            [this](std::exception_ptr) {
                unread_ = 0;
                place();
            }));
        chatsFeed_ = chats;
        auto profile = uses_.profile->watchOwnProfile();
        // A failure leaves the bar with the id and name it last had.
        watches_.push_back(profile->listen([this](const UserProfile& p) { bar_->setProfile(p.userId, p.name); },
                                           [](std::exception_ptr) {}));
        // Does no work of its own; its capture keeps a copy of the feed's handle in watches_.
        watches_.push_back(Subscription([profile] {}));
    }
    // The other tabs are built one per frame once the first frame is out.
    QPointer<HomeScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->warmNext();
    });
    place();
}

// The ticker and the feeds call back into this object, so both are ended before its members go.
HomeScreen::~HomeScreen() {
    frames_.cancel();
    watches_.clear();
}

// Null until build() has made the page, so callers check the result.
QWidget* HomeScreen::page(HomeTab tab) const {
    return pages_[static_cast<std::size_t>(tab)];
}

QWidget* HomeScreen::settingsTabPage() {
    // The tab's own key stays on the holder; the screen keeps its own.
    auto* holder = new QWidget(pagesBox_);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    std::function<void()> onOpenProfile;
    // Opening the profile from the settings switches to the home's profile tab; when that settings
    // page does not count as built, the screen gets an empty callback.
    if (settingsPageBuilt(SettingsPage::profile)) onOpenProfile = [this] { select(HomeTab::profile); };
    column->addWidget(uses_.makeSettings(std::move(onOpenProfile), holder));
    return holder;
}

QWidget* HomeScreen::contactsTabPage() {
    // The tab's own key stays on the holder; the screen keeps its own.
    auto* holder = new QWidget(pagesBox_);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(uses_.makeContacts(holder));
    return holder;
}

void HomeScreen::build(HomeTab tab) {
    if (built_.count(tab)) return;
    // Marked before the page is made, so a nested call cannot build a second one.
    built_.insert(tab);
    QWidget* page = nullptr;
    if (tab == HomeTab::chats) page = uses_.makeList(*host_, pagesBox_);
    else if (tab == HomeTab::settings) page = settingsTabPage();
    else if (tab == HomeTab::contacts) page = contactsTabPage();
    else page = new EmptyTabPage(pagesBox_);
    page->setObjectName(homeTabKey(tab));
    pages_[static_cast<std::size_t>(tab)] = page;
    page->show();
    place();
}

// Prepares the remaining tabs one at a time: each gets a turn of the event loop beside the screen,
// then the next one starts. A running slide or a tab already warming ends the call, and tick()
// resumes the chain after a slide.
void HomeScreen::warmNext() {
    if (previous_ || warming_) return;
    for (HomeTab tab : kHomeTabs) {
        if (warm_.count(tab)) continue;
        // Set before build(), whose call to place() would otherwise hide the new page.
        warming_ = tab;
        build(tab);
        QPointer<HomeScreen> self(this);
        QTimer::singleShot(0, this, [self, tab] {
            // A selection made in the meantime has cleared warming_, so this turn is dropped.
            if (!self || self->warming_ != tab) return;
            self->warm_.insert(tab);
            self->warming_.reset();
            self->place();
            self->warmNext();
        });
        return;
    }
}

void HomeScreen::select(HomeTab tab, bool fromBar) {
    // Bar taps are ignored during a slide. Other callers may still change tabs then: the page that
    // was current becomes the outgoing one and the slide starts anew.
    if (previous_ && fromBar) return;
    if (tab != current_) {
        setSearching(false);
        // Both tabs are set before build(), because place() reads them to decide which pages show.
        previous_ = current_;
        current_ = tab;
        build(tab);
        // The page goes straight on stage, so it counts as warm and any warming under way is
        // called off.
        warm_.insert(tab);
        warming_.reset();
        slideValue_ = 0;
        progress_ = 0;
        startFrames();
        place();
        return;
    }
    // The current tab again: its list goes back to the top; again during
    // that scroll starts it over.
    if (previous_) return;
    auto* area = page(tab) ? page(tab)->findChild<QAbstractScrollArea*>() : nullptr;
    if (!area || !area->verticalScrollBar()) return;
    scrolling_ = area->verticalScrollBar();
    // Starts from where the list stands now; tick() scales this value down to 0.
    scrollFrom_ = scrolling_->value();
    scrollElapsed_ = 0;
    startFrames();
}

// True means chats is already showing and there is no tab to step back to; otherwise the home
// moves to chats and returns false.
bool HomeScreen::back() {
    if (current_ == HomeTab::chats) return true;
    select(HomeTab::chats);
    return false;
}

void HomeScreen::setSearching(bool searching) {
    if (searching == searching_) return;
    searching_ = searching;
    // Taps stop reaching the bar at once, although its fade takes several frames.
    bar_->setAttribute(Qt::WA_TransparentForMouseEvents, searching);
    startFrames();
}

// The animations share one subscription; a second would advance them twice per frame.
void HomeScreen::startFrames() {
    if (!frames_.active()) frames_ = AnimationTicker::of(this).listen([this](double elapsed) { tick(elapsed); });
}

void HomeScreen::tick(double elapsedMs) {
    bool moving = false;
    if (previous_) {
        slideValue_ = std::min(1.0, slideValue_ + elapsedMs / kHomeMetrics.slideMs);
        // slideValue_ keeps linear time and only this eased copy moves the pages, so the easing
        // never feeds on itself.
        progress_ = bubble::easeOutQuint(slideValue_);
        if (slideValue_ >= 1) {
            previous_.reset();
            progress_ = 1;
            QPointer<HomeScreen> self(this);
            // Posted, not called, so that this frame is placed before another page is built.
            QTimer::singleShot(0, this, [self] {
                if (self) self->warmNext();
            });
        } else {
            moving = true;
        }
    }
    if (scrolling_) {
        scrollElapsed_ = std::min(kHomeMetrics.scrollTopMs, scrollElapsed_ + elapsedMs);
        const double t = bubble::cubicEase(0, 0, 0.58, 1, std::clamp(scrollElapsed_ / kHomeMetrics.scrollTopMs, 0.0, 1.0));
        // From a start of 1000, t 0.25 gives 750 and t 1 gives 0.
        scrolling_->setValue(static_cast<int>(std::round(scrollFrom_ * (1 - t))));
        if (scrollElapsed_ >= kHomeMetrics.scrollTopMs) scrolling_.clear();
        else moving = true;
    }
    const double barTarget = searching_ ? 0 : 1;
    if (barValue_ != barTarget) {
        const double step = elapsedMs / kHomeMetrics.barMs;
        // Min and max land exactly on the target, so the comparison with it can end the animation.
        // A search closed half-way turns the bar back from the value reached, without a jump.
        barValue_ = barTarget > barValue_ ? std::min(1.0, barValue_ + step) : std::max(0.0, barValue_ - step);
        moving = moving || barValue_ != barTarget;
    }
    place();
    // Comes after place(), so the final values are laid out before the frames stop.
    if (!moving) frames_.cancel();
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Derives the whole layout from the state fields and leaves them unchanged, so it can run after
// each change; repeating it gives the same result.
void HomeScreen::place() {
    const int w = width();
    const int h = height();
    pagesBox_->setGeometry(0, 0, w, h);
    const double ratio = devicePixelRatioF();
    for (HomeTab tab : kHomeTabs) {
        QWidget* p = page(tab);
        if (!p) continue;
        const bool visible = tab == current_ || (previous_ && tab == *previous_);
        const bool warming = warming_ && *warming_ == tab;
        // A warming page is laid out beside the screen, where nothing of it shows.
        const double dx = visible ? slideOffset(tab, current_, previous_, progress_, w, ratio) : w;
        p->setGeometry(static_cast<int>(std::round(dx)), 0, w, h);
        // Pages off stage keep their state but are neither painted nor hit.
        p->setVisible(visible || warming);
        // During a slide the outgoing page is still visible, but only the incoming one takes taps.
        p->setAttribute(Qt::WA_TransparentForMouseEvents, tab != current_);
    }
    // The warming page lies lowest, the current one on top.
    if (QWidget* p = previous_ ? page(*previous_) : nullptr) p->raise();
    if (QWidget* p = page(current_)) p->raise();
    const Theme& theme = Theme::of(this);
    auto veilOf = [&](HomeTab tab) {
        return tab == HomeTab::chats ? theme.colors.background : theme.colors.groupedBackground;
    };
    auto* veil = static_cast<TabVeil*>(veil_);
    // The veil blends from one page's background to the other's in step with the slide.
    veil->color = previous_ ? lerpColor(veilOf(*previous_), veilOf(current_), progress_) : veilOf(current_);
    const int barArea = 72;
    veil_->setGeometry(0, h - barArea, w, barArea);
    // The last one raised lies on top, which gives pages, veil, bar from bottom to top.
    veil_->raise();
    veil_->update();
    // Called before the bar gets its geometry and state, since it refreshes the cells that
    // painting relies on.
    const QSize size = bar_->barSize(w);
    const double eased = bubble::easeOutQuint(barValue_);
    // A hiding bar sinks by up to 40 as it fades: eased 0.5 puts it 20 lower.
    const int drop = static_cast<int>(std::round((1 - eased) * 40));
    bar_->setGeometry((w - size.width()) / 2, h - 8 - size.height() + drop, size.width(), size.height());
    bar_->setVisible(barValue_ > 0);
    bar_->setOpacity(eased);
    bar_->setState(static_cast<int>(current_), previous_ ? std::optional(static_cast<int>(*previous_)) : std::nullopt,
                   progress_, unread_);
    bar_->raise();
}

} // namespace tolm
