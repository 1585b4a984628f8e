/*
 * Builds and keeps the list of chat rows from the client's rooms and tells listening feeds what
 * changed in it. Syncs and change reports mark rooms by id; refresh then starts or resumes a pass
 * that rebuilds the rows concerned, and buildList works them into the last list. A row nobody
 * marked stays as it was built, so a mark has to come before the refresh that should show it. Long
 * passes asked for by the feed pause and go on in later turns of the event loop. Member loads and
 * message look-ups that a row needs wait until the build ends and report back as a changed chat.
 */
#include "data/matrix/chat_list.h"

#include "base/async_errors.h"
#include "content/message_content.h"
#include "content/spoiler_text.h"
#include "data/bridges/bridge.h"
#include "data/bridges/bridge_room.h"
#include "data/identity.h"
#include "data/matrix/contacts.h"
#include "data/matrix/core.h"
#include "data/matrix/write_guard.h"
#include "data/matrix/incoming.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/names.h"
#include "data/matrix/push.h"
#include "data/matrix/room_helpers.h"
#include "data/matrix/send_queue.h"
#include "data/telegram/content_readers.h"
#include "base/completion.h"
#include "matrix_client/async.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/profile.h"
#include "matrix_client/room.h"
#include "matrix_client/search.h"
#include "matrix_client/sync_update.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

namespace tolm::matrix_service {

namespace {

const QString kCreate = mx::event_text::roomCreate;
const QString kMessage = mx::event_text::roomMessage;
const QString kSavedType = QStringLiteral("com.vantor.saved_messages");
const char* const kSavedKey = "com.vantor.saved";

// The creation content marks the room as a saved-messages chat.
bool savedFlagged(const mx::Room& room) { return room.creationFlag(kSavedKey); }

// A cancelled send is told from an ordinary deletion by the id of the redacting event alone. An
// event that is not redacted answers false before its redaction is read.
bool cancelledHere(const mx::Event& e) {
    if (!e.redacted()) return false;
    return mx::jsonText(e.redactedBecause(), "event_id").endsWith(QLatin1String("_cancel_send"));
}

// An edit the library still sends, or a send cancelled on this device.
bool offServer(const mx::Event& e) {
    // An edit that was sent is not off the server: lastMessage treats it apart, since its text may
    // still be the right one to show.
    if (e.relatesAs("m.replace") && !e.isSent()) return true;
    return cancelledHere(e);
}

// A null room counts as not joined, so callers can pass the result of a room look-up straight in.
bool isJoined(const mx::RoomPtr& room) {
    return room && room->membership() == mx::Membership::join;
}

} // namespace

// ---------------------------------------------------------------- shared state

namespace {

// One find-or-create of the saved-messages chat that every caller waits for.
struct SavedFlight {
    // Completes on success and on failure alike. Either id or error is set before that, so a
    // waiter checks error first and then reads id.
    Completion<void> done;
    QString id;
    std::exception_ptr error;
};

// Global account data rows read: push rules and contact names are compared
// with what each row was built with, m.direct and the saved-messages chat
// name the rooms that read them.
const QString kPushRules = mx::event_text::pushRules;

const QString kDirect = mx::event_text::direct;

// The room ids an m.direct content names.
std::vector<QString> directRooms(const mx::EventPtr& direct) {
    // The content maps a user to an array of room ids, and entries of another shape are skipped. A
    // room listed under two users comes out twice, which does no harm to callers that put the ids
    // into a set.
    std::vector<QString> out;
    if (!direct || !direct->content().is_object()) return out;
    for (const auto& rooms : direct->content()) {
        if (!rooms.is_array()) continue;
        for (const auto& id : rooms)
            if (id.is_string()) out.push_back(QString::fromStdString(id.get<std::string>()));
    }
    return out;
}

} // namespace

// Builds of at least this many rows are sliced; each slice takes this long
// on the UI thread at most (plus one row).
constexpr std::size_t kListSlicedRows = 500;
constexpr qint64 kListSliceMs = 2;

// The state of one build, kept in pass_ while it is paused between slices. The time, forums and
// saved id are taken once at its start, so rows built in different turns agree with each other;
// buildList gives the pass up when the forums or the saved id have moved on since.
struct ChatList::Pass {
    // The rooms whose rows to build, held while the build waits for its
    // next turn; the spaces among them are built after the rest (a forum
    // row reads its topics' rows).
    std::vector<mx::RoomPtr> rows;
    std::vector<mx::RoomPtr> spaces;
    // unchanged rooms whose rows only show a renamed person
    TextSet renamedOnly;
    // the next of rows, then of spaces, to build
    std::size_t next = 0;
    std::size_t nextSpace = 0;
    // One entry for each row that was rebuilt or taken off the list. An entry without a summary is
    // a row that went; was holds the position it had when it was listed, by which listedAt finds
    // its old place.
    std::vector<Changed> changed;
    std::optional<QString> savedId;
    QDateTime now;
    // now in ms since the epoch: a local time's ms read the time zone each time
    qint64 nowMs = 0;
    std::shared_ptr<const Forums> forums;
    // False when there is no earlier list or when rooms came or went. buildList may then not write
    // rows over in place and has to merge.
    bool orderKept = false;

    // Both cursors count: spaces grows while rows is walked, so the second half of the test means
    // something only once rows is used up.
    bool done() const { return next == rows.size() && nextSpace == spaces.size(); }
};

struct ChatList::Shared {
    // A new list with the one told before it and what changed.
    struct Told {
        std::shared_ptr<const Rows> before;
        std::shared_ptr<const Rows> after;
        // Points at a value local to refresh, so a listener must use it during the call and not
        // keep it. The before list is null when a first list is told.
        const RowChanges* changes = nullptr;
    };
    EventStream<Told> feed;
    // one tell on the next turn of the event loop, for reports made while a
    // build ran
    QTimer tellLater;
    Subscription syncFollow;
    Subscription changesFollow;
    // the one running find-or-create of the saved-messages chat
    std::shared_ptr<SavedFlight> savedSearch;
    // The last list and the one before it, writable: once nobody else holds
    // the older one it takes the next list. Assigning a list over one that
    // differs in a few rows only writes those rows, where a fresh copy would
    // touch every row's count (a cache miss each at 50,000 rows).
    std::shared_ptr<Rows> last;
    std::shared_ptr<Rows> spare;
    // The rows where last differs from spare when last was spare with a few
    // rows written over; none when last was made otherwise.
    std::optional<std::vector<std::size_t>> lastWrote;

    // Turns the two buffers round: with A as spare and B as last, A is handed out and becomes last
    // while B becomes spare. A use count of one shows that no feed still reads A; otherwise a new
    // list is made, because writing into A would change rows under a reader.
    std::shared_ptr<Rows> nextList() {
        auto out = std::exchange(spare, std::move(last));
        if (!out || out.use_count() != 1) out = std::make_shared<Rows>();
        last = out;
        return out;
    }

    // A list equal to current (the last list) but at the rows at, which take
    // rowAt(k). The free list two back needs only the rows the last step
    // wrote and these: at 50,000 rows a whole copy costs more than the rest.
    template <class RowAt>
    std::shared_ptr<Rows> written(const Rows& current, const std::vector<std::size_t>& at, RowAt rowAt) {
        // Has to be read before nextList, which moves the spare list away and replaces it.
        const bool reused = spare && spare.use_count() == 1;
        auto out = nextList();
        if (reused && lastWrote && out->size() == current.size()) {
            // Rows written again now are not copied first.
            std::vector<char> rewritten(current.size(), 0);
            // If the last step wrote rows 3 and 7 and this one writes 7 and 9, the list two back
            // differs from current at 3 and 7. Row 3 is copied from current, row 7 is skipped
            // here, and the loop below writes 7 and 9 anew.
            for (std::size_t i : at) rewritten[i] = 1;
            for (std::size_t i : *lastWrote)
                if (!rewritten[i]) (*out)[i] = current[i];
        } else {
            *out = current;
        }
        // rowAt takes the index into at, not the row's place in the list.
        for (std::size_t k = 0; k < at.size(); ++k) (*out)[at[k]] = rowAt(k);
        // The list before this step is now the spare one, and it differs from the new list in just
        // these rows. The next call relies on that.
        lastWrote = at;
        return out;
    }

    // Takes over a list that was ordered afresh. How it differs from the spare one is not known,
    // so lastWrote is emptied and the next written call copies the list whole.
    std::shared_ptr<Rows> whole(Rows rows) {
        auto out = nextList();
        *out = std::move(rows);
        lastWrote.reset();
        return out;
    }
};

namespace {

// A caller's own feed of the shared list. It remembers the list it last took, so a change set can
// be passed on when it starts from that same list.
struct ChatsFeed final : ChatList::RowsFeed {
    ChatsFeed() : ChatList::RowsFeed(chatRowKey) {}
    Subscription forward;
    // The shared list this feed last took.
    std::shared_ptr<const ChatList::Rows> base;
};

} // namespace

ChatList::ChatList(Core& shared, std::shared_ptr<mx::Client> client, Push& push, Incoming& incoming)
    : Part(shared, std::move(client)), shared_(std::make_unique<Shared>()), push_(push), incoming_(incoming) {
    // Single shot with no delay: several starts within one turn of the event loop end in one
    // tellChats.
    shared_->tellLater.setSingleShot(true);
    shared_->tellLater.setInterval(0);
    QObject::connect(&shared_->tellLater, &QTimer::timeout, [this] { tellChats(); });
}

ChatList::~ChatList() = default;

// ---------------------------------------------------------------- the feed

std::shared_ptr<ChatRowsFeed> ChatList::watchChats() {
    return watchChatRows();
}

// Seeds the new feed with the current list before it listens, so its first value does not wait for
// a change. Before the chats are known the feed stays without a value and gets the whole list with
// a later tell.
std::shared_ptr<ChatList::RowsFeed> ChatList::watchChatRows() {
    auto out = std::make_shared<ChatsFeed>();
    if (core.loginRun().chatsKnown() && !feedClosed_) {
        out->base = chats();
        out->emit(*out->base);
    }
    // The shared stream holds the listener below. A strong pointer there would keep a feed alive
    // that no caller uses any more.
    std::weak_ptr<ChatsFeed> weak = out;
    auto inner = std::make_shared<Subscription>(shared_->feed.listen([weak](const Shared::Told& told) {
        auto f = weak.lock();
        if (!f) return;
        const auto base = std::exchange(f->base, told.after);
        // A new listener may get the list it was seeded with once more.
        if (base == told.after) return;
        // The change set describes the step from told.before to told.after, so it fits only a feed
        // that stands at told.before. Any other feed gets the whole list, unless its value already
        // equals it.
        if (f->value() && base == told.before) {
            if (!told.changes->empty()) f->emit(*told.after, *told.changes);
        } else if (!f->value() || !(*f->value() == *told.after)) {
            f->emit(*told.after);
        }
    }));
    // The feed may outlive the service.
    out->forward = Subscription([inner, token = core.tasks().token(), this] {
        // The listener goes first, so that this feed no longer counts when unfollowWhenAlone asks
        // whether anyone still listens.
        inner->cancel();
        // The token is checked before this is used, because after a cancellation the list may
        // already be gone.
        if (!token.cancelled()) unfollowWhenAlone();
    });
    follow();
    return out;
}

// Can be called for each new feed: the active checks keep a second subscription from being made,
// which would refresh twice per sync. Once the feed is closed nothing is followed again.
void ChatList::follow() {
    if (feedClosed_) return;
    if (!shared_->syncFollow.active())
        shared_->syncFollow = client_->syncs().listen([this](const mx::SyncUpdatePtr&) { tellChats(); });
    if (!shared_->changesFollow.active())
        shared_->changesFollow =
            core.chatsChanged().stream().listen([this](const std::optional<QString>&) { tellChats(); });
}

// Without listeners no sync sets off a build. Marks made meanwhile stay and are built by the next
// refresh, for example when chats() is called.
void ChatList::unfollowWhenAlone() {
    if (shared_->feed.hasListeners()) return;
    shared_->syncFollow.cancel();
    shared_->changesFollow.cancel();
}

bool ChatList::tellable() const {
    return core.loginRun().chatsKnown() && !feedClosed_ && shared_->feed.hasListeners();
}

void ChatList::tellChats() {
    if (tellable()) refresh(true);
}

std::shared_ptr<const ChatList::Rows> ChatList::chats() {
    // A reader wants the current list now: a build under way is finished.
    refresh(false);
    return lastChats_ ? lastChats_ : std::make_shared<const Rows>();
}

// Runs one step of the build and tells the feed the result. A paused pass has no list to tell yet
// and is resumed by the timer. With sliced false, a pass that an earlier call began in slices is
// run to its end.
void ChatList::refresh(bool sliced) {
    if (building_) {
        // Asked by something a build set off: its marks are built next turn.
        shared_->tellLater.start();
        return;
    }
    // buildList leaves the pointer alone when it has no changes to report, so comparing the two
    // pointers afterwards tells whether there is something new to send.
    const auto before = lastChats_;
    std::optional<RowChanges> built;
    const bool resumed = pass_ != nullptr;
    {
        building_ = true;
        auto done = qScopeGuard([this] { building_ = false; });
        built = buildList(sliced);
    }
    if (!built) {
        // The rest of the rows next turn; the list goes out once all are built.
        for (auto& job : std::exchange(sideJobs_, {})) job();
        shared_->tellLater.start();
        return;
    }
    const RowChanges& changes = *built;
    // Marks made while a sliced build waited are built next.
    if (resumed && (allMarked_ || !marked_.empty() || !renamed_.empty() || roomsMoved_)) shared_->tellLater.start();
    if (tellable()) {
        if (lastChats_ != before) tell(before, changes);
        // The first list once the chats are known, even when no row changed.
        else if (lastChats_ != lastTold_) tell(nullptr, RowChanges::everything(lastChats_->size()));
    }
    // The queue is emptied before its jobs run, as a job may set off another build that queues
    // jobs of its own. They come after the telling, so what they report later applies to a list
    // that is already out.
    for (auto& job : std::exchange(sideJobs_, {})) job();
}

void ChatList::tell(std::shared_ptr<const Rows> before, const RowChanges& changes) {
    // Lets refresh notice a list that was built while nobody could be told, such as one read
    // through chats() before the chats were known. That list then goes out whole, with no list
    // before it.
    lastTold_ = lastChats_;
    shared_->feed.emit(Shared::Told{std::move(before), lastChats_, &changes});
}

// A job may start a task or report a change, and a build in progress holds references into rows_
// and half-filled readings. Outside a build there is nothing to protect and the job runs at once.
void ChatList::startAfterBuild(std::function<void()> job) {
    if (building_) sideJobs_.push_back(std::move(job));
    else job();
}

// Ends the telling for good: feedClosed_ stops follow and tellable from then on. chats() still
// builds and returns the list.
void ChatList::closeChatsFeed() {
    feedClosed_ = true;
    shared_->syncFollow.cancel();
    shared_->changesFollow.cancel();
}

// Drops what was worked out for one login while the rows themselves stay until they are rebuilt.
void ChatList::forgetLogin() {
    // A pass takes its marks at the start, so dropping it half way loses which rows were still
    // due. Marking everything and ordering the list whole makes up for that.
    if (pass_) {
        pass_.reset();
        allMarked_ = true;
        orderWhole_ = true;
    }
    standIns_.clear();
    readings_.clear();
    // Readings hold answers that depend on the login, such as whether a message is the user's own,
    // and would otherwise be reused for as long as the event stays the same.
    for (auto& [id, row] : rows_) row.readings = {};
    mutedUnread_.clear();
    logins_.clear();
    // These rooms were hidden because their bridge login had ended. With logins_ empty they may
    // show again, and having no row in rows_ they need a mark to be built.
    for (const auto& id : ofEndedLogins_) mark(id);
    ofEndedLogins_.clear();
}

// ---------------------------------------------------------------- the bridges' logins

void ChatList::noteBridgeStatus(ChatNetwork network, const BridgeStatus& status) {
    // A bridge that cannot be reached or whose logins were not read says nothing about which
    // logins exist. Taking that as an empty list would hide each row of the network that has a
    // receiver.
    if (network == ChatNetwork::vantor || !status.reachable || status.loginsUnread) return;
    TextSet ids;
    for (const BridgeLogin& login : status.logins) ids.insert(login.id);
    KnownLogins& known = logins_[network];
    // A full listing replaces the single reports of ended logins. If A and B were listed and the
    // status now names only A, the network is marked, and the rows received by B leave the list
    // when they are built.
    if (known.listed == ids && known.ended.empty()) return;
    known.listed = std::move(ids);
    known.ended.clear();
    markNetwork(network);
}

// Takes one login's link or end. The ended set is kept even when no full listing is known yet, and
// then it alone decides in ofEndedLogin; a listing that is known is kept in step.
void ChatList::noteLogin(ChatNetwork network, const QString& loginId, bool linked) {
    if (network == ChatNetwork::vantor || loginId.isEmpty()) return;
    KnownLogins& known = logins_[network];
    bool changed = false;
    if (linked) {
        changed = known.ended.erase(loginId) > 0;
        // The insert stands before the or, so that it runs even when changed is already true.
        if (known.listed) changed = known.listed->insert(loginId).second || changed;
    } else {
        changed = known.ended.insert(loginId).second;
        if (known.listed) changed = known.listed->erase(loginId) > 0 || changed;
    }
    if (changed) markNetwork(network);
}

// With a full listing a login missing from it counts as ended; without one, just the logins
// reported as ended do. A row without a receiver is never hidden by this.
bool ChatList::ofEndedLogin(const ChatSummary& row) const {
    if (row.network == ChatNetwork::vantor || !row.receiver || row.receiver->isEmpty()) return false;
    auto known = logins_.find(row.network);
    if (known == logins_.end()) return false;
    const KnownLogins& logins = known->second;
    return logins.listed ? logins.listed->count(*row.receiver) == 0 : logins.ended.count(*row.receiver) > 0;
}

void ChatList::markNetwork(ChatNetwork network) {
    for (const auto& [id, row] : rows_)
        if (row.summary && row.summary->network == network) mark(id);
    // Rooms hidden for an ended login have no row, so the loop over rows_ misses them. Marking
    // them here is what brings them back once the login is linked again.
    for (const auto& id : ofEndedLogins_) mark(id);
    tellChats();
}

// ---------------------------------------------------------------- what changed

void ChatList::mark(const QString& id) {
    if (!allMarked_) marked_.insert(id);
}

// No id means that every row may be stale; the collected ids are then covered and dropped.
void ChatList::noteChanged(const std::optional<QString>& chatId) {
    if (!chatId) {
        allMarked_ = true;
        marked_.clear();
        renamed_.clear();
        return;
    }
    mark(*chatId);
}

// Walks both sorted maps side by side and collects the users that left, came or changed. With a
// and b before, and b under another name and c after, all three are collected. The rows that show
// them go to renamed_ and not to marked_, since mostly a name has to be redone there and not the
// whole row.
void ChatList::markNamesChanged(const std::map<QString, ContactName>& before,
                                const std::map<QString, ContactName>& after) {
    TextSet changed;
    auto a = before.begin();
    auto b = after.begin();
    while (a != before.end() || b != after.end()) {
        if (b == after.end() || (a != before.end() && a->first < b->first)) {
            changed.insert(a->first);
            ++a;
        } else if (a == before.end() || b->first < a->first) {
            changed.insert(b->first);
            ++b;
        } else {
            if (!(a->second == b->second)) changed.insert(a->first);
            ++a;
            ++b;
        }
    }
    if (allMarked_) return;
    for (const auto& user : changed)
        if (auto showing = rowsShowing_.find(user); showing != rowsShowing_.end())
            renamed_.insert(showing->second.begin(), showing->second.end());
}

void ChatList::noteNamesShown(const QString& id, std::vector<QString> names) {
    auto row = rows_.find(id);
    noteNamesShown(id, row != rows_.end() ? &row->second : nullptr, std::move(names));
}

// Keeps rowsShowing_, which leads from a user to the rooms showing that user, in step with the
// names kept in the row. Going from a and b to b and c takes the room out under a, adds it under c
// and leaves b alone. Both lists are sorted and free of duplicates, which the binary searches
// need.
void ChatList::noteNamesShown(const QString& id, Row* row, std::vector<QString> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    static const std::vector<QString> none;
    const std::vector<QString>& before = row ? row->names : none;
    if (before == names) return;
    for (const auto& user : before)
        if (!std::binary_search(names.begin(), names.end(), user)) {
            auto showing = rowsShowing_.find(user);
            if (showing == rowsShowing_.end()) continue;
            showing->second.erase(id);
            if (showing->second.empty()) rowsShowing_.erase(showing);
        }
    for (const auto& user : names)
        if (!std::binary_search(before.begin(), before.end(), user)) rowsShowing_[user].insert(id);
    if (row) {
        names.shrink_to_fit();
        row->names = std::move(names);
    }
}

// Compares each row's rule mute as it was built with the one that holds now, so a change of push
// rules rebuilds only the rows whose mute it touched.
void ChatList::markRuleMutesChanged() {
    for (const auto& [id, row] : rows_)
        if (auto room = client_->room(id); room && push_.ruleMuted(*room) != row.ruleMuted) mark(id);
}

void ChatList::noteRoomsMoved() {
    roomsMoved_ = true;
}

void ChatList::noteSync(const mx::SyncUpdate& update) {
    for (const auto& event : update.accountData) {
        if (!event) continue;
        // Just noted here. startPass compares the rows with the new rules, once for however many
        // syncs came in between.
        if (event->type() == kPushRules) rulesChanged_ = true;
        if (event->type() != kDirect) continue;
        // Only the rows of the rooms named before or now read it.
        const auto before = std::exchange(direct_, event);
        // Without an earlier content it is not known which rooms were read as direct, so all rows
        // are marked.
        if (!before) noteChanged(std::nullopt);
        for (const auto& id : directRooms(before)) mark(id);
        for (const auto& id : directRooms(event)) mark(id);
    }
    // Invited and left rooms are marked too: building such a room finds that it is not joined and
    // takes its row off the list.
    for (const auto* list : {&update.join, &update.invite, &update.leave})
        for (const auto& room : *list) mark(room.roomId);
    // A room new to the client shows in its count.
    if (!update.leave.empty() || !update.invite.empty()) roomsMoved_ = true;
}

// ---------------------------------------------------------------- the list

std::optional<RowChanges> ChatList::buildList(bool sliced) {
    // A paused pass goes on only while the rooms, the forums and the saved chat are those it began
    // with. Otherwise its later rows would be built against another state than its earlier ones.
    if (pass_ && (roomsMoved_ || core.forums() != pass_->forums || builtRooms_ != client_->rooms().size()
                  || savedId() != pass_->savedId)) {
        // Rooms came or went while the pass waited: its rows left are marked
        // again and the list is ordered whole next.
        for (std::size_t k = pass_->next; k < pass_->rows.size(); ++k) marked_.insert(pass_->rows[k]->id());
        for (std::size_t k = pass_->nextSpace; k < pass_->spaces.size(); ++k) marked_.insert(pass_->spaces[k]->id());
        // Rows built before the stop are already in rows_ but not in the last list. They are
        // marked with the rest, and ordering whole reads rows_ itself, so a row that was removed
        // also leaves the list.
        for (const auto& c : pass_->changed) marked_.insert(c.id);
        pass_.reset();
        orderWhole_ = true;
    }
    if (!pass_) startPass();
    // No value means the pass paused: pass_ stays for the next call and the last list is left
    // untouched.
    if (!buildPass(sliced)) return std::nullopt;
    const std::vector<Changed> changed = std::move(pass_->changed);
    const bool whole = std::exchange(orderWhole_, false) || !lastChats_;
    bool orderKept = pass_->orderKept && !whole;
    pass_.reset();
    if (whole) return orderAll();
    // Where each changed row stood.
    std::vector<std::size_t> was(changed.size(), SIZE_MAX);
    // SIZE_MAX stands for a row that is not in the last list. The places have to be looked up now,
    // while lastChats_ and listPositions_ still describe that list.
    for (std::size_t k = 0; k < changed.size(); ++k)
        if (changed[k].was)
            if (auto at = listedAt(changed[k].id, *changed[k].was)) was[k] = *at;
    if (orderKept) {
        // The same chats listed with the same pins keep their places.
        // Each room is built once a pass: its row stands as the build left it.
        std::vector<std::size_t> at;
        at.reserve(changed.size());
        for (std::size_t k = 0; k < changed.size(); ++k) {
            const Changed& c = changed[k];
            // A row that was not listed, was removed, moved in the store or changed its pin needs
            // another place, and one such row is enough to send the whole change through the merge
            // below.
            if (was[k] == SIZE_MAX || !c.summary || c.position != listPositions_[was[k]]
                || c.summary->isPinned != (*lastChats_)[was[k]]->isPinned) {
                orderKept = false;
                break;
            }
            at.push_back(was[k]);
        }
        if (orderKept) {
            if (at.empty()) return RowChanges{};
            // When orderKept held to the end, each changed entry added one place, so index k means
            // the same entry in at and in changed. The positions stay as they are.
            lastChats_ = shared_->written(*lastChats_, at, [&](std::size_t k) { return changed[k].summary; });
            return RowChanges::updatedAt(std::move(at));
        }
    }
    // Pinned rows first, each part in the store's order: the rows that stay
    // keep theirs, and the changed rows still listed go in among them.
    const Rows& before = *lastChats_;
    // Changed rows are first taken out of their old places, even those that stay listed; they come
    // back through coming, at the place their present pin and position give them.
    std::vector<char> leaving(before.size(), 0);
    for (std::size_t i : was)
        if (i != SIZE_MAX) leaving[i] = 1;
    struct Coming {
        bool pinned;
        qint64 position;
        ChatSummaryPtr summary;
        std::size_t was;
    };
    std::vector<Coming> coming;
    // A room made anew is named twice: its old row left, its new one comes.
    TextMap<std::size_t> comingAt;
    for (std::size_t k = 0; k < changed.size(); ++k) {
        // The row is read from rows_ and not from the entry, because a removed and rebuilt room
        // has an entry without a summary as well. An id with no row left has gone for good.
        auto row = rows_.find(changed[k].id);
        if (row == rows_.end()) continue;
        const bool sameRoom = was[k] != SIZE_MAX && listPositions_[was[k]] == row->second.position;
        if (auto seen = comingAt.find(changed[k].id); seen != comingAt.end()) {
            // Take a room that stood at position 10 and is held anew at 42. Its first entry finds
            // the old place, but 10 is not 42, so was stays SIZE_MAX; its second entry had no row
            // before and changes nothing. The room is thus told as one row gone and one new.
            if (sameRoom) coming[seen->second].was = was[k];
            continue;
        }
        comingAt.emplace(changed[k].id, coming.size());
        coming.push_back({row->second.summary->isPinned, row->second.position, row->second.summary,
                          sameRoom ? was[k] : SIZE_MAX});
    }
    // The order of the whole list: pinned before the others, then by position in the store. Both
    // inputs of the merge have to be sorted by it.
    const auto first = [](bool pinnedA, qint64 a, bool pinnedB, qint64 b) {
        return pinnedA != pinnedB ? pinnedA : a < b;
    };
    std::sort(coming.begin(), coming.end(),
              [&](const Coming& a, const Coming& b) { return first(a.pinned, a.position, b.pinned, b.position); });
    Rows ordered;
    std::vector<qint64> positions;
    std::vector<std::size_t> placeOf;
    const std::size_t size = before.size() - static_cast<std::size_t>(std::count(leaving.begin(), leaving.end(), 1)) + coming.size();
    ordered.reserve(size);
    positions.reserve(size);
    placeOf.reserve(size);
    std::size_t i = 0, c = 0;
    // Merges the rows that stay with the changed ones. With unpinned rows at positions 1, 3 and 5
    // and the one at 3 now pinned, it is taken from coming first, then 1 and 5 follow; placeOf
    // becomes 1, 0, 2, the old index of each new row.
    while (i < before.size() || c < coming.size()) {
        if (i < before.size() && leaving[i]) {
            ++i;
            continue;
        }
        // With coming used up, i is still inside before: the loop condition held and the leaving
        // rows were stepped over above.
        const bool takeOld = c == coming.size()
                             || (i < before.size()
                                 && first(before[i]->isPinned, listPositions_[i], coming[c].pinned, coming[c].position));
        if (takeOld) {
            ordered.push_back(before[i]);
            positions.push_back(listPositions_[i]);
            placeOf.push_back(i++);
        } else {
            ordered.push_back(coming[c].summary);
            positions.push_back(coming[c].position);
            placeOf.push_back(coming[c++].was);
        }
    }
    RowChanges changes = changesFromPlaces(before, ordered, placeOf);
    if (changes.empty()) return RowChanges{};
    lastChats_ = shared_->whole(std::move(ordered));
    // The positions run parallel to the list, index for index, so both are replaced together.
    // listedAt searches the one to find a place in the other.
    listPositions_ = std::move(positions);
    return changes;
}

// Orders the list from scratch out of rows_, for the first list and after a pass was given up. It
// takes the rooms in the client's order and relies on that being the order of their positions, as
// listedAt searches the result by halves.
RowChanges ChatList::orderAll() {
    Rows ordered;
    std::vector<qint64> positions;
    const auto& rooms = client_->rooms();
    std::vector<const Row*> listed;
    listed.reserve(rooms.size());
    for (const auto& room : rooms)
        if (auto row = rows_.find(room->id()); row != rows_.end()) listed.push_back(&row->second);
    ordered.reserve(listed.size());
    positions.reserve(listed.size());
    for (const bool pinned : {true, false})
        for (const Row* row : listed) {
            if (row->summary->isPinned != pinned) continue;
            ordered.push_back(row->summary);
            positions.push_back(row->position);
        }
    RowChanges changes = lastChats_ ? diffRows(*lastChats_, ordered, chatRowKey) : RowChanges::everything(ordered.size());
    // The first list is stored even when it is empty; a later one with no difference keeps the old
    // pointer, so refresh sees nothing to tell.
    if (lastChats_ && changes.empty()) return RowChanges{};
    lastChats_ = shared_->whole(std::move(ordered));
    listPositions_ = std::move(positions);
    return changes;
}

std::optional<std::size_t> ChatList::listedAt(const QString& id, qint64 position) const {
    if (!lastChats_) return std::nullopt;
    const Rows& list = *lastChats_;
    // Two runs in the store's order: the pinned rows, then the others.
    const auto pinnedEnd = static_cast<std::size_t>(
        std::partition_point(list.begin(), list.end(), [](const ChatSummaryPtr& r) { return r->isPinned; }) - list.begin());
    // The positions are sorted within each run but not across both. With pinned rows at 4 and 9
    // and others at 1 and 6, a search for 6 stops at 9 in the first run, goes on, and finds index
    // 3 in the second. The id is compared too, as the position could by now belong to another row.
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, pinnedEnd}, {pinnedEnd, list.size()}}) {
        const auto begin = listPositions_.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = listPositions_.begin() + static_cast<std::ptrdiff_t>(to);
        const auto it = std::lower_bound(begin, end, position);
        if (it == end || *it != position) continue;
        const auto at = static_cast<std::size_t>(it - listPositions_.begin());
        if (list[at]->id == id) return at;
    }
    return std::nullopt;
}

void ChatList::drop(const QString& id) {
    // Has to come before the row is erased: the names to take out of rowsShowing_ are read from
    // the row.
    noteNamesShown(id, {});
    rows_.erase(id);
    readings_.erase(id);
    timedMutes_.erase(id);
    withTimeline_.erase(id);
    ofEndedLogins_.erase(id);
}

void ChatList::noteRoomsCameOrWent(const std::shared_ptr<const Forums>& forums, std::vector<Changed>& changed) {
    // Rows of rooms the client no longer holds, or holds anew, go.
    std::vector<std::pair<QString, qint64>> gone;
    for (const auto& [id, row] : rows_)
        if (auto room = client_->room(id); !room || room->position() != row.position) gone.emplace_back(id, row.position);
    // The ids were copied out first, because drop erases from rows_, which could not be done while
    // looping over it.
    for (const auto& [id, position] : gone) {
        drop(id);
        // The old position lets buildList find the place the row leaves. The mark has a room that
        // the client holds anew built again in the same pass.
        changed.push_back({id, position});
        mark(id);
    }
    // Rooms without a row are built: new rooms, and the rooms not listed.
    for (const auto& room : client_->rooms())
        if (!rows_.count(room->id())) mark(room->id());
    // A room that joins or leaves a forum changes its row and its space's.
    if (builtForums_ != forums)
        for (const Forums* known : {builtForums_.get(), forums.get()}) {
            // The first build knows no earlier forums. Walking the old ones as well as the new
            // marks a topic that has left and the space it left.
            if (!known) continue;
            for (const auto& [topic, space] : known->forumOfTopic) {
                mark(topic);
                mark(space->id());
            }
            for (const auto& [channel, space] : known->spaceByChannel) mark(space->id());
        }
    builtForums_ = forums;
    builtRooms_ = client_->rooms().size();
    roomsMoved_ = false;
}

// Turns all that was noted since the last pass into the rooms to build. The checks that add marks
// come before the marks are collected and cleared; a mark added after that would wait for the next
// pass.
void ChatList::startPass() {
    auto pass = std::make_unique<Pass>();
    pass->now = core.clock().now();
    pass->nowMs = pass->now.toMSecsSinceEpoch();
    pass->orderKept = lastChats_ != nullptr;
    const auto saved = savedId();
    if (saved != lastSavedId_) {
        // Only the chats it named before and names now read it.
        if (lastSavedId_) mark(*lastSavedId_);
        if (saved) mark(*saved);
        lastSavedId_ = saved;
    }
    pass->savedId = saved;
    pass->forums = core.forums();
    if (roomsMoved_ || pass->forums != builtForums_ || builtRooms_ != client_->rooms().size()) {
        noteRoomsCameOrWent(pass->forums, pass->changed);
        // Rows that go or come shift the others, so the in-place path is ruled out.
        pass->orderKept = false;
    }
    const Forums& forums = *pass->forums;
    const QDateTime& now = pass->now;
    // An opened or closed timeline and a timed mute that ran out change
    // their rows without a report.
    for (const auto& [id, open] : core.timelines()) {
        auto seen = withTimeline_.find(id);
        // Compares the timeline object and not just whether one is open: a timeline closed and
        // opened again between two passes is another object.
        if (open && (seen == withTimeline_.end() || seen->second.lock() != open)) mark(id);
    }
    for (const auto& [id, seen] : withTimeline_)
        if (!core.timelines().of(id)) mark(id);
    for (const auto& id : timedMutes_) {
        auto row = rows_.find(id);
        // A mute until 12:00 no longer counts in a pass at 12:00 sharp, as the end has to lie
        // after now.
        if (row == rows_.end() || !row->second.summary->mutedUntil || !(*row->second.summary->mutedUntil > now))
            mark(id);
    }
    auto names = core.names().contactNamesShared();
    if (names != names_) {
        // Without earlier names there is nothing to compare; the rows were not built from another
        // set.
        if (!allMarked_ && names_) markNamesChanged(*names_, *names);
        names_ = std::move(names);
    }
    // The exchange stands first so that the flag is cleared even when all rows are marked and no
    // comparison is needed.
    if (std::exchange(rulesChanged_, false) && !allMarked_) markRuleMutesChanged();
    std::vector<mx::RoomPtr> dirty;
    if (allMarked_) {
        // Remembers the content the rows are about to be built with, so noteSync can later mark
        // the rooms it names.
        direct_ = client_->accountData(kDirect);
        dirty = client_->rooms();
    } else {
        dirty.reserve(marked_.size() + renamed_.size());
        for (const auto& id : marked_)
            if (auto room = client_->room(id)) dirty.push_back(std::move(room));
        for (const auto& id : renamed_)
            if (!marked_.count(id))
                if (auto room = client_->room(id)) {
                    dirty.push_back(std::move(room));
                    pass->renamedOnly.insert(id);
                }
        // A forum row sums up its topics.
        for (std::size_t n = dirty.size(), k = 0; k < n; ++k)
            if (auto space = forums.forumOf(dirty[k]->id())) dirty.push_back(std::move(space));
        // In the store's order, each room once.
        std::sort(dirty.begin(), dirty.end(),
                  [](const mx::RoomPtr& a, const mx::RoomPtr& b) { return a->position() < b->position(); });
        dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    }
    // The marks are cleared once their rooms are taken. A mark made from here on belongs to the
    // next pass.
    allMarked_ = false;
    marked_.clear();
    renamed_.clear();
    pass->rows = std::move(dirty);
    pass_ = std::move(pass);
}

bool ChatList::buildPass(bool sliced) {
    Pass& p = *pass_;
    // Forum titles are kept for one slice at most, because a contact or a space may be renamed
    // before the next one runs.
    forumTitles_.clear();
    auto titlesDone = qScopeGuard([this] { forumTitles_.clear(); });
    const bool mayPause = sliced && p.rows.size() >= kListSlicedRows;
    QElapsedTimer slice;
    slice.start();
    while (!p.done()) {
        if (p.next < p.rows.size()) {
            // The cursor moves on before the row is built, so done() already counts this row when
            // the pause is decided.
            const mx::RoomPtr& room = p.rows[p.next++];
            if (room->isSpace()) {
                p.spaces.push_back(room);
                continue;
            }
            build(*room, *p.forums, p.savedId, p.now, p.nowMs, false, p.renamedOnly.count(room->id()) > 0, p.changed);
        } else {
            build(*p.spaces[p.nextSpace++], *p.forums, p.savedId, p.now, p.nowMs, true, false, p.changed);
        }
        if (mayPause && !p.done() && slice.elapsed() >= kListSliceMs) return false;
    }
    return true;
}

// Brings one room's row up to date and adds what happened to it to changed. It tries the short way
// for a renamed person first, then decides whether the room is listed at all, and then makes the
// summary and notes what later passes compare with: names, rule mute, timed mute and open
// timeline.
bool ChatList::build(const mx::Room& room, const Forums& forums, const std::optional<QString>& savedId,
                     const QDateTime& now, qint64 nowMs, bool space, bool renamedOnly, std::vector<Changed>& changed) {
    const QString& id = room.id();
    auto kept = rows_.find(id);
    // A row of a room made anew was dropped when rooms came or went.
    const bool listed = kept != rows_.end();
    const ChatSummaryPtr old = listed ? kept->second.summary : nullptr;
    const std::optional<qint64> was = listed ? std::optional<qint64>(kept->second.position) : std::nullopt;
    // renamed may decline, and the full build below then takes over.
    if (renamedOnly && !space && old)
        if (auto fresh = renamed(room, kept->second, forums)) {
            kept->second.summary = fresh;
            changed.push_back({id, was, fresh, kept->second.position});
            return true;
        }
    timedMutes_.erase(id);
    if (auto open = core.timelines().of(id))
        withTimeline_[id] = open;
    else
        withTimeline_.erase(id);
    // Takes the room off the list. A room that had no row adds no change, so rooms that are never
    // listed can be built again and again without a word to the feed.
    auto unlist = [&] {
        noteNamesShown(id, {});
        rows_.erase(id);
        readings_.erase(id);
        if (old) changed.push_back({id, was});
        return old != nullptr;
    };
    if (room.membership() != mx::Membership::join || strayCopy(room, savedId)) return unlist();
    ChatSummaryPtr fresh;
    Rows topics;
    // what a row not listed yet reads, kept in its row once made
    RoomReadings newReadings;
    std::optional<Row::Portal> newPortal;
    RoomReadings* readings = nullptr;
    std::vector<QString> names;
    // While this is set, the names a row asks for are gathered in names, which later tells whose
    // renaming concerns the row. The guard ends it on the early returns and on an exception.
    core.names().noteAskedInto(&names);
    auto asked = qScopeGuard([this] { core.names().noteAskedInto(nullptr); });
    if (space) {
        if (!forums.knowsSpace(id)) return unlist();
        for (const auto& topic : forums.topicsOf(id)) {
            // Ordinary rooms are built before spaces, so the rows found here are up to date. A
            // topic that has no row gets a summary made just for this sum.
            auto topicRow = rows_.find(topic->id());
            if (topicRow != rows_.end() && topicRow->second.summary) {
                topics.push_back(topicRow->second.summary);
            } else {
                ++mapped_;
                topics.push_back(summary(*topic, savedId, &room, now, nowMs));
            }
        }
        ++mapped_;
        fresh = forumSummary(room, topics, now);
    } else {
        ++mapped_;
        auto& portal = listed ? kept->second.portal : newPortal;
        // A listed row's readings are filled in place; for a new row they are gathered aside, as
        // the room may still turn out not to be listed.
        readings = listed ? &kept->second.readings : &newReadings;
        fresh = summary(room, portalOf(room, portal), readings, savedId, forums.forumOf(id).get(), now, nowMs);
    }
    asked.dismiss();
    core.names().noteAskedInto(nullptr);
    if (ofEndedLogin(*fresh)) {
        // Remembered by id, since the room has no row from here on, so that a change of logins can
        // have it built again.
        ofEndedLogins_.insert(id);
        return unlist();
    }
    ofEndedLogins_.erase(id);
    if (fresh->mutedUntil) timedMutes_.insert(id);
    // A row kept is reused as it stands: no second look-up.
    Row& row = listed ? kept->second : rows_[id];
    if (!listed) {
        row.readings = std::move(newReadings);
        row.portal = std::move(newPortal);
        // The readings were moved into the row, so the pointer has to follow: the event behind the
        // last message is read through it below. It stays null for a forum row.
        readings = readings ? &row.readings : nullptr;
    }
    row.summary = fresh;
    row.position = room.position();
    noteNamesShown(id, &row, std::move(names));
    row.ruleMuted = push_.ruleMuted(room);
    // renamed finds the sender of the last message through this event, without reading the message
    // again.
    row.shownEvent = nullptr;
    if (readings && fresh->lastMessage && readings->last) row.shownEvent = readings->last->event;
    if (fresh != old) changed.push_back({id, was, fresh, row.position});
    return fresh != old;
}

// Makes a row again of which only names can have changed: it copies the old one and redoes title,
// sender and forum title. It answers null when the row holds names it cannot redo here, which are
// those of people typing and those inside a service line.
ChatSummaryPtr ChatList::renamed(const mx::Room& room, const Row& row, const Forums& forums) {
    const ChatSummary& old = *row.summary;
    if (!old.typing.empty()) return nullptr;
    if (old.lastMessage && (old.lastMessage->kind == MessageKind::telegramService || !row.shownEvent)) return nullptr;
    Names& names = core.names();
    std::vector<QString> asked;
    names.noteAskedInto(&asked);
    auto done = qScopeGuard([&] { names.noteAskedInto(nullptr); });
    auto s = std::make_shared<ChatSummary>(old);
    // A portal adds nothing to the title: with a partner known it is not
    // read, and a direct portal without one has none to give.
    s->title = names.titleOf(room, s->partnerId, std::nullopt);
    if (s->lastMessage)
        s->lastMessage->senderName = names.nameOf(room.memberOrFallback(row.shownEvent->senderId()), room);
    if (s->forumId)
        if (auto forum = forums.forumOf(room.id())) s->forumTitle = forumTitle(*forum);
    done.dismiss();
    names.noteAskedInto(nullptr);
    ++mapped_;
    noteNamesShown(room.id(), std::move(asked));
    return s;
}

// A saved-messages room the user created that is not the one in use, as is left when two devices
// each made one. The check of the creator keeps a flagged room made by someone else on the list.
bool ChatList::strayCopy(const mx::Room& room, const std::optional<QString>& savedId) const {
    if (savedId && room.id() == *savedId) return false;
    const mx::EventPtr& create = room.createEvent();
    return create && create->senderId() == client_->userId() && savedFlagged(room);
}

// ---------------------------------------------------------------- summaries

ChatSummaryPtr ChatList::summary(const mx::Room& room, const std::optional<QString>& savedId,
                                 const mx::Room* forum, const QDateTime& now, qint64 nowMs) {
    // Without a row there are no readings to pass on, so the callees keep theirs in the maps by
    // room id.
    return summary(room, core.bridgeRoom(room), nullptr, savedId, forum, now, nowMs);
}

std::optional<BridgeRoom> ChatList::portalOf(const mx::Room& room, std::optional<Row::Portal>& kept) const {
    // The same state as the reading was made with: nothing it read changed.
    if (kept && kept->stateVersion == room.stateVersion()) return kept->bridge;
    const mx::EventPtr& create = room.createEvent();
    // Other state moved on, so only what the reading depends on is compared. A room whose creator
    // is no bridge bot has no portal; one made by a bot keeps its reading while its bridge event
    // is the same object.
    if (kept && kept->create == create) {
        if (!kept->byBot) {
            kept->stateVersion = room.stateVersion();
            return std::nullopt;
        }
        if (room.getState(mx::event_text::bridge, kept->stateKey) == kept->bridgeState) {
            // Moving the version up lets the next call answer at the first check. A reading made
            // at version 7 and found unchanged at 9 is known as good for 9.
            kept->stateVersion = room.stateVersion();
            return kept->bridge;
        }
    }
    Row::Portal fresh;
    fresh.stateVersion = room.stateVersion();
    fresh.create = create;
    if (create)
        if (auto bot = core.bridges().ofBot(create->senderId())) {
            fresh.byBot = true;
            fresh.stateKey = bot->stateKey;
            fresh.bridgeState = room.getState(mx::event_text::bridge, fresh.stateKey);
        }
    fresh.bridge = fresh.byBot ? core.bridgeRoom(room) : std::nullopt;
    kept = std::move(fresh);
    return kept->bridge;
}

ChatSummaryPtr ChatList::summary(const mx::Room& room, const std::optional<BridgeRoom>& bridge, RoomReadings* readings,
                                 const std::optional<QString>& savedId, const mx::Room* forum, const QDateTime& now,
                                 qint64 nowMs) {
    // Worked out once and passed on: these members are left out of the typing names, the member
    // count and the read receipts.
    const auto serviceMembers = functionalMembersOf(room, bridge);
    auto s = std::make_shared<ChatSummary>();
    s->id = room.id();
    s->partnerId = directPartnerOf(room, bridge, serviceMembers, client_->userId());
    // A direct chat is titled by its partner: a partner the sync did not
    // bring (members come lazily) is loaded once, and the row then renamed.
    if (s->partnerId && !bridge) memberKnown(room, *s->partnerId);
    s->title = core.names().titleOf(room, s->partnerId, bridge);
    s->isDirect = s->partnerId.has_value() || (bridge && bridge->direct);
    const auto veil = core.names().veilOf(room, bridge);
    s->lastMessage = lastMessage(room, bridge, serviceMembers, veil, readings, nowMs);
    s->lastActivity = lastActivity(room, veil, readings);
    const bool ruleMuted = push_.ruleMuted(room);
    s->unreadCount = unreadCount(room, veil, ruleMuted, readings);
    s->mentionCount = room.highlightCount();
    const auto tags = room.tags();
    if (auto fav = tags.find(QStringLiteral("m.favourite")); fav != tags.end()) {
        s->isPinned = true;
        s->pinOrder = fav->second.order;
    }
    s->isArchived = tags.count(QStringLiteral("m.lowpriority")) > 0;
    s->isSaved = savedId && room.id() == *savedId;
    s->typing = typingNames(room, serviceMembers);
    // With 12 joined and 2 service members this gives 10. When the count is not known it starts
    // from 0, and the lower bound keeps it from turning negative.
    s->memberCount = std::max<std::int64_t>(
        0, std::int64_t(room.summary().joinedMemberCount.value_or(0)) - std::int64_t(serviceMembers.size()));
    if (!s->isSaved) s->avatarUrl = avatarRef(avatarOf(room));
    s->mutedUntil = push_.mutedUntil(room, forum, now);
    s->isMuted = ruleMuted || s->mutedUntil.has_value();
    const int level = room.ownPowerLevel();
    s->canSend = room.canSendEventAt(level, kMessage);
    s->canReact = room.canSendEventAt(level, mx::event_text::reaction);
    s->canRedact = room.canRedactAt(level);
    if (bridge) {
        s->network = bridge->network;
        s->receiver = bridge->receiver;
        if (bridge->network == ChatNetwork::telegram) s->telegramChatId = telegramChatIdOf(bridge->portalId);
        s->isTelegramSaved = bridge->isSaved();
    }
    if (forum) {
        s->forumId = forum->id();
        s->forumTitle = forumTitle(*forum);
        const auto topic = bridge ? bridge->topicId() : std::nullopt;
        // A topic room without a topic id, or with id 0, stands for the general topic, from which
        // forumSummary takes the member count and, failing the space's own, the pin.
        s->isGeneralTopic = !topic || *topic == 0;
    }
    s->isBroadcast = isBroadcast(room, bridge, forum);
    s->markedUnread = room.markedUnread();
    s->isEncrypted = isEncryptedRoom(room);
    return s;
}

// Titles a forum once per slice, however many of its topics are built. The names the title asked
// for are kept with it and added to each row that shows it; a topic served from the kept title
// would otherwise not be marked when one of those people is renamed.
QString ChatList::forumTitle(const mx::Room& forum) {
    Names& names = core.names();
    auto* row = names.askedInto();
    auto [kept, fresh] = forumTitles_.try_emplace(forum.id());
    if (fresh) {
        names.noteAskedInto(&kept->second.second);
        auto restore = qScopeGuard([&] { names.noteAskedInto(row); });
        kept->second.first = names.titleOf(forum);
    }
    if (row) row->insert(row->end(), kept->second.second.begin(), kept->second.second.end());
    return kept->second.first;
}

// Sums up a forum from its topics' rows: unread and mention counts are added, the last message
// comes from the most recently active topic. It has to run after those topics were built.
ChatSummaryPtr ChatList::forumSummary(const mx::Room& space, const Rows& topics, const QDateTime& now) {
    const auto bridge = core.bridgeRoom(space);
    auto s = std::make_shared<ChatSummary>();
    s->id = space.id();
    s->title = core.names().titleOf(space);
    ChatSummaryPtr newest;
    ChatSummaryPtr general;
    for (const auto& topic : topics) {
        // At equal times the earlier topic stays, as only a later time replaces it.
        if (topic->lastActivity && (!newest || *topic->lastActivity > *newest->lastActivity)) newest = topic;
        if (!general && topic->isGeneralTopic) general = topic;
        s->unreadCount += topic->unreadCount;
        s->mentionCount += topic->mentionCount;
        s->typing.insert(s->typing.end(), topic->typing.begin(), topic->typing.end());
    }
    if (newest) {
        if (newest->lastMessage) s->lastMessage = newest->lastMessage->inTopic(newest->title, newest->isGeneralTopic);
        s->lastActivity = newest->lastActivity;
    }
    // The tags are read from the general topic's room itself, because a pin or an archive tag set
    // there counts for the forum too. The space's own pin goes first.
    const auto generalRoom = general ? client_->room(general->id) : nullptr;
    const auto spaceTags = space.tags();
    const QString fav = QStringLiteral("m.favourite");
    const QString low = QStringLiteral("m.lowpriority");
    if (auto pin = spaceTags.find(fav); pin != spaceTags.end()) {
        s->isPinned = true;
        s->pinOrder = pin->second.order;
    } else if (generalRoom) {
        const auto generalTags = generalRoom->tags();
        if (auto generalPin = generalTags.find(fav); generalPin != generalTags.end()) {
            s->isPinned = true;
            s->pinOrder = generalPin->second.order;
        }
    }
    s->isArchived = spaceTags.count(low) > 0 || (generalRoom && generalRoom->tags().count(low) > 0);
    s->memberCount = general ? general->memberCount : 0;
    s->avatarUrl = avatarRef(avatarOf(space));
    s->mutedUntil = push_.mutedUntil(space, nullptr, now);
    // all_of is true for an empty list, so without the first test a forum with no topics would
    // count as muted.
    const bool everyTopicMuted = !topics.empty()
        && std::all_of(topics.begin(), topics.end(), [](const auto& t) { return t->isMuted; });
    s->isMuted = push_.ruleMuted(space) || s->mutedUntil.has_value() || everyTopicMuted;
    s->network = ChatNetwork::telegram;
    // ofEndedLogin needs a receiver to hide the forum with its login, so the first topic that has
    // one stands in when the space names none.
    if (bridge && bridge->receiver) s->receiver = bridge->receiver;
    else
        for (const auto& topic : topics)
            if (topic->receiver) {
                s->receiver = topic->receiver;
                break;
            }
    if (bridge) s->telegramChatId = telegramChatIdOf(bridge->portalId);
    s->isForum = true;
    s->markedUnread = space.markedUnread();
    return s;
}

std::vector<QString> ChatList::typingNames(const mx::Room& room, const std::set<QString>& serviceMembers) {
    std::vector<QString> names;
    const QString& me = client_->userId();
    for (const auto& user : room.typingUsers()) {
        const QString id = user.isEmpty() ? QString::fromLatin1(kUnknownUserId) : user;
        if (id == me || serviceMembers.count(id)) continue;
        // A person whose membership is not there yet is left out. The load that memberKnown starts
        // reports the room, and the row is then built with the name.
        if (!memberKnown(room, id)) continue;
        names.push_back(core.names().nameOf(room.memberOrFallback(id), room));
    }
    return names;
}

// Tells whether the membership is already in the room's state, and if not asks for it in the
// background. The answer stays false for this call even when a load was started.
bool ChatList::memberKnown(const mx::Room& room, const QString& userId) {
    if (room.getState(mx::event_text::roomMember, userId)) return true;
    const QString key = room.id() + QLatin1Char('|') + userId;
    // One request for each pair of room and person: the key stays, so building the row again does
    // not ask again.
    if (!knownMembers_.insert(key).second) return false;
    auto target = client_->room(room.id());
    if (!target) return false;
    startAfterBuild([this, target, userId] {
        // What the task needs is passed as parameters, which live in the coroutine's frame.
        // Captures would belong to the lambda object, which is gone once the call has returned.
        core.tasks().spawn([](Core* shared, mx::RoomPtr inRoom, QString memberId) -> QCoro::Task<> {
            try {
                co_await shared->tasks().run(inRoom->requestMember(memberId));
            } catch (...) {
                co_return;
            }
            if (!shared->chatsChanged().isClosed()) shared->chatsChanged().add(inRoom->id());
        }(&core, target, userId));
    });
    return false;
}

// Answers the room only when it is a joined, named group that is neither bridged, direct, a
// saved-messages chat nor made by a service account. creationOf relies on this to decide whether
// the creation may stand as the chat's line.
mx::RoomPtr ChatList::ownGroup(const QString& chatId) const {
    auto room = client_->room(chatId);
    if (!isJoined(room) || room->isSpace()) return nullptr;
    if (const auto saved = savedId(); saved && *saved == chatId) return nullptr;
    // Any bridge state counts, even when bridgeRoom makes no portal of it.
    if (core.bridgeRoom(*room) || !room->statesOf(mx::event_text::bridge).empty()) return nullptr;
    if (directOf(*room)) return nullptr;
    auto create = room->getState(kCreate);
    if (!create || savedFlagged(*room)) return nullptr;
    const QString creator = create->senderId();
    const auto ids = ServiceAccountIds::forDomain(core.settings().serverName);
    if (creator == ids.officialBot || creator == ids.agent || creator == core.settings().agentId()) return nullptr;
    if (core.bridges().ofGhost(creator).has_value() || creator.startsWith(QLatin1String("@vantor="))) return nullptr;
    if (room->name().trimmed().isEmpty()) return nullptr;
    return room;
}

// ---------------------------------------------------------------- last message

template <class Events>
mx::EventPtr ChatList::newestOnServer(const Events& events, const mx::Room& room) const {
    const auto veil = core.names().veilOf(room);
    mx::EventPtr message;
    for (const auto& e : events) {
        // Takes the first event that fits, so the events have to come newest first. Unsent, hidden
        // and dropped ones are passed over.
        if (!e || !e->isSent() || !isMessageEvent(*e) || veil.hides(*e)) continue;
        if (core.sendQueue().isDropped(SendQueue::txidOf(*e))) continue;
        message = e;
        break;
    }
    if (!message) return nullptr;
    for (const auto& e : events) {
        if (!e || !e->isSent() || e->redacted() || !e->relatesAs("m.replace")) continue;
        // An edit counts only when it comes from the message's own sender. With two edits of the
        // same message the newer one is nearer the front and is returned.
        if (e->relationshipEventId() == message->eventId() && e->senderId() == message->senderId()) return e;
    }
    return message;
}

// Answers at once with what is known and never waits. An open timeline is read directly; otherwise
// the answer is kept per room for one last event, and a null result may just mean that the look-up
// has not ended.
mx::EventPtr ChatList::standIn(const mx::Room& room, const mx::EventPtr& lastEvent) {
    if (auto open = core.timelines().of(room.id())) return newestOnServer(open->events(), room);
    const QString lastId = lastEvent ? lastEvent->eventId() : QString();
    auto it = standIns_.find(room.id());
    // If the last event was a reaction R1 and R2 follows, the ids differ and a new look-up starts.
    // The one for R1 then finds its entry replaced and drops its result.
    if (it != standIns_.end() && it->second.forEvent == lastId) return it->second.found;
    auto target = client_->room(room.id());
    // The entry is stored before the look-up starts, as the look-up writes its result into it.
    // Without a room to look in, it counts as settled from the start.
    standIns_[room.id()] = StandIn{lastId, nullptr, !target};
    if (target) startAfterBuild([this, target, lastId] { core.tasks().spawn(lookUpStandIn(target, lastId)); });
    return nullptr;
}

bool ChatList::standInPending(const mx::Room& room) const {
    // Without a history token the server has nothing older to give.
    if (!room.canRequestHistory()) return false;
    const auto it = standIns_.find(room.id());
    return it != standIns_.end() && !it->second.settled;
}

bool ChatList::wantsStandIn(const mx::Room& room, const Veil& veil) {
    const auto last = room.lastEvent();
    // The cases in which lastMessage turns to standIn, so that the start reads a substitute for
    // the rooms that will need one.
    return !last || offServer(*last) || veil.hides(*last) || last->relatesAs("m.replace");
}

QCoro::Task<void> ChatList::readStoredStandIns() {
    // Rooms read from the store at a start show their first list at once: a
    // substitute the stored events hold is read before it, so the rows do not
    // show an edit's text or nothing until a look-up after the list ends.
    std::vector<mx::RoomPtr> rooms;
    // The rooms are gathered before the first wait, because the client's list may change while the
    // store is read.
    for (const auto& room : client_->rooms())
        if (isJoined(room) && !room->isSpace() && wantsStandIn(*room, core.names().veilOf(*room)))
            rooms.push_back(room);
    for (const auto& room : rooms) {
        const auto last = room->lastEvent();
        std::vector<mx::EventPtr> events;
        try {
            events = co_await core.tasks().run(room->storedEvents(kStandInWindow));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            continue;  // the row's own look-up tries again
        }
        // A sync or a local change that came meanwhile has its own look-up.
        if (room->lastEvent() != last || standIns_.count(room->id())) continue;
        // A miss is not recorded, so the row's own look-up still runs and can ask the server for
        // an older page.
        if (auto found = newestOnServer(events, *room))
            standIns_[room->id()] = StandIn{last ? last->eventId() : QString(), found, true};
    }
}

// Searches the stored events, then once a page of history from the server, and writes the result
// into the room's entry. The room is reported as changed only if the row has something new to
// show.
QCoro::Task<void> ChatList::lookUpStandIn(mx::RoomPtr room, QString eventId) {
    std::vector<mx::EventPtr> events;
    try {
        events = co_await core.tasks().run(room->storedEvents(kStandInWindow));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        events.clear();
    }
    auto found = newestOnServer(events, *room);
    if (!found) {
        // A sync that brings one event per room may bring only a reaction,
        // an edit or a join: the page before it holds the message, once.
        // A first sync of many such rooms asks a few pages at a time.
        if (historyPages_ >= kHistoryPagesAtOnce) {
            // The queue gets a copy, and completing that copy wakes this waiter. Waiters are
            // served in the order they came.
            Completion<void> turn;
            historyTurns_.push_back(turn);
            co_await core.tasks().run(turn.wait());
        }
        ++historyPages_;
        try {
            co_await core.tasks().run(room->requestHistory(kStandInWindow));
            // Read from the store: a page another reader stored meanwhile counts too.
            events = co_await core.tasks().run(room->storedEvents(kStandInWindow));
            found = newestOnServer(events, *room);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            // The row stays without a substitute until its last event changes.
        }
        --historyPages_;
        // The count goes down before the next waiter is woken, so that its place is free when it
        // goes on.
        if (!historyTurns_.empty()) {
            Completion<void> next = historyTurns_.front();
            historyTurns_.pop_front();
            next.complete();
        }
    }
    auto it = standIns_.find(room->id());
    // The room's last event changed while this ran. The entry then belongs to a newer look-up, and
    // this result is dropped.
    if (it == standIns_.end() || it->second.forEvent != eventId) co_return;
    // Has to be read before settled is set, as standInPending answers false from then on.
    const bool withheld = standInPending(*room);
    it->second.found = found;
    it->second.settled = true;
    // The row shows what it waited for: the message, or the group's creation.
    if ((found || (withheld && creationOf(*room))) && !core.chatsChanged().isClosed())
        core.chatsChanged().add(room->id());
}

mx::EventPtr ChatList::creationOf(const mx::Room& room) const {
    if (room.lastEvent() || !ownGroup(room.id())) return nullptr;
    auto create = room.getState(kCreate);
    if (!create || create->eventId().isEmpty()) return nullptr;  // a stripped event
    // A history cleared after the group was made hides its creation as well.
    if (core.names().veilOf(room).before(*create)) return nullptr;
    return create;
}

std::optional<LastMessage> ChatList::lastMessage(const mx::Room& room) {
    const auto bridge = core.bridgeRoom(room);
    return lastMessage(room, bridge, functionalMembersOf(room, bridge), core.names().veilOf(room, bridge),
                       nullptr, core.clock().now().toMSecsSinceEpoch());
}

std::optional<LastMessage> ChatList::lastMessage(const mx::Room& room, const std::optional<BridgeRoom>& bridge,
                                                 const std::set<QString>& serviceMembers, const Veil& veil,
                                                 RoomReadings* readings, qint64 nowMs) {
    mx::EventPtr event = room.lastEvent();
    // Whether the last event is off the server or an edit: an event never
    // changes, so a row reads it once.
    bool eventOffServer = false;
    bool eventEdits = false;
    // Events are compared by pointer: the same object means the answers worked out for the row's
    // last build still hold.
    if (event && readings && readings->shapeOf == event) {
        eventOffServer = readings->offServer;
        eventEdits = readings->edit;
    } else if (event) {
        eventOffServer = offServer(*event);
        eventEdits = event->relatesAs("m.replace");
        if (readings) {
            readings->shapeOf = event;
            readings->offServer = eventOffServer;
            readings->edit = eventEdits;
        }
    }
    if (!event) {
        // The room's newest events hold no message (a reaction, a join):
        // the newest message on the server stands for the chat.
        event = standIn(room, nullptr);
    } else if (eventOffServer || veil.isAd(*event)) {
        event = standIn(room, event);
    } else if (eventEdits) {
        // An edit shows as the newest message's newest edit: the edit of an
        // older message gives way to the newest message once it is known.
        if (auto newest = standIn(room, event)) event = newest;
    }
    if (event && veil.hides(*event)) {
        // A message deleted on this device gives way to the newest one still
        // shown, open or not; a cleared history shows none.
        event = veil.before(*event) ? nullptr : standIn(room, event);
        // one found before a later deletion
        if (event && veil.hides(*event)) event = nullptr;
    }
    const QString me = client_->userId();
    if (!event) {
        // Until the look-up ends the newest message may still be on the
        // server: a group's creation would stand for a chat full of messages.
        if (standInPending(room)) return std::nullopt;
        auto create = creationOf(room);
        if (!create) return std::nullopt;
        LastMessage line;
        line.isMine = create->senderId() == me;
        line.senderName = core.names().nameOf(room.memberOrFallback(create->senderId()), room);
        line.kind = MessageKind::telegramService;
        line.status = MessageStatus::sent;
        TelegramService service;
        service.kind = TelegramServiceKind::groupCreated;
        service.network = ChatNetwork::telegram;
        // A channel's creation names no one, as its line in the chat does.
        service.channel = isBroadcast(room, std::nullopt, nullptr);
        if (!service.channel) {
            service.actor = TelegramServicePerson{create->senderId(), line.senderName};
            service.mine = line.isMine;
        }
        line.service = service;
        return line;
    }
    // A message that was deleted and has not given way to another leaves the row without a last
    // message.
    if (event->redacted()) return std::nullopt;
    // The kind and the sender need only the portal; a service line needs the
    // whole room.
    auto& kept = (readings ? *readings : readings_[room.id()]).last;
    // Kind, text and ownership follow from the event and the portal alone, so they are kept while
    // both stay. The sender's name and the status can change under the same event and are worked
    // out apart.
    if (!kept || kept->event != event || kept->bridge != bridge) {
        const MessageMapper mapper(portalContextFor(core, room.id(), bridge));
        EventReading reading;
        reading.event = event;
        reading.bridge = bridge;
        reading.kind = mapper.kind(*event);
        reading.isMine = mapper.isMine(event->senderId());
        reading.text = listTextOf(*event, reading.kind);
        kept = std::move(reading);
    }
    LastMessage last;
    last.kind = kept->kind;
    last.isMine = kept->isMine;
    last.text = kept->text;
    last.senderName = senderName(room, *event, readings ? &*kept : nullptr);
    last.status = lastStatus(room, *event, bridge, serviceMembers);
    if (last.kind == MessageKind::telegramService)
        last.service = serviceLine(room, *event, bridge, nowMs, readings ? &*kept : nullptr);
    return last;
}

// All that a shown name is compared by: the room's state, the contact names and the version of the
// telegram book. While these three are equal a kept name is taken as still right.
ChatList::EventReading::NamesFrom ChatList::namesFrom(const mx::Room& room) {
    Names& names = core.names();
    return {room.stateVersion(), names.contactNamesShared(), names.telegramBookVersion()};
}

QString ChatList::senderName(const mx::Room& room, const mx::Event& event, EventReading* reading) {
    Names& names = core.names();
    std::vector<QString>* asked = names.askedInto();
    // Only a build notes the names a row asked for.
    if (!reading || !asked) return names.nameOf(room.memberOrFallback(event.senderId()), room);
    EventReading::Sender now;
    now.from = namesFrom(room);
    // A kept name still has to report which people it was made from; otherwise the row would lose
    // its link to them and miss their next renaming.
    if (const auto& was = reading->sender; was && was->from == now.from) {
        asked->insert(asked->end(), was->asked.begin(), was->asked.end());
        return was->name;
    }
    const std::size_t askedBefore = asked->size();
    now.name = names.nameOf(room.memberOrFallback(event.senderId()), room);
    // The book is read from its store at its first use.
    now.from.bookVersion = names.telegramBookVersion();
    // Just the names added by the call above belong to this reading. If the title had asked for
    // two before, the copy starts at the third.
    now.asked.assign(asked->begin() + static_cast<std::ptrdiff_t>(askedBefore), asked->end());
    reading->sender = now;
    return now.name;
}

std::optional<TelegramService> ChatList::serviceLine(const mx::Room& room, const mx::Event& event,
                                                     const std::optional<BridgeRoom>& bridge, qint64 nowMs,
                                                     EventReading* reading) {
    Names& names = core.names();
    std::vector<QString>* asked = names.askedInto();
    // A call line runs with the clock; only a build notes the names asked.
    const bool keep = reading && asked && event.type() != QLatin1String(mx::event_type::callInvite);
    EventReading::Service now;
    // Besides the sources of its names, a service line is compared by whether the chat is direct
    // and by who the user is, since its wording may turn on both.
    if (keep) {
        now.from = namesFrom(room);
        now.direct = directOf(room).has_value();
        now.me = client_->userId();
        if (const auto& was = reading->service;
            was && was->from == now.from && was->direct == now.direct && was->me == now.me) {
            asked->insert(asked->end(), was->asked.begin(), was->asked.end());
            return was->line;
        }
    }
    // The mapping takes a shared room, which a reference cannot give. A room the client no longer
    // holds gets no line.
    auto target = client_->room(room.id());
    if (!target) return std::nullopt;
    const std::size_t askedBefore = asked ? asked->size() : 0;
    auto line = MessageMapper(mappingContextFor(core, target, bridge, nowMs)).service(event);
    if (keep) {
        // The book is read from its store at its first use.
        now.from.bookVersion = names.telegramBookVersion();
        now.asked.assign(asked->begin() + static_cast<std::ptrdiff_t>(askedBefore), asked->end());
        now.line = line;
        reading->service = std::make_shared<const EventReading::Service>(std::move(now));
    }
    return line;
}

std::optional<QDateTime> ChatList::lastActivity(const mx::Room& room) {
    return lastActivity(room, core.names().veilOf(room), nullptr);
}

// The time shown with the row. An edit counts with its own time here, even where lastMessage shows
// another message. Without a last event the substitute's time is used, then that of the group's
// creation.
std::optional<QDateTime> ChatList::lastActivity(const mx::Room& room, const Veil& veil, RoomReadings* readings) {
    auto last = room.lastEvent();
    if (!last) {
        if (auto substitute = standIn(room, nullptr)) return substitute->time();
        auto create = creationOf(room);
        if (!create) return std::nullopt;
        return create->time();
    }
    if (!veil.isAd(*last)) {
        // A local time is costly to work out (the time zone is read each
        // time): kept while the room's last event stays.
        auto& kept = readings ? *readings : readings_[room.id()];
        if (kept.timeOf != last) {
            kept.timeOf = last;
            kept.time = last->time();
        }
        return kept.time;
    }
    // While no substitute is known, the hidden event's own time stands in, so the row is not left
    // without a time.
    auto substitute = standIn(room, last);
    return substitute ? substitute->time() : last->time();
}

MessageStatus ChatList::lastStatus(const mx::Room& room, const mx::Event& event,
                                   const std::optional<BridgeRoom>& bridge) const {
    return lastStatus(room, event, bridge, functionalMembersOf(room, bridge));
}

MessageStatus ChatList::lastStatus(const mx::Room& room, const mx::Event& event, const std::optional<BridgeRoom>& bridge,
                                   const std::set<QString>& service) const {
    // The sending state on this device goes before all else. Then messages of others are settled,
    // then the bridge's delivery, and receipts are looked at last, for own messages only.
    if (event.status() == mx::SendState::error) return MessageStatus::error;
    if (event.status() == mx::SendState::sending) return MessageStatus::sending;
    const QString& me = client_->userId();
    // A message sent through the bridge's account for this user counts as the user's own.
    const auto ghost = bridge ? bridge->ownGhost() : std::nullopt;
    if (event.senderId() != me && !(ghost && event.senderId() == *ghost)) return MessageStatus::sent;
    const Names& names = core.names();
    if (bridge && names.awaitsBridge(event)) {
        // With no report kept, the message shows as still being sent, unless it is older than the
        // session; then it is taken as delivered. Delivered messages go on to the receipts.
        TelegramDelivery delivery = TelegramDelivery::pending;
        if (auto kept = core.deliveries().of(event.eventId())) delivery = *kept;
        else if (names.beforeSession(event)) delivery = TelegramDelivery::delivered;
        if (delivery == TelegramDelivery::failed) return MessageStatus::failed;
        if (delivery == TelegramDelivery::pending) return MessageStatus::sending;
    }
    // Receipts of the user, of the user's own bridge account and of service members do not show
    // that somebody read the message.
    auto counts = [&](const QString& user) {
        return user != me && !(ghost && user == *ghost) && !service.count(user);
    };
    // A receipt for a later message covers the earlier ones: one stamped 1000 marks a message sent
    // at 900 as read, whatever event it names.
    for (const auto* receipts : {&room.receipts().global, &room.receipts().mainThread})
        for (const auto& [user, receipt] : *receipts)
            if (counts(user) && (receipt.eventId == event.eventId() || receipt.ts >= event.originServerTs()))
                return MessageStatus::read;
    return MessageStatus::sent;
}

// ---------------------------------------------------------------- unread counts

std::int64_t ChatList::unreadCount(const mx::Room& room) {
    return unreadCount(room, core.names().veilOf(room), push_.ruleMuted(room), nullptr);
}

std::int64_t ChatList::unreadCount(const mx::Room& room, const Veil& veil, bool ruleMuted, RoomReadings* readings) {
    auto last = room.lastEvent();
    // When even the newest event lies before the point where the history was cleared, nothing
    // unread is left to count.
    if (last && veil.before(*last)) return 0;
    const int n = room.notificationCount();
    if (!ruleMuted) {
        // Messages sent while the user was only invited count no notification on the server.
        int uncounted = 0;
        const std::uint64_t stamp = incoming_.joinCountsStamp();
        // A row settled under the current stamp skips the correction and adds nothing. When the
        // stamp moves, the correction is asked for again.
        if (!readings || readings->joinCountSettled != stamp) {
            bool settled = false;
            uncounted = incoming_.joinCountCorrection(room, &settled);
            if (readings) readings->joinCountSettled = settled ? stamp : 0;
        }
        return std::max(0, n + uncounted);
    }
    // Under a rule mute the notification count does not tell how many messages wait, so a count
    // made from the stored events is used. Until one is there the client's number is shown and a
    // recount is started.
    if (n == 0 && !room.hasNewMessages()) return 0;
    const auto kept = mutedUnread_.of(room.id());
    if (!kept) {
        if (auto target = client_->room(room.id()))
            startAfterBuild([this, target] { core.tasks().spawn(recountMuted(target)); });
        return std::max(0, n);
    }
    // The higher one is shown: 1 notification and 5 counted messages give 5.
    return std::max(n, *kept);
}

// Counts the unread messages of a rule-muted room from its stored events. recounting_ lets one
// count per room run at a time, and a second call ends at once.
QCoro::Task<void> ChatList::recountMuted(mx::RoomPtr room) {
    const QString id = room->id();
    if (!recounting_.insert(id).second) co_return;
    auto store = [this, id](int count) {
        // Nothing is reported unless keep says so, which stops the round of report, rebuild and
        // recount.
        if (!mutedUnread_.keep(id, count)) return;
        if (!core.chatsChanged().isClosed()) core.chatsChanged().add(id);
    };
    if (!room->hasNewMessages()) {
        recounting_.erase(id);
        store(0);
        co_return;
    }
    std::vector<mx::EventPtr> events;
    bool failed = false;
    try {
        events = co_await core.tasks().run(room->storedEvents(kRecountWindow));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failed = true;
    }
    // Taken out before the failure is looked at, so that a later call can try again. A failed read
    // leaves the kept count as it was.
    recounting_.erase(id);
    if (failed) co_return;
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a->originServerTs() > b->originServerTs(); });
    const QString me = client_->userId();
    const auto receipt = room->ownReceipt();
    const MessageMapper mapper(mappingContextFor(core, room));
    const auto veil = core.names().veilOf(*room);
    int count = 0;
    bool quiet = false;
    // Goes back from the newest event and stops at the user's own message or at what the own
    // receipt covers. For two messages, a quiet line, an own message and one more, the count is 2.
    for (const auto& e : events) {
        if (e->senderId() == me) break;
        if (receipt && (e->eventId() == receipt->eventId || e->originServerTs() <= receipt->ts)) break;
        if (mapper.quietLine(*e) || veil.isAd(*e)) {
            quiet = true;
            continue;
        }
        if (isMessageEvent(*e)) ++count;
    }
    // The room said it has new messages, yet none was counted. If only quiet or hidden lines were
    // met the count is 0; otherwise 1 shows that something is there.
    if (count == 0) count = quiet ? 0 : 1;
    store(count);
}

// A room that is not rule-muted uses the client's count, so its own is forgotten and would be made
// afresh after a later mute.
void ChatList::recountMutedAfter(const mx::SyncUpdate& update) {
    for (const auto& joined : update.join) {
        auto room = client_->room(joined.roomId);
        if (!room || !push_.ruleMuted(*room)) {
            mutedUnread_.forget(joined.roomId);
            continue;
        }
        core.tasks().spawn(recountMuted(room));
    }
}

// ---------------------------------------------------------------- saved messages

std::optional<QString> ChatList::savedId() const {
    // A joined room named by the account data goes first. Next comes the one found or made in this
    // run, which covers the time until the account data and the join arrive; a named room that is
    // not joined is the last resort.
    QString named;
    if (auto data = client_->accountData(kSavedType)) named = mx::jsonText(data->content(), "room_id");
    if (!named.isEmpty() && isJoined(client_->room(named))) return named;
    if (savedFound_) return savedFound_;
    if (!named.isEmpty()) return named;
    return std::nullopt;
}

namespace {

// The saved-messages room the server's account data names; none when unset.
QCoro::Task<std::optional<QString>> savedOnServer(std::shared_ptr<mx::Client> client) {
    nlohmann::json content;
    try {
        content = co_await client->fetchAccountData(kSavedType);
    } catch (const mx::MatrixException& e) {
        // Just the answer that nothing is stored counts as unset. Other errors go on to the
        // caller, since taking them as unset would create a second chat.
        if (e.errcode() != QLatin1String("M_NOT_FOUND")) throw;
        co_return std::nullopt;
    }
    const QString id = mx::jsonText(content, "room_id");
    if (id.isEmpty()) co_return std::nullopt;
    co_return id;
}

QCoro::Task<bool> joinedOnServer(std::shared_ptr<mx::Client> client, QString roomId) {
    // The local state answers without a request. The server is asked because its join may not have
    // come with a sync yet.
    if (isJoined(client->room(roomId))) co_return true;
    const auto joined = co_await client->joinedRooms();
    co_return std::find(joined.begin(), joined.end(), roomId) != joined.end();
}

} // namespace

// Finds the saved-messages chat through the server, or creates it and records it in the account
// data. It must not run twice at once on a device, or each run could create a room; findSaved sees
// to that.
QCoro::Task<QString> ChatList::ensureSaved() {
    const QString me = core.me();
    auto client = client_;
    const auto current = co_await core.tasks().run(savedOnServer(client));
    if (current) {
        const bool joined = co_await core.tasks().run(joinedOnServer(client, *current));
        if (joined) {
            savedFound_ = *current;
            co_return *current;
        }
    }
    nlohmann::json body = {{"preset", "private_chat"},
                           {"name", "Saved Messages"},
                           {"creation_content", {{kSavedKey, true}}}};
    const QString id = co_await core.tasks().run(client->createRoom(body));
    // Set before the account data is written, so that savedId already names the new room and
    // strayCopy does not take it for a leftover copy.
    savedFound_ = id;
    nlohmann::json content = {{"room_id", id.toStdString()}};
    co_await core.tasks().run(client->setAccountData(kSavedType, content));
    // Local state follows the server write at once.
    nlohmann::json answer = {{"next_batch", ""},
                             {"account_data", {{"events", {{{"type", kSavedType.toStdString()},
                                                            {"content", content}}}}}}};
    co_await core.tasks().run(client->applySync(answer));
    // Two devices can both find nothing and both create a room, and the account data ends up
    // naming one of them. After a second it is read again, and the device whose room is not named
    // gives way.
    co_await core.tasks().run(mx::sleepOn(client->clock(), std::chrono::seconds(1)));
    const auto again = co_await core.tasks().run(savedOnServer(client));
    if (!again || *again == id) co_return id;
    const bool otherJoined = co_await core.tasks().run(joinedOnServer(client, *again));
    if (!otherJoined) co_return id;
    // Another device won the race: keep its room and let ours go.
    savedFound_ = *again;
    // The server wants a room left before it is forgotten, hence the order. Failing here is let
    // pass, because strayCopy keeps the room off the list anyway.
    try {
        co_await core.tasks().run(client->api().request("POST", mx::ApiPath::v3() / "rooms" / id / "leave", {},
                                                        nlohmann::json::object()));
        co_await core.tasks().run(client->api().request("POST", mx::ApiPath::v3() / "rooms" / id / "forget", {},
                                                        nlohmann::json::object()));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    if (!core.chatsChanged().isClosed()) core.chatsChanged().add(std::nullopt);
    co_return *again;
}

// Callers that come while a search runs share its result instead of starting another. After it
// ends, the next call searches again.
QCoro::Task<QString> ChatList::findSaved() {
    auto flight = shared_->savedSearch;
    if (!flight) {
        flight = std::make_shared<SavedFlight>();
        shared_->savedSearch = flight;
        core.tasks().spawn([](ChatList* self, CancelToken token, std::shared_ptr<SavedFlight> search) -> QCoro::Task<> {
            try {
                QString id = co_await self->ensureSaved();
                search->id = id;
            } catch (...) {
                // A cancellation too: the waiters must wake.
                search->error = std::current_exception();
            }
            // The result has to be stored before this line, as it wakes the waiters that read it.
            search->done.complete();
            // Throws after a cancellation, before self is touched; the list may no longer exist
            // then.
            token.check();
            if (self->shared_->savedSearch == search) self->shared_->savedSearch.reset();
        }(this, core.tasks().token(), flight));
    }
    // The local pointer keeps the result alive even though the shared one is reset as soon as the
    // search is over.
    co_await flight->done.wait();
    if (flight->error) std::rethrow_exception(flight->error);
    QString id = flight->id;
    co_return id;
}

// Looks in the background, without a caller to tell. After a success the flag stays set, so no
// further look starts until forgetSavedLook; after a failure it is cleared and the next try waits
// 30 seconds.
void ChatList::lookForSaved() {
    if (lookingForSaved_ || !client_->hasAccessToken()) return;
    const QDateTime now = core.clock().now();
    if (savedLookAfter_ && *savedLookAfter_ > now) return;
    lookingForSaved_ = true;
    core.tasks().spawn([](ChatList* self) -> QCoro::Task<> {
        bool failed = false;
        try {
            co_await self->core.tasks().run(self->findSaved());
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            failed = true;
        }
        if (!failed) co_return;
        self->lookingForSaved_ = false;
        self->savedLookAfter_ = self->core.clock().now().addSecs(30);
    }(this));
}

void ChatList::forgetSavedLook() {
    lookingForSaved_ = false;
    savedLookAfter_.reset();
}

QCoro::Task<QString> ChatList::openSavedMessages() {
    return core.guard<QString>([this]() -> QCoro::Task<QString> {
        auto client = client_;
        // Before the first sync neither the account data nor the rooms are there, and savedId
        // would answer from nothing. The wait ends with a network error after 30 seconds.
        if (client->prevBatch().isEmpty()) {
            const QDateTime until = client->clock().now().addSecs(30);
            while (client->prevBatch().isEmpty()) {
                if (client->clock().now() >= until)
                    throw ChatException(ChatError::network, QStringLiteral("No sync within 30 s"));
                co_await core.tasks().run(mx::sleepOn(client->clock(), std::chrono::milliseconds(100)));
            }
        }
        // A room that is known and joined is opened without asking the server.
        if (auto id = savedId(); id && isJoined(client->room(*id))) co_return *id;
        const QString id = co_await core.tasks().run(findSaved());
        // Wait until a sync brings the room in as joined (it may already
        // have arrived while the find-or-create ran).
        const QDateTime until = client->clock().now().addSecs(30);
        while (!isJoined(client->room(id))) {
            if (client->clock().now() >= until)
                throw ChatException(ChatError::network, QStringLiteral("The saved-messages chat did not arrive: ") + id + (client->room(id) ? QStringLiteral(" known") : QStringLiteral(" unknown")));
            co_await core.tasks().run(mx::sleepOn(client->clock(), std::chrono::milliseconds(100)));
        }
        co_return id;
    });
}

// ---------------------------------------------------------------- direct chats and people

QCoro::Task<QString> ChatList::startDirectChat(QString username) {
    // Checks that the person exists, reuses a chat the user is still in, and otherwise creates one
    // and records it in m.direct.
    return core.guard<QString>([this, username]() -> QCoro::Task<QString> {
        auto client = client_;
        const QString userId = toUserId(username, core.settings().serverName);
        bool refused = false;
        try {
            co_await core.tasks().run(mx::getProfile(client->api(), userId));
        } catch (const mx::MatrixException& e) {
            // An answer from the server counts as an unknown user; a failure of another kind, such
            // as no connection, goes on unchanged.
            if (e.kind() != mx::MatrixException::Kind::server) throw;
            refused = true;
        }
        if (refused) throw ChatException(ChatError::userNotFound);
        // A chat recorded earlier but left since is not reused; a new one is made.
        if (auto existing = client->directChatWith(userId); existing && isJoined(client->room(*existing)))
            co_return *existing;
        nlohmann::json body = {{"preset", "trusted_private_chat"},
                               {"is_direct", true},
                               {"invite", {userId.toStdString()}}};
        const QString roomId = co_await core.tasks().run(client->createRoom(body));
        // Record the chat in m.direct (read from the server first, keys kept).
        nlohmann::json direct = nlohmann::json::object();
        try {
            direct = co_await core.tasks().run(client->fetchAccountData(mx::event_text::direct));
        } catch (const mx::MatrixException& e) {
            if (e.errcode() != QLatin1String("M_NOT_FOUND")) throw;
        }
        if (!direct.is_object()) direct = nlohmann::json::object();
        // Adds to the user's entry and leaves the others alone: a list with r1 becomes r1, r2. An
        // entry that is no array is replaced, as push_back needs one. The write below stores the
        // whole content, so what is missing here would be lost.
        auto& rooms = direct[userId.toStdString()];
        if (!rooms.is_array()) rooms = nlohmann::json::array();
        rooms.push_back(roomId.toStdString());
        co_await core.tasks().run(client->setAccountData(mx::event_text::direct, direct));
        nlohmann::json answer = {{"next_batch", ""},
                                 {"account_data", {{"events", {{{"type", mx::event_type::direct}, {"content", direct}}}}}}};
        // Feeds the new content in as if a sync had brought it, so that directChatWith can find
        // the room without waiting for the server's next answer.
        co_await core.tasks().run(client->applySync(answer));
        co_return roomId;
    });
}

void ChatList::chatsInView(std::vector<QString> chatIds) {
    // A chat's id is its room's.
    client_->setRowsInView(std::move(chatIds));
}

QCoro::Task<std::vector<Person>> ChatList::searchPeople(QString query) {
    return core.guard<std::vector<Person>>([this, query]() -> QCoro::Task<std::vector<Person>> {
        const QString term = query.trimmed();
        std::vector<Person> people;
        // A search for blanks finds nobody and sends no request.
        if (term.isEmpty()) co_return people;
        auto client = client_;
        const QString me = core.me();
        const auto page = co_await core.tasks().run(mx::searchUserDirectory(client->api(), term));
        for (const auto& user : page.results) {
            if (user.userId == me) continue;
            Person person;
            person.mxid = user.userId;
            // The saved contact name goes first, then the display name, then the part of the user
            // id before the colon. In "@ab:host" the colon is at index 3, so mid(1, 2) gives "ab".
            // An invalid id leaves the name unset.
            if (auto saved = core.names().savedName(user.userId)) person.name = *saved;
            else if (user.displayName && !user.displayName->isEmpty()) person.name = *user.displayName;
            else if (mx::isValidUserId(user.userId))
                person.name = user.userId.mid(1, user.userId.indexOf(QLatin1Char(':')) - 1);
            if (user.avatarUrl) {
                const QUrl url(*user.avatarUrl);
                // The address comes from another user's profile: anything but an mxc address with
                // a host is left out, and the person is listed without a picture.
                if (url.scheme() == QLatin1String("mxc") && !url.host().isEmpty()) person.avatar = *user.avatarUrl;
            }
            people.push_back(std::move(person));
        }
        co_return people;
    });
}

} // namespace tolm::matrix_service
