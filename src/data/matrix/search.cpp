#include "data/matrix/search.h"

#include "data/matrix/core.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/names.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/room.h"
#include "matrix_client/room_history.h"
#include "matrix_client/search.h"
#include "base/event_types.h"

#include <algorithm>
#include <map>
#include <set>

namespace tolm::matrix_service {

namespace {

const nlohmann::json& messageTypes() {
    static const nlohmann::json types = nlohmann::json::array({mx::event_type::roomMessage, mx::event_type::sticker});
    return types;
}

mx::EventPtr eventOf(const nlohmann::json& json, const QString& roomId) {
    if (!json.is_object()) return nullptr;
    auto event = mx::Event::fromJson(json, roomId);
    if (!event || event->eventId().isEmpty()) return nullptr;  // nothing to show or jump to
    return mx::fromServer(std::move(event));
}

bool isEdit(const mx::Event& event) { return event.relatesAs("m.replace"); }

// The newest edit the server attached to the event, when it is a usable one.
mx::EventPtr bundledEdit(const mx::Event& event) {
    const auto& data = event.unsignedData();
    if (!data.is_object()) return nullptr;
    const auto relations = data.find("m.relations");
    if (relations == data.end() || !relations->is_object()) return nullptr;
    const auto replace = relations->find("m.replace");
    if (replace == relations->end() || !replace->is_object()) return nullptr;
    auto edit = eventOf(*replace, event.roomId());
    if (!edit || edit->senderId() != event.senderId() || edit->type() != QLatin1String(mx::event_type::roomMessage)
        || edit->redacted())
        return nullptr;
    return edit;
}

bool isSpace(const mx::Room& room) {
    auto create = room.getState(mx::event_text::roomCreate);
    if (!create) return false;
    const auto& content = create->content();
    const auto type = content.find("type");
    return type != content.end() && type->is_string() && type->get<std::string>() == "m.space";
}

} // namespace

QCoro::Task<mx::EventPtr> Search::originalOf(mx::RoomPtr room, QString eventId) {
    try {
        auto read = mx::roomEvent(client_->api(), room->id(), eventId);
        const nlohmann::json found = co_await tasks_.run(std::move(read));
        co_return eventOf(found, room->id());
    } catch (const mx::MatrixException& e) {
        if (e.kind() != mx::MatrixException::Kind::server) throw;
        co_return mx::EventPtr{};  // only this edit drops out
    }
}

QCoro::Task<std::vector<ChatMessagePtr>> Search::foundMessages(mx::RoomPtr room, std::vector<mx::EventPtr> events) {
    std::map<QString, mx::EventPtr> byId;
    for (const auto& e : events)
        if (e && !isEdit(*e)) byId.emplace(e->eventId(), e);
    const Veil veil = core.names().veilOf(*room);
    std::set<QString> taken;
    std::vector<mx::EventPtr> shown;
    for (const auto& found : events) {
        if (!found) continue;
        mx::EventPtr event = found;
        if (isEdit(*found)) {
            const QString target = found->relationshipEventId();
            if (target.isEmpty() || taken.count(target)) continue;
            if (auto it = byId.find(target); it != byId.end()) {
                event = it->second;
            } else {
                auto look = originalOf(room, target);
                event = co_await std::move(look);
            }
            if (!event) continue;
        }
        if (!isMessageEvent(*event) || veil.hides(*event) || taken.count(event->eventId())) continue;
        taken.insert(event->eventId());
        shown.push_back(event);
    }
    const MessageMapper mapper(mappingContextFor(core, room));
    QuotedEvents quoted;
    std::vector<ChatMessagePtr> out;
    for (const auto& event : shown) {
        MessageOptions options;
        options.read = true;
        std::vector<mx::EventPtr> edits;
        if (auto edit = bundledEdit(*event)) edits.push_back(edit);
        options.edits = std::move(edits);
        auto message = mapper.message(event, nullptr, &quoted, options);
        if (!message || message->service || message->kind == MessageKind::telegramService) continue;
        out.push_back(std::move(message));
    }
    std::stable_sort(out.begin(), out.end(), [](const ChatMessagePtr& a, const ChatMessagePtr& b) { return a->time > b->time; });
    co_return out;
}

// ---- one chat

QCoro::Task<FoundMessages> Search::searchMessages(QString chatId, QString query, std::optional<QString> senderId,
                                                  std::optional<QString> next) {
    auto action = [this, chatId, query, senderId, next]() { return searchIn(chatId, query, senderId, next); };
    auto guarded = core.guard<FoundMessages>(std::move(action), chatId);
    FoundMessages found = co_await tasks_.run(std::move(guarded));
    co_return found;
}

QCoro::Task<FoundMessages> Search::searchIn(QString chatId, QString query, std::optional<QString> senderId,
                                            std::optional<QString> next) {
    auto room = core.room(chatId);
    const QString text = query.trimmed();
    if (text.isEmpty()) {
        if (!senderId) co_return FoundMessages{};
        auto listed = messagesOf(room, *senderId, next);
        FoundMessages found = co_await std::move(listed);
        co_return found;
    }
    mx::EventSearch search;
    search.term = text;
    search.filter = {{"limit", pageLimit}, {"rooms", nlohmann::json::array({room->id().toStdString()})}};
    if (senderId) search.filter["senders"] = nlohmann::json::array({senderId->toStdString()});
    search.nextBatch = next;
    auto ask = mx::searchRoomEvents(client_->api(), std::move(search));
    const mx::EventSearchPage page = co_await tasks_.run(std::move(ask));
    std::vector<mx::EventPtr> events;
    for (const auto& json : page.events)
        if (auto e = eventOf(json, room->id())) events.push_back(std::move(e));
    auto map = foundMessages(room, std::move(events));
    FoundMessages out;
    out.messages = co_await std::move(map);
    if (!senderId) out.count = page.count;
    out.next = page.nextBatch;
    co_return out;
}

QCoro::Task<FoundMessages> Search::messagesOf(mx::RoomPtr room, QString sender, std::optional<QString> from) {
    const nlohmann::json filter = {{"senders", nlohmann::json::array({sender.toStdString()})}, {"types", messageTypes()}};
    std::vector<mx::EventPtr> events;
    std::optional<QString> token = from;
    int messages = 0;
    for (int i = 0; i < senderRequests; ++i) {
        mx::MessagesRequest request;
        request.dir = mx::Direction::backward;
        request.limit = senderPageSize;
        request.filter = filter;
        request.from = token;
        auto read = mx::roomMessages(client_->api(), room->id(), request);
        const mx::MessagesPage page = co_await tasks_.run(std::move(read));
        for (const auto& json : page.chunk) {
            auto e = eventOf(json, room->id());
            if (!e) continue;
            if (isMessageEvent(*e)) ++messages;
            events.push_back(std::move(e));
        }
        token = page.end;
        if (!page.end || page.chunk.empty()) {
            token.reset();
            break;
        }
        if (messages >= pageLimit) break;
    }
    auto map = foundMessages(room, std::move(events));
    FoundMessages out;
    out.messages = co_await std::move(map);
    out.next = token;
    co_return out;
}

// ---- all chats

QCoro::Task<FoundInChats> Search::searchAllMessages(QString query, std::optional<QString> next) {
    auto action = [this, query, next]() { return searchAll(query, next); };
    auto guarded = core.guard<FoundInChats>(std::move(action));
    FoundInChats found = co_await tasks_.run(std::move(guarded));
    co_return found;
}

QCoro::Task<FoundInChats> Search::searchAll(QString query, std::optional<QString> next) {
    const QString text = query.trimmed();
    if (text.isEmpty()) co_return FoundInChats{};
    mx::EventSearch search;
    search.term = text;
    search.filter = {{"limit", pageLimit}};
    search.nextBatch = next;
    auto ask = mx::searchRoomEvents(client_->api(), std::move(search));
    const mx::EventSearchPage page = co_await tasks_.run(std::move(ask));
    std::vector<QString> order;
    std::map<QString, std::vector<mx::EventPtr>> byRoom;
    for (const auto& json : page.events) {
        if (!json.is_object()) continue;
        const auto id = json.find("room_id");
        if (id == json.end() || !id->is_string()) continue;
        const QString roomId = QString::fromStdString(id->get<std::string>());
        auto room = client_->room(roomId);
        if (!room || room->membership() != mx::Membership::join || isSpace(*room)) continue;
        auto e = eventOf(json, roomId);
        if (!e) continue;
        if (!byRoom.count(roomId)) order.push_back(roomId);
        byRoom[roomId].push_back(std::move(e));
    }
    FoundInChats out;
    for (const auto& roomId : order) {
        auto room = client_->room(roomId);
        if (!room) continue;
        auto map = foundMessages(room, byRoom[roomId]);
        const std::vector<ChatMessagePtr> messages = co_await std::move(map);
        for (const auto& m : messages) out.found.emplace_back(roomId, m);
    }
    std::stable_sort(out.found.begin(), out.found.end(),
                     [](const auto& a, const auto& b) { return a.second->time > b.second->time; });
    out.next = page.nextBatch;
    co_return out;
}

// ---- a date

QCoro::Task<std::optional<QString>> Search::messageSince(QString chatId, QDateTime time) {
    auto action = [this, chatId, time]() { return since(chatId, time); };
    auto guarded = core.guard<std::optional<QString>>(std::move(action), chatId);
    std::optional<QString> found = co_await tasks_.run(std::move(guarded));
    co_return found;
}

QCoro::Task<std::optional<QString>> Search::since(QString chatId, QDateTime time) {
    auto room = core.room(chatId);
    const qint64 ms = time.toMSecsSinceEpoch();
    auto at = mx::timestampToEvent(client_->api(), room->id(), ms, mx::Direction::forward);
    const std::optional<mx::EventAtTime> found = co_await tasks_.run(std::move(at));
    if (!found || found->eventId.isEmpty()) co_return std::nullopt;
    auto read = mx::eventContext(client_->api(), room->id(), found->eventId, contextLimit,
                                 nlohmann::json{{"types", messageTypes()}});
    const mx::EventContext context = co_await tasks_.run(std::move(read));
    const Veil veil = core.names().veilOf(*room);
    std::vector<nlohmann::json> candidates{context.event};
    candidates.insert(candidates.end(), context.eventsAfter.begin(), context.eventsAfter.end());
    for (const auto& json : candidates) {
        auto e = eventOf(json, room->id());
        if (!e || !isMessageEvent(*e) || veil.hides(*e) || e->originServerTs() < ms) continue;
        co_return e->eventId();
    }
    co_return std::nullopt;
}

} // namespace tolm::matrix_service
