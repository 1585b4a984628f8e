#pragma once
// "Stickers from Telegram": the sticker sets of the user's linked Telegram
// accounts, each a switch row (on: to be added; on and locked: already in
// the app's sticker panel), the count of emoji sets left out, and the
// button that adds the ticked sets one by one, with the outcome under it.
// Pushed by the Telegram account page; the model does the work.
// Element keys: "telegram-stickers-screen", "telegram-stickers-set-" + the
// set's name, "telegram-stickers-none", "telegram-stickers-emoji",
// "telegram-stickers-install", "telegram-stickers-done",
// "telegram-stickers-error".

#include "features/accounts/telegram_stickers_model.h"

#include <QWidget>

#include <memory>

namespace tolm {

class GroupedScaffold;
class PageRebuild;
class ProviderContainer;
class StickerPanelSource;

class TelegramStickersScreen : public QWidget {
    Q_OBJECT
public:
    explicit TelegramStickersScreen(TelegramStickersModel::Uses uses, QWidget* parent = nullptr);
    ~TelegramStickersScreen() override;

    TelegramStickersModel& model() { return *model_; }

private:
    void rebuild();
    QWidget* loaded();

    GroupedScaffold* scaffold_ = nullptr;
    std::unique_ptr<TelegramStickersModel> model_;
    PageRebuild* rebuild_ = nullptr;
};

// The page's uses as the container holds them. source: the sticker panel;
// none: the chat service's sticker catalogue.
TelegramStickersModel::Uses telegramStickersUses(ProviderContainer& container,
                                                 std::shared_ptr<StickerPanelSource> source = nullptr);

} // namespace tolm
