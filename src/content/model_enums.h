#pragma once
// Enumerations shared by the app models and the records of other subsystems.

#include <QString>

#include <optional>

namespace tolm {

// The network of a chat, call or notification; vantor is the service's own.
enum class ChatNetwork { vantor, telegram, whatsapp, instagram };

enum class MessageKind {
    text, image, file, voice, audio, other, encrypted, sticker, gif, video, roundVideo,
    location, telegramService,
};

// sending: a local echo or an unfinished send; error: the library failed to send;
// failed: the bridge reported that delivery to the other network failed.
enum class MessageStatus { sending, sent, read, error, failed };

enum class MemberRole { owner, admin, member };

// Screens compare positions in this order.
enum class ConnectionStatus { waitingForNetwork, connecting, updating, connected };

QString chatNetworkName(ChatNetwork network);
std::optional<ChatNetwork> chatNetworkByName(const QString& name);
QString messageKindName(MessageKind kind);
std::optional<MessageKind> messageKindByName(const QString& name);
QString messageStatusName(MessageStatus status);
QString connectionStatusName(ConnectionStatus status);

} // namespace tolm
