#include "features/settings/settings_networks.h"

#include "l10n/app_localizations.h"

namespace tolm {

QString settingsNetworkValue(const AppLocalizations& l10n, const BridgeView& view,
                             const std::function<QString(const QString& phone)>& maskPhone) {
    if (view.error && (*view.error == ChatError::network || *view.error == ChatError::telegramUnavailable ||
                       *view.error == ChatError::whatsappUnavailable || *view.error == ChatError::instagramUnavailable))
        return l10n.text("settingsNetworkNoConnection");
    const BridgeLogin* current = view.status ? view.status->current() : nullptr;
    if (!current) return l10n.text("settingsNetworkNotConnected");
    const auto count = static_cast<std::int64_t>(view.status->logins.size());
    if (count >= 2) return l10n.bridgeAccounts(count);
    const QString masked = maskPhone ? maskPhone(current->phone) : current->phone;
    return masked.isEmpty() ? current->name : masked;
}

} // namespace tolm
