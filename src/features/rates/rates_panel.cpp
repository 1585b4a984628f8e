/*
 * Shows the rates as painted rows or as one coin's detail, and hands the user's choices outward
 * instead of applying them. Taps, folds and commands leave through callbacks_, a period goes to
 * the settings controller, and the view follows when setState() or the settings listener brings
 * the new value in. Both end in rebuild(), which picks list, empty text or detail, then calls
 * place() for the geometry. A refresh runs beside this: refresh() starts the turning glyph and the
 * request, and rest() ends it on newly dated rates, on a timer or on a chat error.
 */
#include "features/rates/rates_panel.h"

#include "data/settings_controller.h"
#include "features/rates/rate_chart.h"
#include "features/rates/rates_tab.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/panels.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/rates_metrics.h"
#include "widgets/theme/theme.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <chrono>
#include <cmath>

namespace tolm {

namespace {
// The order matters: the constructor pairs these by index with its label keys, and rebuild() pairs
// them by index with tabs_. A period added or moved here needs the same change in the labels.
constexpr std::array<RatePeriod, 4> kRatesPeriods{RatePeriod::day, RatePeriod::week, RatePeriod::month, RatePeriod::year};

// The unit's suffix after a capitalisation.
QString ratesUnitSuffix(const AppLocalizations& l10n, RateUnit unit) {
    // Plain units get no suffix. The return after the switch covers a value outside the
    // enumerators.
    switch (unit) {
    case RateUnit::one: return {};
    case RateUnit::thousand: return l10n.text("ratesThousand");
    case RateUnit::million: return l10n.text("ratesMillion");
    case RateUnit::billion: return l10n.text("ratesBillion");
    case RateUnit::trillion: return l10n.text("ratesTrillion");
    }
    return {};
}

// The refresh button: its glyph turns while a refresh runs.
class RatesRefreshButton final : public QToolButton {
public:
    // The angle is in degrees and is driven from outside: refresh() advances it at each tick and
    // rest() sets it back to 0.
    explicit RatesRefreshButton(QWidget* parent) : QToolButton(parent) { setAutoRaise(true); }
    double angle = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the button's centre before the rotation, so the glyph, whose box is
        // centred on the origin, turns in place. Without the shift it would swing round the top
        // left corner.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(angle);
        const double g = kRatesMetrics.panel.glyph;
        paintGlyph(p, QRectF(-g / 2, -g / 2, g, g), Glyph::refresh, theme.colors.panelIcon, g);
    }
};
} // namespace

const std::vector<RatesMenuItem>& ratesMenuItems() {
    // Each entry holds the item key, the command sent to the bot and the label's text key. The key
    // both names the menu row and comes back as the choice, so keys must stay distinct. The list
    // is built once, so the returned reference stays valid.
    static const std::vector<RatesMenuItem> items{
        {"market", "рынок", "ratesMenuMarket"},       {"news", "новости", "ratesMenuNews"},
        {"scanner", "сканер", "ratesMenuScanner"},    {"scan-now", "сканер сейчас", "ratesMenuScanNow"},
        {"list", "список", "ratesMenuList"},          {"help", "помощь", "ratesMenuHelp"},
    };
    return items;
}

// ---- the coin rows

RatesCoinList::RatesCoinList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rates-coins"));
    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(int(kRatesMetrics.panel.longPressMs));
    connect(longPress_, &QTimer::timeout, this, [this] {
        // The list may have been replaced by a shorter one while the button was held, so the index
        // is checked again here.
        if (pressed_ < 0 || std::size_t(pressed_) >= coins_.size()) return;
        // The coin is copied and the press is cleared before the call, because a menu can run its
        // own event loop in which setCoins() replaces coins_.
        const RateCoin coin = coins_[std::size_t(pressed_)];
        pressed_ = -1;
        if (onMenu) onMenu(coin, mapToGlobal(pressedAt_));
    });
}

void RatesCoinList::setCoins(std::vector<RateCoin> coins, RatePeriod period) {
    coins_ = std::move(coins);
    period_ = period;
    const RatesPanelMetrics& m = kRatesMetrics.panel;
    // The minimum height makes the scroll area scroll, as it may stretch this widget but not
    // shrink it below that. With rows of 56 and 6 below, three coins need 3 × 56 + 6 = 174.
    setMinimumHeight(int(double(coins_.size()) * m.row + m.listBottom));
    update();
}

QRect RatesCoinList::rowRect(const QString& id) const {
    const double row = kRatesMetrics.panel.row;
    // Rows are painted and not widgets, so a row's place comes from its index: at 56 a row, the
    // third coin starts at 2 × 56 = 112.
    for (std::size_t i = 0; i < coins_.size(); ++i)
        if (coins_[i].id == id) return QRect(0, int(double(i) * row), width(), int(row));
    return {};
}

int RatesCoinList::rowAt(QPoint at) const {
    // The cast rounds toward zero, so y = -10 would give row 0; the test of at.y() keeps that out.
    // With three rows of 56, y = 120 gives row 2, and y = 170, in the strip below the rows, gives
    // 3 and so -1.
    const int i = int(at.y() / kRatesMetrics.panel.row);
    return at.y() >= 0 && i >= 0 && std::size_t(i) < coins_.size() ? i : -1;
}

QString RatesCoinList::changeKey(const RateCoin& coin, RatePeriod period) {
    // Follows the same cases as paintEvent(): a missing day change shows nothing, a missing change
    // of a longer period shows a dash, and a change of exactly 0 counts as up.
    const auto change = rateChangeFor(coin, period);
    if (!change) return period == RatePeriod::day ? QString() : QStringLiteral("rates-no-change");
    return *change >= 0 ? QStringLiteral("rates-up") : QStringLiteral("rates-down");
}

void RatesCoinList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A press below the last row stores -1 and starts no timer, so its release is not taken for a
    // tap.
    pressed_ = rowAt(event->pos());
    pressedAt_ = event->pos();
    if (pressed_ >= 0) longPress_->start();
}

void RatesCoinList::mouseReleaseEvent(QMouseEvent* event) {
    // The running timer is what tells a tap from a long press, so it must be read before it is
    // stopped. Once it has fired, the menu was already asked for and the release does nothing.
    const bool wasPressed = longPress_->isActive();
    longPress_->stop();
    if (event->button() != Qt::LeftButton || !wasPressed) return;
    const int i = rowAt(event->pos());
    // A tap counts only when the release is on the row that was pressed; sliding to another row
    // cancels it.
    if (i >= 0 && i == pressed_ && onTap) onTap(coins_[std::size_t(i)]);
    pressed_ = -1;
}

void RatesCoinList::contextMenuEvent(QContextMenuEvent* event) {
    const int i = rowAt(event->pos());
    if (i >= 0 && onMenu) onMenu(coins_[std::size_t(i)], event->globalPos());
}

void RatesCoinList::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const RatesPanelMetrics& m = kRatesMetrics.panel;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool russian = l10n.isRussian();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = theme.text.rowTitle.font();
    const QFont smallFont = theme.text.rowSubtitle.font();
    const QFontMetrics nameMetrics(nameFont), smallMetrics(smallFont);
    for (std::size_t i = 0; i < coins_.size(); ++i) {
        const RateCoin& coin = coins_[i];
        const double top = double(i) * m.row;
        const QRectF avatarBox(m.avatarLeft, top + (m.row - m.avatar) / 2, m.avatar, m.avatar);
        paintAvatar(p, avatarBox, theme, QStringLiteral("rates-") + coin.id, coin.symbol, QImage());
        // Right: the price and the period's change.
        const QString price = coin.price ? ratePrice(russian, *coin.price) : QString();
        const auto change = rateChangeFor(coin, period_);
        const QString changeText = change ? rateChange(*change)
                                          : (period_ == RatePeriod::day ? QString() : QString(QChar(0x2014)));
        // The right column is as wide as the wider of its two lines, and the arrow counts only
        // when there is a change to point at. It is measured first because the middle column gets
        // what is left.
        const double rightWidth = std::max(nameMetrics.horizontalAdvance(price),
                                           smallMetrics.horizontalAdvance(changeText) + int(change ? m.arrow : 0));
        const double right = width() - m.rowEnd;
        // Both text lines and the gap between them are centred in the row as one block. The right
        // and middle columns share these line positions.
        const double lineTop = top + (m.row - nameMetrics.height() - m.lineGap - smallMetrics.height()) / 2;
        p.setFont(nameFont);
        p.setPen(theme.colors.text);
        p.drawText(QRectF(right - rightWidth, lineTop, rightWidth, nameMetrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                   price);
        const double secondTop = lineTop + nameMetrics.height() + m.lineGap;
        p.setFont(smallFont);
        if (change) {
            const QColor tone = *change >= 0 ? theme.colors.success : theme.colors.danger;
            const double textWidth = smallMetrics.horizontalAdvance(changeText);
            paintGlyph(p, QRectF(right - textWidth - m.arrow, secondTop + (smallMetrics.height() - m.arrow) / 2, m.arrow,
                                 m.arrow),
                       *change >= 0 ? Glyph::arrow_upward : Glyph::arrow_downward, tone, m.arrow);
            p.setPen(tone);
        } else {
            p.setPen(theme.colors.textSecondary);
        }
        p.drawText(QRectF(right - rightWidth, secondTop, rightWidth, smallMetrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, changeText);
        // Middle: the name, and the capitalisation with its change and the rank.
        const double left = avatarBox.right() + m.avatarGap;
        // On a narrow panel the right column can use up all the room; the width then stops at 0
        // instead of going negative.
        const double middle = std::max(0.0, right - rightWidth - m.priceGap - left);
        p.setFont(nameFont);
        p.setPen(theme.colors.text);
        p.drawText(QRectF(left, lineTop, middle, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(coin.name, Qt::ElideRight, int(middle)));
        p.setFont(smallFont);
        // x is the running pen position on the second line: the capitalisation, its change and the
        // rank each start where the part before ended.
        double x = left;
        if (coin.cap) {
            const QString cap = QStringLiteral("$") + rateCapText(russian, *coin.cap) +
                                ratesUnitSuffix(l10n, rateCap(*coin.cap).unit);
            p.setPen(theme.colors.textSecondary);
            const QString shown = smallMetrics.elidedText(cap, Qt::ElideRight, int(middle));
            p.drawText(QRectF(x, secondTop, middle, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            // Moves on by the text as shown, which may be shortened, so the next part follows it
            // without a hole.
            x += smallMetrics.horizontalAdvance(shown);
            if (coin.capChange24h) {
                const bool up = *coin.capChange24h >= 0;
                // This change has no arrow beside it, so its direction is written as a plus or a
                // minus sign.
                const QString text = (up ? QStringLiteral("+") : QString(QChar(0x2212))) + rateChange(*coin.capChange24h);
                x += m.capGap;
                p.setPen(up ? theme.colors.success : theme.colors.danger);
                p.drawText(QRectF(x, secondTop, std::max(0.0, left + middle - x), smallMetrics.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, text);
                x += smallMetrics.horizontalAdvance(text);
            }
            // The gap is added only after a capitalisation; a rank standing alone starts at the
            // left edge of the column.
            if (coin.rank) x += m.rankGap;
        }
        if (coin.rank) {
            const QString rank = QStringLiteral("#") + QString::number(*coin.rank);
            const double w = smallMetrics.horizontalAdvance(rank) + 2 * m.rankPad;
            // The badge is drawn whole or not at all. With left 60 and middle 100 the column ends
            // at 160, so a badge 35 wide at x = 130 would reach 165 and is left out.
            if (x + w <= left + middle) {
                QColor tint = theme.colors.textSecondary;
                tint.setAlpha(m.rankAlpha);
                p.setPen(Qt::NoPen);
                p.setBrush(tint);
                const QRectF badge(x, secondTop, w, smallMetrics.height());
                p.drawRoundedRect(badge, m.rankRadius, m.rankRadius);
                p.setPen(theme.colors.textSecondary);
                p.drawText(badge, Qt::AlignCenter, rank);
            }
        }
    }
}

// ---- the panel

RatesPanel::RatesPanel(Uses uses, QString chatId, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("rates-panel"));
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const RatesPanelMetrics& m = kRatesMetrics.panel;
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("rates-header"));
    // The header widget lies over the panel, so it lets the mouse through; otherwise presses on it
    // would not reach mousePressEvent(), which folds the list. Its width of 0 lasts until place()
    // sets the real one.
    header->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->setGeometry(0, 0, 0, int(m.header));
    menu_ = new QToolButton(this);
    menu_->setObjectName(QStringLiteral("rates-menu"));
    menu_->setToolTip(l10n.text("ratesCommands"));
    menu_->setAutoRaise(true);
    setButtonGlyph(menu_, Glyph(0xE5D3), m.glyph);  // more_horiz
    connect(menu_, &QToolButton::clicked, this, [this] { openCommandMenu(); });
    auto* refresh = new RatesRefreshButton(this);
    refresh_ = refresh;
    refresh_->setObjectName(QStringLiteral("rates-refresh"));
    refresh_->setToolTip(l10n.text("ratesRefresh"));
    // The local variable refresh hides the method of the same name, hence the explicit this.
    connect(refresh_, &QToolButton::clicked, this, [this] { this->refresh(); });
    refreshingMark_ = new QWidget(refresh_);
    refreshingMark_->setObjectName(QStringLiteral("rates-refreshing"));
    // The mark covers the whole refresh button while it is shown, so it must not take the button's
    // clicks.
    refreshingMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    refreshingMark_->hide();
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("rates-list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list_ = new RatesCoinList;
    // The list is made without a parent; the scroll area takes ownership here.
    scroll_->setWidget(list_);
    list_->onTap = [this](const RateCoin& coin) {
        if (callbacks_.onOpen) callbacks_.onOpen(coin.id);
    };
    list_->onMenu = [this](const RateCoin& coin, QPoint at) {
        RateCoinMenuUses menuUses;
        // The id is copied because onChart keeps it in a stored function, while coin is only a
        // reference. Choosing the chart goes the same way as a tap on the row.
        const QString id = coin.id;
        menuUses.onChart = [this, id] {
            if (callbacks_.onOpen) callbacks_.onOpen(id);
        };
        menuUses.onCommand = callbacks_.onCommand;
        menuUses.opener = uses_.opener;
        showRateCoinMenu(this, at, coin, menuUses, uses_.coinMenu);
    };
    empty_ = new QLabel(l10n.text("ratesEmpty"), this);
    empty_->setObjectName(QStringLiteral("rates-empty"));
    empty_->setWordWrap(true);
    static constexpr std::array<const char*, 4> labels{"ratesDay", "ratesWeek", "ratesMonth", "ratesYear"};
    for (std::size_t i = 0; i < kRatesPeriods.size(); ++i) {
        auto* tab = new RatesTab(QStringLiteral("rates-period-") + ratePeriodName(kRatesPeriods[i]),
                                 l10n.text(labels[i]), m.tabRadius, this);
        const RatePeriod period = kRatesPeriods[i];
        connect(tab, &QAbstractButton::clicked, this, [this, period] {
            // The click only stores the period. The chosen tab and the rows change when the
            // settings listener below runs rebuild().
            if (uses_.settingsControl) uses_.settingsControl->setRatesPeriod(period);
        });
        tabs_.push_back(tab);
    }
    // Comes after the children are made, since rebuild() and place() use the list, the labels, the
    // buttons and the tabs without null checks, and place() divides by the number of tabs.
    settingsWatch_ = uses_.settings.listen([this](const AppSettings&) { rebuild(); });
    rebuild();
}

RatesPanel::~RatesPanel() = default;

// Without settings the panel stays on the day period.
RatePeriod RatesPanel::period() const { return uses_.settings ? uses_.settings().ratesPeriod : RatePeriod::day; }

double RatesPanel::heightFor(const RatesWidget& rates) {
    const RatesPanelMetrics& m = kRatesMetrics.panel;
    const std::vector<RateCoin> coins = rateCoinsOf(rates);
    // The empty text takes the height of one row. With the sizes given in the header, three coins
    // with periods need 168 + 44 + 40 + 6 = 258, and no coins need 56 + 44 + 6 = 106.
    const double rows = coins.empty() ? 1 : double(coins.size());
    return rows * m.row + m.header + (!coins.empty() && ratesHavePeriods(coins) ? m.tabs : 0) + m.listBottom;
}

std::optional<RateCoin> RatesPanel::opened(const RatesWidget& rates, const std::optional<QString>& coinId) {
    // No id and an id that is not found both give none, so rebuild() falls back to the list when
    // the open coin leaves the rates.
    if (!coinId) return std::nullopt;
    return rateCoinIn(rates, *coinId);
}

bool RatesPanel::periodsShown() const { return !coins_.empty() && ratesHavePeriods(coins_); }

// The only place that changes collapsed_ and openedCoin_. A call that merely folds the list
// carries the same update time, so a running refresh goes on; going from no time to a first one
// ends it.
void RatesPanel::setState(const RatesWidget& rates, bool collapsed, std::optional<QString> openedCoin) {
    // New rates dated otherwise than at the refresh's start end it.
    if (refreshing_ && rates.updatedTs != updatedAtStart_) rest();
    rates_ = rates;
    // coins_ is derived from rates_, so the two are always set together.
    coins_ = rateCoinsOf(rates_);
    collapsed_ = collapsed;
    openedCoin_ = std::move(openedCoin);
    rebuild();
}

QString RatesPanel::updatedText() const {
    const AppLocalizations l10n = AppLocalizations::of(this);
    if (!rates_.updatedTs) return l10n.text("ratesNoRatesYet");
    // The stamp is in milliseconds since the epoch. Both moments are turned to local time before
    // their days are compared, so "today" is the user's day: a stamp of 09:05 today shows the time
    // alone, the same from yesterday adds day and month.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(*rates_.updatedTs).toLocalTime();
    const QDateTime now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
    const QString time = at.toString(QStringLiteral("HH:mm"));
    if (at.date() == now.toLocalTime().date()) return l10n.textWith("ratesUpdatedAt", {{"time", time}});
    return l10n.textWith("ratesUpdatedOn", {{"date", at.toString(QStringLiteral("dd.MM"))}, {"time", time}});
}

void RatesPanel::refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    // The update time is kept from before the request, so that setState() can tell new rates from
    // a repeat of the old ones.
    updatedAtStart_ = rates_.updatedTs;
    auto* turning = static_cast<RatesRefreshButton*>(refresh_);
    turn_ = AnimationTicker::of(this).listen([turning](double ms) {
        // Adds the part of a full turn that fits the elapsed milliseconds and wraps at 360: from
        // 350, a step of 20 gives 10.
        turning->angle = std::fmod(turning->angle + ms / kRatesMetrics.panel.turnMs * 360, 360);
        turning->update();
    });
    refreshingMark_->setGeometry(refresh_->rect());
    refreshingMark_->show();
    // The timer ends the turning when no newer rates come. Without a clock there is no such limit,
    // and only newly dated rates or a chat error end it.
    if (uses_.clock)
        restTimer_ = uses_.clock->startTimer(std::chrono::milliseconds(qint64(kRatesMetrics.panel.refreshMs)),
                                             [this] { rest(); });
    // tasks_ is the last field declared, so it is destroyed first, while the fields the task uses
    // still exist.
    tasks_.spawn(askRefresh());
}

QCoro::Task<void> RatesPanel::askRefresh() {
    if (!uses_.widgets) co_return;
    try {
        // Success does not stop the glyph here: the answer counts once setState() gets rates with
        // another update time.
        co_await tasks_.run(uses_.widgets->refreshRatesWidget(chatId_));
    } catch (const ChatException& error) {
        // The panel is at rest before the error is shown, so another refresh can be started from
        // then on.
        rest();
        showChatError(this, error);
    }
}

void RatesPanel::rest() {
    // Cancelled so that the timer of a finished refresh cannot cut short the next one. The handle
    // is empty when there was no clock.
    if (restTimer_) restTimer_->cancel();
    restTimer_.reset();
    turn_ = {};
    static_cast<RatesRefreshButton*>(refresh_)->angle = 0;
    refresh_->update();
    refreshingMark_->hide();
    refreshing_ = false;
}

std::optional<QString> RatesPanel::askCommandMenu(QPoint at) {
    // A menu handed in through uses_ replaces the built-in one; it must return one of the keys of
    // ratesMenuItems(), or none.
    if (uses_.commandMenu) return uses_.commandMenu(this, at);
    const AppLocalizations l10n = AppLocalizations::of(this);
    std::optional<QString> chosen;
    PopupMenuFrame menu(this);
    menu.setObjectName(QStringLiteral("rates-menu-list"));
    menu.setMinimumWidth(int(kRatesMetrics.panel.menuWidth));
    for (const RatesMenuItem& item : ratesMenuItems()) {
        const QString key = QString::fromLatin1(item.key);
        PopupMenuRow* row = menu.addRow(QStringLiteral("rates-menu-") + key, Glyph::chat_bubble_outline,
                                        l10n.text(item.label));
        // The key is captured by value because it ends with the loop step. The menu and chosen are
        // captured by reference, which holds because exec() returns before they go out of scope.
        connect(row, &QPushButton::clicked, &menu, [&menu, &chosen, key] {
            chosen = key;
            menu.accept();
        });
    }
    menu.placeAt(QRect(at, QSize(1, 1)));
    menu.exec();
    return chosen;
}

void RatesPanel::openCommandMenu() {
    // The menu can run its own event loop, and the panel may be deleted meanwhile, so callbacks_
    // is read only after self is checked.
    QPointer<RatesPanel> self = this;
    const auto key = askCommandMenu(menu_->mapToGlobal(QPoint(0, menu_->height())));
    if (!key || !self) return;
    // Turns the key back into the bot's command; a key that is not in the list sends nothing. The
    // commands hold Cyrillic, hence UTF-8 for them and Latin-1 for the keys.
    for (const RatesMenuItem& item : ratesMenuItems())
        if (*key == QLatin1String(item.key) && callbacks_.onCommand) callbacks_.onCommand(QString::fromUtf8(item.command));
}

void RatesPanel::rebuild() {
    const auto coin = opened(rates_, openedCoin_);
    if (coin) {
        const QString key = QStringLiteral("rate-") + coin->id;
        // The object name carries the coin's id, so it tells whether the detail already shows this
        // coin. The same coin gets fresh data in place; another one gets a new detail.
        if (!detail_ || detail_->objectName() != key) {
            dropDetail();
            RateDetail::Uses detailUses{uses_.widgets, period()};
            detail_ = new RateDetail(detailUses, chatId_, *coin, [this] {
                // Going back only reports that no coin is open. The detail is dropped when
                // setState() comes back without one.
                if (callbacks_.onOpen) callbacks_.onOpen(std::nullopt);
            }, this);
            detail_->setObjectName(key);
        } else {
            detail_->setCoin(*coin);
        }
        detail_->show();
    } else {
        dropDetail();
    }
    const bool listShown = !coin && !collapsed_;
    // The list is filled even while it is hidden, so it is up to date when it shows again.
    list_->setCoins(coins_, period());
    scroll_->setVisible(listShown && !coins_.empty());
    empty_->setVisible(listShown && coins_.empty());
    const bool tabsShown = listShown && periodsShown();
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        tabs_[i]->setVisible(tabsShown);
        tabs_[i]->setChosen(kRatesPeriods[i] == period());
    }
    // The detail takes the whole panel, header included, so the header's buttons give way to it.
    for (QWidget* w : {static_cast<QWidget*>(menu_), static_cast<QWidget*>(refresh_)}) w->setVisible(!coin);
    place();
    update();
}

void RatesPanel::dropDetail() {
    if (!detail_) return;
    // Its own back button may be what asked for this: it goes after the click.
    detail_->hide();
    detail_->deleteLater();
    // Cleared at once, since paintEvent(), place() and mousePressEvent() take a null detail_ to
    // mean the list view, while the widget itself lives until the event loop deletes it.
    detail_ = nullptr;
}

void RatesPanel::resizeEvent(QResizeEvent*) { place(); }

void RatesPanel::place() {
    const RatesPanelMetrics& m = kRatesMetrics.panel;
    const int w = width(), h = height();
    if (auto* header = findChild<QWidget*>(QStringLiteral("rates-header"), Qt::FindDirectChildrenOnly))
        header->setGeometry(0, 0, w, int(m.header));
    const int buttonTop = int((m.header - m.button) / 2);
    // The rightmost slot belongs to the chevron, which paintEvent() draws at the same place; the
    // buttons stand to its left. With a width of 400, and say an end gap of 8 and buttons of 36,
    // the chevron is at 356, refresh at 320 and the menu at 284.
    const int chevron = int(m.button);
    refresh_->setGeometry(int(w - m.buttonEnd - chevron - m.button), buttonTop, int(m.button), int(m.button));
    menu_->setGeometry(int(w - m.buttonEnd - chevron - 2 * m.button), buttonTop, int(m.button), int(m.button));
    refreshingMark_->setGeometry(refresh_->rect());
    if (detail_) detail_->setGeometry(0, 0, w, h);
    // Depends on the coins alone, not on folding: while folded, the list and the tabs are hidden,
    // so their places do not show.
    const int tabsHeight = periodsShown() ? int(m.tabs) : 0;
    // A panel folded to its header leaves no room below, so the height stops at 0.
    scroll_->setGeometry(0, int(m.header), w, std::max(0, h - int(m.header) - tabsHeight));
    empty_->setGeometry(int(m.titleLeft), int(m.header), std::max(0, w - 2 * int(m.titleLeft)), int(m.row));
    // The width stays a fraction and each tab's place is computed from its index, so rounding does
    // not add up. With a width of 401 and an inset of 10, say, four tabs are 95.25 wide and start
    // at 10, 105, 200 and 295.
    const double tabWidth = (w - 2 * m.tabInset) / double(tabs_.size());
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        tabs_[i]->setGeometry(int(m.tabInset + double(i) * tabWidth), h - tabsHeight, int(tabWidth), tabsHeight);
}

void RatesPanel::mousePressEvent(QMouseEvent* event) {
    // A tap on the header that no button takes folds or unfolds the list.
    if (!detail_ && event->button() == Qt::LeftButton && event->pos().y() < kRatesMetrics.panel.header &&
        callbacks_.onToggle)
        callbacks_.onToggle();
}

void RatesPanel::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const RatesPanelMetrics& m = kRatesMetrics.panel;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlassPanel(p, QRectF(rect()), m.radius, theme.colors.panelBackground, theme, false);
    // The glass background is needed under the detail as well; the title, the update time and the
    // chevron belong to the list view.
    if (detail_) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QFont titleFont = theme.text.rowTitle.font();
    const QFont mutedFont = theme.text.rowSubtitle.font();
    const QString title = l10n.text("ratesTitle");
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
    p.setFont(titleFont);
    p.setPen(theme.colors.text);
    p.drawText(QRectF(m.titleLeft, 0, titleWidth, m.header), Qt::AlignVCenter | Qt::AlignLeft, title);
    const double updatedLeft = m.titleLeft + titleWidth + m.titleGap;
    // The update time gets the room between the title and the menu button, whose position place()
    // has set, and is shortened to fit.
    const double updatedWidth = std::max(0.0, menu_->x() - updatedLeft);
    p.setFont(mutedFont);
    p.setPen(theme.colors.textSecondary);
    p.drawText(QRectF(updatedLeft, 0, updatedWidth, m.header), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(mutedFont).elidedText(updatedText(), Qt::ElideRight, int(updatedWidth)));
    const double chevronLeft = width() - m.buttonEnd - m.button;
    paintGlyph(p, QRectF(chevronLeft, (m.header - m.button) / 2, m.button, m.button),
               collapsed_ ? Glyph::expand_more : Glyph(0xE5CE) /* expand_less */, theme.colors.panelIcon, m.glyph);
}

} // namespace tolm
