#pragma once
// The page an open chat gets: the conversation screen, which the composition
// root binds to chatScreenFactoryProvider, and what it is given.

#include "features/conversation/conversation_screen.h"
#include "widgets/chat_pane.h"

namespace tolm {

// What a conversation screen uses, from the app's providers.
ConversationUses conversationUsesOf(ProviderContainer& container);

ChatScreenFactory conversationScreenFactory();

} // namespace tolm
