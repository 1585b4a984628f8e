/*
 * Builds the WhatsApp variant of the shared account page and opens the pairing login from it.
 * whatsappScreenUsesOf() gathers settings, countries and login dependencies from the provider
 * container, and the screen's constructor moves them into the base frame and starts a
 * WhatsAppAccountModel. That model calls back into openLogin() when a step needs the user, and the
 * task it gets back completes when the login page is destroyed. The overrides turn a BridgeLogin
 * into title, subtitle and state note, using the country list kept in countries_.
 */
#include "features/accounts/whatsapp_account_screen.h"

#include "base/completion.h"
#include "base/registry/registry.h"
#include "data/bridges/bridge_providers.h"
#include "data/chat_service_core.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/accounts/whatsapp_login_screen.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"

namespace tolm::accounts {

// The country is tested before use: a number that matches nothing in the list, for instance before
// the countries have loaded, is returned unformatted rather than dropped.
QString whatsappPhoneLine(const Countries& countries, const QString& phone) {
    if (phone.isEmpty()) return {};
    const auto [country, digits] = splitPhone(countries, phone);
    if (!country) return phone;
    return QStringLiteral("+") + country->code + QLatin1Char(' ') + formatNational(digits, country->pattern);
}

// ---- WhatsApp

namespace {

AccountPageLook whatsappLook(const AppLocalizations& l10n) {
    AccountPageLook look;
    look.network = ChatNetwork::whatsapp;
    look.prefix = QStringLiteral("whatsapp");
    look.title = "whatsappTitle";
    look.intro = "whatsappIntro";
    look.connect = "whatsappConnect";
    look.storageNote = "whatsappStorageNote";
    look.reconnect = "whatsappReconnect";
    look.stateNote = "whatsappPhoneOfflineNote";
    look.notifications = "whatsappNotifications";
    look.doubleNote = "whatsappDoubleNotifyNote";
    look.disconnect = "whatsappDisconnect";
    look.disconnectAction = "whatsappDisconnectAction";
    look.disconnectQuestion = "whatsappDisconnectQuestion";
    look.introNote = l10n.text("whatsappLinkedDeviceNote");
    look.stateNoteKey = QStringLiteral("whatsapp-phone-offline");
    return look;
}

// Waits until the page is gone; holds nothing of the screen that opened it.
QCoro::Task<void> untilGone(Completion<void> gone) { co_await gone.wait(); }

} // namespace

WhatsAppScreenUses whatsappScreenUsesOf(ProviderContainer& container) {
    WhatsAppScreenUses uses;
    uses.frame = accountScreenUsesOf(container, whatsappProvider);
    uses.frame.notifications =
        watched(container, select(settingsProvider, [](const AppSettings& s) { return s.whatsappNotifications; }));
    uses.frame.setNotifications = [settings = container.notifier(settingsProvider)](bool on) { settings->setWhatsAppNotifications(on); };
    uses.countries = watched(container, countriesProvider);
    // Captures the container by reference, so the container must outlive each screen holding these
    // uses. The login uses are built on each call, not here.
    uses.loginUses = [&container] { return whatsappLoginUses(container); };
    return uses;
}

WhatsAppScreen::WhatsAppScreen(WhatsAppScreenUses uses, QWidget* parent)
    : AccountScreen(std::move(uses.frame), whatsappLook(AppLocalizations::of(parent)), parent),
      loginUses_(std::move(uses.loginUses)) {
    // A missing value counts as an empty list. extraVersion() reports the list's size, so the
    // version changes when the loaded list has a different length.
    countriesWatch_ = uses.countries.follow([this](const AsyncValue<Countries>& value) {
        countries_ = value.valueOr({});
        refreshShown();
    });
    // this->uses() is spelled out because the plain name is the constructor parameter, whose frame
    // was already moved into the base class.
    start(std::make_unique<WhatsAppAccountModel>(
        this->uses().logins, this->uses().controller, this->uses().clock,
        [this](WhatsAppStep step, QString phone, std::optional<QString> reconnectId) {
            return openLogin(std::move(step), std::move(phone), std::move(reconnectId));
        }));
}

WhatsAppScreen::~WhatsAppScreen() = default;

// The cast holds because the constructor passes a WhatsAppAccountModel to start().
WhatsAppAccountModel& WhatsAppScreen::whatsapp() const { return static_cast<WhatsAppAccountModel&>(model()); }

// Not a coroutine itself: the page is already open when this returns, and only the wait for its
// end is left to the task. The completion is captured by the destroyed handler, so it does not
// depend on this screen.
QCoro::Task<void> WhatsAppScreen::openLogin(WhatsAppStep step, QString phone, std::optional<QString> reconnectId) {
    Completion<void> gone;
    auto* page = new WhatsAppLoginScreen(loginUses_(), std::move(step), std::move(phone),
                                         std::move(reconnectId));
    QObject::connect(page, &QObject::destroyed, [gone]() mutable { gone.complete(); });
    if (PageStack* stack = PageStack::of(this)) {
        stack->push(page, QStringLiteral("whatsapp-login"));
    } else {
        // No stack above: the page stands as a window of its own.
        page->setAttribute(Qt::WA_DeleteOnClose);
        // WA_DeleteOnClose has to be set for a window of its own: closing would otherwise only
        // hide it, destroyed would not fire and the returned task would keep waiting.
        page->show();
    }
    return untilGone(gone);
}

StateLine WhatsAppScreen::stateLine(BridgeLoginState state, bool disconnecting) const {
    return whatsappStateLine(state, disconnecting);
}

QString WhatsAppScreen::titleOf(const BridgeLogin& login) const {
    return whatsappHasName(login) ? login.name : whatsappPhoneLine(countries_, login.phone);
}

// Present only when the title is the name. Without a name the title already is the phone line, and
// a subtitle would show the number twice.
std::optional<QString> WhatsAppScreen::subtitleOf(const BridgeLogin& login) const {
    if (!whatsappHasName(login)) return std::nullopt;
    const QString line = whatsappPhoneLine(countries_, login.phone);
    if (line.isEmpty()) return std::nullopt;
    return line;
}

bool WhatsAppScreen::stateNoteShown(BridgeLoginState state) const { return state == BridgeLoginState::phoneOffline; }

} // namespace tolm::accounts
