#pragma once
// One coin of the rates bot in detail: its header, the price now or where
// the pointer is, the change over the chosen range, the price chart (a
// monotone curve over a shaded area) and the range tabs. Each range's
// history is asked of the chat service once while the view lives.
// Element keys: "rate-detail", "rate-back", "rate-chart", "rate-loading",
// "rate-failed", "rate-retry", "rate-range-<range>", "rate-up"/"rate-down"
// (the change's arrow, painted: changeArrow()).

#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/ops/widget_ops.h"
#include "data/rate_coins.h"
#include "data/rates.h"

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace tolm {

class BusyRing;
class RatesTab;

// The points of the prices in an area of size: evenly spread in x; the
// highest 6 below the top and the lowest two thirds down the band, so the
// lower third is left to the shaded area; equal prices lie on the middle.
std::vector<QPointF> chartPoints(const std::vector<double>& prices, QSizeF size);
// A monotone cubic curve through the points (Steffen's tangents).
QPainterPath monotonePath(const std::vector<QPointF>& points);
// The price nearest to x on a chart of width, held to the first and last.
int nearestIndex(int count, double x, double width);

// The chart of one history; reports the price under the pointer while it is
// pressed or hovers, and none when it lets go or leaves.
class RateChart : public QWidget {
    Q_OBJECT
public:
    explicit RateChart(QWidget* parent = nullptr);
    void setHistory(const RateHistory& history);
    void setSelected(std::optional<int> selected);
    // The highest and the lowest price, written over the curve at the right.
    void setLabels(QString high, QString low);
    std::optional<int> selected() const { return selected_; }
    std::function<void(std::optional<int>)> onSelect;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void report(std::optional<int> index);
    RateHistory history_;
    std::optional<int> selected_;
    QString high_;
    QString low_;
};

class RateDetail : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<WidgetOps> widgets;
        RatePeriod period = RatePeriod::day;  // the range it opens on
    };
    RateDetail(Uses uses, QString chatId, RateCoin coin, std::function<void()> onBack, QWidget* parent = nullptr);
    ~RateDetail() override;

    const RateCoin& coin() const { return coin_; }
    void setCoin(RateCoin coin);
    RateRange range() const { return range_; }
    void choose(RateRange range);
    void retry();
    // What the header and its lines show now.
    QString rightText() const;
    QString priceText() const;
    QString changeText() const;
    QString absoluteText() const;
    // "rate-up", "rate-down" or "" (no change to show).
    QString changeArrow() const;
    QStringList axisTexts() const;
    bool loading(RateRange range) const { return loading_.count(range) > 0; }
    bool failed(RateRange range) const { return failed_.count(range) > 0; }
    const RateHistory* history() const;
    std::optional<int> selected() const { return selected_; }
    void select(std::optional<int> index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> ask(RateRange range);
    void refresh();
    void place();
    bool russian() const;
    QString timeText(std::int64_t ms, bool exact) const;
    std::optional<double> shownPrice() const;

    Uses uses_;
    QString chatId_;
    RateCoin coin_;
    std::function<void()> onBack_;
    RateRange range_ = RateRange::day;
    std::map<RateRange, RateHistory> histories_;
    std::set<RateRange> loading_;
    std::set<RateRange> failed_;
    std::optional<int> selected_;
    QToolButton* back_ = nullptr;
    RateChart* chart_ = nullptr;
    BusyRing* spinner_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* retry_ = nullptr;
    std::vector<RatesTab*> tabs_;
    TaskScope tasks_;
};

// The range a period opens the detail on.
RateRange rateRangeOf(RatePeriod period);

} // namespace tolm
