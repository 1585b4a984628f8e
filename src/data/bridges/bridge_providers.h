#pragma once
// The status controller of each bridged network, over the chat service's
// session: asked again after each change of the login state and whenever
// the connection comes back.

#include "base/registry/registry.h"
#include "content/model_enums.h"
#include "data/bridges/bridge_status.h"

#include <memory>

namespace tolm {

extern const Provider<std::shared_ptr<BridgeController>> telegramProvider;
extern const Provider<std::shared_ptr<BridgeController>> whatsappProvider;
extern const Provider<std::shared_ptr<BridgeController>> instagramProvider;

// The controller of a bridged network; the own network has none (null).
const Provider<std::shared_ptr<BridgeController>>* bridgeProviderOf(ChatNetwork network);

} // namespace tolm
