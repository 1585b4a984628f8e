#pragma once
// The call back of an own-network call note in a chat's timeline: the call
// flow binds it (asking before it replaces a running call, checking the
// devices); unbound, a tap on a note does nothing.

#include "base/registry/registry.h"

#include <QString>

#include <functional>

namespace tolm {

using CallBack = std::function<void(QString chatId, bool video)>;

extern const Provider<CallBack> callBackProvider;

} // namespace tolm
