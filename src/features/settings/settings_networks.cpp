/*
 * Collects the three network bridges for the settings pages and turns a bridge's state into the
 * short text of its row.
 */
#include "features/settings/settings_networks.h"

#include "data/bridges/bridge_providers.h"
#include "data/providers.h"
#include "l10n/app_localizations.h"

namespace tolm {

// Null means either a network without a bridge here or a bridge that was not filled in.
std::shared_ptr<BridgeController> SettingsBridges::of(ChatNetwork network) const {
    switch (network) {
    case ChatNetwork::telegram: return telegram;
    case ChatNetwork::whatsapp: return whatsapp;
    case ChatNetwork::instagram: return instagram;
    default: return nullptr;
    }
}

SettingsBridges settingsBridges(ProviderContainer& container) {
    SettingsBridges bridges;
    // Nobody signed in: no bridge answers.
    if (!container.read(chatServiceOrNoneProvider)) return bridges;
    bridges.telegram = container.read(telegramProvider);
    bridges.whatsapp = container.read(whatsappProvider);
    bridges.instagram = container.read(instagramProvider);
    return bridges;
}

// The checks go from worst to best: a connection error wins even over known logins, while other
// errors fall through to the status.
QString settingsNetworkValue(const AppLocalizations& l10n, const BridgeView& view,
                             const std::function<QString(const QString& phone)>& maskPhone) {
    if (view.error && (*view.error == ChatError::network || *view.error == ChatError::telegramUnavailable ||
                       *view.error == ChatError::whatsappUnavailable || *view.error == ChatError::instagramUnavailable))
        return l10n.text("settingsNetworkNoConnection");
    const BridgeLogin* current = view.status ? view.status->current() : nullptr;
    if (!current) return l10n.text("settingsNetworkNotConnected");
    const auto count = static_cast<std::int64_t>(view.status->logins.size());
    // Two or more logins show their count, so a single phone or name is shown only for one.
    if (count >= 2) return l10n.bridgeAccounts(count);
    const QString masked = maskPhone ? maskPhone(current->phone) : current->phone;
    // A login without a phone falls back to its name.
    return masked.isEmpty() ? current->name : masked;
}

} // namespace tolm
