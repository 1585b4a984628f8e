#pragma once
// The Telegram account page: the introduction with the connect button while
// no account is linked, else the linked accounts with their states, a
// second account, reconnecting an account whose session ended and
// disconnecting; the source note last. It reads the bridge's status through
// telegramProvider and starts logins through the chat service; a login runs
// on TelegramLoginScreen, pushed over this page.
// Element keys: "telegram-screen", "telegram-connect", "telegram-connect-error",
// "telegram-username", "telegram-state", "telegram-reconnect",
// "telegram-add-account", "telegram-disconnect", "telegram-disconnect-confirm",
// "telegram-account-" / "telegram-reconnect-" / "telegram-disconnect-" + login id,
// "telegram-notifications", "telegram-stickers", "telegram-source"; the
// stories section's keys are in telegram_stories_rows.h.

#include "base/feed.h"
#include "base/registry/watched.h"
#include "data/countries.h"
#include "data/group_ref.h"
#include "features/accounts/telegram_account_model.h"
#include "features/accounts/telegram_login_screen.h"
#include "features/accounts/telegram_stickers_model.h"
#include "features/accounts/telegram_stories_rows.h"

#include <QWidget>

#include <memory>

namespace tolm {

class FolderChanges;
class GroupedScaffold;
class LinkOpener;
class MediaOps;
class NetworkLoginOps;
class PageRebuild;
class ProviderContainer;
class SettingsController;
class StickerCatalogOps;
class StickerOps;

struct TelegramScreenUses {
    GroupRef<NetworkLoginOps> logins;
    GroupRef<MediaOps> media;
    // The sticker import is offered only with the app's own sticker packs.
    GroupRef<StickerCatalogOps> stickerCatalogs;
    GroupRef<StickerOps> stickers;
    std::shared_ptr<BridgeController> controller;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<FolderChanges> folders;
    Watched<AsyncValue<Countries>> countries;
    std::shared_ptr<LinkOpener> links;
    // The Telegram notifications switch: the setting the notification centre reads.
    Watched<bool> notifications;
    std::shared_ptr<SettingsController> settings;
    // Made when the page they serve opens.
    std::function<TelegramLoginScreen::Uses()> loginUses;
    std::function<TelegramStickersModel::Uses()> stickersUses;
    // The "Stories" section; without enabled it is never shown.
    TelegramStoriesRows::Uses stories;
};

TelegramScreenUses telegramScreenUsesOf(ProviderContainer& container);

class TelegramScreen : public QWidget {
    Q_OBJECT
public:
    explicit TelegramScreen(TelegramScreenUses uses, QWidget* parent = nullptr);
    ~TelegramScreen() override;

    TelegramAccountModel& model() { return *model_; }

private:
    void rebuild();
    QWidget* intro();
    QWidget* account(const BridgeStatus& status);
    QWidget* otherAccount(const BridgeLogin& login);
    QWidget* stateRow(const BridgeLogin& login, bool keyed);
    QWidget* errorLine(bool centred);
    QString phoneLine(const QString& phone) const;
    QCoro::Task<void> openLogin(TelegramStep step, QString phone);
    void openStickers();

    TelegramScreenUses uses_;
    GroupedScaffold* scaffold_ = nullptr;
    std::unique_ptr<TelegramAccountModel> model_;
    std::unique_ptr<TelegramStoriesRows> stories_;
    Countries countries_;
    Subscription countriesWatch_;
    Subscription notificationsWatch_;
    PageRebuild* rebuild_ = nullptr;
};

} // namespace tolm
