#pragma once
// Telegram calls as the Telegram bridge tells of them: it writes a ring
// ("com.vantor.tg_call") into the direct chat with the caller. This part
// reads those rings from every sync answer and names the contact of such a
// chat. Only a joined Telegram direct chat rings, and only its contact's
// ghost may ring in it: a ring from anyone else (the bridge's bot, the
// user's own puppet, another member) is dropped.

#include "base/feed.h"
#include "data/matrix/part.h"
#include "data/telegram/telegram_call_chats.h"
#include "data/telegram/telegram_call_ring.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm::mx {
class Event;
struct SyncUpdate;
}

namespace tolm::matrix_service {

// The ring an event carries when peer is the chat's contact and sent it; a
// ring without a date takes the event's time. None for any other event.
std::optional<TelegramCallRing> telegramCallRingFrom(const mx::Event& event, const QString& roomId,
                                                     const std::optional<TelegramCallPeer>& peer);

class TelegramCalls final : public Part, public TelegramCallChats {
public:
    // The ring events remembered as told, so that a window of the server
    // that brings one again does not ring twice.
    static constexpr std::size_t toldLimit = 200;

    // Listens to the server's sync answers from the start (never to those
    // the app feeds itself); rings are read only while someone listens.
    TelegramCalls(Core& shared, std::shared_ptr<mx::Client> client);
    ~TelegramCalls() override;

    EventStream<TelegramCallRing>& telegramCallRings() override { return rings_; }
    std::optional<TelegramCallPeer> telegramCallPeer(const QString& roomId) const override;

    // The rings of one answer's joined rooms, in their order; each event
    // rings once.
    std::vector<TelegramCallRing> ringsOf(const mx::SyncUpdate& update);

private:
    bool told(const QString& eventId);

    EventStream<TelegramCallRing> rings_;
    std::deque<QString> toldOrder_;
    std::set<QString> told_;
    Subscription syncs_;
};

} // namespace tolm::matrix_service
