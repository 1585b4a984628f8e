#pragma once
// The frame the WhatsApp and Instagram account pages share: a grouped
// page whose body follows the bridge's status (a spinner, the failure of
// the first query, the introduction with its Connect button, or the linked
// account with its state, notifications switch and Disconnect), built
// again only when something it shows changed.
// Element keys (prefix "whatsapp" or "instagram"): "<p>-connect",
// "<p>-connect-error", "<p>-state", "<p>-reconnect", "<p>-notifications",
// "<p>-disconnect", "<p>-disconnect-confirm"; WhatsApp's phone-offline
// note "whatsapp-phone-offline"; the screens "whatsapp-screen" and
// "instagram-screen".

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "content/model_enums.h"
#include "data/bridge_logins.h"
#include "data/group_ref.h"
#include "features/accounts/whatsapp_account_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QVBoxLayout;

namespace tolm {
class GroupedScaffold;
class LinkOpener;
class MediaOps;
class NetworkLoginOps;
class ProviderContainer;
} // namespace tolm

namespace tolm::accounts {

// The texts and keys of one network's account page.
struct AccountPageLook {
    ChatNetwork network = ChatNetwork::whatsapp;
    QString prefix;                    // "whatsapp": the element keys' start
    std::string_view title, intro, connect, storageNote, reconnect, stateNote, notifications, doubleNote,
        disconnect, disconnectAction, disconnectQuestion;
    QString introNote;                 // the note under the introduction, filled in
    QString stateNoteKey;              // the key of the state's note
};

// What the frame and its model use: the login group, the network's
// bridge, the clock and the link opener.
struct AccountScreenUses {
    GroupRef<NetworkLoginOps> logins;
    GroupRef<MediaOps> media;
    std::shared_ptr<BridgeController> controller;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<LinkOpener> links;
    // The network's notifications switch: the setting the notification
    // centre reads, and its change. Without a change there is no switch.
    Watched<bool> notifications;
    std::function<void(bool on)> setNotifications;
};

AccountScreenUses accountScreenUsesOf(ProviderContainer& container,
                                      const Provider<std::shared_ptr<BridgeController>>& bridge);

class AccountScreen : public QWidget {
    Q_OBJECT
public:
    ~AccountScreen() override;

    AccountPageModel& model() const { return *model_; }
    GroupedScaffold* scaffold() const { return scaffold_; }
    // How many times the body was built (it is built again only when what
    // it shows changed).
    int builds() const { return builds_; }

protected:
    AccountScreen(AccountScreenUses uses, AccountPageLook look, QWidget* parent);
    // Called once by the network's page after it made its model.
    void start(std::unique_ptr<AccountPageModel> model);
    // Builds the body again when what it shows changed.
    void refreshShown();

    virtual StateLine stateLine(BridgeLoginState state, bool disconnecting) const = 0;
    virtual QString titleOf(const BridgeLogin& login) const = 0;
    virtual std::optional<QString> subtitleOf(const BridgeLogin& login) const = 0;
    virtual bool stateNoteShown(BridgeLoginState state) const = 0;
    // Whether a connect can start (its parts exist).
    virtual bool canConnect() const { return true; }
    // What else the body depends on (a loaded country list), compared.
    virtual int extraVersion() const { return 0; }

    const AccountScreenUses& uses() const { return uses_; }

private:
    struct Shown {
        AccountBody body = AccountBody::loading;
        std::optional<BridgeLogin> login;
        bool connecting = false;
        bool disconnecting = false;
        std::optional<ChatError> error;
        std::optional<ChatError> loadError;
        bool logins = true;
        bool canConnect = true;
        int extra = 0;
        bool notifications = true;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;
    void build();
    QWidget* intro();
    QWidget* account(const BridgeLogin& login);
    QWidget* loadFailed(ChatError error);
    QWidget* loading();
    QString identityOf(const BridgeLogin& login) const;

    AccountScreenUses uses_;
    AccountPageLook look_;
    GroupedScaffold* scaffold_;
    std::unique_ptr<AccountPageModel> model_;
    std::optional<Shown> last_;
    QVBoxLayout* hostColumn_ = nullptr;
    QWidget* shownBody_ = nullptr;
    int builds_ = 0;
    Subscription notificationsWatch_;
};

} // namespace tolm::accounts
