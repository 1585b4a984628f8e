/*
 * Changes a room's pin list on the server and turns that list into messages for whoever watches a
 * chat. A change runs inside core.guard and reads the list over HTTP before writing it, except for
 * unpinning everything, which needs no read. A watch works from the room's synced state: start()
 * begins following the chat, push() rebuilds the whole value, and lookUp() fetches an event the
 * open timeline lacks and then calls push() again. The feed owns its watch while the watch knows
 * the feed weakly, so dropping the feed ends the watching.
 */
#include "data/matrix/pinned.h"

#include "data/matrix/chat_watch.h"

#include "data/matrix/core.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/names.h"
#include "data/matrix/room_helpers.h"
#include "matrix_client/api.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

#include <algorithm>
#include <map>
#include <set>

namespace tolm::matrix_service {

namespace {


const QString kPinnedEvents = mx::event_text::roomPinnedEvents;

nlohmann::json pinnedContent(const std::vector<QString>& ids) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& id : ids) list.push_back(id.toStdString());
    return {{"pinned", std::move(list)}};
}

} // namespace

// Order and repeats are kept, and entries of another type are skipped: ["$a", 5, "$b", "$a"] gives
// $a, $b, $a. push() drops the repeats itself.
std::vector<QString> pinnedIdsOf(const nlohmann::json& content) {
    std::vector<QString> out;
    if (!content.is_object()) return out;
    auto pinned = content.find("pinned");
    if (pinned == content.end() || !pinned->is_array()) return out;
    for (const auto& id : *pinned)
        if (id.is_string()) out.push_back(QString::fromStdString(id.get<std::string>()));
    return out;
}

QCoro::Task<std::vector<QString>> serverPins(std::shared_ptr<mx::Room> room) {
    nlohmann::json content;
    try {
        const auto path = mx::ApiPath::v3() / "rooms" / room->id() / "state" / kPinnedEvents / QString();
        auto read = room->client().api().request("GET", path);
        content = co_await std::move(read);
    } catch (const mx::MatrixException& e) {
        // Only a missing state counts as an empty list. Other errors must reach pin(), which would
        // otherwise take a failed read for no pins and overwrite the real ones.
        if (e.errcode() != QLatin1String("M_NOT_FOUND")) throw;
        co_return std::vector<QString>{};
    }
    co_return pinnedIdsOf(content);
}

Pinned::Pinned(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}
Pinned::~Pinned() = default;

QCoro::Task<void> Pinned::setMessagePinned(QString chatId, QString eventId, bool pinned) {
    auto action = [this, chatId, eventId, pinned]() { return pin(chatId, eventId, pinned); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

// From $a, $b, $c, pinning $a gives $b, $c, $a and unpinning $b gives $a, $c. Pinning $c again
// leaves the list equal, so no event is sent. An unknown room ends the call without an error.
QCoro::Task<void> Pinned::pin(QString chatId, QString eventId, bool pinned) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    auto read = serverPins(room);
    const std::vector<QString> current = co_await tasks_.run(std::move(read));
    std::vector<QString> next;
    for (const auto& id : current)
        if (id != eventId) next.push_back(id);
    if (pinned) next.push_back(eventId);
    if (next == current) co_return;
    auto put = room->sendStateEvent(kPinnedEvents, {}, pinnedContent(next));
    co_await tasks_.run(std::move(put));
}

QCoro::Task<void> Pinned::unpinAllMessages(QString chatId) {
    auto action = [this, chatId]() { return unpinAll(chatId); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Pinned::unpinAll(QString chatId) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    auto put = room->sendStateEvent(kPinnedEvents, {}, pinnedContent({}));
    co_await tasks_.run(std::move(put));
}

// ---- the live list

struct Pinned::Watch : std::enable_shared_from_this<Pinned::Watch> {
    // Plain pointers that keep neither object alive, which is why push() and lookUp() check
    // alive() before going on.
    Core* core = nullptr;
    mx::Client* client = nullptr;
    CancelToken service;
    CancelToken owner;
    QString chatId;
    // Weak, because the feed holds the watch by a shared pointer and a strong link back would keep
    // both forever.
    std::weak_ptr<Feed<PinnedMessages>> feed;
    // Events looked up for pins outside the open timeline; null: not found
    // or still being looked up.
    std::map<QString, mx::EventPtr> fetched;
    std::shared_ptr<QuotedEvents> quoted;
    std::optional<std::vector<QString>> serverPins;
    bool cancelled = false;
    Subscription syncs;

    bool alive() const { return !cancelled && !service.cancelled() && !owner.cancelled(); }
    void push();
    QCoro::Task<void> lookUp(mx::RoomPtr room, QString eventId);
    QCoro::Task<void> start();
};

namespace {

struct PinnedFeed final : Feed<PinnedMessages> {
    std::shared_ptr<Pinned::Watch> watch;
    ~PinnedFeed() {
        if (watch) {
            // A running coroutine can hold the watch longer than the feed lives, so the flag tells
            // it to stop.
            watch->cancelled = true;
            watch->syncs.cancel();
        }
    }
};

} // namespace

void Pinned::Watch::push() {
    if (!alive()) return;
    auto f = feed.lock();
    if (!f) return;
    auto room = client->room(chatId);
    if (!room) return;
    std::vector<QString> ids;
    // Synced state wins even when it lists no pins; the server's answer counts only while there is
    // no state event at all.
    if (auto state = room->getState(kPinnedEvents)) ids = pinnedIdsOf(state->content());
    else if (serverPins) ids = *serverPins;

    std::shared_ptr<mx::Timeline> timeline = core->timelines().of(chatId);
    std::optional<OpenTimelineView> view;
    if (timeline) view.emplace(timeline);
    const Veil veil = core->names().veilOf(*room);
    std::set<QString> seen;
    std::vector<mx::EventPtr> events;
    for (const auto& id : ids) {
        if (!seen.insert(id).second) continue;
        mx::EventPtr event = view ? view->find(id) : nullptr;
        if (!event) {
            auto it = fetched.find(id);
            if (it == fetched.end()) {
                // The null entry goes in before the look-up starts, so another push() meanwhile
                // finds it and does not ask for the same event twice.
                fetched[id] = nullptr;
                service.spawn(lookUp(room, id));
            } else {
                event = it->second;
            }
        }
        if (event && isMessageEvent(*event) && !veil.hides(*event)) events.push_back(event);
    }
    // Stable, so messages with equal times keep their order in the pin list.
    std::stable_sort(events.begin(), events.end(),
                     [](const mx::EventPtr& a, const mx::EventPtr& b) { return a->originServerTs() > b->originServerTs(); });
    if (!quoted) {
        // The watch owns quoted, so the callback must not own the watch.
        std::weak_ptr<Watch> weak = weak_from_this();
        quoted = quotedEventsFor(*core, room, [weak] {
            if (auto w = weak.lock()) w->push();
        });
    }
    const MessageMapper mapper(mappingContextFor(*core, room));
    PinnedMessages value;
    for (const auto& e : events)
        if (auto message = mapper.message(e, view ? &*view : nullptr, quoted.get())) value.messages.push_back(message);
    const auto bridge = core->bridgeRoom(*room);
    // A room bridged to a network other than telegram never allows pinning, whatever rights the
    // user has in it.
    value.canPin = (!bridge || bridge->network == ChatNetwork::telegram) && room->canSendEvent(kPinnedEvents, true);
    f->emit(value);
}

QCoro::Task<void> Pinned::Watch::lookUp(mx::RoomPtr room, QString eventId) {
    auto self = shared_from_this();
    mx::EventPtr found;
    try {
        auto find = core->findEvent(room, eventId);
        found = co_await service.run(std::move(find));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Left out; not asked again while the watch lives.
    }
    if (!alive() || !found) co_return;
    fetched[eventId] = found;
    push();
}

QCoro::Task<void> Pinned::Watch::start() {
    // The feed may go while the server's list is asked: the watch stays
    // until this ends, cancelled.
    auto self = shared_from_this();
    if (!client->room(chatId))
        if (auto f = feed.lock()) f->emit(PinnedMessages{});
    auto following = followChat(shared_from_this());
    if (!co_await std::move(following)) co_return;
    auto room = client->room(chatId);
    if (!room || room->getState(kPinnedEvents)) co_return;
    try {
        // Qualified, since the member serverPins hides the function of that name here.
        auto read = matrix_service::serverPins(room);
        auto pins = co_await service.run(std::move(read));
        if (!alive()) co_return;
        serverPins = std::move(pins);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        co_return;  // the list stays empty until the state arrives by sync
    }
    push();
}

// A QCoro task runs up to its first wait as soon as start() is called, so the fields and both
// links between feed and watch are set before it.
FeedPtr<PinnedMessages> Pinned::watchPinnedMessages(QString chatId) {
    auto feed = std::make_shared<PinnedFeed>();
    auto w = std::make_shared<Watch>();
    w->core = &core;
    w->client = client_.get();
    w->service = core.tasks().token();
    w->owner = tasks_.token();
    w->chatId = std::move(chatId);
    w->feed = feed;
    feed->watch = w;
    tasks_.spawn(w->start());
    return feed;
}

} // namespace tolm::matrix_service
