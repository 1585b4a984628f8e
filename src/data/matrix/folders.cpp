/*
 * Keeps folders, pins and the archive in the account's data on the home server and reads them back
 * from the client's local copy. A change goes to the server first and is then applied locally as a
 * hand-built sync answer. The public operations wrap a private coroutine in the core's guard and
 * run it in the task scope; changes of the folder document also pass through a queue, because each
 * one reads, alters and rewrites the same document. A listener on syncs watches archived chats and
 * sends them back to the main list through the same path as a manual unarchive.
 */
#include "data/matrix/folders.h"

#include "data/chat_exception.h"
#include "data/folder_rules.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/push.h"
#include "data/matrix/room_helpers.h"
#include "data/pin_orders.h"
#include "matrix_client/async.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"
#include "matrix_client/tags.h"
#include "base/event_types.h"

#include <algorithm>

namespace tolm::matrix_service {

namespace {


const QString kFavourite = QStringLiteral("m.favourite");
const QString kLowPriority = QStringLiteral("m.lowpriority");

// A sync answer (empty next_batch) that holds only the folder document.
nlohmann::json foldersAnswer(const nlohmann::json& document) {
    nlohmann::json answer = nlohmann::json::object();
    answer["next_batch"] = "";
    answer["account_data"]["events"] = nlohmann::json::array({{{"type", kChatFoldersType}, {"content", document}}});
    return answer;
}

// A sync answer that gives the room these tags.
nlohmann::json tagsAnswer(const QString& roomId, const nlohmann::json& tags) {
    // A tag event replaces the room's whole tag set, so tags must be the complete map; passing
    // only the changed tag would make the others vanish locally.
    nlohmann::json answer = nlohmann::json::object();
    answer["next_batch"] = "";
    nlohmann::json room = {{"account_data", {{"events", nlohmann::json::array({{{"type", mx::event_type::tag}, {"content", {{"tags", tags}}}}})}}}};
    answer["rooms"]["join"][roomId.toStdString()] = std::move(room);
    return answer;
}

bool has(const nlohmann::json& tags, const QString& tag) {
    return tags.is_object() && tags.contains(tag.toStdString());
}

// The time of the last sent or synced event, else now.
qint64 newestTime(const mx::Room& room, const QDateTime& now) {
    auto last = room.lastEvent();
    // The result is later compared with the server times of new messages. The device clock is only
    // the fallback, since a clock running ahead would make real new messages look older than the
    // archiving.
    if (last && last->isSent()) return last->originServerTs();
    return now.toMSecsSinceEpoch();
}

} // namespace

nlohmann::json tagsOf(const mx::Room& room) {
    nlohmann::json out = nlohmann::json::object();
    auto event = room.accountData(mx::event_text::tag);
    if (!event || !event->content().is_object()) return out;
    auto tags = event->content().find("tags");
    if (tags == event->content().end() || !tags->is_object()) return out;
    // Content that is not an object becomes an empty one, so callers can look up keys in a tag
    // without checking its type again.
    for (auto it = tags->begin(); it != tags->end(); ++it) out[it.key()] = it->is_object() ? *it : nlohmann::json::object();
    return out;
}

std::optional<double> pinOrderOf(const mx::Room& room) {
    const nlohmann::json tags = tagsOf(room);
    auto tag = tags.find(kFavourite.toStdString());
    if (tag == tags.end()) return std::nullopt;
    auto order = tag->find("order");
    // An order stored as text, such as "0.5", counts as no order; the chat is still pinned, only
    // without a known place.
    if (order == tag->end() || !order->is_number()) return std::nullopt;
    return order->get<double>();
}

bool isArchived(const mx::Room& room) {
    return has(tagsOf(room), kLowPriority);
}

Folders::Folders(Core& shared, std::shared_ptr<mx::Client> client, Push& push, ChatList& chatList)
    : Part(shared, std::move(client)), push_(push), chatList_(chatList) {
    syncs_ = client_->syncs().listen([this](const mx::SyncUpdatePtr& update) {
        if (update) afterSync(*update);
    });
}

Folders::~Folders() = default;

bool isNewMessage(const mx::Event& event) {
    const QString& type = event.type();
    if (type != QLatin1String(mx::event_type::roomMessage) && type != QLatin1String(mx::event_type::roomEncrypted) &&
        type != QLatin1String(mx::event_type::sticker))
        return false;
    // A deleted message can arrive already stripped of its content, and it should not bring a chat
    // back.
    if (!event.redactedBecause().is_null() || event.redacted()) return false;
    // An edit arrives as a message event with its own, newer time. Without this test, correcting
    // an old message would take the chat out of the archive.
    return !event.relatesAs("m.replace");
}

qint64 archivedAtOf(const mx::Room& room) {
    const nlohmann::json tags = tagsOf(room);
    // A chat tagged as low priority without this key, for instance by another Matrix client, falls
    // through to the creation time, so practically any message in it counts as newer than the
    // archiving.
    if (auto tag = tags.find(kLowPriority.toStdString()); tag != tags.end())
        if (auto at = tag->find(kArchivedAtKey); at != tag->end() && at->is_number_integer()) return at->get<qint64>();
    auto create = room.getState(mx::event_text::roomCreate);
    if (create && !create->eventId().isEmpty()) return create->originServerTs();
    return 0;
}

bool Folders::inSomeFolder(const ChatFolders& folders, const QString& chatId) const {
    const auto rows = chatList_.chats();
    // Without a list the iterator is a mere placeholder; the next condition tests rows first, so
    // it is never compared or dereferenced.
    auto row = rows ? std::find_if(rows->begin(), rows->end(), [&](const ChatSummaryPtr& r) { return r && r->id == chatId; })
                    : std::vector<ChatSummaryPtr>::const_iterator();
    if (!rows || row == rows->end()) {
        // No row yet (a chat new in this sync): only the folders' lists can tell.
        const auto has = [&](const std::vector<QString>& list) { return std::find(list.begin(), list.end(), chatId) != list.end(); };
        // An exclusion wins over a listing: a chat named in both lists of a folder is not in it.
        return std::any_of(folders.folders.begin(), folders.folders.end(),
                           [&](const ChatFolder& f) { return has(f.chats) && !has(f.excludedChats); });
    }
    const auto kind = kindsFor(ServiceAccountIds::forDomain(core.settings().serverName));
    return std::any_of(folders.folders.begin(), folders.folders.end(),
                       [&](const ChatFolder& f) { return folderIncludes(f, **row, kind); });
}

void Folders::afterSync(const mx::SyncUpdate& update) {
    const QString me = client_->userId();
    // Without the user's id their own messages could not be told from those of others.
    if (update.isSynthetic() || me.isEmpty()) return;
    std::optional<ChatFolders> folders;
    if (auto document = client_->accountData(QString::fromLatin1(kChatFoldersType)))
        folders = ChatFolders::fromJson(document->content());
    // A missing document leaves folders empty, which counts as both keep options being off.
    if (folders && folders->keepArchivedUnmuted) return;
    for (const auto& joined : update.join) {
        // While an unarchive is running the room still carries its tag, so the next sync would
        // start a second one without the unarchiving_ check.
        if (joined.timeline.empty() || unarchiving_.count(joined.roomId)) continue;
        auto room = client_->room(joined.roomId);
        if (!room || !isArchived(*room)) continue;
        // Messages of the user, of the user's bridged account and of the
        // portal's service members never take a chat back.
        std::set<QString> own = {me};
        const auto portal = core.bridgeRoom(*room);
        if (portal && portal->receiver) own.insert(portal->bridge.ghostOf(*portal->receiver));
        for (const auto& id : functionalMembersOf(*room, portal)) own.insert(id);
        // Events are not assumed to be in time order: messages of others at 1000, 3000 and 2000
        // give 3000. It stays empty when none qualifies.
        std::optional<qint64> newest;
        for (const auto& event : joined.timeline)
            if (event && !own.count(event->senderId()) && isNewMessage(*event))
                newest = std::max(newest.value_or(event->originServerTs()), event->originServerTs());
        // Equal times keep the chat archived, because the stamp is usually the time of the last
        // event itself. Archived at 5000, a message of 5000 seen again does nothing, while one of
        // 5001 goes on to the next tests.
        if (!newest || archivedAtOf(*room) >= *newest) continue;
        if (push_.isMuted(*room)) continue;
        if (folders && folders->keepArchivedInFolders && inSomeFolder(*folders, joined.roomId)) continue;
        // Marked before the spawn: a run that finished at once would erase the id first, and an
        // insert after that would block the chat's automatic unarchive from then on.
        unarchiving_.insert(joined.roomId);
        tasks_.spawn(unarchive(joined.roomId));
    }
}

QCoro::Task<void> Folders::unarchive(QString chatId) {
    try {
        auto take = setArchived(chatId, false);
        co_await std::move(take);
    } catch (const TaskCancelled&) {
        // Leaves without touching unarchiving_, as the object that holds it may be going away.
        throw;
    } catch (...) {
        // The next new message tries again.
    }
    unarchiving_.erase(chatId);
}

namespace {

struct FoldersFeed final : Feed<std::optional<ChatFolders>> {
    // Held, so that a new event is never mistaken for it.
    mx::EventPtr last;
    // Tells "nothing sent yet" from "sent that there is no document", since last is null in both
    // cases.
    bool emitted = false;
    std::vector<Subscription> watches;
};

} // namespace

FeedPtr<std::optional<ChatFolders>> Folders::watchFolders() {
    auto feed = std::make_shared<FoldersFeed>();
    std::weak_ptr<FoldersFeed> weak = feed;
    Core* c = &core;
    // The feed owns the subscriptions that hold this callback, so a shared pointer here would form
    // a cycle and keep the feed alive for good. The core and client are raw pointers, which is why
    // the token is checked before either is used.
    auto emit = [weak, token = tasks_.token(), c, client = client_.get()] {
        auto f = weak.lock();
        if (!f || token.cancelled() || !c->loginRun().chatsKnown()) return;
        auto event = client->accountData(QString::fromLatin1(kChatFoldersType));
        // Compared by pointer, not by content. Both signals below call this often, and the same
        // event is passed on only once.
        if (f->emitted && f->last == event) return;
        f->emitted = true;
        f->last = event;
        if (!event) f->emit(std::nullopt);
        else f->emit(ChatFolders::fromJson(event->content()));
    };
    // Gives a new watcher the present state at once when the chats are known; otherwise the first
    // emission waits for one of the signals below.
    emit();
    feed->watches.push_back(client_->syncs().listen([emit](const mx::SyncUpdatePtr&) { emit(); }));
    feed->watches.push_back(core.chatsChanged().stream().listen([emit](const std::optional<QString>&) { emit(); }));
    return feed;
}

QCoro::Task<void> Folders::updateFolders(FoldersChange change) {
    auto write = [this, change]() -> QCoro::Task<void> {
        auto action = [this, change]() { return writeFolders(change); };
        auto guarded = core.guard<void>(std::move(action));
        return tasks_.run(std::move(guarded));
    };
    // The whole read, change and write is one queue entry. If two calls overlapped, both would
    // read the old document and the later write would drop the earlier change.
    auto queued = writes_.run(tasks_.token(), std::move(write));
    co_await std::move(queued);
}

QCoro::Task<void> Folders::writeFolders(FoldersChange change) {
    core.me();
    // The copy in the coroutine frame keeps the client alive across the awaits below.
    auto client = client_;
    const QString type = QString::fromLatin1(kChatFoldersType);
    nlohmann::json stored = nlohmann::json::object();
    bool exists = true;
    try {
        auto read = client->fetchAccountData(type);
        stored = co_await tasks_.run(std::move(read));
    } catch (const mx::MatrixException& e) {
        // Only this code means that no document exists yet. Any other failure must leave here, or
        // a failed read would pass for an empty document and the write would replace the user's
        // folders.
        if (e.errcode() != QLatin1String("M_NOT_FOUND")) throw;
        exists = false;
    }
    std::optional<ChatFolders> current;
    if (exists) {
        current = ChatFolders::fromJson(stored);
        // Writing a newer format back through this version's parser could lose what it does not
        // know.
        if (current->version > 1)
            throw ChatException(ChatError::notAllowed, QStringLiteral("folders: newer document"));
    }
    // An empty change function keeps the current folders, so at most their normalised form is
    // written. A change that returns nothing ends the call without a write.
    const std::optional<ChatFolders> next = change ? change(current) : current;
    if (!next) co_return;
    const nlohmann::json document = next->toJson();
    // Skips the request when nothing differs. The exists test matters because stored is also an
    // empty object when there was no document.
    if (exists && document == stored) co_return;
    // If this throws, the local copy still shows the old document, which is what the server holds.
    auto write = client->setAccountData(type, document);
    co_await tasks_.run(std::move(write));
    // Every reader sees the new document before the server's own echo.
    auto apply = client->applySync(foldersAnswer(document));
    co_await tasks_.run(std::move(apply));
}

// ---- tags

QCoro::Task<void> Folders::putTag(std::shared_ptr<mx::Room> room, Tags& tags, QString tag, nlohmann::json content) {
    const QString me = core.me();
    auto put = mx::putRoomTag(client_->api(), me, room->id(), tag, content);
    co_await tasks_.run(std::move(put));
    // Changed only after the server accepted the tag, so the map handed to showTags matches the
    // server. The caller's map is held by reference and must live until this coroutine ends.
    tags[tag.toStdString()] = content.is_object() ? content : nlohmann::json::object();
}

QCoro::Task<void> Folders::dropTag(std::shared_ptr<mx::Room> room, Tags& tags, QString tag) {
    const QString me = core.me();
    auto drop = mx::deleteRoomTag(client_->api(), me, room->id(), tag);
    co_await tasks_.run(std::move(drop));
    // As in putTag, a failed request leaves the caller's map unchanged.
    tags.erase(tag.toStdString());
}

QCoro::Task<void> Folders::showTags(std::shared_ptr<mx::Room> room, Tags tags) {
    auto apply = client_->applySync(tagsAnswer(room->id(), tags));
    co_await tasks_.run(std::move(apply));
}

std::vector<std::shared_ptr<mx::Room>> Folders::pinnedBeside(const mx::Room& room) const {
    // Pins in the main list and in the archive are ordered separately, so only rooms on the same
    // side as this one count.
    const bool archived = isArchived(room);
    std::vector<std::shared_ptr<mx::Room>> out;
    for (const auto& other : client_->rooms()) {
        if (other.get() == &room || other->membership() != mx::Membership::join) continue;
        const nlohmann::json tags = tagsOf(*other);
        if (has(tags, kFavourite) && has(tags, kLowPriority) == archived) out.push_back(other);
    }
    return out;
}

QCoro::Task<void> Folders::setPinned(QString chatId, bool pinned) {
    auto action = [this, chatId, pinned]() { return pin(chatId, pinned); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Folders::pin(QString chatId, bool pinned) {
    auto room = client_->room(chatId);
    // A chat the client does not know is silently ignored; the caller sees success.
    if (!room) co_return;
    nlohmann::json tags = tagsOf(*room);
    if (!pinned) {
        if (!has(tags, kFavourite)) co_return;
        co_await dropTag(room, tags, kFavourite);
        co_await showTags(room, tags);
        co_return;
    }
    // The chat itself is not among the others, so pinning one that is already pinned moves it to
    // the top.
    const auto others = pinnedBeside(*room);
    std::vector<std::optional<double>> orders;
    for (const auto& other : others) orders.push_back(pinOrderOf(*other));
    if (const auto order = topPinOrder(orders)) {
        // Starts from the existing content, so that other keys in the tag survive and only the
        // order is replaced.
        nlohmann::json content = has(tags, kFavourite) ? tags[kFavourite.toStdString()] : nlohmann::json::object();
        content["order"] = *order;
        co_await putTag(room, tags, kFavourite, content);
        co_await showTags(room, tags);
        co_return;
    }
    // The orders came too close to 0: this chat first, then the others by order.
    std::vector<std::pair<std::optional<double>, QString>> sorted;
    for (const auto& other : others) sorted.emplace_back(pinOrderOf(*other), other->id());
    // Chats without an order go last and keep their relative sequence, thanks to the stable sort.
    // Orders 0.4, none and 0.1 become 0.1, 0.4 and none.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.first && b.first) return *a.first < *b.first;
        return a.first.has_value() && !b.first.has_value();
    });
    std::vector<QString> ids{chatId};
    // Runs parallel to ids, entry for entry. The chat's own order is given as none even if it has
    // one, because it belongs to its old place.
    std::vector<std::optional<double>> known{std::nullopt};
    for (const auto& [order, id] : sorted) {
        ids.push_back(id);
        known.push_back(order);
    }
    co_await writePinOrders(std::move(ids), std::move(known));
}

QCoro::Task<void> Folders::writePinOrders(std::vector<QString> chatIds, std::vector<std::optional<double>> known) {
    for (const auto& [id, order] : pinOrdersFor(chatIds, known)) {
        auto room = client_->room(id);
        if (!room) continue;
        // Read anew in each round, since a sync may have changed the tags while an earlier request
        // was awaited.
        nlohmann::json tags = tagsOf(*room);
        nlohmann::json content = has(tags, kFavourite) ? tags[kFavourite.toStdString()] : nlohmann::json::object();
        content["order"] = order;
        co_await putTag(room, tags, kFavourite, content);
        // Shown after each request, so a failure midway leaves the local copy with just the orders
        // the server has already taken.
        co_await showTags(room, tags);
    }
}

QCoro::Task<void> Folders::reorderPinned(std::vector<QString> chatIds) {
    auto action = [this, chatIds]() { return reorder(chatIds); };
    // No chat is named to the guard here, because the failure may concern any one of several.
    auto guarded = core.guard<void>(std::move(action));
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Folders::reorder(std::vector<QString> chatIds) {
    core.me();
    std::vector<QString> ids;
    std::vector<std::optional<double>> known;
    for (const auto& id : chatIds) {
        auto room = client_->room(id);
        // Unknown and unpinned chats are dropped, since writing an order would set the tag and so
        // pin them.
        if (!room || !has(tagsOf(*room), kFavourite)) continue;
        ids.push_back(id);
        known.push_back(pinOrderOf(*room));
    }
    co_await writePinOrders(std::move(ids), std::move(known));
}

QCoro::Task<void> Folders::setArchived(QString chatId, bool archived) {
    auto action = [this, chatId, archived]() { return archive(chatId, archived); };
    // The chat id lets the guard relate a refusal to this chat.
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Folders::archive(QString chatId, bool archived) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    nlohmann::json tags = tagsOf(*room);
    // Nothing is written when the state already fits, so archiving twice keeps the first archiving
    // time.
    if (has(tags, kLowPriority) == archived) co_return;
    if (archived) {
        nlohmann::json content = nlohmann::json::object();
        content[kArchivedAtKey] = newestTime(*room, core.clock().now());
        co_await putTag(room, tags, kLowPriority, content);
    } else {
        co_await dropTag(room, tags, kLowPriority);
    }
    // The pin order was chosen among the chats of the list being left, so it does not carry over.
    // This is a second request; the local copy changes once, after both have succeeded.
    if (has(tags, kFavourite)) co_await dropTag(room, tags, kFavourite);
    co_await showTags(room, tags);
}

} // namespace tolm::matrix_service
