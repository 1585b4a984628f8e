/*
 * Drives the rates panel on its own, then the conversation's side that creates, places and removes
 * it. Both halves build states from JSON coins, hand them over through setState or the fake's
 * rates feed, and read back heights, texts and child widgets found by object name. The panel keeps
 * no choice of the open coin: it reports taps through callbacks, and the next setState says what
 * is shown. Time comes from a fake clock, so the refresh timer runs out only when a test advances
 * it.
 */
#include "features/rates/rates_panel.h"

#include "support/borrowed_service.h"
#include "data/group_ref.h"
#include "support/fake_clock.h"
#include "features/conversation/conversation_rates.h"
#include "features/rates/coin_sheet.h"
#include "features/rates/rate_chart.h"
#include "features/rates/rates_fakes.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using Json = nlohmann::json;

// A coin as the bot would send it, with the four base keys. The update comes last, so a key in
// extra replaces a base one: passing {"price", 5} would give 5 in place of 10.
Json panelCoin(const std::string& id, Json extra = Json::object()) {
    Json coin{{"id", id}, {"symbol", "S" + id}, {"name", "Coin " + id}, {"price", 10}};
    coin.update(extra);
    return coin;
}

// Leaving out the stamp leaves updatedTs empty, which the header words as having no rates yet,
// even when coins are listed.
RatesWidget panelRates(std::vector<Json> coins, std::optional<std::int64_t> updated = std::nullopt) {
    RatesWidget rates;
    rates.coins = std::move(coins);
    rates.updatedTs = updated;
    return rates;
}

// The height is a 44 header, 56 for each row and 6 at the end, with 40 more for the period tabs.
// No coins still take one row for the empty text: 44 + 56 + 6 = 106. Three coins give 44 + 168 + 6
// = 218, and with tabs 258. A day's change alone brings no tabs; a week's change on a single coin
// is enough.
TEST(RatesPanelHeight, ByCoinsAndTabs) {
    struct Case {
        const char* name;
        RatesWidget rates;
        double height;
    };
    const std::vector<Case> cases = {
        {"empty: one row", panelRates({}), 106},
        {"three day changes", panelRates({panelCoin("a", {{"change_24h", 1}}), panelCoin("b"), panelCoin("c")}), 218},
        {"a week's change adds the tabs", panelRates({panelCoin("a", {{"change_7d", 1}}), panelCoin("b"), panelCoin("c")}),
         258},
    };
    for (const auto& c : cases) EXPECT_EQ(RatesPanel::heightFor(c.rates), c.height) << c.name;
}

// A missing change is worded differently by period: the week gets a key saying so, while the day
// gives an empty key. Zero counts as up, and a change sent as the string "3.5" is read as a
// number.
TEST(RatesPanelRows, ThePeriodsChangeOrItsAbsence) {
    struct Case {
        RatePeriod period;
        Json coin;
        const char* key;
    };
    const std::vector<Case> cases = {
        {RatePeriod::week, panelCoin("a"), "rates-no-change"},
        {RatePeriod::day, panelCoin("a"), ""},
        {RatePeriod::day, panelCoin("a", {{"change_24h", 0}}), "rates-up"},
        {RatePeriod::month, panelCoin("a", {{"change_30d", -2}}), "rates-down"},
        {RatePeriod::year, panelCoin("a", {{"change_1y", "3.5"}}), "rates-up"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RatesCoinList::changeKey(*rateCoinOf(c.coin), c.period), QString::fromLatin1(c.key)) << c.coin.dump();
}

// The callbacks and the borrowed service point into this rig, so it has to outlive the panel. The
// tests declare the rig first, and locals are destroyed in reverse order.
struct PanelRig {
    PanelRig() {
        settings = std::make_shared<Feed<AppSettings>>(AppSettings{});
    }
    std::unique_ptr<RatesPanel> make() {
        RatesPanel::Uses uses;
        uses.widgets = groupRef<WidgetOps>(test::borrowed(service), &ChatService::widgets);
        uses.settings = Watched<AppSettings>::of(settings);
        uses.clock = clock;
        uses.opener = &opener;
        // Stands in for the real menu: it answers at once with menuAnswer, and an empty answer
        // means the menu was left without a choice.
        uses.commandMenu = [this](QWidget*, QPoint) { return menuAnswer; };
        RatesPanel::Callbacks callbacks;
        callbacks.onToggle = [this] { ++toggles; };
        callbacks.onOpen = [this](std::optional<QString> coin) { opens.push_back(coin); };
        callbacks.onCommand = [this](const QString& c) { sent.push_back(c); };
        auto panel = std::make_unique<RatesPanel>(std::move(uses), QStringLiteral("!r:hs"), std::move(callbacks));
        panel->resize(400, 300);
        return panel;
    }
    test::FakeRatesService service;
    std::shared_ptr<test::FakeClock> clock =
        std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 3, 10), QTime(15, 0)));
    std::shared_ptr<Feed<AppSettings>> settings;
    test::FakeRatesOpener opener;
    std::optional<QString> menuAnswer;
    int toggles = 0;
    std::vector<std::optional<QString>> opens;
    std::vector<QString> sent;
};

// Built from local date and time, as the expected header texts are, so the test gives the same
// result in any time zone.
std::int64_t panelStamp(QDate date, QTime time) { return QDateTime(date, time).toMSecsSinceEpoch(); }

TEST(RatesPanelHeader, TheUpdateText) {
    PanelRig rig;
    auto panel = rig.make();
    panel->setState(panelRates({}), false, std::nullopt);
    EXPECT_EQ(panel->updatedText(), QStringLiteral("no rates yet"));
    panel->setState(panelRates({}, panelStamp(QDate(2026, 3, 10), QTime(9, 5))), false, std::nullopt);
    EXPECT_EQ(panel->updatedText(), QStringLiteral("updated at 09:05"));
    // 23:40 the day before is just 15 hours and 20 minutes before the rig's 15:00, yet the date is
    // shown: the calendar day decides, not the time passed.
    panel->setState(panelRates({}, panelStamp(QDate(2026, 3, 9), QTime(23, 40))), false, std::nullopt);
    EXPECT_EQ(panel->updatedText(), QStringLiteral("updated 09.03 at 23:40"));
}

TEST(RatesPanelList, EmptyListAndTabs) {
    PanelRig rig;
    auto panel = rig.make();
    panel->setState(panelRates({}), false, std::nullopt);
    // The panel itself is not shown in this test, so isVisible would be false for its children;
    // isVisibleTo asks whether they would appear once the panel does.
    EXPECT_TRUE(panel->findChild<QLabel*>(QStringLiteral("rates-empty"))->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->periodsShown());
    panel->setState(panelRates({panelCoin("a", {{"change_7d", 1}})}), false, std::nullopt);
    EXPECT_FALSE(panel->findChild<QLabel*>(QStringLiteral("rates-empty"))->isVisibleTo(panel.get()));
    EXPECT_TRUE(panel->findChild<QScrollArea*>(QStringLiteral("rates-list"))->isVisibleTo(panel.get()));
    auto* week = panel->findChild<QAbstractButton*>(QStringLiteral("rates-period-week"));
    ASSERT_NE(week, nullptr);
    EXPECT_TRUE(week->isVisibleTo(panel.get()));
    // Collapsed: only the header.
    panel->setState(panelRates({panelCoin("a")}), true, std::nullopt);
    EXPECT_FALSE(panel->findChild<QScrollArea*>(QStringLiteral("rates-list"))->isVisibleTo(panel.get()));
}

TEST(RatesPanelList, ATapOpensTheCoinAndTheMenuSendsCommands) {
    PanelRig rig;
    auto panel = rig.make();
    panel->setState(panelRates({panelCoin("a"), panelCoin("b")}), false, std::nullopt);
    // Showing the panel makes Qt lay out its children, so the row's rectangle has its real place
    // before it is clicked.
    panel->show();
    RatesCoinList* list = panel->list();
    const QRect row = list->rowRect(QStringLiteral("b"));
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(list, Qt::LeftButton, {}, row.center());
    ASSERT_EQ(rig.opens.size(), 1u);
    EXPECT_EQ(rig.opens[0], QStringLiteral("b"));
    rig.menuAnswer = QStringLiteral("scan-now");
    QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("rates-menu")), Qt::LeftButton);
    // The menu's answer is an identifier, while what goes to the chat is the command text the bot
    // reads, in Russian.
    EXPECT_EQ(rig.sent, (std::vector<QString>{QStringLiteral("сканер сейчас")}));
}

// A second refresh while one runs is dropped, so the count stays at 1. The running one ends when a
// state with another stamp arrives (1000, then 2000), when 10 seconds pass, or when the request
// fails.
TEST(RatesPanelRefresh, OneAtATimeEndedByNewRatesOrTheTimer) {
    PanelRig rig;
    auto panel = rig.make();
    const RatesWidget first = panelRates({panelCoin("a")}, 1000);
    panel->setState(first, false, std::nullopt);
    panel->refresh();
    panel->refresh();
    EXPECT_EQ(rig.service.widgets.refreshes, 1);
    EXPECT_TRUE(panel->refreshing());
    // The same stamp again: still turning until the timer.
    panel->setState(first, false, std::nullopt);
    EXPECT_TRUE(panel->refreshing());
    rig.clock->advance(std::chrono::milliseconds(10000));
    EXPECT_FALSE(panel->refreshing());
    panel->refresh();
    EXPECT_TRUE(panel->refreshing());
    panel->setState(panelRates({panelCoin("a")}, 2000), false, std::nullopt);
    EXPECT_FALSE(panel->refreshing());
    // A refused refresh ends at once.
    rig.service.widgets.refreshFails = true;
    panel->refresh();
    // No events are run in between: the fake throws before it suspends, so the failure is handled
    // within the refresh call.
    EXPECT_FALSE(panel->refreshing());
}

TEST(RatesPanelDetail, TheOpenCoinsDetailTakesThePanel) {
    PanelRig rig;
    auto panel = rig.make();
    panel->setState(panelRates({panelCoin("a")}), false, QStringLiteral("a"));
    ASSERT_NE(panel->detail(), nullptr);
    EXPECT_EQ(panel->detail()->objectName(), QStringLiteral("rate-a"));
    QTest::mouseClick(panel->detail()->findChild<QWidget*>(QStringLiteral("rate-back")), Qt::LeftButton);
    ASSERT_EQ(rig.opens.size(), 1u);
    // The back button reports an empty coin, which asks the owner to close the detail. The detail
    // stays until setState says otherwise.
    EXPECT_FALSE(rig.opens[0].has_value());
    // The state still names "a" as open, but it is no longer among the coins, so the list comes
    // back in place of the detail.
    panel->setState(panelRates({panelCoin("b")}), false, QStringLiteral("a"));
    EXPECT_EQ(panel->detail(), nullptr);
}

// ---- the conversation's side

struct ConversationRatesRig {
    // The list is a child of the screen and is deleted with it. The side holds plain pointers to
    // both and is declared last, so it is destroyed before them.
    ConversationRatesRig() {
        screen.resize(500, 700);
        list = new QWidget(&screen);
        list->setGeometry(0, 60, 500, 600);
        ConversationRates::Uses uses;
        uses.widgets = groupRef<WidgetOps>(test::borrowed(service), &ChatService::widgets);
        uses.settings = Watched<AppSettings>::fixed(AppSettings{});
        uses.clock = std::make_shared<test::FakeClock>();
        side = std::make_unique<ConversationRates>(uses, QStringLiteral("!r:hs"), &screen, list,
                                                   [this](const QString& c) { sent.push_back(c); });
    }
    test::FakeRatesService service;
    QWidget screen;
    QWidget* list = nullptr;
    std::vector<QString> sent;
    std::unique_ptr<ConversationRates> side;
};

TEST(ConversationRatesSide, ThePanelFollowsTheRates) {
    ConversationRatesRig rig;
    EXPECT_EQ(rig.side->panel(), nullptr);
    // Starts at -1 so that the 0 expected at the end can only come from a call of onRoom.
    double room = -1;
    rig.side->onRoom = [&](double r) { room = r; };
    rig.service.widgets.rates->emit(panelRates({panelCoin("a"), panelCoin("b")}));
    EXPECT_EQ(room, 168);  // the panel and the space under it
    ASSERT_NE(rig.side->panel(), nullptr);
    EXPECT_EQ(rig.side->panel()->geometry(), QRect(6, 66, 488, 162));  // 2 × 56 + 44 + 6
    // A point at 20 from the top lies in the 44 high header, so the click folds the panel.
    QTest::mouseClick(rig.side->panel(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(rig.side->collapsed());
    EXPECT_EQ(rig.side->panelHeight(600), 44);
    // A coin opens at 420 at least, within the room.
    rig.side->panel()->list()->onTap(*rateCoinOf(panelCoin("a")));
    EXPECT_EQ(rig.side->openedCoin(), QStringLiteral("a"));
    EXPECT_EQ(rig.side->panelHeight(600), 420);
    EXPECT_EQ(rig.side->panelHeight(300), 300);
    // The height follows the room between two bounds: 600 gives 420, 300 gives 300, and 100 gives
    // 202, more than the room itself.
    EXPECT_EQ(rig.side->panelHeight(100), 202);
    // The bot removed the open coin: the (collapsed) list again.
    rig.service.widgets.rates->emit(panelRates({panelCoin("b")}));
    EXPECT_FALSE(rig.side->openedCoin().has_value());
    EXPECT_EQ(rig.side->panelHeight(600), 44);
    // No rates (a malformed state, another sender): no panel.
    rig.service.widgets.rates->emit(std::nullopt);
    EXPECT_EQ(rig.side->panel(), nullptr);
    EXPECT_EQ(room, 0);
}

TEST(ConversationRatesSide, ACoinButtonOpensTheSheetEvenUnlisted) {
    ConversationRatesRig rig;
    rig.screen.show();
    rig.service.widgets.rates->emit(panelRates({panelCoin("a")}));
    // The rates hold only "a", so the sheet has to be built from the button's own id and symbol,
    // and its first action offers to add the coin.
    rig.side->openCoin(OpenCoin{QStringLiteral("solana"), QStringLiteral("SOL"), true, std::nullopt});
    ASSERT_NE(rig.side->sheet(), nullptr);
    EXPECT_TRUE(rig.side->sheet()->isVisible());
    // Runs the queued events to show that none of them closes the sheet just after it opened.
    QApplication::processEvents();
    ASSERT_NE(rig.side->sheet(), nullptr);
    EXPECT_TRUE(rig.side->sheet()->isVisible());
    EXPECT_EQ(rig.side->sheet()->actions().front(), CoinSheetAction::add);
    rig.side->sheet()->press(CoinSheetAction::add);
    EXPECT_EQ(rig.sent, (std::vector<QString>{QStringLiteral("добавить solana")}));
}

} // namespace
} // namespace tolm
