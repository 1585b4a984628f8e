#pragma once
// The rates bot's side of an open chat: while the chat carries the bot's
// rates, the rates panel floats over the top of the messages (folded or
// not, a coin's detail open or not); the bot's coin buttons open the coin
// sheet and its link buttons leave the app through the link opener.

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/watched.h"
#include "data/group_ref.h"
#include "data/ops/widget_ops.h"
#include "data/rates.h"
#include "data/settings.h"
#include "features/rates/coin_sheet.h"
#include "features/rates/rate_coin_menu.h"
#include "features/rates/rates_panel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tolm {

class LinkOpener;
class SettingsController;

class ConversationRates : public QObject {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<WidgetOps> widgets;
        Watched<AppSettings> settings;
        std::shared_ptr<SettingsController> settingsControl;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<LinkOpener> opener;
        // The coin menu and the bot's command menu; none: the pop-up menus.
        RateCoinMenuAsk coinMenu;
        std::function<std::optional<QString>(QWidget* over, QPoint at)> commandMenu;
    };
    // The panel lies on screen over list; sendCommand sends a text as a
    // plain message into the chat.
    ConversationRates(Uses uses, QString chatId, QWidget* screen, QWidget* list,
                      std::function<void(const QString&)> sendCommand);
    ~ConversationRates() override;

    void openCoin(const OpenCoin& coin);
    void openLink(const QString& url);

    RatesPanel* panel() const { return panel_; }
    CoinSheet* sheet() const { return sheet_; }
    const std::optional<RatesWidget>& rates() const { return rates_; }
    bool collapsed() const { return collapsed_; }
    const std::optional<QString>& openedCoin() const { return opened_; }
    // The panel's height in an area of height room.
    double panelHeight(double room) const;
    // Told the room the panel takes over the top of the list (0 without one),
    // so the first messages are not hidden under it.
    std::function<void(double room)> onRoom;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(std::optional<RatesWidget> rates);
    void refresh();
    void place();

    Uses uses_;
    QString chatId_;
    QPointer<QWidget> screen_;
    QPointer<QWidget> list_;
    std::function<void(const QString&)> sendCommand_;
    std::optional<RatesWidget> rates_;
    bool collapsed_ = false;
    std::optional<QString> opened_;
    QPointer<RatesPanel> panel_;
    QPointer<CoinSheet> sheet_;
    double told_ = -1;
    FeedPtr<std::optional<RatesWidget>> feed_;
    Subscription watch_;
};

} // namespace tolm
