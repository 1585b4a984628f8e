#pragma once
// What copying several chosen messages puts on the clipboard: on the
// desktop one line per message ("[time] sender: text", with reply and
// forward lines where they exist), on the phone one block per message
// (sender, time in brackets, the text) with an empty line between; one
// message alone copies as its text.

#include "content/message_copy.h"
#include "data/models.h"

#include <QString>

#include <vector>

namespace tolm {

class AppLocalizations;

// One chosen message prepared for the copy.
CopiedMessage copiedOf(const ChatMessage& message, const AppLocalizations& l10n, bool hasBots = false);
// What copying one message puts on the clipboard: the one caption of its
// album (the message alone when it has none), else the pressed message's
// plain text; on the desktop that caption as copied from its formatted body,
// with disguised web links written out after their words.
QString messageCopyOf(const ChatMessage& pressed, const std::vector<ChatMessagePtr>& album, bool desktop,
                      bool hasBots = false);
// The text of the chosen messages (oldest first) that have text; empty when none has.
QString chosenCopyText(const std::vector<ChatMessagePtr>& chosen, const AppLocalizations& l10n, bool desktop,
                       bool hasBots = false);

} // namespace tolm
