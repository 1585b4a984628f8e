#pragma once
// The frosted panel over the rates bot's chat: the bot's coins with price,
// capitalisation, rank and the change over the chosen period, a header with
// the update time, the bot's command menu and a refresh, and the period
// tabs. A coin opens its detail in place of the list; a right click or a
// long press opens the coin menu.
// Element keys: "rates-panel", "rates-header", "rates-menu", "rates-menu-<key>",
// "rates-refresh", "rates-refreshing", "rates-list", "rates-coin-<id>" (painted
// rows: RatesCoinList::rowRect), "rates-empty", "rates-period-<period>",
// "rate-<id>" (the open coin's detail).

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/ops/widget_ops.h"
#include "data/rate_coins.h"
#include "data/settings.h"
#include "features/rates/rate_coin_menu.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;

namespace tolm {

class LinkOpener;
class RateDetail;
class RatesTab;
class SettingsController;

// The command words of the panel's menu, with their item keys.
struct RatesMenuItem {
    const char* key;
    const char* command;
    const char* label;  // the text's key
};
const std::vector<RatesMenuItem>& ratesMenuItems();

// The list's rows, painted; a row reports taps and its menu.
class RatesCoinList : public QWidget {
    Q_OBJECT
public:
    explicit RatesCoinList(QWidget* parent = nullptr);
    void setCoins(std::vector<RateCoin> coins, RatePeriod period);
    const std::vector<RateCoin>& coins() const { return coins_; }
    // The row of a coin ("rates-coin-<id>"), empty when not listed.
    QRect rowRect(const QString& id) const;
    // The texts a row shows under its price: "rates-up", "rates-down",
    // "rates-no-change" or "" and the change's text.
    static QString changeKey(const RateCoin& coin, RatePeriod period);
    std::function<void(const RateCoin&)> onTap;
    std::function<void(const RateCoin&, QPoint global)> onMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int rowAt(QPoint at) const;
    std::vector<RateCoin> coins_;
    RatePeriod period_ = RatePeriod::day;
    int pressed_ = -1;
    QPoint pressedAt_;
    QTimer* longPress_ = nullptr;
};

class RatesPanel : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<WidgetOps> widgets;
        Watched<AppSettings> settings;
        std::shared_ptr<SettingsController> settingsControl;
        std::shared_ptr<Clock> clock;
        LinkOpener* opener = nullptr;
        RateCoinMenuAsk coinMenu = askRateCoinMenu;
        // The command menu: the chosen item's key, none when dismissed.
        std::function<std::optional<QString>(QWidget* over, QPoint at)> commandMenu;
    };
    struct Callbacks {
        std::function<void()> onToggle;
        std::function<void(std::optional<QString> coinId)> onOpen;
        std::function<void(const QString& command)> onCommand;
    };
    RatesPanel(Uses uses, QString chatId, Callbacks callbacks, QWidget* parent = nullptr);
    ~RatesPanel() override;

    // The screen's parameters.
    void setState(const RatesWidget& rates, bool collapsed, std::optional<QString> openedCoin);

    // (coins, or 1 when none) × 56 + 44, + 40 with the period tabs, + 6.
    static double heightFor(const RatesWidget& rates);
    static std::optional<RateCoin> opened(const RatesWidget& rates, const std::optional<QString>& coinId);

    bool refreshing() const { return refreshing_; }
    void refresh();
    QString updatedText() const;
    bool periodsShown() const;
    RatesCoinList* list() const { return list_; }
    RateDetail* detail() const { return detail_; }
    RatePeriod period() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QCoro::Task<void> askRefresh();
    void rest();
    void rebuild();
    void dropDetail();
    void place();
    void openCommandMenu();
    std::optional<QString> askCommandMenu(QPoint at);

    Uses uses_;
    QString chatId_;
    Callbacks callbacks_;
    RatesWidget rates_;
    std::vector<RateCoin> coins_;
    bool collapsed_ = false;
    std::optional<QString> openedCoin_;
    bool refreshing_ = false;
    std::optional<std::int64_t> updatedAtStart_;
    std::unique_ptr<TimerHandle> restTimer_;
    QToolButton* menu_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QWidget* refreshingMark_ = nullptr;
    Subscription turn_;  // the refresh glyph turning
    QScrollArea* scroll_ = nullptr;
    RatesCoinList* list_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<RatesTab*> tabs_;
    RateDetail* detail_ = nullptr;
    Subscription settingsWatch_;
    TaskScope tasks_;
};

} // namespace tolm
