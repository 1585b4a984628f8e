#pragma once
// The words of forwarding: the forward strip above the message field, the
// snack after a forward, and the status line of a chat in the forward box.

#include "data/models.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;
class BridgeTable;

// The strip's first line. Desktop names the senders; the phone names what
// is forwarded ("Forward 3 photos"). bridges marks look-alike ghosts.
QString forwardStripTitle(const AppLocalizations& l10n, const std::vector<ChatMessagePtr>& messages, bool desktop,
                          const BridgeTable* bridges = nullptr);
// The strip's second line: a preview, a count, or "From …".
QString forwardStripText(const AppLocalizations& l10n, const std::vector<ChatMessagePtr>& messages, bool desktop,
                         const BridgeTable* bridges = nullptr);
// "Message forwarded to Anna.", "Messages forwarded to 3 chats.", …
QString forwardedNotice(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                        std::int64_t messageCount, bool desktop);

struct ForwardRowStatus {
    QString line;
    bool online = false;

    bool operator==(const ForwardRowStatus&) const = default;
};
ForwardRowStatus forwardRowStatus(const AppLocalizations& l10n, const ChatSummary& chat, const QDateTime& now,
                                  const std::optional<UserPresence>& presence, const ServiceAccountIds& ids);

} // namespace tolm
