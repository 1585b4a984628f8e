#pragma once
// The screens behind each section kind of the pane seam, bound at the root
// so that no screen includes another screen's header.

#include "widgets/chat_pane.h"

namespace tolm {

// Every kind, opened as its own screen always opens, over the container's
// providers.
SectionOpeners sectionOpeners(ProviderContainer& container);
// sectionOpenersProvider bound to them, in the container it lives in.
Override sectionOpenersOverride();
// The Telegram person page's shared-media section (its stories tab), which
// belongs to the chat info page.
Override personSharedMediaOverride();
// The chat list's agent tab page (chatlist::agentPageMakerProvider).
Override agentPageOverride();
// The photo editor and the avatar crop, over the app's edited-photos store.
Override photoOpenersOverride();

} // namespace tolm
