/*
 * Shows one coin in a bottom sheet, with its rate detail above a block of action buttons. The
 * listed rates and the added_ flag decide which actions are offered; rebuild() turns them into
 * buttons and place() lays these out in even rows. A press sends a command through the callback,
 * opens a link or closes the sheet. New rates and a press on add both go back through rebuild(),
 * so the buttons follow the state.
 */
#include "features/rates/coin_sheet.h"

#include "features/rates/rate_coin_menu.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/panels.h"
#include "widgets/theme/rates_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {
constexpr Glyph kCoinCartGlyph = Glyph(0xE8CC);  // shopping_cart
} // namespace

std::vector<int> coinActionRows(int count, double width) {
    if (count <= 0) return {};
    const CoinSheetMetrics& m = kRatesMetrics.sheet;
    // At least one button fits, however narrow the sheet, which also keeps the division below from
    // dividing by zero.
    const int fit = std::max(1, int(std::floor((width - 2 * m.side + m.gap) / m.buttonWidth)));
    const int rows = (count + fit - 1) / fit;
    // Spreads the buttons evenly instead of filling the first row. With 5 buttons and room for 4,
    // there are 2 rows of at most 3, giving {3, 2} rather than {4, 1}.
    const int size = (count + rows - 1) / rows;
    std::vector<int> out;
    for (int left = count; left > 0; left -= size) out.push_back(std::min(size, left));
    return out;
}

QString coinSheetActionKey(CoinSheetAction action) {
    switch (action) {
    case CoinSheetAction::add: return QStringLiteral("add");
    case CoinSheetAction::buy: return QStringLiteral("buy");
    case CoinSheetAction::watch: return QStringLiteral("watch");
    case CoinSheetAction::decline: return QStringLiteral("decline");
    case CoinSheetAction::close: return QStringLiteral("close");
    }
    return {};
}

// The order here is the order on screen. An unlisted coin with the bybit flag gets all five
// actions; a listed one without it keeps only decline and close.
std::vector<CoinSheetAction> coinSheetActions(const OpenCoin& coin, bool listed, bool added) {
    std::vector<CoinSheetAction> out;
    if (!listed && !added) out.push_back(CoinSheetAction::add);
    if (coin.bybit) {
        out.push_back(CoinSheetAction::buy);
        out.push_back(CoinSheetAction::watch);
    }
    out.push_back(CoinSheetAction::decline);
    out.push_back(CoinSheetAction::close);
    return out;
}

// The listed coin is preferred because it comes from the rates themselves. Otherwise one is made
// from the id and ticker, with the ticker standing in for a missing name, so the detail has a coin
// to show in either case.
RateCoin coinSheetCoin(const OpenCoin& coin, const std::optional<RatesWidget>& rates) {
    if (rates)
        if (auto listed = rateCoinIn(*rates, coin.coin)) return *listed;
    RateCoin made;
    made.id = coin.coin;
    made.symbol = coin.ticker;
    made.name = coin.name.value_or(coin.ticker);
    return made;
}

// Gaps lie only between rows, so 2 rows count one gap and 0 rows none. A window height of 0 means
// unknown and leaves the height uncapped.
double coinSheetHeight(int rows, double windowHeight) {
    const CoinSheetMetrics& m = kRatesMetrics.sheet;
    const double wanted = rows * m.button + std::max(0, rows - 1) * m.gap + m.top + m.bottom + m.detail;
    return windowHeight > 0 ? std::min(wanted, m.share * windowHeight) : wanted;
}

CoinActionButton::CoinActionButton(const QString& key, Glyph glyph, const QString& label, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
    setObjectName(key);
    setText(label);
    setCursor(Qt::PointingHandCursor);
}

void CoinActionButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const CoinSheetMetrics& m = kRatesMetrics.sheet;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? theme.colors.rowSelected : theme.colors.panelBackground);
    p.drawRoundedRect(QRectF(rect()), m.radius, m.radius);
    paintGlyph(p, QRectF(0, m.glyphTop, width(), m.glyph), glyph_, theme.colors.accent, m.glyph);
    const QFont font = theme.text.actionButtonLabel.font();
    p.setFont(font);
    p.setPen(theme.colors.accent);
    const double labelTop = m.glyphTop + m.glyph + m.labelGap;
    const QRect label(int(m.labelSide), int(labelTop), int(width() - 2 * m.labelSide),
                      int(height() - labelTop - m.labelGap));
    // The text is cut to twice the label's width before it wraps, which keeps a long translation
    // to about two lines.
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, label.width() * 2));
}

CoinSheet::CoinSheet(Uses uses, QString chatId, OpenCoin coin, std::function<void(const QString&)> onCommand,
                     QWidget* parent)
    : QDialog(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), coin_(std::move(coin)),
      onCommand_(std::move(onCommand)) {
    setObjectName(QStringLiteral("coin-sheet"));
    const Theme& theme = Theme::of(parent ? parent : this);
    dressPopup(this, PopupPlace::bottom, theme.metrics.sheetTopRadius);
    // No rates have been set at this point, so the detail starts with the coin made from coin_
    // until setRates() brings the listed one.
    detail_ = new RateDetail(uses_.detail, chatId_, coinSheetCoin(coin_, rates_), {}, this);
    detail_->setObjectName(QStringLiteral("rate-") + coin_.coin);
    block_ = new QWidget(this);
    block_->setObjectName(QStringLiteral("coin-actions"));
    const double windowHeight = parent && parent->window() ? parent->window()->height() : 0;
    const int most = kWidgetsMetrics.sheetMaxWidth;
    const double width = parent && parent->window() ? std::min(most, parent->window()->width()) : most;
    // Must run after detail_ and block_ exist, since it parents buttons to the block and places
    // both, and before the size is computed, since the height depends on the number of actions.
    rebuild();
    wanted_ = QSize(int(width), int(coinSheetHeight(int(coinActionRows(int(actions_.size()), width).size()), windowHeight)));
    resize(wanted_);
}

void CoinSheet::setRates(std::optional<RatesWidget> rates) {
    rates_ = std::move(rates);
    detail_->setCoin(coinSheetCoin(coin_, rates_));
    rebuild();
}

void CoinSheet::rebuild() {
    const bool listed = rates_ && rateCoinIn(*rates_, coin_.coin).has_value();
    const auto actions = coinSheetActions(coin_, listed, added_);
    // Unchanged actions keep their widgets, so a mere rates update does not replace a button while
    // it is being pressed.
    if (actions == actions_ && !buttons_.empty()) return;
    actions_ = actions;
    // Deletion has to wait for the event loop: a press on add reaches this point from inside that
    // button's own clicked signal, and deleting it at once would destroy the sender during its
    // call.
    for (auto* b : buttons_) b->deleteLater();
    buttons_.clear();
    const AppLocalizations l10n = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    for (const CoinSheetAction action : actions_) {
        Glyph glyph = Glyph::close;
        const char* text = "ratesClose";
        switch (action) {
        case CoinSheetAction::add: glyph = Glyph::star_border, text = "ratesAddToRates"; break;
        case CoinSheetAction::buy: glyph = kCoinCartGlyph, text = "ratesBuyInQuillo"; break;
        case CoinSheetAction::watch: glyph = Glyph::visibility, text = "ratesWatch"; break;
        case CoinSheetAction::decline: glyph = Glyph::block, text = "ratesDecline"; break;
        case CoinSheetAction::close: break;
        }
        auto* button = new CoinActionButton(QStringLiteral("coin-action-") + coinSheetActionKey(action), glyph,
                                            l10n.text(text), block_);
        connect(button, &QAbstractButton::clicked, this, [this, action] { press(action); });
        // A child added to a parent that is already visible stays hidden until it is shown, which
        // matters for rebuilds on an open sheet.
        button->show();
        buttons_.push_back(button);
    }
    place();
}

void CoinSheet::press(CoinSheetAction action) {
    switch (action) {
    case CoinSheetAction::add:
        if (onCommand_) onCommand_(rateAddCommand(coin_));
        // Hides the add action at once, without waiting for rates that list the coin. The sheet
        // stays open here, as it does for buy and watch; decline and close dismiss it.
        added_ = true;
        rebuild();
        return;
    case CoinSheetAction::buy: openRatesLink(this, uses_.opener, quilloBuyLink(coin_)); return;
    case CoinSheetAction::watch:
        if (onCommand_) onCommand_(rateWatchCommand(coin_));
        return;
    case CoinSheetAction::decline:
        if (onCommand_) onCommand_(rateDeclineCommand(coin_));
        reject();
        return;
    case CoinSheetAction::close: reject(); return;
    }
}

void CoinSheet::resizeEvent(QResizeEvent*) { place(); }

void CoinSheet::place() {
    const CoinSheetMetrics& m = kRatesMetrics.sheet;
    const std::vector<int> rows = coinActionRows(int(buttons_.size()), width());
    // The count becomes a double before 1 is taken off; unsigned, zero rows would wrap to a huge
    // number instead of giving -1, which the maximum turns into 0.
    const double blockHeight = double(rows.size()) * m.button + std::max<double>(0, double(rows.size()) - 1) * m.gap;
    const double blockTop = height() - m.bottom - blockHeight;
    // Below the sheet's drag handle.
    detail_->setGeometry(0, int(m.top), width(), std::max(0, int(blockTop - 2 * m.top)));
    // The detail above starts one top margin down and ends one above this block, hence the two
    // margins taken from its height. In a very low sheet it shrinks to nothing before the buttons
    // give way.
    block_->setGeometry(int(m.side), int(blockTop), std::max(0, int(width() - 2 * m.side)), int(blockHeight));
    std::size_t at = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int count = rows[r];
        // The width is shared within each row, so a shorter row has wider buttons: in {3, 2} the
        // second row splits the block in two, less one gap. The index at runs on across rows.
        const double cell = (block_->width() - (count - 1) * m.gap) / double(count);
        for (int c = 0; c < count && at < buttons_.size(); ++c, ++at)
            buttons_[at]->setGeometry(int(c * (cell + m.gap)), int(double(r) * (m.button + m.gap)), int(cell),
                                      int(m.button));
    }
}

void CoinSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

} // namespace tolm
