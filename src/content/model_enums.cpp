/*
 * Turns enumerators into fixed text names and, for networks and message kinds, turns names back
 * into enumerators. Each table is indexed by the enumerator's numeric value, so adding or moving
 * an enumerator in the header needs the same change at the same place in its table.
 */
#include "content/model_enums.h"

#include <array>

namespace tolm {

namespace {

constexpr std::array<const char*, 4> kNetworks{"vantor", "telegram", "whatsapp", "instagram"};
constexpr std::array<const char*, 13> kKinds{
    "text", "image", "file", "voice", "audio", "other", "encrypted", "sticker", "gif", "video",
    "roundVideo", "location", "telegramService"};
constexpr std::array<const char*, 5> kStatuses{"sending", "sent", "read", "error", "failed"};
constexpr std::array<const char*, 4> kConnection{"waitingForNetwork", "connecting", "updating",
                                                 "connected"};

// The index of the match is the enumerator's value: "voice" sits at 3 in kKinds and gives
// MessageKind::voice. The comparison is case-sensitive, and an unknown or empty name gives none.
template <class E, std::size_t N>
std::optional<E> byName(const std::array<const char*, N>& names, const QString& name) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i])) return static_cast<E>(i);
    return std::nullopt;
}

} // namespace

QString chatNetworkName(ChatNetwork network) {
    return QString::fromLatin1(kNetworks[std::size_t(network)]);
}
std::optional<ChatNetwork> chatNetworkByName(const QString& name) {
    return byName<ChatNetwork>(kNetworks, name);
}
QString messageKindName(MessageKind kind) { return QString::fromLatin1(kKinds[std::size_t(kind)]); }
std::optional<MessageKind> messageKindByName(const QString& name) {
    return byName<MessageKind>(kKinds, name);
}
QString messageStatusName(MessageStatus status) {
    return QString::fromLatin1(kStatuses[std::size_t(status)]);
}
QString connectionStatusName(ConnectionStatus status) {
    return QString::fromLatin1(kConnection[std::size_t(status)]);
}

} // namespace tolm
