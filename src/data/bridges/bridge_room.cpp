#include "data/bridges/bridge_room.h"
#include "base/event_types.h"

#include <QRegularExpression>

namespace tolm {
namespace {

const nlohmann::json* member(const nlohmann::json* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

std::optional<QString> textOf(const nlohmann::json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

// A chat or channel portal id: "chat:<id>", "channel:<id>" or
// "channel:<id>:<topic>" (a topic may be negative). Read by hand: every
// row of the chat list reads it.
struct PortalKey {
    bool channel = false;
    QStringView id;
    std::optional<QStringView> topic;
};

qsizetype digitsAt(QStringView text, qsizetype from) {
    qsizetype n = 0;
    while (from + n < text.size() && text[from + n] >= QLatin1Char('0') && text[from + n] <= QLatin1Char('9')) ++n;
    return n;
}

std::optional<PortalKey> portalKeyOf(QStringView portalId) {
    PortalKey key;
    qsizetype at = 0;
    if (portalId.startsWith(QLatin1String("channel:"))) {
        key.channel = true;
        at = 8;
    } else if (portalId.startsWith(QLatin1String("chat:"))) {
        at = 5;
    } else {
        return std::nullopt;
    }
    const qsizetype idDigits = digitsAt(portalId, at);
    if (idDigits == 0) return std::nullopt;
    key.id = portalId.mid(at, idDigits);
    at += idDigits;
    if (at == portalId.size()) return key;
    if (!key.channel || portalId[at] != QLatin1Char(':')) return std::nullopt;
    const qsizetype topicStart = ++at;
    if (at < portalId.size() && portalId[at] == QLatin1Char('-')) ++at;
    const qsizetype topicDigits = digitsAt(portalId, at);
    if (topicDigits == 0 || at + topicDigits != portalId.size()) return std::nullopt;
    key.topic = portalId.mid(topicStart);
    return key;
}

} // namespace

QString RoomStateView::creator() const {
    const auto create = stateEvent(mx::event_text::roomCreate);
    return create ? create->sender : QString();
}

// ---- BridgeRoom ----

std::optional<std::pair<qint64, qint64>> BridgeRoom::forumKey() const {
    if (network != ChatNetwork::telegram) return std::nullopt;
    const auto key = portalKeyOf(portalId);
    if (!key || !key->channel) return std::nullopt;
    bool ok = false;
    const qint64 channel = key->id.toLongLong(&ok);
    if (!ok) return std::nullopt;
    qint64 topic = 0;
    if (key->topic) {
        topic = key->topic->toLongLong(&ok);
        if (!ok) return std::nullopt;
    }
    return std::pair{channel, topic};
}

std::optional<qint64> BridgeRoom::topicId() const {
    if (auto key = forumKey()) return key->second;
    return std::nullopt;
}

bool BridgeRoom::isSaved() const {
    return network == ChatNetwork::telegram && receiver && !receiver->isEmpty() &&
           portalId == QLatin1String("user:") + *receiver;
}

std::optional<QString> BridgeRoom::dmPartner() const {
    static const QRegularExpression telegramUser(QStringLiteral("^user:([0-9]+)\\z"));
    static const QRegularExpression whatsappNumber(QStringLiteral("^([0-9]+)@s\\.whatsapp\\.net\\z"));
    static const QRegularExpression whatsappHidden(QStringLiteral("^([0-9]+)@lid\\z"));

    std::optional<QString> ghost;
    switch (network) {
    case ChatNetwork::telegram:
        if (auto m = telegramUser.match(portalId); m.hasMatch())
            ghost = bridge.ghostOf(m.captured(1));
        break;
    case ChatNetwork::whatsapp:
        if (auto m = whatsappNumber.match(portalId); m.hasMatch())
            ghost = bridge.ghostOf(m.captured(1));
        else if (auto h = whatsappHidden.match(portalId); h.hasMatch())
            ghost = bridge.ghostOf(QLatin1String("lid-") + h.captured(1));
        break;
    case ChatNetwork::instagram:
    case ChatNetwork::vantor:
        break;
    }
    // Only a well-formed ghost of this bridge counts.
    if (ghost && !bridge.isGhost(*ghost)) return std::nullopt;
    return ghost;
}

std::optional<QString> BridgeRoom::ownGhost() const {
    if (!receiver || receiver->isEmpty()) return std::nullopt;
    return bridge.ghostOf(*receiver);
}

std::optional<QString> BridgeRoom::telegramChatId() const {
    if (network != ChatNetwork::telegram) return std::nullopt;
    return telegramChatIdOf(portalId);
}

// ---- the portal test ----

std::optional<BridgeRoom> trustedBridgeRoom(const Bridge& bridge, const nlohmann::json& content,
                                            const QString& sender, const QString& creator) {
    if (bridge.serverName.isEmpty() || bridge.botUserId.isEmpty()) return std::nullopt;
    if (creator != bridge.botUserId || sender != bridge.botUserId) return std::nullopt;
    const auto protocol = textOf(member(member(&content, "protocol"), "id"));
    if (!protocol || *protocol != bridge.protocol) return std::nullopt;

    BridgeRoom room;
    room.bridge = bridge;
    room.network = bridge.network;
    const nlohmann::json* channel = member(&content, "channel");
    room.portalId = textOf(member(channel, "id")).value_or(QString());
    if (auto receiver = textOf(member(channel, "fi.mau.receiver")); receiver && !receiver->isEmpty())
        room.receiver = std::move(receiver);
    room.direct = textOf(member(&content, "com.beeper.room_type")) == QStringLiteral("dm");
    return room;
}

std::optional<BridgeRoom> bridgeRoomOf(const RoomStateView& room, const BridgeTable& table) {
    const QString creator = room.creator();
    const auto bridge = table.ofBot(creator);
    if (!bridge) return std::nullopt;
    const auto state = room.stateEvent(mx::event_text::bridge, bridge->stateKey);
    if (!state || !state->content) return std::nullopt;
    return trustedBridgeRoom(*bridge, *state->content, state->sender, creator);
}

// ---- other room rules ----

std::optional<QString> telegramChatIdOf(const QString& portalId) {
    const auto key = portalKeyOf(portalId);
    if (!key || key->id.size() > 20) return std::nullopt;
    QString chatId = key->channel ? QStringLiteral("-100") : QStringLiteral("-");
    chatId += key->id;
    return chatId;
}

std::set<QString> functionalMembers(const nlohmann::json* content) {
    std::set<QString> members;
    const nlohmann::json* list = member(content, "service_members");
    if (!list || !list->is_array()) return members;
    for (const nlohmann::json& entry : *list)
        if (auto id = textOf(&entry)) members.insert(*id);
    return members;
}

std::set<QString> serviceMembersOf(const RoomStateView& room,
                                   const std::optional<BridgeRoom>& bridgeRoom) {
    if (!bridgeRoom) return {};
    const auto state = room.stateEvent(mx::event_text::functionalMembers);
    return functionalMembers(state ? state->content : nullptr);
}

bool isBroadcast(const RoomStateView& room, const std::optional<BridgeRoom>& bridgeRoom,
                 bool inForum) {
    if (!bridgeRoom || bridgeRoom->network != ChatNetwork::telegram || inForum) return false;
    const auto key = bridgeRoom->forumKey();
    if (!key || key->second != 0) return false;
    if (const auto create = room.stateEvent(mx::event_text::roomCreate)) {
        if (textOf(member(create->content, "type")) == QStringLiteral("m.space")) return false;
    }
    const auto levels = room.stateEvent(mx::event_text::roomPowerLevels);
    const nlohmann::json* eventsDefault = member(levels ? levels->content : nullptr, "events_default");
    return eventsDefault && eventsDefault->is_number_integer() && eventsDefault->get<qint64>() > 0;
}

} // namespace tolm
