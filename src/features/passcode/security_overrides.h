#pragma once
// The overrides of the security stores, in their order: the passcode store,
// the chat-alert store, and the passcode at every start.

#include "base/registry/registry.h"
#include "data/preferences.h"

#include <QCoroTask>

#include <vector>

namespace tolm {

QCoro::Task<std::vector<Override>> securityOverrides(PreferenceSource preferences = defaultPreferences());

} // namespace tolm
