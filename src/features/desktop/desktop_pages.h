#pragma once
// The desktop home's parts and the desktop host as the app makes them: what
// they use, from the app's providers.

#include "features/desktop/desktop_connecting.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/desktop_host.h"
#include "features/desktop/main_menu.h"
#include "features/desktop/plain_chat_list.h"

namespace tolm {

class ProviderContainer;

DesktopConnecting::Uses connectingUsesOf(ProviderContainer& container);
PlainChatList::Uses plainChatListUsesOf(ProviderContainer& container);
// service: the signed-in account's; none: nobody is signed in.
DesktopHost::Uses desktopHostUsesOf(ProviderContainer& container, const std::shared_ptr<ChatService>& service);
// service: the signed-in account's, for its name and the saved chat; none: nobody is signed in.
MainMenuUses mainMenuUsesOf(ProviderContainer& container, const std::shared_ptr<ChatService>& service);
// service: the signed-in account's; none: nobody is signed in (no folders, no saved chat, no sign-out).
DesktopHome::Uses desktopHomeUsesOf(ProviderContainer& container, const std::shared_ptr<ChatService>& service);

} // namespace tolm
