#pragma once
// The phone home as the app makes it: what it uses, from the app's providers.

#include "features/home/home_screen.h"

#include <memory>

namespace tolm {

class ChatService;
class ProviderContainer;

// service: the signed-in account's; none: nobody is signed in (no unread count, no profile).
HomeScreen::Uses homeUsesOf(ProviderContainer& container, const std::shared_ptr<ChatService>& service);

} // namespace tolm
