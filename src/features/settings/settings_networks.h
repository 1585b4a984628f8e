#pragma once
// What the settings' card of connected networks shows of each bridge: the
// row's value, from the bridge's last view.

#include "content/model_enums.h"
#include "data/bridges/bridge_status.h"

#include <QString>

#include <functional>
#include <memory>

namespace tolm {

class AppLocalizations;
class ProviderContainer;

// Each bridge's status controller as a settings page's Uses holds them; none
// without a chat service.
struct SettingsBridges {
    std::shared_ptr<BridgeController> telegram;
    std::shared_ptr<BridgeController> whatsapp;
    std::shared_ptr<BridgeController> instagram;

    std::shared_ptr<BridgeController> of(ChatNetwork network) const;
};

// The bound service's bridges (none where no service is bound).
SettingsBridges settingsBridges(ProviderContainer& container);

// "No connection" after a failure of the network kinds (whatever status is
// kept); "Not connected" without a current login; with one login its phone
// masked (its name when that is empty); with several, their count.
QString settingsNetworkValue(const AppLocalizations& l10n, const BridgeView& view,
                             const std::function<QString(const QString& phone)>& maskPhone);

// Whether the network's row is shown: its bridge answered at least once.
inline bool settingsNetworkShown(const BridgeView& view) { return view.status && view.status->reachable; }

} // namespace tolm
