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

// ---- KeptMessages

void KeptMessages::begin() {
    ++build_;
    seenNow_ = 0;
    usedFacts_ = 0;
}

void KeptMessages::end() {
    // A message not reused by this build is forgotten.
    for (EventFacts* f : windowFacts_)
        if (f->message && f->messageBuild != build_) {
            f->message.reset();
            f->shown = {};
        }
    // Forget event objects the timeline dropped, once they outnumber the live
    // ones. The window's own are all seen by this build, so they stay.
    if (facts_.size() > 2 * seenNow_ + 64) {
        std::erase_if(facts_, [this](const auto& f) { return f.second.seen != build_; });
        // A new record may take an old one's address.
        for (auto& [event, f] : facts_) f.relatesToFacts = f.replyToFacts = nullptr;
    }
    people_.clear();
    events_.clear();
    everything_ = false;
    states_ = false;
}

bool KeptMessages::eventMarked(const EventFacts& facts) const {
    if (events_.empty()) return false;
    const mx::Event& e = *facts.event;
    return (facts.hasId && events_.count(e.eventId())) || (!facts.replyTo.isEmpty() && events_.count(facts.replyTo));
}

void KeptMessages::useDropped(const std::set<QString>& dropped) {
    if (dropped == dropped_) return;
    std::set<QString> changed;
    std::set_symmetric_difference(dropped.begin(), dropped.end(), dropped_.begin(), dropped_.end(),
                                  std::inserter(changed, changed.end()));
    dropped_ = dropped;
    // An edit or reaction taken back changes the message it relates to; a
    // replied event taken back changes the replies.
    for (EventFacts* f : windowFacts_)
        if (changed.count(f->event->localId())) {
            markEvent(f->relatesTo);
            markEvent(f->event->eventId());
        }
}

void KeptMessages::cameOrWent(EventFacts& f) {
    // An event back in the window after a while may have an outdated message.
    f.message.reset();
    f.shown = {};
    markEvent(f.relatesTo);
    states_ = states_ || f.state;
}

void KeptMessages::useRoomInputs(RoomInputs inputs) {
    if (room_ && *room_ == inputs) return;
    if (room_) everything_ = true;
    room_ = std::move(inputs);
}

const std::vector<EventFacts*>& KeptMessages::facts(const std::vector<mx::EventPtr>& events) {
    // New events mostly arrive in front: find where the last window's first event went.
    std::size_t shift = events.size();
    if (!windowEvents_.empty())
        for (std::size_t i = 0; i < events.size() && i < 64; ++i)
            if (events[i].get() == windowEvents_.front()) {
                shift = i;
                break;
            }
    std::vector<EventFacts*> out(events.size());
    // Events at their old place (shifted) stayed; the others came, went or moved.
    std::vector<char> stayed(windowEvents_.size(), 0);
    std::vector<std::size_t> elsewhere;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const mx::Event* e = events[i].get();
        EventFacts* f = nullptr;
        if (i >= shift && i - shift < windowEvents_.size() && windowEvents_[i - shift] == e) {
            f = windowFacts_[i - shift];
            stayed[i - shift] = 1;
            if (f->seen != build_) {
                f->seen = build_;
                ++seenNow_;
            }
        } else {
            const bool known = facts_.count(e) != 0;
            f = &facts(events[i]);
            elsewhere.push_back(i);
            // A member event that came since changes how its person shows;
            // older history paged in does not (the room's state is newer).
            if (!known && i < shift && f->state && e->type() == kMemberType) markPerson(*e->stateKey());
        }
        out[i] = f;
    }
    // (A first window only came: it has no messages yet to tell.)
    if (windowEvents_.empty()) states_ = states_ || !events.empty();
    else if (!elsewhere.empty() || std::find(stayed.begin(), stayed.end(), 0) != stayed.end()) {
        std::unordered_set<const mx::Event*> now, before;
        for (std::size_t i : elsewhere) now.insert(events[i].get());
        for (std::size_t j = 0; j < windowEvents_.size(); ++j) {
            if (stayed[j]) continue;
            before.insert(windowEvents_[j]);
            if (!now.count(windowEvents_[j])) cameOrWent(*windowFacts_[j]);
            else states_ = states_ || windowFacts_[j]->state;  // moved: the lines follow the order
        }
        for (std::size_t i : elsewhere)
            if (!before.count(events[i].get())) cameOrWent(*out[i]);
    }
    windowEvents_.resize(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) windowEvents_[i] = events[i].get();
    windowFacts_ = std::move(out);
    return windowFacts_;
}

EventFacts& KeptMessages::facts(const mx::EventPtr& event) {
    auto [it, added] = facts_.try_emplace(event.get());
    EventFacts& f = it->second;
    if (added) {
        f.event = event;
        f.status = int(event->status());
        f.hasId = !event->eventId().isEmpty();
        f.listed = isShownEvent(*event);
        f.redacted = event->redacted();
        f.call = event->type().startsWith(QLatin1String(mx::event_type::callPrefix));
        f.state = event->isState();
        f.transactionId = event->transactionId();
        f.replyTo = event->inReplyTo();
        const QString relType = event->relationshipType();
        if (relType == kReplace || relType == kAnnotation) {
            f.relatesTo = event->relationshipEventId();
            if (!f.relatesTo.isEmpty())
                f.relation = relType == kReplace ? EventFacts::Relation::edit : EventFacts::Relation::reaction;
        }
        f.idHash = TextHash{}(event->eventId());
        f.transactionHash = TextHash{}(f.transactionId);
        f.replyHash = TextHash{}(f.replyTo);
        f.relatesHash = TextHash{}(f.relatesTo);
    }
    if (f.seen != build_) {
        f.seen = build_;
        ++seenNow_;
    }
    return f;
}

ChatMessagePtr KeptMessages::same(EventFacts& facts, const RowMarks& marks) {
    if (everything_ || !facts.message || facts.messageBuild + 1 < build_ || !facts.shown.same(marks)
        || eventMarked(facts))
        return nullptr;
    if (facts.messageBuild != build_) {
        facts.messageBuild = build_;
        ++usedFacts_;
    }
    return facts.message;
}

void KeptMessages::put(EventFacts& facts, ChatMessagePtr message, RowMarks marks) {
    if (!facts.message || facts.messageBuild != build_) ++usedFacts_;
    facts.message = std::move(message);
    facts.shown = std::move(marks);
    facts.messageBuild = build_;
}

void KeptMessages::tell(const MessageList& rows, const std::vector<EventFacts*>& rowFacts) {
    std::vector<std::size_t> placeOf(rows.size(), SIZE_MAX);
    if (rows_) {
        MessageList& before = *rows_;
        std::vector<char> placed(before.size(), 0);
        std::vector<std::size_t> open;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            EventFacts* f = rowFacts[j];
            if (f && f->rowBuild == rowsBuild_ && f->row < before.size() && !placed[f->row]
                && (rows[j] == before[f->row] || messageKey(rows[j]) == messageKey(before[f->row]))) {
                placeOf[j] = f->row;
                placed[f->row] = 1;
            } else {
                open.push_back(j);
            }
        }
        // A row of a new event object or of none may still be an old row:
        // an echo taking its server event's place, an event the library
        // replaced (redacted), an upload's row. Looked up among the rows
        // that lost their event, which are few unless the window jumped.
        if (!open.empty()) {
            TextMap<std::size_t> left;
            for (std::size_t i = 0; i < before.size(); ++i)
                if (!placed[i]) left.emplace(messageKey(before[i]), i);
            if (!left.empty())
                for (std::size_t j : open)
                    if (auto it = left.find(messageKey(rows[j])); it != left.end() && !placed[it->second]) {
                        placeOf[j] = it->second;
                        placed[it->second] = 1;
                    }
        }
        changes_ = changesFromPlaces(before, rows, placeOf);
    } else {
        changes_.reset();
        rows_.emplace();
    }
    // The kept list takes the new one, moving the rows it already holds
    // (most of them), so that only new rows are counted in.
    MessageList next(rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const std::size_t i = placeOf[j];
        if (i != SIZE_MAX && (*rows_)[i] == rows[j]) next[j] = std::move((*rows_)[i]);
        else next[j] = rows[j];
        if (EventFacts* f = rowFacts[j]) {
            f->row = j;
            f->rowBuild = build_;
        }
    }
    *rows_ = std::move(next);
    rowsBuild_ = build_;
}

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
    KeptMessages kept;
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
        Spans::shared().count(QStringLiteral("messages"));
        const MessageList rows = owner->messages(timeline, *quoted, kept);
        if (const auto& changes = kept.changes(); changes && f->value()) {
            f->emit(rows, *changes);
        } else {
            // A first list, against what the feed holds (nothing, or the
            // empty list of a chat not known yet): worked out by key.
            Spans::shared().count(QStringLiteral("messages.diffed"));
            f->emit(rows);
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
            || !update.event->stateKey() || s->kept.knows(*update.event))
            return;
        s->kept.markPerson(*update.event->stateKey());
        s->pushSoon();
    });
    // Saved names show in every message.
    w->namesWatch = core->names().changes().listen([weak](const std::monostate&) {
        if (auto s = weak.lock()) {
            s->kept.markEverything();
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

std::size_t Timeline::firstReadIndex(const mx::Timeline& timeline, const std::optional<BridgeRoom>& bridge) const {
    const auto& room = *timeline.room();
    std::set<QString> me = functionalMembersOf(room, bridge);
    me.insert(client_->userId());
    if (bridge)
        if (auto ghost = bridge->ownGhost()) me.insert(*ghost);
    std::set<QString> readIds;
    for (const auto* receipts : {&room.receipts().global, &room.receipts().mainThread})
        for (const auto& [user, receipt] : *receipts)
            if (!me.count(user)) readIds.insert(receipt.eventId);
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
    for (auto& line : ownGroupLines(states, created, creator, client_->userId(), nameOf, isPublic))
        out.insert_or_assign(line.eventId, std::move(line.line));
    return out;
}

const std::map<QString, std::shared_ptr<const TelegramService>>& Timeline::ownLinesKept(
    const mx::Room& room, const std::vector<EventFacts*>& facts, const std::function<QString(const QString&)>& nameOf,
    KeptMessages& kept) const {
    auto& memo = kept.ownLines;
    if (!chatList_.ownGroup(room.id())) {
        memo = {};
        return memo.lines;
    }
    // The lines change with the window's state events, the room's creation
    // and join rule, and the names of the people they show.
    mx::EventPtr create = room.getState(kCreateType), joinRules = room.getState(kJoinRulesType);
    const bool same = memo.made && !kept.everythingMarked() && !kept.anyPersonMarked() && !kept.statesChanged()
                      && create == memo.create && joinRules == memo.joinRules;
    if (same) return memo.lines;

    std::vector<mx::EventPtr> events;
    for (const EventFacts* f : facts)
        if (f->state) events.push_back(f->event);
    std::map<QString, std::shared_ptr<const TelegramService>> lines;
    for (auto& [eventId, line] : ownLines(room, events, nameOf)) {
        // An unchanged line stays the same object, so that its message is kept.
        auto old = memo.lines.find(eventId);
        if (old != memo.lines.end() && *old->second == line) lines.emplace(eventId, old->second);
        else lines.emplace(eventId, std::make_shared<const TelegramService>(std::move(line)));
    }
    memo.made = true;
    memo.create = std::move(create);
    memo.joinRules = std::move(joinRules);
    memo.lines = std::move(lines);
    return memo.lines;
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

void Timeline::noteSponsored(const QString& chatId, const std::vector<EventFacts*>& facts, const Veil& veil) {
    if (!veil.adSender) return;
    std::optional<TelegramSponsored> found;
    for (const EventFacts* f : facts) {
        if (f->redacted || f->state) continue;
        const mx::Event& e = *f->event;
        if (e.senderId() != *veil.adSender || e.type() != QLatin1String(mx::event_type::roomMessage)) continue;
        if (!isTelegramSponsored(e.content()) || veil.before(e)) continue;
        found = telegramSponsoredOf(e.eventId(), e.content());
        if (found) break;
    }
    sponsored_.note(chatId, std::move(found));
}

// ---- one build

namespace {

// A reader that asks read once per user and answers later calls from memory.
template <class T>
void readOnce(std::function<T(const QString&)>& reader) {
    if (!reader) return;
    auto seen = std::make_shared<QHash<QString, T>>();
    reader = [seen, read = std::move(reader)](const QString& userId) {
        auto it = seen->constFind(userId);
        if (it == seen->constEnd()) it = seen->insert(userId, read(userId));
        return *it;
    };
}

// Makes the context read each user from the room once per build, however
// many messages name them.
void lookUpOncePerBuild(MappingContext& context) {
    readOnce(context.member);
    readOnce(context.savedName);
}

// Events of one build by a hash of an id, found in window order (newest
// first). Open addressing over precomputed hashes: building it reads no
// texts, and a look-up reads only the texts whose hash matches.
class FlatIndex {
public:
    explicit FlatIndex(std::size_t count) {
        std::size_t capacity = 16;
        while (2 * capacity < 3 * count) capacity <<= 1;  // at most two thirds full
        slots_.resize(capacity);
        mask_ = capacity - 1;
    }

    void add(std::size_t hash, EventFacts* facts) {
        std::size_t i = hash & mask_;
        while (slots_[i].facts) i = (i + 1) & mask_;
        slots_[i] = {hash, facts};
    }

    // Calls visit for each entry of that hash in the order added, until it returns false.
    template <class Visit>
    void each(std::size_t hash, Visit&& visit) const {
        for (std::size_t i = hash & mask_; slots_[i].facts; i = (i + 1) & mask_)
            if (slots_[i].hash == hash && !visit(*slots_[i].facts)) return;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        EventFacts* facts = nullptr;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// The window of one build: its events by id, and its edits and reactions
// by target (as the timeline aggregates them: by event id, newest first).
class Window {
public:
    Window(const std::vector<EventFacts*>& facts, std::uint64_t build)
        : build_(build), byId_(count(facts, true)), byEventId_(facts.size()), orphans_(count(facts, false)) {
        for (EventFacts* f : facts) {
            if (f->hasId) {
                byId_.add(f->idHash, f);
                byEventId_.add(f->idHash, f);
            }
            if (!f->transactionId.isEmpty()) byId_.add(f->transactionHash, f);
        }
        for (EventFacts* f : facts) {
            if (f->relation == EventFacts::Relation::none) continue;
            bool attached = false;
            byEventId_.each(f->relatesHash, [&](EventFacts& target) {
                if (&target != f->relatesToFacts && target.event->eventId() != f->relatesTo) return true;
                f->relatesToFacts = &target;
                relationsOf(target, f->relation).push_back(f);
                attached = true;
                return true;
            });
            if (!attached) orphans_.add(f->relatesHash, f);
        }
    }

    // The newest event with that event id or transaction id; known, when
    // given, is an event found for that id before.
    EventFacts* find(const QString& id, std::size_t hash, const EventFacts* known = nullptr) const {
        EventFacts* found = nullptr;
        byId_.each(hash, [&](EventFacts& f) {
            if (&f != known && f.event->eventId() != id && f.transactionId != id) return true;
            found = &f;
            return false;
        });
        return found;
    }

    // The edits or reactions of an event, newest first.
    const std::vector<EventFacts*>& related(EventFacts& target, EventFacts::Relation relation) {
        if (target.relationsBuild == build_) return relation == EventFacts::Relation::edit ? target.edits : target.reactions;
        // Not in the window, or without relations there: relations may still point at its id.
        scratch_.clear();
        const QString& id = target.event->eventId();
        if (!id.isEmpty())
            orphans_.each(target.idHash, [&](EventFacts& f) {
                if (f.relation == relation && f.relatesTo == id) scratch_.push_back(&f);
                return true;
            });
        return scratch_;
    }

private:
    // The number of ids (event and transaction ids), or of relations.
    static std::size_t count(const std::vector<EventFacts*>& facts, bool ids) {
        std::size_t n = 0;
        for (const EventFacts* f : facts)
            n += ids ? std::size_t(f->hasId) + std::size_t(!f->transactionId.isEmpty())
                     : std::size_t(f->relation != EventFacts::Relation::none);
        return n;
    }

    std::vector<EventFacts*>& relationsOf(EventFacts& target, EventFacts::Relation relation) {
        if (target.relationsBuild != build_) {
            target.relationsBuild = build_;
            target.edits.clear();
            target.reactions.clear();
        }
        return relation == EventFacts::Relation::edit ? target.edits : target.reactions;
    }

    std::uint64_t build_;
    FlatIndex byId_, byEventId_, orphans_;
    std::vector<EventFacts*> scratch_;
};

// What the messages of one build show besides their own events.
class Shown {
public:
    Shown(KeptMessages& kept, Window& window, const QuotedEvents& quoted)
        : kept_(kept), window_(window), quoted_(quoted) {}

    // Whether the message shows a person told changed: its sender, the
    // people who reacted, or the sender of the message it replies to.
    bool showsChangedPerson(EventFacts& facts) {
        if (!kept_.anyPersonMarked()) return false;
        if (kept_.marked(facts.event->senderId())) return true;
        for (const EventFacts* f : window_.related(facts, EventFacts::Relation::reaction))
            if (kept_.marked(f->event->senderId())) return true;
        if (!facts.replyTo.isEmpty())
            if (EventFacts* replied = repliedTo(facts); replied && kept_.marked(replied->event->senderId()))
                return true;
        return false;
    }

    // The replied-to event: in the window, else among the quoted events.
    EventFacts* repliedTo(EventFacts& facts) {
        if (EventFacts* found = window_.find(facts.replyTo, facts.replyHash, facts.replyToFacts)) {
            facts.replyToFacts = found;
            return found;
        }
        if (const mx::EventPtr* entry = quoted_.entry(facts.replyTo); entry && *entry) return &kept_.facts(*entry);
        return nullptr;
    }

private:
    KeptMessages& kept_;
    Window& window_;
    const QuotedEvents& quoted_;
};

std::int64_t msOf(const QDateTime& time) {
    return time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<std::int64_t>::min();
}

} // namespace

MessageList Timeline::messages(const std::shared_ptr<mx::Timeline>& timeline, QuotedEvents& quoted,
                               KeptMessages& kept) {
    const mx::RoomPtr room = timeline->room();
    const auto& events = timeline->events();
    const QString me = client_->userId();
    kept.begin();

    const std::vector<EventFacts*>& facts = kept.facts(events);
    // Call lines age with what happened to each call, paged history included.
    for (const EventFacts* f : facts)
        if (f->call) core.noteCall(*f->event);
    Window window(facts, kept.build());
    const OpenTimelineView view(timeline, [&window](const QString& id) {
        EventFacts* f = window.find(id, TextHash{}(id));
        return f ? f->event : mx::EventPtr();
    });

    MappingContext context = mappingContextFor(core, room);
    lookUpOncePerBuild(context);
    const auto bridge = context.bridgeRoom;
    const MessageMapper mapper(std::move(context));
    KeptMessages::RoomInputs roomInputs;
    roomInputs.contacts = core.names().contactNamesShared();
    roomInputs.ownId = me;
    if (bridge) {
        roomInputs.network = int(bridge->network);
        roomInputs.portalId = bridge->portalId;
        roomInputs.receiver = bridge->receiver.value_or(QString());
    }
    kept.useRoomInputs(std::move(roomInputs));
    kept.useDropped(core.sendQueue().dropped());
    Shown shown(kept, window, quoted);

    const std::size_t firstRead = firstReadIndex(*timeline, bridge);
    const Veil veil = veilOf(*room);
    const bool veils = !veil.hidden.empty() || veil.clearedTs > 0 || veil.adSender;
    noteSponsored(room->id(), facts, veil);
    const auto nameOf = [&mapper](const QString& userId) { return mapper.nameOf(userId); };
    const auto& lines = ownLinesKept(*room, facts, nameOf, kept);
    const auto& keptDeliveries = core.deliveries();
    DeliveryWalk deliveries(bridge ? deliveriesIn(events, bridge->bridge.botUserId) : std::map<QString, TelegramDelivery>{},
                            [&keptDeliveries](const QString& eventId) { return keptDeliveries.of(eventId); },
                            msOf(core.loginRun().start()), me, bridge.has_value());

    MessageList out;
    out.reserve(events.size());
    std::vector<EventFacts*> rowFacts;
    rowFacts.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EventFacts& f = *facts[i];
        const mx::EventPtr& event = f.event;
        if (f.state && !lines.empty()) {
            if (auto line = lines.find(event->eventId()); line != lines.end()) {
                if (veils && veil.hides(*event)) continue;
                // A state event is never a message itself: its row shows its line.
                RowMarks marks;
                marks.line = line->second;
                ChatMessagePtr m = kept.marked(event->senderId()) ? nullptr : kept.same(f, marks);
                if (!m) {
                    m = lineMessage(*event, *line->second, mapper.nameOf(event->senderId()), me);
                    kept.put(f, m, std::move(marks));
                }
                out.push_back(std::move(m));
                rowFacts.push_back(&f);
                continue;
            }
        }
        if (!f.listed) continue;
        if ((!core.sendQueue().dropped().empty() && mapper.takenBack(*event)) || (veils && veil.hides(*event))) continue;
        MessageOptions options;
        options.delivery = deliveries.next(*event);
        options.read = i >= firstRead;
        ChatMessagePtr m;
        // Messages still being sent and call lines change without their
        // event changing: built every time.
        const bool keep = f.status != int(mx::SendState::sending) && !f.call;
        RowMarks marks;
        if (keep) {
            marks.read = options.read;
            marks.delivery = options.delivery ? static_cast<int>(*options.delivery) + 1 : 0;
            if (!f.replyTo.isEmpty())
                if (EventFacts* replied = shown.repliedTo(f)) marks.reply = replied->event;
            if (!shown.showsChangedPerson(f)) m = kept.same(f, marks);
        }
        if (!m) {
            m = mapper.message(event, &view, &quoted, options);
            if (keep) kept.put(f, m, std::move(marks));
        }
        out.push_back(std::move(m));
        rowFacts.push_back(&f);
    }
    kept.end();

    const QString chatId = room->id();
    MessageList front;
    const auto known = [&window](const QString& id) { return window.find(id, TextHash{}(id)) != nullptr; };
    if (const auto& echoes = core.sendQueue().localEchoesOf(chatId); !echoes.empty())
        for (auto it = echoes.rbegin(); it != echoes.rend(); ++it)
            if (!known((*it)->eventId())) front.push_back(mapper.message(*it, &view, &quoted));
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
            front.push_back(std::move(m));
        }
    }
    if (!front.empty()) {
        out.insert(out.begin(), front.begin(), front.end());
        rowFacts.insert(rowFacts.begin(), front.size(), nullptr);
    }
    kept.tell(out, rowFacts);
    return out;
}

} // namespace tolm::matrix_service
