// The call service's view of the real Matrix client. Every sync answer the
// client applies hands its call events on here, so the call layer and the
// service see them in timeline order, room by room.
#include "data/calls/matrix_call_service.h"

#include "data/matrix/blocking.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"

#include <utility>

namespace tolm {

namespace {

// Adapts mx::Client to the CallClient interface. Lookups read the client's present state on every
// call, while synced() turns each sync update into the two event streams.
class RealCallClient final : public CallClient {
public:
    explicit RealCallClient(std::shared_ptr<mx::Client> client)
        : client_(std::move(client)), signalling_(mx::clientCallSignalling(*client_)) {
        // The listener captures this and can be handed a null update, which is skipped.
        syncs_ = client_->syncs().listen([this](const mx::SyncUpdatePtr& update) {
            if (update) synced(*update);
        });
    }

    QString userId() const override { return client_->userId(); }
    QString deviceId() const override { return client_->deviceId(); }
    QCoro::Task<void> sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) override {
        auto sending = signalling_->sendRoomEvent(std::move(roomId), std::move(type), std::move(content));
        co_await std::move(sending);
    }

    // Gives no partner for a room the client does not know or the user has not joined, so a mere
    // invitation to a room never counts as a direct chat.
    std::optional<QString> directPartner(const QString& roomId) const override {
        auto room = client_->room(roomId);
        if (!room || room->membership() != mx::Membership::join) return std::nullopt;
        return client_->directChatPartner(roomId);
    }

    std::optional<Member> member(const QString& roomId, const QString& userId) const override {
        auto room = client_->room(roomId);
        if (!room) return std::nullopt;
        auto found = room->member(userId);
        if (!found) return std::nullopt;
        Member out;
        out.displayName = found->displayName;
        // An empty URL leaves the avatar unset, so callers can test the optional alone.
        if (!found->avatarUrl.isEmpty()) out.avatar = found->avatarUrl;
        out.joined = found->membership == mx::Membership::join;
        return out;
    }

    bool isBlocked(const QString& userId) const override {
        // With no ignore list in the account data, nobody counts as blocked.
        auto ignored = client_->accountData(QString::fromLatin1(kIgnoredUsersType));
        return ignored && blockedUsersOf(ignored->content()).contains(userId);
    }

    QCoro::Task<std::optional<mx::TurnServer>> turnServer() override {
        auto asking = mx::getTurnServer(client_->api());
        co_return co_await std::move(asking);
    }

    EventStream<std::vector<mx::CallSignal>>& callEvents() override { return callEvents_; }
    EventStream<CallRoomEvent>& timelineEvents() override { return timeline_; }

private:
    // Walks the joined rooms only and gathers everything before emitting, so the call signals of
    // one sync go out as a single batch.
    void synced(const mx::SyncUpdate& update) {
        std::vector<mx::CallSignal> signals;
        std::vector<CallRoomEvent> others;
        for (const auto& room : update.join) {
            for (const auto& event : room.timeline) {
                if (!event) continue;
                const QString& type = event->type();
                if (type.startsWith(QLatin1String(mx::event_type::callPrefix))) {
                    // A call event that does not parse is skipped, and the rest of the timeline
                    // still goes through.
                    if (auto signal = mx::CallSignal::fromEvent(event->json(), room.roomId)) {
                        // The room is set from the sync section the event arrived in, which is
                        // what the service later compares with the room of its pending invite.
                        signal->roomId = room.roomId;
                        signals.push_back(std::move(*signal));
                    }
                } else if (type == QLatin1String(kCallRingingType)) {
                    others.push_back({room.roomId, type, event->senderId(), event->content()});
                }
            }
        }
        // Signals go first, then the ringing events one at a time: a sync with an invite, a
        // ringing event and a hangup gives one batch of two signals followed by one ringing event.
        // A sync without signals emits no empty batch.
        if (!signals.empty()) callEvents_.emit(signals);
        for (const auto& e : others) timeline_.emit(e);
    }

    std::shared_ptr<mx::Client> client_;
    std::unique_ptr<mx::CallSignalling> signalling_;
    EventStream<std::vector<mx::CallSignal>> callEvents_;
    EventStream<CallRoomEvent> timeline_;
    // Declared last and so destroyed first, while the streams its listener emits into still exist.
    Subscription syncs_;
};

} // namespace

std::unique_ptr<CallClient> matrixCallClient(std::shared_ptr<mx::Client> client) {
    return std::make_unique<RealCallClient>(std::move(client));
}

} // namespace tolm
