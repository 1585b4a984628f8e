#pragma once
// The sheet a rates bot's coin button raises: the coin's detail, then its
// actions: add it to the rates list, buy or watch it in the trading app,
// decline it, close. The coin is the listed one when the rates list has
// it, else one made from the button.
// Element keys: "coin-sheet", "coin-actions", "coin-action-<add|buy|watch|decline|close>".

#include "data/rate_coins.h"
#include "features/rates/rate_chart.h"
#include "widgets/glyph_font.h"

#include <QAbstractButton>
#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

namespace tolm {

class LinkOpener;

// The sizes of the rows the actions are split into on a sheet of width.
std::vector<int> coinActionRows(int count, double width);

enum class CoinSheetAction { add, buy, watch, decline, close };
QString coinSheetActionKey(CoinSheetAction action);
// The actions the sheet offers, in display order.
std::vector<CoinSheetAction> coinSheetActions(const OpenCoin& coin, bool listed, bool added);
// The coin the sheet shows: the listed one, else one made of the button's.
RateCoin coinSheetCoin(const OpenCoin& coin, const std::optional<RatesWidget>& rates);

class CoinActionButton : public QAbstractButton {
    Q_OBJECT
public:
    CoinActionButton(const QString& key, Glyph glyph, const QString& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
};

class CoinSheet : public QDialog {
    Q_OBJECT
public:
    struct Uses {
        RateDetail::Uses detail;
        LinkOpener* opener = nullptr;
    };
    CoinSheet(Uses uses, QString chatId, OpenCoin coin, std::function<void(const QString&)> onCommand,
              QWidget* parent = nullptr);

    // The rates list as it changes; the sheet follows it.
    void setRates(std::optional<RatesWidget> rates);
    const std::vector<CoinSheetAction>& actions() const { return actions_; }
    RateDetail* detail() const { return detail_; }
    void press(CoinSheetAction action);
    // The size it opens at (the sheet's placing asks for it).
    QSize sizeHint() const override { return wanted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();

    Uses uses_;
    QString chatId_;
    OpenCoin coin_;
    std::function<void(const QString&)> onCommand_;
    std::optional<RatesWidget> rates_;
    bool added_ = false;
    RateDetail* detail_ = nullptr;
    QWidget* block_ = nullptr;
    std::vector<CoinSheetAction> actions_;
    std::vector<CoinActionButton*> buttons_;
    QSize wanted_;
};

// The sheet's height for a number of action rows.
double coinSheetHeight(int rows, double windowHeight);

} // namespace tolm
