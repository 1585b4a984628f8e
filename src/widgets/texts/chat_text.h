#pragma once
// The words every screen shows for a chat, a person, a network and a
// message: titles, shown names, network labels, presence and typing lines,
// bridge notes, message previews and the chat-list line. Pure functions of
// the message table and their arguments.

#include "data/bridges/bridge.h"
#include "data/models.h"
#include "data/telegram/telegram_text.h"  // the impersonation guard the titles apply

#include <QDateTime>
#include <QString>

#include <optional>

namespace tolm {

class AppLocalizations;

QString chatTitle(const AppLocalizations& l10n, const ChatSummary& summary);
// ⟨name⟩ · ⟨network⟩ for a bridged network; the own network's name unchanged.
QString networkNameSuffix(const AppLocalizations& l10n, ChatNetwork network, const QString& name);
// "Telegram", "WhatsApp", "Instagram"; none for the own network.
std::optional<QString> networkLabel(ChatNetwork network);
// A bridge ghost whose name looks like the maker's gets its network mark.
QString personName(const BridgeTable& bridges, const QString& userId, const QString& displayName);

struct PresenceLine {
    std::optional<QString> line;
    bool online = false;

    bool operator==(const PresenceLine&) const = default;
};
PresenceLine presenceText(const AppLocalizations& l10n, const std::optional<UserPresence>& presence,
                          const QDateTime& now);

std::optional<QString> typingText(const AppLocalizations& l10n, const ChatSummary& summary);
std::optional<QString> bridgeLeaveGroupExplain(const AppLocalizations& l10n, ChatNetwork network);
QString bridgeSendFailed(const AppLocalizations& l10n, std::optional<ChatNetwork> network);

struct PreviewOptions {
    bool mine = false;
    QString sender;
    const TelegramService* service = nullptr;
    bool shortForm = false;
    // Marks bridge ghosts in service lines; none keeps names as given.
    const BridgeTable* bridges = nullptr;
};
// One message named by its kind: the text itself, a label such as "Photo",
// or the service line.
QString messagePreview(const AppLocalizations& l10n, MessageKind kind, const QString& body,
                       const PreviewOptions& options = {});

struct LastMessageLine {
    QString line;
    bool isLabel = false;  // the line is a kind label or a service text
    QString prefix;        // "Anna: ", "You ▸ General: " or empty

    bool operator==(const LastMessageLine&) const = default;
};
LastMessageLine lastMessageLine(const AppLocalizations& l10n, const ChatSummary& summary);

} // namespace tolm
