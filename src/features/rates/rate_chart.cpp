#include "features/rates/rate_chart.h"

#include "features/rates/rates_tab.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/busy_ring.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/rates_metrics.h"
#include "widgets/theme/theme.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace tolm {

namespace {
constexpr std::array<RateRange, 5> kRateRanges{RateRange::day, RateRange::week, RateRange::month, RateRange::year,
                                               RateRange::all};

double rateSign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
} // namespace

std::vector<QPointF> chartPoints(const std::vector<double>& prices, QSizeF size) {
    std::vector<QPointF> points;
    if (prices.empty()) return points;
    const RateChartMetrics& m = kRatesMetrics.chart;
    const double w = size.width(), h = size.height();
    const auto [lo, hi] = std::minmax_element(prices.begin(), prices.end());
    const double min = *lo, max = *hi;
    const std::size_t n = prices.size();
    const double step = n < 2 ? 0 : w / double(n - 1);
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double y = max != min ? m.top + (max - prices[i]) * (h - m.bandLoss) / (m.bandShare * (max - min))
                                    : (h + 4) / 2;
        points.emplace_back(double(i) * step, y);
    }
    return points;
}

QPainterPath monotonePath(const std::vector<QPointF>& points) {
    QPainterPath path;
    const std::size_t n = points.size();
    if (n == 0) return path;
    path.moveTo(points[0]);
    if (n == 1) return path;
    if (n == 2) {
        path.lineTo(points[1]);
        return path;
    }
    std::vector<double> s(n - 1), t(n, 0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x() - points[i].x();
        s[i] = dx == 0 ? 0 : (points[i + 1].y() - points[i].y()) / dx;
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = points[i].x() - points[i - 1].x();
        const double h1 = points[i + 1].x() - points[i].x();
        if (h0 + h1 == 0) continue;
        const double p = (s[i - 1] * h1 + s[i] * h0) / (h0 + h1);
        const double m =
            (rateSign(s[i - 1]) + rateSign(s[i])) * std::min({std::abs(s[i - 1]), std::abs(s[i]), 0.5 * std::abs(p)});
        t[i] = std::isfinite(m) ? m : 0;
    }
    t[0] = (3 * s[0] - t[1]) / 2;
    t[n - 1] = (3 * s[n - 2] - t[n - 2]) / 2;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double d = (points[i + 1].x() - points[i].x()) / 3;
        path.cubicTo(QPointF(points[i].x() + d, points[i].y() + t[i] * d),
                     QPointF(points[i + 1].x() - d, points[i + 1].y() - t[i + 1] * d), points[i + 1]);
    }
    return path;
}

int nearestIndex(int count, double x, double width) {
    if (count < 2 || width <= 0) return 0;
    const double at = std::round(x / width * double(count - 1));
    return int(std::clamp(at, 0.0, double(count - 1)));
}

// ---- the chart

RateChart::RateChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rate-chart"));
    setMouseTracking(true);
}

void RateChart::setHistory(const RateHistory& history) {
    history_ = history;
    update();
}

void RateChart::setSelected(std::optional<int> selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void RateChart::setLabels(QString high, QString low) {
    high_ = std::move(high);
    low_ = std::move(low);
    update();
}

void RateChart::report(std::optional<int> index) {
    if (onSelect) onSelect(index);
}

void RateChart::mousePressEvent(QMouseEvent* event) {
    report(nearestIndex(int(history_.prices.size()), event->position().x(), width()));
}

void RateChart::mouseMoveEvent(QMouseEvent* event) {
    report(nearestIndex(int(history_.prices.size()), event->position().x(), width()));
}

void RateChart::mouseReleaseEvent(QMouseEvent*) {
    // A mouse still over the chart goes on scrubbing; a finger lifted ends it.
    if (!underMouse()) report(std::nullopt);
}

void RateChart::leaveEvent(QEvent*) { report(std::nullopt); }

void RateChart::paintEvent(QPaintEvent*) {
    if (history_.prices.empty()) return;
    const Theme& theme = Theme::of(this);
    const RateChartMetrics& m = kRatesMetrics.chart;
    const QColor line = theme.colors.accent;
    const std::vector<QPointF> points = chartPoints(history_.prices, QSizeF(size()));
    const QPainterPath curve = monotonePath(points);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath area = curve;
    area.lineTo(points.back().x(), height());
    area.lineTo(points.front().x(), height());
    area.closeSubpath();
    QLinearGradient fade(0, 0, 0, height());
    QColor top = line, bottom = line;
    top.setAlpha(m.areaAlpha);
    bottom.setAlpha(0);
    fade.setColorAt(0, top);
    fade.setColorAt(1, bottom);
    p.fillPath(area, fade);
    p.setPen(QPen(line, m.line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    if (selected_ && *selected_ >= 0 && std::size_t(*selected_) < points.size()) {
        const QPointF at = points[std::size_t(*selected_)];
        QColor cross = line;
        cross.setAlpha(m.crossAlpha);
        p.setPen(QPen(cross, m.cross));
        p.drawLine(QPointF(at.x(), 0), QPointF(at.x(), height()));
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.onAccent);
        p.drawEllipse(at, m.marker, m.marker);
        p.setPen(QPen(line, m.markerLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, m.marker, m.marker);
    }
    const RateDetailMetrics& d = kRatesMetrics.detail;
    p.setFont(theme.text.rowSubtitle.font());
    p.setPen(theme.colors.textSecondary);
    const QRectF labels(0, 0, width() - d.labelInset, height() - d.lowLabelUp);
    p.drawText(labels, Qt::AlignTop | Qt::AlignRight, high_);
    p.drawText(labels, Qt::AlignBottom | Qt::AlignRight, low_);
}

// ---- the detail

RateRange rateRangeOf(RatePeriod period) {
    switch (period) {
    case RatePeriod::day: return RateRange::day;
    case RatePeriod::week: return RateRange::week;
    case RatePeriod::month: return RateRange::month;
    case RatePeriod::year: return RateRange::year;
    }
    return RateRange::day;
}

RateDetail::RateDetail(Uses uses, QString chatId, RateCoin coin, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), coin_(std::move(coin)),
      onBack_(std::move(onBack)) {
    setObjectName(QStringLiteral("rate-detail"));
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const RateDetailMetrics& m = kRatesMetrics.detail;
    range_ = rateRangeOf(uses_.period);
    if (onBack_) {
        back_ = new QToolButton(this);
        back_->setObjectName(QStringLiteral("rate-back"));
        back_->setToolTip(l10n.text("ratesBack"));
        back_->setAutoRaise(true);
        setButtonGlyph(back_, Glyph::arrow_back);
        connect(back_, &QToolButton::clicked, this, [this] {
            if (onBack_) onBack_();
        });
    }
    chart_ = new RateChart(this);
    chart_->onSelect = [this](std::optional<int> index) { select(index); };
    spinner_ = new BusyRing(int(m.spinner), m.spinnerStroke, std::nullopt, this);
    spinner_->setObjectName(QStringLiteral("rate-loading"));
    failure_ = new QLabel(l10n.text("ratesChartFailed"), this);
    failure_->setObjectName(QStringLiteral("rate-failed"));
    failure_->setAlignment(Qt::AlignCenter);
    retry_ = new QPushButton(l10n.text("ratesRetry"), this);
    retry_->setObjectName(QStringLiteral("rate-retry"));
    retry_->setFlat(true);
    connect(retry_, &QPushButton::clicked, this, [this] { retry(); });
    static constexpr std::array<const char*, 5> labels{"ratesDay", "ratesWeek", "ratesMonth", "ratesYear", "ratesAll"};
    for (std::size_t i = 0; i < kRateRanges.size(); ++i) {
        auto* tab = new RatesTab(QStringLiteral("rate-range-") + rateRangeName(kRateRanges[i]), l10n.text(labels[i]),
                                 m.tabRadius, this);
        const RateRange range = kRateRanges[i];
        connect(tab, &QAbstractButton::clicked, this, [this, range] { choose(range); });
        tabs_.push_back(tab);
    }
    tasks_.spawn(ask(range_));
    refresh();
}

RateDetail::~RateDetail() = default;

void RateDetail::setCoin(RateCoin coin) {
    if (coin_ == coin) return;
    coin_ = std::move(coin);
    refresh();
}

const RateHistory* RateDetail::history() const {
    const auto it = histories_.find(range_);
    return it == histories_.end() ? nullptr : &it->second;
}

void RateDetail::choose(RateRange range) {
    range_ = range;
    selected_.reset();
    tasks_.spawn(ask(range));
    refresh();
}

void RateDetail::retry() {
    tasks_.spawn(ask(range_));
    refresh();
}

void RateDetail::select(std::optional<int> index) {
    const RateHistory* shown = history();
    if (index && (!shown || *index < 0 || std::size_t(*index) >= shown->prices.size())) index.reset();
    if (selected_ == index) return;
    selected_ = index;
    refresh();
}

QCoro::Task<void> RateDetail::ask(RateRange range) {
    if (loading_.count(range) || histories_.count(range)) co_return;
    loading_.insert(range);
    failed_.erase(range);
    refresh();
    std::optional<RateHistory> got;
    if (uses_.widgets) {
        try {
            got = co_await tasks_.run(uses_.widgets->rateHistory(chatId_, coin_.id, range));
        } catch (const ChatException&) {
            got.reset();
        }
    }
    loading_.erase(range);
    if (got) histories_[range] = std::move(*got);
    else failed_.insert(range);
    refresh();
}

bool RateDetail::russian() const { return AppLocalizations::of(this).isRussian(); }

QString RateDetail::timeText(std::int64_t ms, bool exact) const {
    const QLocale locale(AppLocalizations::of(this).localeName());
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    QString pattern;
    switch (range_) {
    case RateRange::day: pattern = exact ? QStringLiteral("d MMM, HH:mm") : QStringLiteral("HH:mm"); break;
    case RateRange::week:
    case RateRange::month: pattern = exact ? QStringLiteral("d MMM, HH:mm") : QStringLiteral("d MMM"); break;
    case RateRange::year:
    case RateRange::all:
        // A month alone takes its standalone name ("март", not "мар.").
        if (!exact)
            return locale.standaloneMonthName(at.date().month(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(at, QStringLiteral("yy"));
        pattern = QStringLiteral("d MMM yyyy");
        break;
    }
    return locale.toString(at, pattern);
}

std::optional<double> RateDetail::shownPrice() const {
    const RateHistory* shown = history();
    if (selected_ && shown) return shown->prices[std::size_t(*selected_)];
    if (coin_.price) return coin_.price;
    if (shown && !shown->prices.empty()) return shown->prices.back();
    return std::nullopt;
}

QString RateDetail::rightText() const {
    const RateHistory* shown = history();
    if (selected_ && shown) return timeText(rateTimeAt(*shown, std::size_t(*selected_)), true);
    return coin_.name == coin_.symbol ? QString() : coin_.symbol;
}

QString RateDetail::priceText() const {
    const auto price = shownPrice();
    return price ? ratePrice(russian(), *price) : QString();
}

QString RateDetail::changeArrow() const {
    const RateHistory* shown = history();
    if (!shown) return {};
    const auto c = selected_ ? rateChangeTo(*shown, std::size_t(*selected_)) : rateChangeOf(*shown);
    if (!c) return {};
    return *c >= 0 ? QStringLiteral("rate-up") : QStringLiteral("rate-down");
}

QString RateDetail::changeText() const {
    const RateHistory* shown = history();
    if (!shown) return {};
    const auto c = selected_ ? rateChangeTo(*shown, std::size_t(*selected_)) : rateChangeOf(*shown);
    return c ? rateChange(*c) : QString();
}

QString RateDetail::absoluteText() const {
    const RateHistory* shown = history();
    if (!shown || shown->prices.empty()) return {};
    const double to = selected_ ? shown->prices[std::size_t(*selected_)] : shown->prices.back();
    const double d = to - shown->prices.front();
    return QStringLiteral("(") + (d >= 0 ? QStringLiteral("+") : QString(QChar(0x2212))) +
           ratePrice(russian(), std::abs(d)) + QStringLiteral(")");
}

QStringList RateDetail::axisTexts() const {
    const RateHistory* shown = history();
    if (!shown || shown->prices.empty()) return {};
    const std::size_t n = shown->prices.size();
    return {timeText(rateTimeAt(*shown, 0), false), timeText(rateTimeAt(*shown, (n - 1) / 2), false),
            timeText(rateTimeAt(*shown, n - 1), false)};
}

void RateDetail::refresh() {
    const RateHistory* shown = history();
    const bool failedNow = !shown && failed_.count(range_);
    chart_->setVisible(shown != nullptr);
    if (shown) {
        chart_->setHistory(*shown);
        chart_->setLabels(ratePrice(russian(), rateHigh(*shown)), ratePrice(russian(), rateLow(*shown)));
    }
    chart_->setSelected(selected_);
    failure_->setVisible(failedNow);
    retry_->setVisible(failedNow);
    spinner_->setVisible(!shown && !failedNow);
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        tabs_[i]->setChosen(kRateRanges[i] == range_);
    place();
    update();
}

void RateDetail::resizeEvent(QResizeEvent*) { place(); }

void RateDetail::place() {
    const RateDetailMetrics& m = kRatesMetrics.detail;
    const int w = width(), h = height();
    if (back_) back_->setGeometry(0, int((m.header - m.backButton) / 2), int(m.backButton), int(m.backButton));
    const int chartTop = int(m.header + m.priceLine + m.changeLine);
    const int chartBottom = int(h - m.tabs - m.tabsBottom - m.axis);
    const QRect area(0, chartTop, w, std::max(0, chartBottom - chartTop));
    chart_->setGeometry(area);
    spinner_->move(area.center() - QPoint(int(m.spinner / 2), int(m.spinner / 2)));
    failure_->setGeometry(area.left(), area.center().y() - int(m.failureAbove), area.width(), int(m.failureHeight));
    const QSize retrySize = retry_->sizeHint();
    retry_->setGeometry(area.center().x() - retrySize.width() / 2, area.center().y(), retrySize.width(),
                        retrySize.height());
    const double tabWidth = (w - 2 * m.side) / double(tabs_.size());
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        tabs_[i]->setGeometry(int(m.side + double(i) * tabWidth), int(h - m.tabs - m.tabsBottom), int(tabWidth),
                              int(m.tabs));
}

void RateDetail::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const RateDetailMetrics& m = kRatesMetrics.detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double start = back_ ? m.backButton : m.headerStart;
    const QRectF avatarBox(start, (m.header - m.avatar) / 2, m.avatar, m.avatar);
    paintAvatar(p, avatarBox, theme, QStringLiteral("rates-") + coin_.id, coin_.symbol, QImage());
    // The header: the name on the left, the symbol or the touched time on the right.
    const QFont nameFont = theme.text.rowTitle.font();
    const QFont mutedFont = theme.text.rowSubtitle.font();
    const QString right = rightText();
    const double rightWidth = right.isEmpty() ? 0 : QFontMetrics(mutedFont).horizontalAdvance(right);
    const double nameLeft = avatarBox.right() + m.gap;
    const QRectF nameBox(nameLeft, 0, std::max(0.0, width() - m.side - rightWidth - m.gap - nameLeft), m.header);
    p.setFont(nameFont);
    p.setPen(theme.colors.text);
    p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(nameFont).elidedText(coin_.name, Qt::ElideRight, int(nameBox.width())));
    p.setFont(mutedFont);
    p.setPen(theme.colors.textSecondary);
    p.drawText(QRectF(width() - m.side - rightWidth, 0, rightWidth, m.header), Qt::AlignVCenter | Qt::AlignRight, right);
    // The price line.
    QFont priceFont = theme.text.profileName.font();
    p.setFont(priceFont);
    p.setPen(theme.colors.text);
    p.drawText(QRectF(m.side, m.header, width() - 2 * m.side, m.priceLine), Qt::AlignVCenter | Qt::AlignLeft,
               priceText());
    // The change line.
    const QString arrow = changeArrow();
    const QRectF changeBox(m.side, m.header + m.priceLine, width() - 2 * m.side, m.changeLine);
    double x = changeBox.left();
    if (!arrow.isEmpty()) {
        const bool up = arrow == QLatin1String("rate-up");
        const QColor tone = up ? theme.colors.success : theme.colors.danger;
        paintGlyph(p, QRectF(x, changeBox.top() + (m.changeLine - m.arrow) / 2, m.arrow, m.arrow),
                   up ? Glyph::arrow_upward : Glyph::arrow_downward, tone, m.arrow);
        x += m.arrow + m.arrowGap;
        p.setFont(mutedFont);
        p.setPen(tone);
        const QString change = changeText();
        p.drawText(QRectF(x, changeBox.top(), changeBox.right() - x, m.changeLine), Qt::AlignVCenter | Qt::AlignLeft,
                   change);
        x += QFontMetrics(mutedFont).horizontalAdvance(change) + m.changeGap;
    }
    if (history()) {
        p.setFont(mutedFont);
        p.setPen(theme.colors.textSecondary);
        const QRectF absBox(x, changeBox.top(), std::max(0.0, changeBox.right() - x), m.changeLine);
        p.drawText(absBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(mutedFont).elidedText(absoluteText(), Qt::ElideRight, int(absBox.width())));
        // The time axis under the chart.
        const QRect area = chart_->geometry();
        const QStringList axis = axisTexts();
        const QRectF axisBox(m.side, area.bottom() + 1, width() - 2 * m.side, m.axis);
        if (axis.size() == 3) {
            p.drawText(axisBox, Qt::AlignVCenter | Qt::AlignLeft, axis[0]);
            p.drawText(axisBox, Qt::AlignVCenter | Qt::AlignHCenter, axis[1]);
            p.drawText(axisBox, Qt::AlignVCenter | Qt::AlignRight, axis[2]);
        }
    }
}

} // namespace tolm
