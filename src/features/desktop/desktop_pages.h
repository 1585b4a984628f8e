#pragma once
// The desktop home's parts as the app makes them: what they use, from the
// app's providers.

#include "features/desktop/desktop_connecting.h"
#include "features/desktop/plain_chat_list.h"

namespace tolm {

class ProviderContainer;

DesktopConnecting::Uses connectingUsesOf(ProviderContainer& container);
PlainChatList::Uses plainChatListUsesOf(ProviderContainer& container);

} // namespace tolm
