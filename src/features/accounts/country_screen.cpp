#include "features/accounts/country_screen.h"

#include "l10n/app_localizations.h"
#include "widgets/panels.h"
#include "widgets/search_pill.h"
#include "widgets/theme/accounts_metrics.h"
#include "widgets/theme/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm::accounts {

namespace {

// A text centred in its area.
class CentredText : public QWidget {
public:
    CentredText(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        const TextStyle& style = theme.text.body;
        p.setFont(style.font());
        p.setPen(style.colorOr(theme.colors.textSecondary));
        p.drawText(QRectF(rect()).adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, text_);
    }

private:
    QString text_;
};

} // namespace

CountryList::CountryList(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("country-list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kAccountsMetrics.countryRowHeight);
}

void CountryList::setCountries(Countries countries, QString languageCode) {
    countries_ = std::move(countries);
    languageCode_ = std::move(languageCode);
    current_ = countries_.empty() ? -1 : std::min(current_, static_cast<int>(countries_.size()) - 1);
    pressed_ = -1;
    updateScrollRange();
    viewport()->update();
}

QString CountryList::keyOf(const Country& country) { return QStringLiteral("country-") + country.iso; }

std::optional<QRect> CountryList::rowRect(const QString& key) const {
    for (std::size_t i = 0; i < countries_.size(); ++i) {
        if (keyOf(countries_[i]) != key) continue;
        const int top = static_cast<int>(i) * kAccountsMetrics.countryRowHeight - verticalScrollBar()->value();
        return QRect(0, top, viewport()->width(), kAccountsMetrics.countryRowHeight);
    }
    return std::nullopt;
}

int CountryList::indexAt(const QPoint& point) const {
    if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width()) return -1;
    const int index = (point.y() + verticalScrollBar()->value()) / kAccountsMetrics.countryRowHeight;
    return index < static_cast<int>(countries_.size()) ? index : -1;
}

QString CountryList::keyAt(const QPoint& point) const {
    const int index = indexAt(point);
    return index < 0 ? QString() : keyOf(countries_[static_cast<std::size_t>(index)]);
}

void CountryList::setCurrent(int index) {
    if (countries_.empty()) {
        current_ = -1;
        return;
    }
    current_ = std::clamp(index, 0, static_cast<int>(countries_.size()) - 1);
    // Keeps the chosen row in view.
    const int top = current_ * kAccountsMetrics.countryRowHeight;
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value()) bar->setValue(top);
    else if (top + kAccountsMetrics.countryRowHeight > bar->value() + viewport()->height())
        bar->setValue(top + kAccountsMetrics.countryRowHeight - viewport()->height());
    viewport()->update();
}

void CountryList::updateScrollRange() {
    const int total = static_cast<int>(countries_.size()) * kAccountsMetrics.countryRowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void CountryList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void CountryList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    const TextStyle& nameStyle = theme.text.rowTitle;
    const TextStyle& codeStyle = theme.text.rowTitle;
    const QFontMetricsF names(nameStyle.font());
    const int offset = verticalScrollBar()->value();
    const int first = std::max(0, offset / kAccountsMetrics.countryRowHeight);
    const int last = std::min(static_cast<int>(countries_.size()), (offset + viewport()->height()) / kAccountsMetrics.countryRowHeight + 1);
    const double width = viewport()->width();
    for (int i = first; i < last; ++i) {
        const Country& c = countries_[static_cast<std::size_t>(i)];
        const QRectF row(0, i * kAccountsMetrics.countryRowHeight - offset, width, kAccountsMetrics.countryRowHeight);
        if (i == pressed_) p.fillRect(row, theme.colors.splash);
        else if (i == current_ && hasFocus()) p.fillRect(row, theme.colors.rowHover);
        const QString code = QLatin1Char('+') + c.code;
        const double codeWidth = QFontMetricsF(codeStyle.font()).horizontalAdvance(code);
        const QRectF codeBox(width - 20 - codeWidth, row.top(), codeWidth, kAccountsMetrics.countryRowHeight);
        const QRectF nameBox(20, row.top(), std::max(0.0, codeBox.left() - 12 - 20), kAccountsMetrics.countryRowHeight);
        p.setFont(nameStyle.font());
        p.setPen(nameStyle.colorOr(theme.colors.text));
        p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   names.elidedText(c.name(languageCode_), Qt::ElideRight, nameBox.width()));
        p.setFont(codeStyle.font());
        p.setPen(theme.colors.textSecondary);
        p.drawText(codeBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, code);
    }
}

void CountryList::mousePressEvent(QMouseEvent* event) {
    pressed_ = indexAt(event->position().toPoint());
    viewport()->update();
}

void CountryList::mouseReleaseEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    const int pressed = std::exchange(pressed_, -1);
    viewport()->update();
    if (index >= 0 && index == pressed && onChoose_) onChoose_(countries_[static_cast<std::size_t>(index)]);
}

void CountryList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down: setCurrent(current_ + 1); return;
    case Qt::Key_Up: setCurrent(current_ - 1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current_ >= 0 && onChoose_) onChoose_(countries_[static_cast<std::size_t>(current_)]);
        return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

TelegramCountryScreen::Uses countryScreenUses(ProviderContainer& container) {
    return {watched(container, countriesProvider)};
}

TelegramCountryScreen::TelegramCountryScreen(Uses uses, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("country-screen"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageBar bar = makePageBar(l10n.text("loginChooseCountry"), theme, this);
    back_ = bar.back;
    back_->setObjectName(QStringLiteral("country-back"));
    connect(back_, &QToolButton::clicked, this, [this] { close(std::nullopt); });
    column->addWidget(bar.bar);

    search_ = new SearchPill(l10n.text("countrySearch"), nullptr, this);
    search_->setObjectName(QStringLiteral("country-search"));
    search_->setOnChanged([this](const QString& text) {
        query_ = text;
        rebuild();
    });
    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(12, 4, 12, 8);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);
    // Enter in the search takes the first country listed.
    connect(search_->field(), &QLineEdit::returnPressed, this, [this] {
        if (!list_->countries().empty()) close(list_->countries().front());
    });

    list_ = new CountryList(this);
    list_->setOnChoose([this](const Country& c) { close(c); });
    column->addWidget(list_, 1);
    nothing_ = new CentredText(l10n.text("countryNothingFound"), this);
    nothing_->setObjectName(QStringLiteral("country-nothing-found"));
    column->addWidget(nothing_, 1);

    if (!uses.countries) return;
    const auto onCountries = [this](const AsyncValue<Countries>& value) {
        all_ = value.valueOr({});
        rebuild();
    };
    watch_ = uses.countries.follow(onCountries);
}

TelegramCountryScreen::~TelegramCountryScreen() = default;

QString TelegramCountryScreen::languageCode() const {
    return AppLocalizations::of(this).localeName();
}

void TelegramCountryScreen::rebuild() {
    list_->setCountries(searchCountries(all_, query_, languageCode()), languageCode());
    const bool empty = list_->countries().empty();
    list_->setVisible(!empty);
    nothing_->setVisible(empty);
}

void TelegramCountryScreen::setQuery(const QString& query) {
    search_->field()->setText(query);
    query_ = query;
    rebuild();
}

bool TelegramCountryScreen::showsNothingFound() const { return !nothing_->isHidden(); }

void TelegramCountryScreen::close(std::optional<Country> country) {
    if (closed_) return;
    closed_ = true;
    if (onClosed_) onClosed_(std::move(country));
}

void TelegramCountryScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close(std::nullopt);
        return;
    }
    if (event->key() == Qt::Key_Down && search_->field()->hasFocus() && !list_->countries().empty()) {
        list_->setFocus();
        list_->setCurrent(0);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tolm::accounts
