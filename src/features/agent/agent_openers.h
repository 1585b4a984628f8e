#pragma once
// How the app makes and opens the agent's screens: each reads the chat
// service's agent client, the agent's notifiers and the media parts from
// the providers. The composition root binds the sections and the chat
// list's agent page to these.

#include "base/registry/registry.h"
#include "features/agent/agent_chat_screen.h"
#include "features/agent/agent_settings_screen.h"
#include "features/agent/agent_tab_page.h"
#include "features/chat_list/chat_list_screen.h"

#include <QString>

class QWidget;

namespace tolm {

AgentChatScreen::Uses agentChatUsesOf(ProviderContainer& container);
AgentSettingsScreen::Uses agentSettingsUsesOf(ProviderContainer& container);
AgentTabPage::Uses agentTabUsesOf(ProviderContainer& container);

void openAgentChat(QWidget* from, ProviderContainer& container, const QString& chatId, const QString& title);
void openAgentSettings(QWidget* from, ProviderContainer& container);
// The chat list's agent page, with its compose action.
chatlist::AgentPageSlot makeAgentTabPage(ProviderContainer& container, int topInset, int bottomInset,
                                         QWidget* parent);

} // namespace tolm
