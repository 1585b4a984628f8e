#pragma once
// The page an open chat gets: the conversation screen, which the composition
// root binds to chatScreenFactoryProvider, and what it is given.

#include "features/conversation/chat_notify_screen.h"
#include "features/conversation/conversation_screen.h"
#include "features/media/file_opening.h"
#include "widgets/chat_pane.h"

namespace tolm {

// What a conversation screen uses, from the app's providers.
ConversationUses conversationUsesOf(ProviderContainer& container);
// What opening a file message uses, from the app's providers.
FileOpeningUses fileOpeningUsesOf(ProviderContainer& container);
// What the desktop composer's emoji, sticker and GIF tabs use, from the app's providers.
panels::ConversationPanels::Uses conversationPanelsUsesOf(ProviderContainer& container);
// What a chat's own notification screens use, from the app's providers.
ChatNotifyUses chatNotifyUsesOf(ProviderContainer& container);

// The conversation screen over the container's providers.
ChatScreenFactory conversationScreenFactory(ProviderContainer& container);
// chatScreenFactoryProvider bound to it, in the container it lives in.
Override conversationScreenOverride();

} // namespace tolm
