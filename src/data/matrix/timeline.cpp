// The live message list of an open chat: opening the library's timeline,
// rebuilding the list on every change with unchanged messages kept, merging
// local echoes and uploads still being prepared, and paging older history.
// Every message is built by the one event-to-message mapping.

#include "data/matrix/timeline.h"

#include "base/spans.h"
#include "data/bridges/bridge_room.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/names.h"
#include "data/matrix/room_helpers.h"
#include "data/matrix/send_queue.h"
#include "data/matrix/service_lines.h"
#include "data/own_group_lines.h"
#include "data/telegram/content_readers.h"
#include "data/telegram/sponsored_reader.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <limits>

namespace tolm::matrix_service {

namespace {

const QString kReplace = QStringLiteral("m.replace");
const QString kAnnotation = QStringLiteral("m.annotation");
const QString kCreateType = mx::event_text::roomCreate;
const QString kJoinRulesType = mx::event_text::roomJoinRules;
const QString kMemberType = mx::event_text::roomMember;

// What a file being uploaded in parts shows as, by its type.
MessageKind preparingKind(const Preparing& p) {
    if (p.file.asDocument) return MessageKind::file;
    const QString mime = p.file.mimeType.value_or(
        QMimeDatabase().mimeTypeForFile(p.file.name, QMimeDatabase::MatchExtension).name());
    if (mime.startsWith(QLatin1String("image/"))) return MessageKind::image;
    if (mime.startsWith(QLatin1String("video/"))) return MessageKind::video;
    if (mime.startsWith(QLatin1String("audio/"))) return MessageKind::audio;
    return MessageKind::file;
}

} // namespace

// ---- one watch of a chat

struct Timeline::Watch : std::enable_shared_from_this<Timeline::Watch> {
    Timeline* owner = nullptr;
    Core* core = nullptr;
    mx::Client* client = nullptr;
    CancelToken service;  // the feed may outlive the service
    QString chatId;
    bool cancelled = false;
    std::shared_ptr<mx::Timeline> timeline;
    // Replied-to events outside the timeline; made when the timeline opens.
    std::shared_ptr<QuotedEvents> quoted;
    TimelineRows rows;
    Subscription syncWatch;
    Subscription refreshWatch;
    Subscription stateWatch;
    Subscription namesWatch;
    std::weak_ptr<MessageListFeed> feed;
    std::function<void()> pushFn;
    bool pushQueued = false;

    void push() {
        if (cancelled || service.cancelled() || !timeline || !quoted) return;
        if (core->sendQueue().holdsEcho(chatId)) return;
        auto f = feed.lock();
        if (!f) return;
        const MessageList& list = Spans::shared().run(QStringLiteral("messages"), [&]() -> const MessageList& {
            return owner->messages(timeline, *quoted, rows);
        });
        if (rows.changes && f->value()) {
            f->emit(list, *rows.changes);
        } else {
            // A first list, against what the feed holds (nothing, or the
            // empty list of a chat not known yet): worked out by key.
            Spans::shared().count(QStringLiteral("messages.diffed"));
            f->emit(list);
        }
    }

    // One build for changes told one by one in a row.
    void pushSoon() {
        if (pushQueued) return;
        pushQueued = true;
        std::weak_ptr<Watch> weak = weak_from_this();
        QTimer::singleShot(0, [weak] {
            if (auto s = weak.lock()) {
                s->pushQueued = false;
                s->push();
            }
        });
    }

    void cancel() {
        if (cancelled) return;
        cancelled = true;
        syncWatch.cancel();
        refreshWatch.cancel();
        stateWatch.cancel();
        namesWatch.cancel();
        if (timeline) timeline->cancelSubscriptions();
        if (service.cancelled()) return;
        core->sendQueue().endEchoHold(chatId);
        core->closeTimeline(chatId, timeline);
        core->letRoomGo(chatId);
    }
};

namespace {

struct MessageFeed final : MessageListFeed {
    MessageFeed() : MessageListFeed(messageKey) {}
    std::shared_ptr<Timeline::Watch> watch;
    ~MessageFeed() {
        if (watch) watch->cancel();
    }
};

QCoro::Task<void> startWatch(std::shared_ptr<Timeline::Watch> w) {
    Core* core = w->core;
    mx::Client* client = w->client;
    mx::RoomPtr room = client->room(w->chatId);
    if (!room) {
        if (auto f = w->feed.lock()) f->emit(MessageList{});
        std::weak_ptr<Timeline::Watch> weak = w;
        std::function<bool()> giveUp = [weak] {
            auto s = weak.lock();
            return !s || s->cancelled;
        };
        try {
            room = co_await core->tasks().run(core->roomOnceKnown(w->chatId, giveUp));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            room = nullptr;
        }
        if (!room || w->cancelled) co_return;
    }
    std::shared_ptr<mx::Timeline> timeline;
    std::exception_ptr failure;
    try {
        std::function<void()> onUpdate = w->pushFn;
        timeline = co_await core->tasks().run(room->getTimeline(std::move(onUpdate)));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // A window that cannot be opened is the feed's error, never a list that
    // stays loading.
    if (failure || !timeline) {
        if (auto f = w->feed.lock(); f && !w->cancelled)
            f->emitError(failure ? failure
                                 : std::make_exception_ptr(ChatException(ChatError::unknown,
                                                                         QStringLiteral("timeline: not opened"))));
        co_return;
    }
    if (w->cancelled) {
        timeline->cancelSubscriptions();
        co_return;
    }
    w->quoted = quotedEventsFor(*core, room, w->pushFn);
    w->timeline = timeline;
    core->openTimeline(w->chatId, timeline);
    std::weak_ptr<Timeline::Watch> weak = w;
    const QString chatId = w->chatId;
    w->syncWatch = client->syncs().listen([weak, chatId](const mx::SyncUpdatePtr& update) {
        auto s = weak.lock();
        if (!s || !update) return;
        const auto* joined = update->joined(chatId);
        if (!joined) return;
        // Of the room's passing events only receipts show in the list (as
        // read marks); typing alone changes no message.
        const bool receipts = std::any_of(joined->ephemeral.begin(), joined->ephemeral.end(),
                                          [](const mx::EventPtr& e) { return e->type() == mx::event_text::receipt; });
        if (receipts || !joined->accountData.empty()) s->push();
    });
    // Member events of a sync's state part, and members loaded later (one or
    // a whole room's list): one build for them all. A member event of the
    // window was told by the window's build already.
    w->stateWatch = client->roomStates().listen([weak, chatId](const mx::RoomStateUpdate& update) {
        auto s = weak.lock();
        if (!s || update.roomId != chatId || !update.event || update.event->type() != kMemberType
            || !update.event->stateKey()
            || (s->timeline && s->timeline->find(update.event->eventId()) == update.event))
            return;
        s->rows.markPerson(*update.event->stateKey());
        s->pushSoon();
    });
    // Saved names show in every message.
    w->namesWatch = core->names().changes().listen([weak](const std::monostate&) {
        if (auto s = weak.lock()) {
            s->rows.markEverything();
            s->push();
        }
    });
    w->refreshWatch = w->owner->messageRefreshes().listen([weak, chatId](const QString& id) {
        if (id != chatId) return;
        if (auto s = weak.lock()) s->push();
    });
    w->push();
}

} // namespace

Timeline::Timeline(Core& shared, std::shared_ptr<mx::Client> client, ChatList& chatList)
    : Part(shared, std::move(client)), chatList_(chatList) {}

Timeline::~Timeline() = default;

std::shared_ptr<MessageListFeed> Timeline::watchMessages(QString chatId) {
    return watchMessageRows(std::move(chatId));
}

std::shared_ptr<MessageListFeed> Timeline::watchMessageRows(QString chatId) {
    auto feed = std::make_shared<MessageFeed>();
    auto w = std::make_shared<Watch>();
    w->owner = this;
    w->core = &core;
    w->client = client_.get();
    w->service = core.tasks().token();
    w->chatId = chatId;
    w->feed = feed;
    std::weak_ptr<Watch> weak = w;
    w->pushFn = [weak] {
        if (auto s = weak.lock()) s->push();
    };
    feed->watch = w;
    core.holdRoom(chatId);
    core.tasks().spawn(startWatch(w));
    return feed;
}

std::shared_ptr<mx::Timeline> Timeline::openTimeline(const QString& chatId) const {
    return core.timelines().of(chatId);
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
    Completion<OlderMessages> done;
    olderRequests_.emplace(chatId, done);
    // requestOlder never throws; the waiters learn the result even when the
    // service went away meanwhile.
    auto service = core.tasks().token();
    const OlderMessages result = co_await requestOlder(timeline);
    if (!service.cancelled()) olderRequests_.erase(chatId);
    done.complete(result);
    co_return result;
}


// ---- helpers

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
    if (!timeline || !event) return {};
    auto open = std::const_pointer_cast<mx::Timeline>(timeline->shared_from_this());
    const OpenTimelineView view(open);
    return MessageMapper(mappingContextFor(core, open->room())).edits(*event, &view);
}

mx::EventPtr Timeline::shown(const mx::EventPtr& event, const mx::Timeline* timeline) const {
    if (!event) return event;
    return displayedEvent(event, edits(event, timeline));
}

Veil Timeline::veilOf(const mx::Room& room) const {
    return core.names().veilOf(room);
}

std::pair<std::set<QString>, std::set<QString>> Timeline::readInputs(const mx::Timeline& timeline,
                                                                     const std::optional<BridgeRoom>& bridge) const {
    const auto& room = *timeline.room();
    std::set<QString> me = functionalMembersOf(room, bridge);
    me.insert(client_->userId());
    if (bridge)
        if (auto ghost = bridge->ownGhost()) me.insert(*ghost);
    std::set<QString> readIds;
    for (const auto* receipts : {&room.receipts().global, &room.receipts().mainThread})
        for (const auto& [user, receipt] : *receipts)
            if (!me.count(user)) readIds.insert(receipt.eventId);
    return {std::move(me), std::move(readIds)};
}

std::size_t Timeline::firstReadIndex(const mx::Timeline& timeline, const std::optional<BridgeRoom>& bridge) const {
    const auto [me, readIds] = readInputs(timeline, bridge);
    return matrix_service::firstReadIndex(timeline.events(), me, readIds);
}

// ---- own-group lines and sponsored messages

std::map<QString, TelegramService> Timeline::ownLines(const mx::Room& room, const std::vector<mx::EventPtr>& events,
                                                      const std::function<QString(const QString&)>& nameOf) const {
    std::vector<GroupStateEvent> states;
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        const mx::Event& e = **it;
        if (!e.isState() || e.redacted() || e.status() != mx::SendState::synced) continue;
        GroupStateEvent state;
        state.eventId = e.eventId();
        state.type = e.type();
        state.sender = e.senderId();
        state.stateKey = *e.stateKey();
        state.content = e.content();
        if (const auto& prev = e.prevContent(); !prev.is_null()) state.previousContent = prev;
        state.time = e.originServerTs();
        states.push_back(std::move(state));
    }
    std::map<QString, TelegramService> out;
    if (states.empty()) return out;
    std::optional<std::int64_t> created;
    std::optional<QString> creator;
    if (auto create = room.getState(kCreateType)) {
        if (!create->eventId().isEmpty()) created = create->originServerTs();  // a full event, not a stripped one
        creator = create->senderId();
    }
    bool isPublic = false;
    if (auto rules = room.getState(kJoinRulesType))
        isPublic = mx::jsonText(rules->content(), "join_rule") == QLatin1String("public");
    const bool channel = isBroadcast(room, std::nullopt, nullptr);
    for (auto& line : ownGroupLines(states, created, creator, client_->userId(), nameOf, isPublic, channel))
        out.insert_or_assign(line.eventId, std::move(line.line));
    return out;
}

ChatMessagePtr Timeline::lineMessage(const mx::Event& event, const TelegramService& line, const QString& senderName,
                                     const QString& ownId) {
    auto m = std::make_shared<ChatMessage>();
    m->id = m->localId = event.eventId();
    m->senderId = event.senderId();
    m->senderName = senderName;
    m->time = event.time();
    m->isMine = !ownId.isEmpty() && event.senderId() == ownId;
    m->status = MessageStatus::sent;
    m->kind = MessageKind::telegramService;
    m->asLine = true;
    m->service = line;
    return m;
}

namespace {

// Whether the event is an ad the list would hold.
std::optional<TelegramSponsored> adIn(const mx::Event& e, const Veil& veil) {
    if (e.isState() || e.senderId() != *veil.adSender || e.type() != QLatin1String(mx::event_type::roomMessage) ||
        e.redacted())
        return std::nullopt;
    if (!isTelegramSponsored(e.content()) || veil.before(e)) return std::nullopt;
    return telegramSponsoredOf(e.eventId(), e.content());
}

} // namespace

void Timeline::noteSponsored(const QString& chatId, const mx::TimelineEvents& events, const Veil& veil,
                             TimelineRows& rows, const std::vector<mx::EventPtr>& came,
                             const std::vector<mx::EventPtr>& went, bool anew) {
    if (!veil.adSender) {
        rows.sponsored = {};
        return;
    }
    // The window is read again only when an ad came or the one found went.
    auto& kept = rows.sponsored;
    bool read = anew || !kept.known;
    for (const auto& e : went)
        if (!read && kept.event && e == kept.event) read = true;
    for (const auto& e : came)
        if (!read && adIn(*e, veil)) read = true;
    if (read) {
        kept = {true, nullptr, std::nullopt};
        for (const auto& event : events)
            if (auto found = adIn(*event, veil)) {
                kept.event = event;
                kept.found = std::move(found);
                break;
            }
    }
    sponsored_.note(chatId, kept.found);
}

// ---- one build

namespace {

// A reader that asks read once per user and answers later calls from
// seen, which its owner empties when what was read may have changed. (A
// node map: a build that names one or two people, as a new message does,
// costs a node each rather than a hash table's first block.)
template <class T>
void readOnce(std::function<T(const QString&)>& reader, std::shared_ptr<TextMap<T>> seen) {
    if (!reader) return;
    reader = [seen = std::move(seen), read = std::move(reader)](const QString& userId) {
        auto it = seen->find(userId);
        if (it == seen->end()) it = seen->emplace(userId, read(userId)).first;
        return it->second;
    };
}

bool sameInputs(const MappingContext& a, const MappingContext& b) {
    return a.roomId == b.roomId && a.ownUserId == b.ownUserId && a.ownServerName == b.ownServerName
           && a.agentId == b.agentId && a.bridgeRoom == b.bridgeRoom && a.hasDirectPartner == b.hasDirectPartner
           && a.calls == b.calls && a.readers == b.readers;
}

// The time now in ms; the system's own clock is read without a trip
// through the local time zone (a look-up of the zone each time).
qint64 nowMsOf(const Clock& clock) {
    if (dynamic_cast<const SystemClock*>(&clock)) return QDateTime::currentMSecsSinceEpoch();
    return clock.now().toMSecsSinceEpoch();
}

bool isCall(const mx::Event& e) { return e.type().startsWith(QLatin1String(mx::event_type::callPrefix)); }

// The event id an edit or reaction relates to; empty for other events.
QString relatedId(const mx::Event& e) {
    const QString rel = e.relationshipType();
    return rel == kReplace || rel == kAnnotation ? e.relationshipEventId() : QString();
}

} // namespace

// The mapper of an open chat with the people its builds read, each once
// however many messages name them (emptied at every build, as names change).
struct KeptMapper {
    const mx::Room* room = nullptr;  // held by the mapper's readers
    std::shared_ptr<TextMap<std::optional<RoomMemberView>>> members =
        std::make_shared<TextMap<std::optional<RoomMemberView>>>();
    std::shared_ptr<TextMap<std::optional<QString>>> saved = std::make_shared<TextMap<std::optional<QString>>>();
    std::optional<MessageMapper> mapper;
};

namespace {

// The kept mapper when the room, the user, the settings, the portal and the
// field readers are the ones it was made with; else a new one.
const MessageMapper& keptMapper(Core& core, TimelineRows& rows, const mx::RoomPtr& room,
                                std::optional<BridgeRoom> bridge, qint64 nowMs) {
    MappingContext now = portalContextFor(core, room->id(), std::move(bridge));
    now.hasDirectPartner = directOf(*room).has_value();
    auto& kept = rows.mapper;
    if (!kept || kept->room != room.get() || !sameInputs(kept->mapper->context(), now)) {
        kept = std::make_shared<KeptMapper>();
        kept->room = room.get();
        MappingContext context = mappingContextFor(core, room, now.bridgeRoom, nowMs);
        readOnce(context.member, kept->members);
        readOnce(context.savedName, kept->saved);
        kept->mapper.emplace(std::move(context));
    }
    kept->members->clear();
    kept->saved->clear();
    kept->mapper->setNowMs(nowMs);
    return *kept->mapper;
}

} // namespace

// What the window changed since the last build, read off the library's report.
struct WindowChanges {
    std::vector<mx::EventPtr> came, went;
    std::vector<QString> quotedArrived;
    // Ids (event or transaction ids) whose message shows anew: taken back or
    // hidden since, or no longer; own-group lines that changed.
    std::vector<QString> touched;
};

namespace {

// Whether an event the list would show is kept from it (taken back, hidden, cleared).
using RowMakerFilter = std::function<bool(const mx::Event&)>;

// What one build maps events with.
struct RowMaker {
    const std::shared_ptr<mx::Timeline>& timeline;
    QuotedEvents& quoted;
    const MessageMapper& mapper;
    const OpenTimelineView& view;
    const RowMakerFilter& filter;
    std::size_t firstRead = 0;
    const std::map<QString, std::shared_ptr<const TelegramService>>& lines;
    const DeliveryMarks& deliveries;
    QString me;

    // The event's message at index i of the window; null when it shows none.
    ChatMessagePtr operator()(const mx::EventPtr& event, std::size_t i) const {
        if (event->isState() && !lines.empty()) {
            if (auto line = lines.find(event->eventId()); line != lines.end()) {
                if (filter(*event)) return nullptr;
                // A state event is never a message itself: its row shows its line.
                return Timeline::lineMessage(*event, *line->second, mapper.nameOf(event->senderId()), me);
            }
        }
        if (!isShownEvent(*event) || filter(*event)) return nullptr;
        MessageOptions options;
        options.delivery = deliveries.of(event->eventId());
        options.read = i >= firstRead;
        return mapper.message(event, &view, &quoted, options);
    }
};

} // namespace

void Timeline::frontRows(const mx::Timeline& timeline, const MessageMapper& mapper, const OpenTimelineView& view,
                         QuotedEvents& quoted, MessageList& out) const {
    const QString chatId = timeline.room()->id();
    const QString me = client_->userId();
    const auto known = [&timeline](const QString& id) { return timeline.find(id) != nullptr; };
    if (const auto& echoes = core.sendQueue().localEchoesOf(chatId); !echoes.empty())
        for (auto it = echoes.rbegin(); it != echoes.rend(); ++it)
            if (!known((*it)->eventId())) out.push_back(mapper.message(*it, &view, &quoted));
    if (const auto& prep = core.sendQueue().preparingIn(chatId); !prep.empty()) {
        for (auto it = prep.rbegin(); it != prep.rend(); ++it) {
            if (known(it->txid)) continue;
            auto m = std::make_shared<ChatMessage>();
            m->id = m->localId = it->txid;
            m->senderId = me;
            m->senderName = mapper.nameOf(me);
            m->senderAvatar = mapper.avatarOf(me);
            m->isMine = true;
            m->status = it->uploadFailed ? MessageStatus::error : MessageStatus::sending;
            m->kind = preparingKind(*it);
            m->time = it->createdAt.isValid() ? it->createdAt : core.clock().now();
            m->progress = core.sendQueue().uploadProgressOf(it->txid);
            Attachment file;
            file.name = it->file.name.isEmpty() ? QFileInfo(it->file.path).fileName() : it->file.name;
            file.size = it->size;
            file.mimeType = it->file.mimeType;
            file.width = it->file.width;
            file.height = it->file.height;
            file.duration = it->file.duration;
            m->attachment = std::move(file);
            m->album = it->file.album;
            out.push_back(std::move(m));
        }
    }
}

namespace {

// Whether the event is (still) in the window.
bool inWindow(const mx::Timeline& timeline, const mx::EventPtr& e) {
    const QString& id = e->eventId().isEmpty() ? e->transactionId() : e->eventId();
    return !id.isEmpty() && timeline.find(id) == e;
}

// The event's place in the window, looked for from the newest.
std::size_t placeIn(const mx::TimelineEvents& events, const mx::EventPtr& e) {
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i] == e) return i;
    return events.size();
}

// Rebuilds only the rows the window's changes touch: it walks the list from
// the newest row to the oldest one touched, so a new message costs the same
// in a long chat as in a short one. False when the rows do not line up with
// the window (the whole list is built instead).
bool updateRows(const mx::Timeline& timeline, const RowMaker& make, const MessageList& front, TimelineRows& rows,
                const WindowChanges& changes) {
    const auto& events = timeline.events();
    std::unordered_set<const mx::Event*> dirty, came, went;
    const auto touch = [&](const mx::EventPtr& e) {
        if (e && inWindow(timeline, e)) dirty.insert(e.get());
    };
    // The event of that id and the replies quoting it.
    const auto touchId = [&](const QString& id) {
        if (id.isEmpty()) return;
        if (mx::EventPtr e = timeline.find(id); e && e->eventId() == id) touch(e);
        if (auto r = rows.replies.find(id); r != rows.replies.end())
            for (const auto& reply : r->second) touch(reply);
    };
    bool calls = changes.came.empty() && changes.went.empty();
    for (const auto& e : changes.went) {
        if (inWindow(timeline, e)) continue;
        went.insert(e.get());
        touchId(relatedId(*e));
        touchId(e->eventId());
        if (const QString replied = e->inReplyTo(); !replied.isEmpty())
            if (auto r = rows.replies.find(replied); r != rows.replies.end()) {
                std::erase(r->second, e);
                if (r->second.empty()) rows.replies.erase(r);
            }
        if (isCall(*e)) {
            std::erase(rows.calls, e);
            calls = true;
        }
    }
    for (const auto& e : changes.came) {
        if (!inWindow(timeline, e)) continue;
        came.insert(e.get());
        dirty.insert(e.get());
        touchId(relatedId(*e));
        touchId(e->eventId());
        if (const QString replied = e->inReplyTo(); !replied.isEmpty()) {
            auto& list = rows.replies[replied];
            if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
        }
        if (isCall(*e)) {
            if (std::find(rows.calls.begin(), rows.calls.end(), e) == rows.calls.end()) rows.calls.push_back(e);
            calls = true;
        }
    }
    for (const QString& id : changes.quotedArrived) touchId(id);
    for (const QString& id : changes.touched)
        if (mx::EventPtr e = timeline.find(id)) {
            touch(e);
            touchId(relatedId(*e));
            touchId(e->eventId());
        }
    // Rows that show a person whose name changed: as sender, as a reactor,
    // or as the sender of the message they reply to.
    if (!rows.people.empty()) {
        const auto shows = [&](const mx::EventPtr& e) {
            if (!e) return false;
            if (rows.people.count(e->senderId())) return true;
            if (!e->eventId().isEmpty())
                for (const auto& r : timeline.aggregatedEvents(e->eventId(), kAnnotation))
                    if (rows.people.count(r->senderId())) return true;
            if (const QString replied = e->inReplyTo(); !replied.isEmpty()) {
                mx::EventPtr quotedEvent = timeline.find(replied);
                if (!quotedEvent)
                    if (const mx::EventPtr* entry = make.quoted.entry(replied)) quotedEvent = *entry;
                if (quotedEvent && rows.people.count(quotedEvent->senderId())) return true;
            }
            return false;
        };
        for (const auto& e : rows.events)
            if (shows(e)) touch(e);
    }
    if (calls)
        for (const auto& e : rows.calls) touch(e);

    // Rows whose read mark or delivery moved.
    const std::size_t firstRead = make.firstRead;
    const mx::EventPtr readFrom = firstRead < events.size() ? events[firstRead] : nullptr;
    std::size_t readLo = 0, readHi = 0;
    if (readFrom != rows.readFrom) {
        std::size_t before = events.size();
        if (rows.readFrom) {
            // (The event may have been replaced, redacted, since: its copy holds the place.)
            const QString& id = rows.readFrom->eventId();
            const mx::EventPtr now = id.isEmpty() ? nullptr : timeline.find(id);
            if (!now) return false;
            before = placeIn(events, now);
        }
        readLo = std::min(before, firstRead);
        readHi = std::max(before, firstRead);
    }
    for (const QString& id : rows.deliveries.changed()) touchId(id);

    // Walk the window and the old rows side by side, newest first, until
    // every touched event and every row that went is passed.
    const std::size_t locals = timeline.localCount();
    std::size_t wentRows = 0;
    for (const auto& e : changes.went)
        if (went.count(e.get()) && (isShownEvent(*e) || e->isState())) ++wentRows;
    std::size_t oldFront = 0;
    while (oldFront < rows.events.size() && !rows.events[oldFront]) ++oldFront;
    MessageList next = front;
    std::vector<mx::EventPtr> nextEvents(front.size());
    std::vector<std::size_t> placeOf(front.size(), SIZE_MAX);
    std::size_t i = 0, j = oldFront;
    std::size_t pending = dirty.size();
    while (pending > 0 || wentRows > 0 || i < readHi || i < locals) {
        const mx::EventPtr* old = j < rows.events.size() ? &rows.events[j] : nullptr;
        if (old && went.count(old->get())) {
            ++j;
            if (wentRows > 0) --wentRows;
            continue;
        }
        if (i >= events.size()) {
            if (old) return false;
            break;
        }
        const mx::EventPtr& e = events[i];
        const bool touched = dirty.count(e.get()) != 0;
        if (touched) --pending;
        // (A state event's line shows no read mark.)
        const bool remake = touched || (i >= readLo && i < readHi && !e->isState()) || i < locals;
        if (old && *old == e) {
            ChatMessagePtr m = remake ? make(e, i) : rows.messages[j];
            if (m) {
                next.push_back(std::move(m));
                nextEvents.push_back(e);
                placeOf.push_back(j);
            }
            ++i;
            ++j;
            continue;
        }
        // An event with no row before: new, or one the list does not show.
        if (remake || came.count(e.get()))
            if (ChatMessagePtr m = make(e, i)) {
                next.push_back(std::move(m));
                nextEvents.push_back(e);
                placeOf.push_back(SIZE_MAX);
            }
        ++i;
    }
    // Rows with no old row of their event may still be old rows by key: an
    // echo taking its server event's place, a redacted event, a front row.
    {
        std::vector<char> placed(j, 0);
        for (std::size_t k : placeOf)
            if (k != SIZE_MAX) placed[k] = 1;
        TextMap<std::size_t> left;
        for (std::size_t k = 0; k < j; ++k)
            if (!placed[k]) left.emplace(messageKey(rows.messages[k]), k);
        if (!left.empty())
            for (std::size_t n = 0; n < next.size(); ++n)
                if (placeOf[n] == SIZE_MAX)
                    if (auto it = left.find(messageKey(next[n])); it != left.end() && !placed[it->second]) {
                        placeOf[n] = it->second;
                        placed[it->second] = 1;
                    }
    }
    const MessageList before(rows.messages.begin(), rows.messages.begin() + std::ptrdiff_t(j));
    rows.changes = changesFromPlaces(before, next, placeOf);
    // The rows past the walk stay as they are; the walked ones are replaced.
    const auto replace = [j](auto& list, auto& with) {
        const std::size_t common = std::min(j, with.size());
        std::move(with.begin(), with.begin() + std::ptrdiff_t(common), list.begin());
        if (with.size() > j)
            list.insert(list.begin() + std::ptrdiff_t(j), std::make_move_iterator(with.begin() + std::ptrdiff_t(j)),
                        std::make_move_iterator(with.end()));
        else
            list.erase(list.begin() + std::ptrdiff_t(common), list.begin() + std::ptrdiff_t(j));
    };
    replace(rows.messages, next);
    replace(rows.events, nextEvents);
    rows.readFrom = readFrom;
    return true;
}

} // namespace

const MessageList& Timeline::messages(const std::shared_ptr<mx::Timeline>& timeline, QuotedEvents& quoted,
                                      TimelineRows& rows) {
    const mx::RoomPtr room = timeline->room();
    const auto& events = timeline->events();
    const QString me = client_->userId();
    mx::Timeline::Changes told = timeline->takeChanges();
    WindowChanges changes;
    changes.came = std::move(told.came);
    changes.went = std::move(told.went);
    changes.quotedArrived = quoted.takeArrived();

    const MessageMapper& mapper = keptMapper(core, rows, room, core.bridgeRoom(*room), nowMsOf(core.clock()));
    const auto bridge = mapper.context().bridgeRoom;
    const OpenTimelineView view(timeline, [&timeline](const QString& id) { return timeline->find(id); });

    TimelineRows::RoomInputs inputs;
    inputs.contacts = core.names().contactNamesShared();
    inputs.ownId = me;
    if (bridge) {
        inputs.network = int(bridge->network);
        inputs.portalId = bridge->portalId;
        inputs.receiver = bridge->receiver.value_or(QString());
    }
    const Veil veil = veilOf(*room);
    inputs.clearedTs = veil.clearedTs;
    inputs.adSender = veil.adSender;
    inputs.ownGroup = chatList_.ownGroup(room->id()) != nullptr;
    if (inputs.ownGroup) {
        inputs.create = room->getState(kCreateType);
        inputs.joinRules = room->getState(kJoinRulesType);
    }
    const std::set<QString>& dropped = core.sendQueue().dropped();
    const bool anew = told.anew || !rows.built || rows.everything || !(inputs == rows.room);
    rows.everything = false;
    const TextSet people = std::exchange(rows.people, {});
    // Sends taken back and messages hidden since the last build, or no longer.
    const auto note = [&changes](const std::set<QString>& now, std::set<QString>& before) {
        if (now == before) return;
        std::set_symmetric_difference(now.begin(), now.end(), before.begin(), before.end(),
                                      std::back_inserter(changes.touched));
        before = now;
    };
    note(dropped, rows.dropped);
    note(veil.hidden, rows.hidden);
    rows.room = std::move(inputs);

    noteSponsored(room->id(), events, veil, rows, changes.came, changes.went, anew);
    const auto [readMe, readIds] = readInputs(*timeline, bridge);
    const std::size_t firstRead = rows.firstRead.apply(events, changes.came, changes.went, anew, readMe, readIds);
    const auto nameOf = [&mapper](const QString& userId) { return mapper.nameOf(userId); };
    const bool veils = !veil.hidden.empty() || veil.clearedTs > 0 || veil.adSender;
    const RowMakerFilter filter = [&](const mx::Event& e) {
        return (!dropped.empty() && mapper.takenBack(e)) || (veils && veil.hides(e));
    };
    // Own portal messages' delivery marks follow what came and went.
    rows.deliveries.startBuild();
    if (bridge) {
        const auto& keptDeliveries = core.deliveries();
        const DeliveryMarks::Inputs deliveryInputs{
            bridge->bridge.botUserId, me, core.loginRun().startMs(),
            [&keptDeliveries](const QString& eventId) { return keptDeliveries.of(eventId); },
            [&filter](const mx::Event& e) { return isShownEvent(e) && !filter(e); }};
        const auto windowHolds = [&timeline](const mx::EventPtr& e) { return inWindow(*timeline, e); };
        if (anew || !changes.touched.empty() ||
            !rows.deliveries.apply(events, timeline->localCount(), changes.came, changes.went, windowHolds,
                                   deliveryInputs))
            rows.deliveries.rebuild(events, deliveryInputs);
    } else if (rows.deliveries.built()) {
        rows.deliveries.clear();
    }

    const bool whole = anew;
    // A member event that came changes how its person shows.
    rows.people = people;
    bool states = false;
    for (const auto* list : {&changes.came, &changes.went})
        for (const auto& e : *list) {
            if (!e->isState()) continue;
            states = true;
            if (list == &changes.came && e->type() == kMemberType && e->stateKey()) rows.people.insert(*e->stateKey());
        }
    // An own group's lines follow the window's state events in order and
    // name people: worked out again when those change, and the lines that
    // came out different are rebuilt (an unchanged line stays the same object).
    if (!rows.room.ownGroup) {
        rows.lines.clear();
    } else if (whole || states || !rows.people.empty()) {
        std::vector<mx::EventPtr> stateEvents;
        for (const auto& e : events)
            if (e->isState()) stateEvents.push_back(e);
        std::map<QString, std::shared_ptr<const TelegramService>> lines;
        for (auto& [eventId, line] : ownLines(*room, stateEvents, nameOf)) {
            auto old = rows.lines.find(eventId);
            if (old != rows.lines.end() && *old->second == line) {
                lines.emplace(eventId, old->second);
                continue;
            }
            lines.emplace(eventId, std::make_shared<const TelegramService>(std::move(line)));
            changes.touched.push_back(eventId);
        }
        for (const auto& [eventId, line] : rows.lines)
            if (!lines.count(eventId)) changes.touched.push_back(eventId);
        rows.lines = std::move(lines);
    }
    const RowMaker make{timeline, quoted, mapper, view, filter, firstRead, rows.lines, rows.deliveries, me};
    MessageList front;
    frontRows(*timeline, mapper, view, quoted, front);

    // Call lines age with what happened to each call, paged history included.
    if (!whole) {
        for (const auto& e : changes.came)
            if (isCall(*e)) core.noteCall(*e);
        const bool done = updateRows(*timeline, make, front, rows, changes);
        rows.people.clear();
        if (done) return rows.messages;
    }
    rows.people.clear();
    for (const auto& e : events)
        if (isCall(*e)) core.noteCall(*e);

    // The whole list anew.
    MessageList out = std::move(front);
    std::deque<mx::EventPtr> outEvents(out.size());
    rows.replies.clear();
    rows.calls.clear();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const mx::EventPtr& e = events[i];
        if (const QString replied = e->inReplyTo(); !replied.isEmpty()) rows.replies[replied].push_back(e);
        if (isCall(*e)) rows.calls.push_back(e);
        if (ChatMessagePtr m = make(e, i)) {
            out.push_back(std::move(m));
            outEvents.push_back(e);
        }
    }
    rows.readFrom = firstRead < events.size() ? events[firstRead] : nullptr;
    if (rows.built) rows.changes = diffRows(rows.messages, out, messageKey);
    else rows.changes.reset();
    rows.built = true;
    rows.messages = std::move(out);
    rows.events = std::move(outEvents);
    return rows.messages;
}

} // namespace tolm::matrix_service
