// The live message list of an open chat: opening the library's timeline,
// rebuilding the list on every change with unchanged messages kept, merging
// local echoes and uploads still being prepared, and paging older history.

#include "data/matrix/timeline.h"

#include "data/bridges/bridge_room.h"
#include "data/matrix/core.h"
#include "data/matrix/room_helpers.h"
#include "data/message_content.h"
#include "data/telegram/content_readers.h"
#include "features/diagnostics/spans.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"

#include <QMimeDatabase>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tolm::service {

namespace {

const QString kReplace = QStringLiteral("m.replace");
const QString kAnnotation = QStringLiteral("m.annotation");
const QString kHiddenType = QStringLiteral("com.vantor.hidden_messages");

std::int64_t flag(bool b) {
    return b ? 1 : 0;
}

std::optional<QString> avatarText(const QString& url) {
    if (url.isEmpty()) return std::nullopt;
    return avatarRef(QUrl(url));
}

QString nameIn(const mx::Room* room, const QString& userId) {
    return room ? room->memberDisplayName(userId) : mx::fallbackNameOf(userId);
}

std::optional<int> intOf(const nlohmann::json& map, const char* key) {
    if (!map.is_object()) return std::nullopt;
    auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return std::nullopt;
    return static_cast<int>(std::llround(it->get<double>()));
}

Attachment attachmentOf(const mx::Event& event) {
    const auto& content = event.shownContent();
    const auto& info = mx::jsonObject(content, "info");
    Attachment a;
    a.name = mx::jsonText(content, "filename");
    if (a.name.isEmpty()) a.name = event.body();
    if (auto size = intOf(info, "size")) a.size = *size;
    a.width = intOf(info, "w");
    a.height = intOf(info, "h");
    const QString mime = mx::jsonText(info, "mimetype").toLower();
    if (!mime.isEmpty()) a.mimeType = mime;
    if (auto d = intOf(info, "duration")) a.duration = std::chrono::milliseconds(*d);
    a.hasThumbnail = info.is_object() && ((info.contains("thumbnail_url") && info["thumbnail_url"].is_string())
                                          || (info.contains("thumbnail_file") && info["thumbnail_file"].is_object()));
    return a;
}

// What the bridge reported for own messages in a portal: the newest report
// of each target wins.
std::map<QString, TelegramDelivery> deliveriesIn(const std::vector<mx::EventPtr>& events,
                                                 const QString& bridgeBot) {
    std::map<QString, TelegramDelivery> out;
    for (const auto& e : events) {
        if (e->type() != QLatin1String("com.beeper.message_send_status") || e->senderId() != bridgeBot)
            continue;
        const auto target = sendStatusTarget(e->content());
        if (!target || out.count(*target)) continue;
        const QString status = mx::jsonText(e->content(), "status");
        if (status == QLatin1String("SUCCESS")) out.emplace(*target, TelegramDelivery::delivered);
        else if (status == QLatin1String("PENDING")) out.emplace(*target, TelegramDelivery::pending);
        else if (status == QLatin1String("FAIL_RETRIABLE") || status == QLatin1String("FAIL_PERMANENT"))
            out.emplace(*target, TelegramDelivery::failed);
    }
    return out;
}

} // namespace

// ---- KeptMessages

ChatMessagePtr KeptMessages::same(const QString& key, const MemoInputs& inputs) {
    auto it = current_.find(key);
    if (it == current_.end() || it->second.first != inputs) return nullptr;
    auto message = it->second.second;
    next_.insert_or_assign(key, it->second);
    return message;
}

void KeptMessages::put(const QString& key, MemoInputs inputs, ChatMessagePtr message) {
    next_.insert_or_assign(key, std::make_pair(std::move(inputs), std::move(message)));
}

// ---- one watch of a chat

struct Timeline::Watch : std::enable_shared_from_this<Timeline::Watch> {
    Timeline* owner = nullptr;
    Core* core = nullptr;
    std::shared_ptr<bool> alive;
    QString chatId;
    bool cancelled = false;
    std::shared_ptr<mx::Timeline> timeline;
    std::shared_ptr<Quoted> quoted = std::make_shared<Quoted>();
    KeptMessages kept;
    Subscription syncWatch;
    Subscription refreshWatch;
    std::weak_ptr<Feed<MessageList>> feed;
    std::function<void()> pushFn;

    void push() {
        if (cancelled || !*alive || !timeline) return;
        if (core->echoHolds.count(chatId)) return;
        auto f = feed.lock();
        if (!f) return;
        Spans::shared().count(QStringLiteral("messages"));
        f->emit(owner->messages(*timeline, quoted, pushFn, kept));
    }

    void cancel() {
        if (cancelled) return;
        cancelled = true;
        syncWatch.cancel();
        refreshWatch.cancel();
        if (timeline) timeline->cancelSubscriptions();
        if (!*alive) return;
        core->echoHolds.erase(chatId);
        if (auto it = core->timelines.find(chatId); it != core->timelines.end() && it->second == timeline)
            core->timelines.erase(it);
        core->letRoomGo(chatId);
    }
};

namespace {

struct MessageFeed final : Feed<MessageList> {
    std::shared_ptr<Timeline::Watch> watch;
    ~MessageFeed() {
        if (watch) watch->cancel();
    }
};

QCoro::Task<void> startWatch(std::shared_ptr<Timeline::Watch> w) {
    Core* core = w->core;
    auto alive = w->alive;
    mx::RoomPtr room = core->client->room(w->chatId);
    if (!room) {
        if (auto f = w->feed.lock()) f->emit(MessageList{});
        std::weak_ptr<Timeline::Watch> weak = w;
        std::function<bool()> giveUp = [weak] {
            auto s = weak.lock();
            return !s || s->cancelled;
        };
        try {
            room = co_await core->roomOnceKnown(w->chatId, giveUp);
        } catch (...) {
            room = nullptr;
        }
        if (!*alive || !room || w->cancelled) co_return;
    }
    std::shared_ptr<mx::Timeline> timeline;
    try {
        std::function<void()> onUpdate = w->pushFn;
        timeline = co_await room->getTimeline(std::move(onUpdate));
    } catch (...) {
        co_return;
    }
    if (!*alive || !timeline) co_return;
    if (w->cancelled) {
        timeline->cancelSubscriptions();
        co_return;
    }
    w->timeline = timeline;
    core->timelines[w->chatId] = timeline;
    std::weak_ptr<Timeline::Watch> weak = w;
    const QString chatId = w->chatId;
    w->syncWatch = core->client->syncs().listen([weak, chatId](const mx::SyncUpdatePtr& update) {
        auto s = weak.lock();
        if (!s || !update) return;
        const auto* joined = update->joined(chatId);
        if (joined && (!joined->ephemeral.empty() || !joined->accountData.empty())) s->push();
    });
    w->refreshWatch = core->messageRefreshes.listen([weak, chatId](const QString& id) {
        if (id != chatId) return;
        if (auto s = weak.lock()) s->push();
    });
    w->push();
}

} // namespace

Timeline::Timeline(Core& core) : Part(core) {}

Timeline::~Timeline() = default;

FeedPtr<MessageList> Timeline::watchMessages(QString chatId) {
    auto feed = std::make_shared<MessageFeed>();
    auto w = std::make_shared<Watch>();
    w->owner = this;
    w->core = &core;
    w->alive = core.alive();
    w->chatId = chatId;
    w->feed = feed;
    std::weak_ptr<Watch> weak = w;
    w->pushFn = [weak] {
        if (auto s = weak.lock()) s->push();
    };
    feed->watch = w;
    core.holdRoom(chatId);
    startWatch(w);
    return feed;
}

std::shared_ptr<mx::Timeline> Timeline::openTimeline(const QString& chatId) const {
    auto it = core.timelines.find(chatId);
    return it == core.timelines.end() ? nullptr : it->second;
}

// ---- older history

QCoro::Task<OlderMessages> Timeline::requestOlder(std::shared_ptr<mx::Timeline> timeline) {
    if (!timeline->canRequestHistory()) co_return OlderMessages::end;
    bool failed = false;
    try {
        co_await timeline->requestHistory();
    } catch (...) {
        failed = true;
    }
    if (failed) co_return OlderMessages::failed;
    co_return timeline->canRequestHistory() ? OlderMessages::more : OlderMessages::end;
}

QCoro::Task<OlderMessages> Timeline::loadOlder(QString chatId) {
    auto timeline = openTimeline(chatId);
    if (!timeline) co_return OlderMessages::more;
    if (auto it = olderRequests_.find(chatId); it != olderRequests_.end()) {
        auto running = it->second;
        co_return co_await running.wait();
    }
    mx::Completion<OlderMessages> done;
    olderRequests_.emplace(chatId, done);
    auto alive = core.alive();
    const OlderMessages result = co_await requestOlder(timeline);
    if (*alive) olderRequests_.erase(chatId);
    done.complete(result);
    co_return result;
}

// ---- filters and helpers

bool Timeline::isMessage(const mx::Event& event) {
    const QString& type = event.type();
    if (type != QLatin1String("m.room.message") && type != QLatin1String("m.room.encrypted")
        && type != QLatin1String("m.sticker"))
        return false;
    return !event.redacted() && event.relationshipType() != kReplace;
}

bool Timeline::isCallInvite(const mx::Event& event) {
    if (event.type() != QLatin1String("m.call.invite") || event.redacted()) return false;
    const auto& content = event.content();
    return !content.contains("conf_id") && content.contains("call_id") && content["call_id"].is_string();
}

std::vector<QString> Timeline::hiddenIn(const mx::Room& room) {
    std::vector<QString> out;
    auto data = room.accountData(kHiddenType);
    if (!data) return out;
    const auto& content = data->content();
    auto it = content.find("ids");
    if (it == content.end() || !it->is_array()) return out;
    for (const auto& id : *it)
        if (id.is_string()) out.push_back(mx::toQString(id));
    return out;
}

std::vector<mx::EventPtr> Timeline::edits(const mx::EventPtr& event, const mx::Timeline* timeline) const {
    std::vector<mx::EventPtr> out;
    if (!timeline || event->eventId().isEmpty()) return out;
    for (const auto& e : timeline->aggregatedEvents(event->eventId(), kReplace)) {
        if (e->senderId() != event->senderId() || e->type() != QLatin1String("m.room.message")) continue;
        if (e->redacted() || core.dropped.count(e->localId())) continue;
        out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a->originServerTs() < b->originServerTs(); });
    return out;
}

mx::EventPtr Timeline::shown(const mx::EventPtr& event, const mx::Timeline* timeline) const {
    if (event->redacted()) return event;
    const auto list = edits(event, timeline);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->status() == mx::SendState::error) continue;
        nlohmann::json json = (*it)->toJson();
        const auto& content = (*it)->content();
        if (content.contains("m.new_content") && content["m.new_content"].is_object())
            json["content"] = content["m.new_content"];
        return mx::Event::fromJson(std::move(json), event->roomId(), (*it)->status());
    }
    return event;
}

bool Timeline::veiled(const mx::Event& event, const std::vector<QString>& hidden) const {
    const QString& id = event.eventId();
    if (core.hiddenNow.count(id) || core.hiddenNow.count(event.localId())) return true;
    return std::find(hidden.begin(), hidden.end(), id) != hidden.end();
}

std::size_t Timeline::firstReadIndex(const mx::Timeline& timeline, const std::optional<BridgeRoom>& bridge) const {
    const auto& room = *timeline.room();
    std::set<QString> me = functionalMembersOf(room, bridge);
    me.insert(core.client->userId());
    if (bridge)
        if (auto ghost = bridge->ownGhost()) me.insert(*ghost);
    std::unordered_set<QString> readIds;
    for (const auto* receipts : {&room.receipts().global, &room.receipts().mainThread})
        for (const auto& [user, receipt] : *receipts)
            if (!me.count(user)) readIds.insert(receipt.eventId);
    const auto& events = timeline.events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = *events[i];
        if (readIds.count(e.eventId())) return i;
        if (me.count(e.senderId())) continue;
        const QString& type = e.type();
        if (type == QLatin1String("m.room.message") || type == QLatin1String("m.room.encrypted")
            || type == QLatin1String("m.sticker") || type == QLatin1String("m.reaction"))
            return i;
    }
    return events.size();
}

// ---- mapping one event

std::optional<ReplyPreview> Timeline::replyPreview(const mx::EventPtr& event, const mx::Timeline* timeline,
                                                   const mx::RoomPtr& room, const std::shared_ptr<Quoted>& quotedPtr,
                                                   const std::function<void()>& refresh) {
    Quoted& quoted = *quotedPtr;
    const QString id = event->inReplyTo();
    if (id.isEmpty()) return std::nullopt;
    mx::EventPtr replied;
    if (timeline)
        if (auto e = timeline->find(id); e && e->eventId() == id) replied = e;
    if (!replied) {
        auto it = quoted.find(id);
        if (it == quoted.end()) {
            quoted.emplace(id, nullptr);
            if (room) {
                auto fetch = [](Core* core, std::shared_ptr<bool> alive, mx::RoomPtr room, QString id,
                                std::weak_ptr<Quoted> weak, std::function<void()> refresh) -> QCoro::Task<void> {
                    mx::EventPtr found;
                    try {
                        found = co_await core->findEvent(room, id);
                    } catch (...) {
                    }
                    auto map = weak.lock();
                    if (!*alive || !found || !map) co_return;
                    (*map)[id] = found;
                    if (refresh) refresh();
                };
                fetch(&core, core.alive(), room, id, quotedPtr, refresh);
            }
        } else {
            replied = it->second;
        }
    }
    if (!replied || replied->redacted()) return std::nullopt;
    auto s = shown(replied, timeline);
    const auto& content = s->shownContent();
    const auto kind = messageKindOf(s->type(), content, false, false, false);
    ReplyPreview preview;
    preview.eventId = id;
    preview.senderId = replied->senderId();
    preview.senderName = nameIn(room.get(), replied->senderId());
    preview.kind = kind;
    preview.text = announcedText(s->type(), content, kind);
    return preview;
}

std::vector<Reaction> Timeline::reactions(const mx::EventPtr& event, const mx::Timeline* timeline,
                                          const mx::Room& room) const {
    std::vector<Reaction> out;
    if (!timeline || event->eventId().isEmpty()) return out;
    auto related = timeline->aggregatedEvents(event->eventId(), kAnnotation);
    std::erase_if(related, [](const auto& e) { return e->redacted() || e->status() == mx::SendState::error; });
    if (related.empty()) return out;
    std::stable_sort(related.begin(), related.end(),
                     [](const auto& a, const auto& b) { return a->originServerTs() < b->originServerTs(); });
    const QString me = core.client->userId();
    for (const auto& e : related) {
        const QString key = e->annotationKey();
        if (key.isEmpty()) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const Reaction& r) { return r.key == key; });
        if (it == out.end()) {
            out.push_back(Reaction{key, 0, false, {}});
            it = std::prev(out.end());
        }
        const QString& sender = e->senderId();
        if (std::any_of(it->people.begin(), it->people.end(), [&](const Person& p) { return p.mxid == sender; }))
            continue;
        const auto member = room.memberOrFallback(sender);
        Person person;
        person.mxid = sender.isEmpty() ? QStringLiteral("@unknown:unknown") : sender;
        person.name = member.calcDisplayName();
        person.avatar = avatarText(member.avatarUrl);
        it->people.push_back(std::move(person));
        ++it->count;
        if (sender == me) it->mine = true;
    }
    return out;
}

ChatMessagePtr Timeline::message(const mx::EventPtr& event, const mx::Timeline* timeline,
                                 const std::shared_ptr<Quoted>& quoted,
                                 const std::function<void()>& refresh, bool read,
                                 const std::optional<BridgeRoom>& bridge,
                                 std::optional<TelegramDelivery> delivery) {
    mx::RoomPtr room = timeline ? timeline->room() : core.client->room(event->roomId());
    const auto editList = edits(event, timeline);
    const auto s = shown(event, timeline);
    const auto& content = s->shownContent();
    const bool telegram = bridge && bridge->network == ChatNetwork::telegram;
    const bool whatsapp = bridge && bridge->network == ChatNetwork::whatsapp;
    const bool instagram = bridge && bridge->network == ChatNetwork::instagram;
    const QString me = core.client->userId();

    auto m = std::make_shared<ChatMessage>();
    m->id = event->eventId();
    m->localId = event->localId();
    m->senderId = event->senderId();
    if (room) {
        const auto member = room->memberOrFallback(event->senderId());
        m->senderName = member.calcDisplayName();
        m->senderAvatar = avatarText(member.avatarUrl);
    } else {
        m->senderName = mx::fallbackNameOf(event->senderId());
    }
    m->kind = messageKindOf(s->type(), content, instagram, telegram, whatsapp);
    switch (m->kind) {
    case MessageKind::encrypted: case MessageKind::telegramService: case MessageKind::location:
        break;
    case MessageKind::sticker:
        m->text = mx::jsonText(content, "body");
        break;
    case MessageKind::text: case MessageKind::other:
        m->text = textWithoutReply(s->type(), content);
        break;
    default:
        m->text = captionOf(content);
    }
    if (m->kind == MessageKind::text) m->html = formattedHtmlOf(content);
    else if (kindHasFile(m->kind) && m->kind != MessageKind::sticker) m->html = captionHtmlOf(content);
    if (kindHasFile(m->kind)) m->attachment = attachmentOf(*s);
    m->time = event->time();
    const auto ghost = bridge ? bridge->ownGhost() : std::nullopt;
    m->isMine = event->senderId() == me || (ghost && *ghost == event->senderId());

    const auto state = event->status();
    const auto anyEdit = [&](mx::SendState st) {
        return std::any_of(editList.begin(), editList.end(), [st](const auto& e) { return e->status() == st; });
    };
    if (state == mx::SendState::error) m->status = MessageStatus::error;
    else if (state == mx::SendState::sending) m->status = MessageStatus::sending;
    else if (anyEdit(mx::SendState::error)) m->status = MessageStatus::error;
    else if (anyEdit(mx::SendState::sending)) m->status = MessageStatus::sending;
    else if (delivery == TelegramDelivery::failed) m->status = MessageStatus::failed;
    else if (delivery == TelegramDelivery::pending) m->status = MessageStatus::sending;
    else if (read) m->status = MessageStatus::read;
    else m->status = MessageStatus::sent;

    if (s != event && !mx::jsonObject(s->json(), "content").value("com.beeper.dont_render_edited", false)) {
        m->isEdited = true;
        m->editedAt = s->time();
    }
    m->replyTo = replyPreview(event, timeline, room, quoted, refresh);
    if (room) m->reactions = reactions(event, timeline, *room);
    m->forwardedFrom = forwardOf(content);
    if (state == mx::SendState::sending) m->progress = core.uploadProgressOf(event->localId());
    return m;
}

std::optional<MemoInputs> Timeline::madeFrom(const mx::EventPtr& event, const mx::Timeline& timeline,
                                             const std::map<QString, mx::EventPtr>& byId, const Quoted& quoted,
                                             bool read, std::optional<TelegramDelivery> delivery,
                                             const std::optional<BridgeRoom>& bridge) const {
    if (event->status() == mx::SendState::sending || event->type().startsWith(QLatin1String("m.call.")))
        return std::nullopt;
    const auto& room = *timeline.room();
    MemoInputs in;
    in.reserve(24);
    in.emplace_back(static_cast<const void*>(event.get()));
    in.emplace_back(static_cast<std::int64_t>(event->status()));
    in.emplace_back(flag(read));
    in.emplace_back(delivery ? static_cast<std::int64_t>(*delivery) + 1 : 0);
    if (bridge) in.emplace_back(bridge->portalId);
    const auto member = room.member(event->senderId());
    in.emplace_back(member ? static_cast<const void*>(member->event.get()) : nullptr);
    const auto related = [&](const QString& relType, bool people) {
        const auto list = timeline.aggregatedEvents(event->eventId(), relType);
        in.emplace_back(static_cast<std::int64_t>(list.size()));
        for (const auto& e : list) {
            in.emplace_back(static_cast<const void*>(e.get()));
            in.emplace_back(flag(core.dropped.count(e->localId()) > 0));
            if (people) {
                const auto reactor = room.member(e->senderId());
                in.emplace_back(reactor ? static_cast<const void*>(reactor->event.get()) : nullptr);
            }
        }
    };
    if (!event->eventId().isEmpty()) {
        related(kReplace, false);
        related(kAnnotation, true);
    }
    const QString replyId = event->inReplyTo();
    if (!replyId.isEmpty()) {
        mx::EventPtr replied;
        if (auto it = byId.find(replyId); it != byId.end()) replied = it->second;
        else if (auto q = quoted.find(replyId); q != quoted.end()) replied = q->second;
        in.emplace_back(static_cast<const void*>(replied.get()));
        if (replied) {
            const auto author = room.member(replied->senderId());
            in.emplace_back(author ? static_cast<const void*>(author->event.get()) : nullptr);
            for (const auto& e : timeline.aggregatedEvents(replyId, kReplace))
                in.emplace_back(static_cast<const void*>(e.get()));
        }
    }
    return in;
}

// ---- one build

MessageList Timeline::messages(const mx::Timeline& timeline, const std::shared_ptr<Quoted>& quoted,
                               const std::function<void()>& refresh, KeptMessages& kept) {
    const auto& events = timeline.events();
    const auto& room = timeline.room();
    std::map<QString, mx::EventPtr> byId;
    for (const auto& e : events)
        if (!e->eventId().isEmpty()) byId.emplace(e->eventId(), e);
    kept.begin();

    const auto bridge = bridgeRoom(*room);
    const std::size_t firstRead = firstReadIndex(timeline, bridge);
    std::map<QString, TelegramDelivery> reported;
    if (bridge) reported = deliveriesIn(events, bridge->bridge.botUserId);
    const auto hidden = hiddenIn(*room);
    const QString me = core.client->userId();

    MessageList out;
    out.reserve(events.size());
    bool newerDelivered = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        if (!isMessage(*event) && !isCallInvite(*event)) continue;
        if (core.dropped.count(event->localId()) || veiled(*event, hidden)) continue;

        std::optional<TelegramDelivery> delivery;
        if (bridge && event->senderId() == me && event->isSent()
            && !event->content().contains("fi.mau.double_puppet_source")) {
            if (auto it = reported.find(event->eventId()); it != reported.end()) delivery = it->second;
            else if (auto c = core.deliveries.find(event->eventId()); c != core.deliveries.end()) delivery = c->second;
            else if (newerDelivered || event->time() < core.sessionStart) delivery = TelegramDelivery::delivered;
            else delivery = TelegramDelivery::pending;
            if (delivery == TelegramDelivery::delivered) newerDelivered = true;
        }
        const bool read = i >= firstRead;
        auto inputs = madeFrom(event, timeline, byId, *quoted, read, delivery, bridge);
        ChatMessagePtr m;
        if (inputs) m = kept.same(event->eventId(), *inputs);
        if (!m) {
            m = message(event, &timeline, quoted, refresh, read, bridge, delivery);
            if (inputs) kept.put(event->eventId(), std::move(*inputs), m);
        }
        out.push_back(std::move(m));
    }
    kept.end();

    const QString chatId = room->id();
    const auto collectIds = [&events] {
        std::unordered_set<QString> ids;
        for (const auto& e : events) {
            ids.insert(e->eventId());
            const QString txid = e->transactionId();
            if (!txid.isEmpty()) ids.insert(txid);
        }
        return ids;
    };
    MessageList front;
    std::optional<std::unordered_set<QString>> ids;
    if (auto echoes = core.localEchoes.find(chatId); echoes != core.localEchoes.end()) {
        ids = collectIds();
        for (auto it = echoes->second.rbegin(); it != echoes->second.rend(); ++it)
            if (!ids->count((*it)->eventId()))
                front.push_back(message(*it, &timeline, quoted, refresh, false, bridge));
    }
    if (auto prep = core.preparing.find(chatId); prep != core.preparing.end()) {
        if (!ids) ids = collectIds();
        for (auto it = prep->second.rbegin(); it != prep->second.rend(); ++it) {
            if (ids->count(it->txid)) continue;
            auto m = std::make_shared<ChatMessage>();
            m->id = m->localId = it->txid;
            m->senderId = me;
            m->senderName = nameIn(room.get(), me);
            m->isMine = true;
            m->status = MessageStatus::sending;
            m->kind = MessageKind::file;
            m->time = core.clock().now();
            m->progress = core.uploadProgressOf(it->txid);
            front.push_back(std::move(m));
        }
    }
    if (!front.empty()) out.insert(out.begin(), front.begin(), front.end());
    return out;
}

} // namespace tolm::service
