#include "features/rates/rate_coin_menu.h"

#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/link_opener.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/rates_metrics.h"
#include "widgets/theme/theme.h"

#include <QPointer>
#include <QWidget>

namespace tolm {

namespace {
// Icons of the font that the shared table does not name yet.
constexpr Glyph kRateChartGlyph = Glyph(0xE6E1);     // show_chart
constexpr Glyph kRateCartGlyph = Glyph(0xE8CC);      // shopping_cart
constexpr Glyph kRateOpenGlyph = Glyph(0xE89E);      // open_in_new
constexpr Glyph kRateTopGlyph = Glyph(0xE25A);       // vertical_align_top

// The coin id when short enough for a command, else its lower-case symbol.
QString rateCoinWord(const RateCoin& coin) { return coin.id.size() <= 64 ? coin.id : coin.symbol.toLower(); }
} // namespace

std::optional<OpenCoin> rateQuilloCoin(const RateCoin& coin) {
    const QString ticker = coin.symbol.toUpper();
    if (!coin.bybit || !isRateTicker(ticker) || !isRateCoinId(coin.id)) return std::nullopt;
    return OpenCoin{coin.id, ticker, true, coin.name};
}

std::vector<RateCoinAction> rateCoinActions(const RateCoin& coin) {
    std::vector<RateCoinAction> actions{RateCoinAction::chart};
    if (rateQuilloCoin(coin)) {
        actions.push_back(RateCoinAction::buy);
        actions.push_back(RateCoinAction::view);
    }
    actions.push_back(RateCoinAction::top);
    actions.push_back(RateCoinAction::remove);
    return actions;
}

QString rateCoinActionKey(RateCoinAction action) {
    switch (action) {
    case RateCoinAction::chart: return QStringLiteral("rates-coin-menu-chart");
    case RateCoinAction::buy: return QStringLiteral("rates-coin-menu-buy");
    case RateCoinAction::view: return QStringLiteral("rates-coin-menu-view");
    case RateCoinAction::top: return QStringLiteral("rates-coin-menu-top");
    case RateCoinAction::remove: return QStringLiteral("rates-coin-menu-remove");
    }
    return {};
}

QString rateTopCommand(const RateCoin& coin) { return QStringLiteral("наверх ") + rateCoinWord(coin); }
QString rateHideCommand(const RateCoin& coin) { return QStringLiteral("скрой ") + rateCoinWord(coin); }
QString rateAddCommand(const OpenCoin& coin) { return QStringLiteral("добавить ") + coin.coin; }
QString rateWatchCommand(const OpenCoin& coin) { return QStringLiteral("следить ") + coin.ticker; }
QString rateDeclineCommand(const OpenCoin& coin) { return QStringLiteral("отклонить ") + coin.ticker; }

bool openRatesLink(QWidget* widget, LinkOpener* opener, const QUrl& link) {
    // Only the two schemes the bot's buttons may carry leave the app.
    const bool allowed = link.isValid() && (link.scheme() == QStringLiteral("https") || isQuilloLink(link));
    const bool opened = allowed && opener && opener->open(link);
    if (!opened && widget) {
        const AppLocalizations l10n = AppLocalizations::of(widget);
        showSnack(widget, l10n.text(isQuilloLink(link) ? "ratesQuilloMissing" : "ratesLinkFailed"));
    }
    return opened;
}

void runRateCoinAction(QWidget* widget, RateCoinAction action, const RateCoin& coin, const RateCoinMenuUses& uses) {
    switch (action) {
    case RateCoinAction::chart:
        if (uses.onChart) uses.onChart();
        return;
    case RateCoinAction::buy:
    case RateCoinAction::view:
        if (const auto open = rateQuilloCoin(coin))
            openRatesLink(widget, uses.opener, action == RateCoinAction::buy ? quilloBuyLink(*open) : quilloViewLink(*open));
        return;
    case RateCoinAction::top:
        if (uses.onCommand) uses.onCommand(rateTopCommand(coin));
        return;
    case RateCoinAction::remove:
        if (uses.onCommand) uses.onCommand(rateHideCommand(coin));
        return;
    }
}

std::optional<RateCoinAction> askRateCoinMenu(QWidget* over, QPoint at, const std::vector<RateCoinAction>& actions) {
    if (!over) return std::nullopt;
    const AppLocalizations l10n = AppLocalizations::of(over);
    const Theme& theme = Theme::of(over);
    std::optional<RateCoinAction> chosen;
    PopupMenuFrame menu(over);
    menu.setObjectName(QStringLiteral("rates-coin-menu"));
    menu.setMinimumWidth(int(kRatesMetrics.panel.menuWidth));
    for (const RateCoinAction action : actions) {
        Glyph glyph = kRateChartGlyph;
        const char* text = "ratesMenuChart";
        std::optional<QColor> color;
        switch (action) {
        case RateCoinAction::chart: break;
        case RateCoinAction::buy: glyph = kRateCartGlyph, text = "ratesBuyInQuillo"; break;
        case RateCoinAction::view: glyph = kRateOpenGlyph, text = "ratesOpenInQuillo"; break;
        case RateCoinAction::top: glyph = kRateTopGlyph, text = "ratesMoveToTop"; break;
        case RateCoinAction::remove:
            glyph = Glyph::delete_outline, text = "ratesRemoveFromList", color = theme.colors.danger;
            break;
        }
        PopupMenuRow* row = menu.addRow(rateCoinActionKey(action), glyph, l10n.text(text), color);
        QObject::connect(row, &QPushButton::clicked, &menu, [&menu, &chosen, action] {
            chosen = action;
            menu.accept();
        });
    }
    menu.placeAt(QRect(at, QSize(1, 1)));
    menu.exec();
    return chosen;
}

void showRateCoinMenu(QWidget* widget, QPoint at, const RateCoin& coin, const RateCoinMenuUses& uses,
                      const RateCoinMenuAsk& ask) {
    if (!widget || !ask) return;
    QPointer<QWidget> shown = widget;
    const auto chosen = ask(widget, at, rateCoinActions(coin));
    // The panel may have closed while the menu was open.
    if (!chosen || !shown) return;
    runRateCoinAction(shown, *chosen, coin, uses);
}

} // namespace tolm
