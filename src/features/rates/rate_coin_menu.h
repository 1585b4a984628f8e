#pragma once
// The coin menu of a rates panel row (chart, buy or open in the trading
// app, move to top, remove from the list), the command words both coin
// surfaces send to the bot, and how a rates link leaves the app.
// Element keys: "rates-coin-menu", "rates-coin-menu-<action>".

#include "data/rate_coins.h"

#include <QPoint>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tolm {

class LinkOpener;

enum class RateCoinAction { chart, buy, view, top, remove };

// The coin as the trading app knows it: only a coin of its market whose
// upper-case symbol is a ticker and whose id has the coin shape.
std::optional<OpenCoin> rateQuilloCoin(const RateCoin& coin);
// Chart; buy and view when the trading app has the coin; top and remove.
std::vector<RateCoinAction> rateCoinActions(const RateCoin& coin);
QString rateCoinActionKey(RateCoinAction action);

// The bot's command words (Russian in both languages: the bot reads Russian).
QString rateTopCommand(const RateCoin& coin);
QString rateHideCommand(const RateCoin& coin);
QString rateAddCommand(const OpenCoin& coin);
QString rateWatchCommand(const OpenCoin& coin);
QString rateDeclineCommand(const OpenCoin& coin);

// Opens a link outside through the opener; on failure shows over widget
// "Quillo is not installed" for a trading-app link, else "Could not open
// the link". Only https and trading-app links go.
bool openRatesLink(QWidget* widget, LinkOpener* opener, const QUrl& link);

// What the menu does with a choice.
struct RateCoinMenuUses {
    std::function<void()> onChart;
    std::function<void(const QString& command)> onCommand;
    LinkOpener* opener = nullptr;
};
void runRateCoinAction(QWidget* widget, RateCoinAction action, const RateCoin& coin, const RateCoinMenuUses& uses);

// Asks for one of the actions at a point on the screen; none: dismissed.
using RateCoinMenuAsk =
    std::function<std::optional<RateCoinAction>(QWidget* over, QPoint at, const std::vector<RateCoinAction>& actions)>;
// The pop-up menu at the point.
std::optional<RateCoinAction> askRateCoinMenu(QWidget* over, QPoint at, const std::vector<RateCoinAction>& actions);

// Shows the menu for the coin and carries the choice out, unless widget is
// gone meanwhile.
void showRateCoinMenu(QWidget* widget, QPoint at, const RateCoin& coin, const RateCoinMenuUses& uses,
                      const RateCoinMenuAsk& ask = askRateCoinMenu);

} // namespace tolm
