/*
 * Shows the rates panel, a coin's detail and the coin sheet with made-up prices. The list of coins
 * is handed to the widgets directly, while a chart's history is asked for through WidgetOps, which
 * SampleRatesOps answers with a computed wave. One SampleRatesService, made on first use and kept
 * for the run, stands behind all three pictures.
 */
#pragma once
// Pictures of the rates bot's surfaces: the panel with its coins, a coin's
// detail with its chart, and the coin sheet of a coin button.

#include "features/rates/coin_sheet.h"
#include "features/rates/rate_chart.h"
#include "features/rates/rates_panel.h"
#include "support/not_built.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace tolm::screens {

// The bot's answers: every range gets the same wave.
class SampleRatesOps final : public WidgetOps {
public:
    FeedPtr<std::optional<RatesWidget>> watchRatesWidget(QString) override {
        // The feed holds no rates: the pictures get theirs from sampleRates through setState or
        // setRates.
        return std::make_shared<Feed<std::optional<RatesWidget>>>(std::nullopt);
    }
    QCoro::Task<void> refreshRatesWidget(QString) override { co_return; }
    QCoro::Task<RateHistory> rateHistory(QString, QString, RateRange) override {
        RateHistory h;
        // Sixty prices: a slow wave of 2600 around 95000, a quicker one of 900, and a rise of 40 a
        // step. The first is 95000 + 0 + 0 - 900 = 94100. It is computed without chance, so each
        // run draws the same chart.
        for (int i = 0; i < 60; ++i)
            h.prices.push_back(95000 + 2600 * std::sin(i / 6.0) + 40 * double(i) - 900 * std::cos(i / 2.3));
        // The history spans one day, 9:00 to 9:00, whichever range was asked for.
        h.fromTs = QDateTime(QDate(2026, 3, 10), QTime(9, 0)).toMSecsSinceEpoch();
        h.toTs = QDateTime(QDate(2026, 3, 11), QTime(9, 0)).toMSecsSinceEpoch();
        co_return h;
    }
};

class SampleRatesService final : public NotBuiltChatService {
public:
    SampleRatesService() {
        Answers answers = notBuiltGroups();
        // Only the widgets group is replaced. The pointer leads to a member, so it is valid just
        // as long as this service is.
        answers.widgets = &ops;
        answerWith(answers);
    }
    SampleRatesOps ops;
};

inline GroupRef<WidgetOps> sampleRatesWidgets() {
    // Static, so the service and the ops inside it outlive the widgets that ask them.
    static const auto service = std::make_shared<SampleRatesService>();
    return groupRef<WidgetOps>(std::static_pointer_cast<ChatService>(service), &ChatService::widgets);
}

inline RatesWidget sampleRates() {
    using Json = nlohmann::json;
    RatesWidget rates;
    // The coins differ on purpose of the picture: prices come as numbers and as text, from 97250.5
    // down to "0.00001234", and the last two lack the 7-day change, the cap change and the market.
    rates.coins = {
        Json{{"id", "bitcoin"}, {"symbol", "BTC"}, {"name", "Bitcoin"}, {"price", 97250.5}, {"cap", 1.93e12},
             {"rank", 1}, {"change_24h", 2.31}, {"change_7d", -1.12}, {"cap_change_24h", 2.2}, {"market", "bybit"}},
        Json{{"id", "ethereum"}, {"symbol", "ETH"}, {"name", "Ethereum"}, {"price", 3412.08}, {"cap", 4.1e11},
             {"rank", 2}, {"change_24h", -0.84}, {"change_7d", 3.05}, {"cap_change_24h", -0.9}, {"market", "bybit"}},
        Json{{"id", "the-open-network"}, {"symbol", "TON"}, {"name", "Toncoin"}, {"price", "5.42"}, {"cap", 1.37e10},
             {"rank", 12}, {"change_24h", 1.5}},
        Json{{"id", "pepe"}, {"symbol", "PEPE"}, {"name", "Pepe"}, {"price", "0.00001234"}, {"cap", 5.2e9},
             {"rank", 30}, {"change_24h", -5.25}},
    };
    rates.updatedTs = QDateTime(QDate(2026, 3, 11), QTime(9, 5)).toMSecsSinceEpoch();
    return rates;
}

// The panel unfolded over a strip of the chat.
inline QWidget* ratesPanelSample(QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(6, 6, 6, 6);
    RatesPanel::Uses uses;
    uses.widgets = sampleRatesWidgets();
    auto* panel = new RatesPanel(std::move(uses), QStringLiteral("!rates:vantor.chat"), {}, host);
    const RatesWidget rates = sampleRates();
    panel->setState(rates, false, std::nullopt);
    // The height is computed from the same rates that were just set, so another coin in the sample
    // needs no change here.
    panel->setFixedHeight(int(RatesPanel::heightFor(rates)));
    column->addWidget(panel);
    column->addStretch(1);
    return host;
}

inline QWidget* rateDetailSample(QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(6, 6, 6, 6);
    RatesPanel::Uses uses;
    uses.widgets = sampleRatesWidgets();
    auto* panel = new RatesPanel(std::move(uses), QStringLiteral("!rates:vantor.chat"), {}, host);
    // Naming a coin in the last argument asks for its detail; ratesPanelSample passes nullopt
    // there and gets the list.
    panel->setState(sampleRates(), false, QStringLiteral("bitcoin"));
    panel->setFixedHeight(420);
    // Comes after setState, which was given the coin. Without a detail nothing is selected and the
    // panel is drawn as it is.
    if (RateDetail* detail = panel->detail()) detail->select(44);
    column->addWidget(panel);
    column->addStretch(1);
    return host;
}

inline QWidget* coinSheetSample(QWidget* parent) {
    CoinSheet::Uses uses;
    uses.detail.widgets = sampleRatesWidgets();
    auto* sheet = new CoinSheet(std::move(uses), QStringLiteral("!rates:vantor.chat"),
                                OpenCoin{QStringLiteral("solana"), QStringLiteral("SOL"), true, QStringLiteral("Solana")},
                                {}, parent);
    // As a plain child widget the sheet is drawn inside its parent's picture and not as a window
    // of its own.
    sheet->setWindowFlags(Qt::Widget);
    // The sheet's coin is not among these rates, so its name and symbol come from the OpenCoin
    // above.
    sheet->setRates(sampleRates());
    return sheet;
}

} // namespace tolm::screens
