/*
 * Turns the bridge's ring events into call rings for listeners. Each real sync answer goes through
 * ringsOf, which finds the contact of a room that holds a ring, checks each event against that
 * contact and drops those already told. The told ids live in a set for look-up and a queue for
 * age, which must change together.
 */
#include "data/matrix/telegram_calls.h"

#include "data/matrix/core.h"
#include "data/matrix/names.h"
#include "data/matrix/room_helpers.h"
#include "matrix_client/client.h"
#include "matrix_client/event.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"

#include <QDateTime>

namespace tolm::matrix_service {

namespace {

// Telegram's own service account, whose messages (codes, notices) are no calls.
const QString kTelegramServiceAccount = QStringLiteral("777000");

} // namespace

std::optional<TelegramCallRing> telegramCallRingFrom(const mx::Event& event, const QString& roomId,
                                                     const std::optional<TelegramCallPeer>& peer) {
    if (!peer || event.type() != QLatin1String(kTelegramCallType)) return std::nullopt;
    // The empty check keeps an event without a sender from matching a peer whose ghostId is empty.
    if (event.senderId().isEmpty() || event.senderId() != peer->ghostId) return std::nullopt;
    std::optional<TelegramCallRing> ring = telegramCallRingOf(roomId, event.readContent());
    // A time of zero is left out, as it would date the ring to 1970.
    if (ring && !ring->date && event.originServerTs() > 0)
        ring->date = QDateTime::fromMSecsSinceEpoch(event.originServerTs());
    return ring;
}

TelegramCalls::TelegramCalls(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {
    syncs_ = client_->syncs().listen([this](const mx::SyncUpdatePtr& update) {
        // Listeners are checked before ringsOf, so a ring nobody could hear is not marked as told.
        if (!update || update->isSynthetic() || !rings_.hasListeners()) return;
        for (const TelegramCallRing& ring : ringsOf(*update)) rings_.emit(ring);
    });
}

TelegramCalls::~TelegramCalls() = default;

std::optional<TelegramCallPeer> TelegramCalls::telegramCallPeer(const QString& roomId) const {
    const mx::RoomPtr room = client_->room(roomId);
    if (!room || room->membership() != mx::Membership::join) return std::nullopt;
    const std::optional<BridgeRoom> bridge = core.bridgeRoom(*room);
    if (!bridge || bridge->network != ChatNetwork::telegram || !bridge->direct || bridge->isSaved())
        return std::nullopt;
    const std::optional<QString> partner =
        directPartnerOf(*room, bridge, functionalMembersOf(*room, bridge), client_->userId());
    // Only a person's ghost calls: not a channel's, not the bot, not a Matrix user.
    if (!partner || !bridge->bridge.isGhost(*partner) ||
        partner->startsWith(bridge->bridge.ghostPrefix + QStringLiteral("channel-")))
        return std::nullopt;
    // When ownGhost() gives none the first comparison is false, and only the service account is
    // ruled out.
    if (*partner == bridge->ownGhost() || *partner == bridge->bridge.ghostOf(kTelegramServiceAccount))
        return std::nullopt;

    TelegramCallPeer peer;
    peer.roomId = room->id();
    peer.ghostId = *partner;
    peer.name = core.names().titleOf(*room, partner, bridge);
    peer.avatar = avatarRef(avatarOf(*room));
    return peer;
}

bool TelegramCalls::told(const QString& eventId) {
    // Events without an id cannot be recognised again, so they never count as told.
    if (eventId.isEmpty()) return false;
    if (!told_.insert(eventId).second) return true;
    toldOrder_.push_back(eventId);
    // With 200 ids kept, the next new one pushes out the oldest, which would ring again if the
    // server repeated it.
    if (toldOrder_.size() > toldLimit) {
        told_.erase(toldOrder_.front());
        toldOrder_.pop_front();
    }
    return false;
}

std::vector<TelegramCallRing> TelegramCalls::ringsOf(const mx::SyncUpdate& update) {
    std::vector<TelegramCallRing> out;
    for (const mx::SyncRoomUpdate& joined : update.join) {
        // The peer is looked up once per room, and only for a room that holds a ring.
        std::optional<std::optional<TelegramCallPeer>> peer;
        for (const mx::EventPtr& event : joined.timeline) {
            if (!event || event->type() != QLatin1String(kTelegramCallType)) continue;
            // The outer optional means "looked up" and the inner one "has a contact", so a room
            // without a contact is not looked up again.
            if (!peer) peer = telegramCallPeer(joined.roomId);
            auto ring = telegramCallRingFrom(*event, joined.roomId, *peer);
            // told() records the id, so it comes last: an event that is no valid ring takes up no
            // place.
            if (ring && !told(event->eventId())) out.push_back(std::move(*ring));
        }
    }
    return out;
}

} // namespace tolm::matrix_service
