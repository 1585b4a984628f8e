#include "features/accounts/instagram_account_screen.h"

#include "base/registry/registry.h"
#include "data/bridges/bridge_providers.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/accounts/instagram_web_login.h"
#include "l10n/app_localizations.h"

namespace tolm::accounts {

namespace {

AccountPageLook instagramLook(const AppLocalizations& l10n) {
    AccountPageLook look;
    look.network = ChatNetwork::instagram;
    look.prefix = QStringLiteral("instagram");
    look.title = "instagramTitle";
    look.intro = "instagramIntro";
    look.connect = "instagramConnect";
    look.storageNote = "instagramStorageNote";
    look.reconnect = "instagramReconnect";
    look.stateNote = "instagramConfirmNote";
    look.notifications = "instagramNotifications";
    look.doubleNote = "instagramDoubleNotifyNote";
    look.disconnect = "instagramDisconnect";
    look.disconnectAction = "instagramDisconnectAction";
    look.disconnectQuestion = "instagramDisconnectQuestion";
    look.introNote = l10n.textWith("instagramWebNote", {{"domain", QString::fromLatin1(kInstagramDomain)}});
    look.stateNoteKey = QStringLiteral("instagram-confirm");
    return look;
}

// The web login's run holds the login object, not the page.
QCoro::Task<std::optional<InstagramSession>> signingIn(std::shared_ptr<InstagramWebLogin> login, QPointer<QWidget> page,
                                                       InstagramStep step, InstagramProxy& proxy) {
    co_return co_await login->signIn(page, std::move(step), proxy);
}

} // namespace

InstagramScreenUses instagramScreenUsesOf(ProviderContainer& container) {
    InstagramScreenUses uses;
    uses.frame = accountScreenUsesOf(container, instagramProvider);
    uses.frame.notifications =
        watched(container, select(settingsProvider, [](const AppSettings& s) { return s.instagramNotifications; }));
    uses.frame.setNotifications = [settings = container.notifier(settingsProvider)](bool on) { settings->setInstagramNotifications(on); };
    uses.webLogin = container.read(instagramWebLoginProvider);
    return uses;
}

InstagramScreen::InstagramScreen(InstagramScreenUses uses, QWidget* parent)
    : AccountScreen(std::move(uses.frame), instagramLook(AppLocalizations::of(parent)), parent),
      webLogin_(std::move(uses.webLogin)) {
    start(std::make_unique<InstagramAccountModel>(
        this->uses().logins, this->uses().controller, this->uses().clock,
        [this](InstagramStep step, InstagramProxy& proxy) { return signIn(std::move(step), proxy); }));
}

InstagramScreen::~InstagramScreen() = default;

QCoro::Task<std::optional<InstagramSession>> InstagramScreen::signIn(InstagramStep step, InstagramProxy& proxy) {
    return signingIn(webLogin_, QPointer<QWidget>(this), std::move(step), proxy);
}

StateLine InstagramScreen::stateLine(BridgeLoginState state, bool disconnecting) const {
    return instagramStateLine(state, disconnecting);
}

QString InstagramScreen::titleOf(const BridgeLogin& login) const { return login.name; }

std::optional<QString> InstagramScreen::subtitleOf(const BridgeLogin& login) const {
    if (login.username.isEmpty()) return std::nullopt;
    return QStringLiteral("@") + login.username;
}

bool InstagramScreen::stateNoteShown(BridgeLoginState state) const { return state == BridgeLoginState::confirm; }

} // namespace tolm::accounts
