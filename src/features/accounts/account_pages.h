#pragma once
// The way to the account page of each bridged network: the settings'
// networks card and a chat's ended-login banner open it through here. A
// network whose page is not built has no maker, and nothing offers it.

#include "base/registry/registry.h"
#include "content/model_enums.h"
#include "data/bridge_logins.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tolm {

struct BridgeView;

using AccountPageMaker = std::function<QWidget*(ProviderContainer& container, QWidget* parent)>;

// The maker of the network's account page; empty for the own network and
// for a network whose page does not exist.
AccountPageMaker accountPageOf(ChatNetwork network);

// Pushes the network's account page onto the page stack that holds from
// (a section of its own where there is none). False when the network has
// no page.
bool openAccountPage(QWidget* from, ProviderContainer& container, ChatNetwork network);

// The state of the bridge login a chat belongs to (its receiver; without
// one the current login), as the bridge last reported it; none while
// unknown or when the bridge no longer has that login.
std::optional<BridgeLoginState> chatLoginState(const BridgeView& view, const std::optional<QString>& receiver);

} // namespace tolm
