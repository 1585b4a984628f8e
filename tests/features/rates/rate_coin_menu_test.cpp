/*
 * Checks what can be done with a coin, from its menu in the list and from the sheet that opens for
 * a single coin. Plain functions decide which actions a coin offers and what command text each
 * sends; the tests for these compare whole lists, so order counts. The menu and the sheet then
 * carry a choice out by one of three ways: a callback, a command sent to the room's bot, or a link
 * given to the opener. Fakes record those results, and the menu's question is answered by a
 * function instead of a real popup.
 */
#include "features/rates/coin_sheet.h"
#include "features/rates/rate_coin_menu.h"

#include "support/borrowed_service.h"
#include "data/group_ref.h"
#include "features/rates/rates_fakes.h"

#include <nlohmann/json.hpp>

#include <QTest>

#include <gtest/gtest.h>

namespace tolm {
namespace {

// The name is built from the symbol exactly as given, so "btc" yields "btc coin".
RateCoin menuCoin(const QString& id, const QString& symbol, bool bybit) {
    RateCoin coin;
    coin.id = id;
    coin.symbol = symbol;
    coin.name = symbol + QStringLiteral(" coin");
    coin.bybit = bybit;
    return coin;
}

TEST(RateCoinMenu, ActionsAndCommandsByCoin) {
    using A = RateCoinAction;
    struct Case {
        const char* name;
        RateCoin coin;
        std::vector<A> actions;
        QString top;
    };
    const QString longId(70, QLatin1Char('x'));
    // Buy and view need both the trading flag and a symbol that can be named in a link: "US$" is
    // flagged but loses them because of its "$". Commands use the coin's id, but the 70-character
    // id is too long, so that coin goes by its symbol in lower case.
    const std::vector<Case> cases = {
        {"traded", menuCoin(QStringLiteral("bitcoin"), QStringLiteral("btc"), true),
         {A::chart, A::buy, A::view, A::top, A::remove}, QStringLiteral("наверх bitcoin")},
        {"not traded", menuCoin(QStringLiteral("pepe"), QStringLiteral("PEPE"), false), {A::chart, A::top, A::remove},
         QStringLiteral("наверх pepe")},
        {"a symbol the trading app cannot name", menuCoin(QStringLiteral("usd-coin"), QStringLiteral("US$"), true),
         {A::chart, A::top, A::remove}, QStringLiteral("наверх usd-coin")},
        {"a long id goes by its symbol", menuCoin(longId, QStringLiteral("LNG"), false),
         {A::chart, A::top, A::remove}, QStringLiteral("наверх lng")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rateCoinActions(c.coin), c.actions) << c.name;
        EXPECT_EQ(rateTopCommand(c.coin), c.top) << c.name;
    }
    EXPECT_EQ(rateHideCommand(cases[0].coin), QStringLiteral("скрой bitcoin"));
    // The symbol is put in upper case, "btc" to "BTC", while the name passes unchanged.
    EXPECT_EQ(rateQuilloCoin(cases[0].coin),
              (OpenCoin{QStringLiteral("bitcoin"), QStringLiteral("BTC"), true, QStringLiteral("btc coin")}));
}

TEST(RateCoinMenu, ChoicesAreCarriedOut) {
    test::FakeRatesOpener opener;
    int charts = 0;
    std::vector<QString> sent;
    RateCoinMenuUses uses{[&] { ++charts; }, [&](const QString& c) { sent.push_back(c); }, &opener};
    QWidget host;
    const RateCoin coin = menuCoin(QStringLiteral("bitcoin"), QStringLiteral("BTC"), true);
    std::optional<RateCoinAction> answer = RateCoinAction::chart;
    // Takes the place of the popup. It captures answer by reference, so assigning a new value
    // changes what the next menu returns.
    const RateCoinMenuAsk ask = [&](QWidget*, QPoint, const std::vector<RateCoinAction>&) { return answer; };
    showRateCoinMenu(&host, {}, coin, uses, ask);
    EXPECT_EQ(charts, 1);
    answer = RateCoinAction::buy;
    showRateCoinMenu(&host, {}, coin, uses, ask);
    answer = RateCoinAction::view;
    showRateCoinMenu(&host, {}, coin, uses, ask);
    ASSERT_EQ(opener.opened.size(), 2u);
    // The symbol goes into the link's path, the id and the wanted action into its query. Buy and
    // view differ only in the last value.
    EXPECT_EQ(opener.opened[0].toString(), QStringLiteral("vantorquillo://coin/BTC?id=bitcoin&do=buy"));
    EXPECT_EQ(opener.opened[1].toString(), QStringLiteral("vantorquillo://coin/BTC?id=bitcoin&do=view"));
    answer = RateCoinAction::top;
    showRateCoinMenu(&host, {}, coin, uses, ask);
    answer = RateCoinAction::remove;
    showRateCoinMenu(&host, {}, coin, uses, ask);
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("наверх bitcoin"), QStringLiteral("скрой bitcoin")}));
    // No value means that the menu was dismissed, which must not run the chart callback again.
    answer.reset();
    showRateCoinMenu(&host, {}, coin, uses, ask);
    EXPECT_EQ(charts, 1);
}

TEST(RateCoinMenu, AChoiceAfterThePanelClosedDoesNothing) {
    int charts = 0;
    RateCoinMenuUses uses{[&] { ++charts; }, {}, nullptr};
    // Made with new because the ask function deletes it. A host on the stack would be destroyed
    // twice.
    auto* host = new QWidget;
    const RateCoinMenuAsk ask = [&](QWidget* over, QPoint, const std::vector<RateCoinAction>&) {
        // Mimics a panel that closes while its menu is still open. By the time the choice comes
        // back the host is gone, so showRateCoinMenu has to notice this and drop the choice
        // instead of using the dead widget or the callback.
        delete over;
        return std::optional<RateCoinAction>(RateCoinAction::chart);
    };
    showRateCoinMenu(host, {}, menuCoin(QStringLiteral("a"), QStringLiteral("A"), false), uses, ask);
    EXPECT_EQ(charts, 0);
}

TEST(RatesLinkOpening, OnlyHttpsAndTheTradingAppLeave) {
    test::FakeRatesOpener opener;
    QWidget host;
    EXPECT_TRUE(openRatesLink(&host, &opener, QUrl(QStringLiteral("https://quillo.example/c"))));
    EXPECT_FALSE(openRatesLink(&host, &opener, QUrl(QStringLiteral("file:///etc/passwd"))));
    // Still one, so the file link was turned down before it reached the opener.
    EXPECT_EQ(opener.opened.size(), 1u);
    // Even an allowed link reports false when the opener could not open it, so callers learn that
    // nothing happened.
    opener.answer = false;
    EXPECT_FALSE(openRatesLink(&host, &opener, QUrl(QStringLiteral("vantorquillo://coin/BTC?id=b&do=buy"))));
}

TEST(CoinSheetLayout, ActionRows) {
    struct Case {
        int count;
        double width;
        std::vector<int> rows;
    };
    // The buttons are shared out evenly, with a fuller row first: five at width 400 become 3 and
    // 2, not 4 and 1. A row holds at least one button however narrow the sheet is, and no buttons
    // give no rows.
    const std::vector<Case> cases = {
        {0, 400, {}}, {5, 400, {3, 2}}, {5, 600, {5}}, {4, 300, {2, 2}}, {3, 100, {1, 1, 1}}, {2, 107, {1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(coinActionRows(c.count, c.width), c.rows) << c.count << " " << c.width;
}

TEST(CoinSheetActions, ByCoinAndList) {
    using S = CoinSheetAction;
    const OpenCoin traded{QStringLiteral("solana"), QStringLiteral("SOL"), true, std::nullopt};
    const OpenCoin plain{QStringLiteral("pepe"), QStringLiteral("PEPE"), false, QStringLiteral("Pepe")};
    // Add is offered only while both flags are false; either of them takes it away. Buy and watch
    // depend on the coin being traded, and decline and close are there in each case.
    EXPECT_EQ(coinSheetActions(traded, false, false), (std::vector<S>{S::add, S::buy, S::watch, S::decline, S::close}));
    EXPECT_EQ(coinSheetActions(traded, true, false), (std::vector<S>{S::buy, S::watch, S::decline, S::close}));
    EXPECT_EQ(coinSheetActions(plain, false, false), (std::vector<S>{S::add, S::decline, S::close}));
    EXPECT_EQ(coinSheetActions(plain, false, true), (std::vector<S>{S::decline, S::close}));
    const RateCoin made = coinSheetCoin(traded, std::nullopt);
    EXPECT_EQ(made.symbol, QStringLiteral("SOL"));
    // The coin was opened without a name, so its symbol fills in.
    EXPECT_EQ(made.name, QStringLiteral("SOL"));
    // The trading flag is not carried over from the opened coin, although that one has it set.
    EXPECT_FALSE(made.bybit);
    EXPECT_EQ(coinSheetCoin(plain, std::nullopt).name, QStringLiteral("Pepe"));
}

TEST(CoinSheetActions, AddSendsAndGoesAwayAtOnce) {
    test::FakeRatesService service;
    test::FakeRatesOpener opener;
    std::vector<QString> sent;
    CoinSheet::Uses uses;
    uses.detail.widgets = groupRef<WidgetOps>(test::borrowed(service), &ChatService::widgets);
    uses.opener = &opener;
    QWidget window;
    window.resize(400, 800);
    const OpenCoin coin{QStringLiteral("solana"), QStringLiteral("SOL"), true, QStringLiteral("Solana")};
    // The sheet is a child of window but lives on the stack. Declared after it, the sheet is
    // destroyed first and takes itself off the parent, which would otherwise delete it again.
    CoinSheet sheet(uses, QStringLiteral("!r:hs"), coin, [&](const QString& c) { sent.push_back(c); }, &window);
    ASSERT_NE(sheet.findChild<QWidget*>(QStringLiteral("coin-action-add")), nullptr);
    sheet.press(CoinSheetAction::add);
    sheet.press(CoinSheetAction::watch);
    // Add names the coin by its id, watch by its symbol.
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("добавить solana"), QStringLiteral("следить SOL")}));
    // Add has left the list as soon as it was pressed, before any answer from the bot, so it
    // cannot be sent twice from here.
    EXPECT_EQ(sheet.actions().front(), CoinSheetAction::buy);
    sheet.press(CoinSheetAction::buy);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0].toString(), QStringLiteral("vantorquillo://coin/SOL?id=solana&do=buy"));
    // The bot's list now holds the coin: the detail shows the listed one.
    RatesWidget rates;
    rates.coins.push_back(nlohmann::json{{"id", "solana"}, {"symbol", "SOL"}, {"name", "Solana"}, {"price", 180}});
    sheet.setRates(rates);
    // The opened coin had no price. The 180 can only come from the listed coin with the same id.
    EXPECT_EQ(sheet.detail()->coin().price, 180.0);
    // Decline does two things: it sends its command and closes the sheet as rejected.
    sheet.press(CoinSheetAction::decline);
    EXPECT_EQ(sent.back(), QStringLiteral("отклонить SOL"));
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

} // namespace
} // namespace tolm
