/*
 * Shows a chat's rates in a panel laid over the message list and in a coin sheet opened on demand.
 * Each feed update goes through show(), which hands the rates to an open sheet and lets refresh()
 * create, update or remove the panel. Folding and opening a coin are kept here, not in the panel,
 * and change through its callbacks. place() follows the list's geometry and reports the covered
 * room through onRoom.
 */
#include "features/conversation/conversation_rates.h"

#include "features/rates/coin_sheet.h"
#include "features/rates/rates_panel.h"
#include "widgets/link_opener.h"
#include "widgets/theme/rates_metrics.h"

#include <QEvent>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace tolm {

ConversationRates::ConversationRates(Uses uses, QString chatId, QWidget* screen, QWidget* list,
                                     std::function<void(const QString&)> sendCommand)
    : uses_(std::move(uses)), chatId_(std::move(chatId)), screen_(screen), list_(list),
      sendCommand_(std::move(sendCommand)) {
    if (list_) list_->installEventFilter(this);
    if (!uses_.widgets) return;
    feed_ = uses_.widgets->watchRatesWidget(chatId_);
    // An error in the feed counts as having no rates, so the panel goes away instead of showing
    // old values.
    if (feed_)
        watch_ = feed_->listen([this](const std::optional<RatesWidget>& rates) { show(rates); },
                               [this](std::exception_ptr) { show(std::nullopt); });
}

ConversationRates::~ConversationRates() {
    // The panel and the sheet call back into this object.
    delete panel_;
    if (sheet_) delete sheet_;
}

void ConversationRates::show(std::optional<RatesWidget> rates) {
    rates_ = std::move(rates);
    // The open coin left the list: the list shows again.
    if (opened_ && (!rates_ || !RatesPanel::opened(*rates_, opened_))) opened_.reset();
    // The sheet is told even when the rates are gone; it stays open and is not closed here.
    if (sheet_) sheet_->setRates(rates_);
    refresh();
}

void ConversationRates::refresh() {
    if (!rates_) {
        if (!panel_) return;
        // Deleting clears the QPointer, so later rates build a new panel. Resetting told_ makes
        // that panel report its room even at the same height as before, since onRoom has just been
        // told 0. The folded state survives.
        delete panel_;
        told_ = -1;
        if (onRoom) onRoom(0);
        return;
    }
    if (!panel_ && screen_) {
        RatesPanel::Uses panelUses;
        panelUses.widgets = uses_.widgets;
        panelUses.settings = uses_.settings;
        panelUses.settingsControl = uses_.settingsControl;
        panelUses.clock = uses_.clock;
        panelUses.opener = uses_.opener.get();
        // Copied only when set, so that an empty hook doesn't overwrite the panel's own default.
        if (uses_.coinMenu) panelUses.coinMenu = uses_.coinMenu;
        panelUses.commandMenu = uses_.commandMenu;
        RatesPanel::Callbacks callbacks;
        callbacks.onToggle = [this] {
            collapsed_ = !collapsed_;
            refresh();
        };
        callbacks.onOpen = [this](std::optional<QString> coin) {
            opened_ = std::move(coin);
            refresh();
        };
        callbacks.onCommand = sendCommand_;
        panel_ = new RatesPanel(std::move(panelUses), chatId_, std::move(callbacks), screen_);
        panel_->show();
    }
    if (!panel_) return;
    panel_->setState(*rates_, collapsed_, opened_);
    place();
}

// An open coin overrides folding. If the rates need 300 and the room is 200 the result is 200;
// with a room of 50 and a least height of 100 it is 100, so the panel may then reach past the
// list.
double ConversationRates::panelHeight(double room) const {
    if (!rates_) return 0;
    const RatesPanelMetrics& m = kRatesMetrics.panel;
    const bool open = RatesPanel::opened(*rates_, opened_).has_value();
    if (collapsed_ && !open) return m.header;
    double height = RatesPanel::heightFor(*rates_);
    if (open) height = std::max(height, m.openMin);
    // The room caps it, but never below the least.
    return std::min(height, std::max(room, m.least));
}

void ConversationRates::place() {
    if (!panel_ || !list_) return;
    const RatesPanelMetrics& m = kRatesMetrics.panel;
    const QRect area = list_->geometry();
    // One side is left free above the panel and one below it.
    const double room = area.height() - 2 * m.side;
    const double height = panelHeight(room);
    panel_->setGeometry(int(area.left() + m.side), int(area.top() + m.side), std::max(0, int(area.width() - 2 * m.side)),
                        int(height));
    panel_->raise();
    // told_ holds the height without the side, so a mere move or a change of width alone is not
    // reported again. It is written only when onRoom is set, which lets a handler set later still
    // hear the room at the next placing.
    if (onRoom && height != told_) {
        told_ = height;
        onRoom(height + m.side);
    }
}

bool ConversationRates::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) place();
    return QObject::eventFilter(watched, event);
}

void ConversationRates::openCoin(const OpenCoin& coin) {
    if (!screen_) return;
    // At most one sheet is tracked: the earlier one is closed and, through WA_DeleteOnClose,
    // deletes itself.
    if (sheet_) sheet_->close();
    CoinSheet::Uses sheetUses;
    sheetUses.detail.widgets = uses_.widgets;
    sheetUses.detail.period = uses_.settings ? uses_.settings().ratesPeriod : RatePeriod::day;
    sheetUses.opener = uses_.opener.get();
    auto* sheet = new CoinSheet(std::move(sheetUses), chatId_, coin, sendCommand_, screen_->window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Gives the sheet the present rates before it opens; later ones reach it through show().
    sheet->setRates(rates_);
    sheet_ = sheet;
    sheet->open();
}

void ConversationRates::openLink(const QString& url) {
    // In strict mode Qt doesn't repair a malformed address, it yields an invalid QUrl.
    openRatesLink(screen_, uses_.opener.get(), QUrl(url, QUrl::StrictMode));
}

} // namespace tolm
