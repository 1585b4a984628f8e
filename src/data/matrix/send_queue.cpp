// Sending through the library's per-room send queues: transactions in
// flight, messages deleted while they are sent, the watchdog that lets go of
// a queue head that stands still, and the events left unsent at the last quit.

#include "data/matrix/send_queue.h"

#include "data/chat_service_core.h"
#include "data/matrix/core.h"
#include "data/matrix/write_guard.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/store.h"
#include "matrix_client/store_worker.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

#include <execinfo.h>

#include <cstdlib>
#include <stdexcept>

namespace tolm::matrix_service {

namespace {

// The calling thread's stack, one frame a line.
QString stackTrace() {
    // At most 32 frames are kept; on a deeper stack the outermost ones are missing.
    void* frames[32];
    const int n = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, n);
    if (!symbols) return {};
    QStringList lines;
    for (int i = 0; i < n; ++i) lines << QString::fromLocal8Bit(symbols[i]);
    // backtrace_symbols hands out one malloc block that holds the texts as well, so a single free
    // releases it all. The lines were copied into QStrings before that.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

// Goes through SendQueue::send rather than straight to the room, so the in-flight check, the
// refusals and the handling of a deletion during the send apply to a repeated message too. The id
// comes from the stored event, which keeps the repeat under its old transaction.
QCoro::Task<void> sendStoredAgain(SendQueue* queue, mx::RoomPtr room, mx::EventPtr event) {
    const QString txid = SendQueue::txidOf(*event);
    SendQueue::SendAction again = [room, txid]() { return room->sendAgain(txid); };
    co_await queue->send(room, txid, std::move(again));
}

} // namespace

// The default sendAgain_ captures this, which holds because the queue can be neither copied nor
// moved. setSendAgain replaces it.
SendQueue::SendQueue(Core& core, mx::Client& client)
    : core_(core), client_(&client), sendAgain_([this](mx::RoomPtr room, mx::EventPtr event) {
          return sendStoredAgain(this, std::move(room), std::move(event));
      }) {}

SendQueue::~SendQueue() {
    stop();
}

// Lets go of the timers, whose callbacks capture this, and leaves the sets of ids, the echoes and
// the uploads as they are. A second call finds nothing left to do, so the destructor may follow an
// earlier stop.
void SendQueue::stop() {
    watchdog_.reset();
    echoHolds_.clear();
    progressTimers_.clear();
}

QString SendQueue::txidOf(const mx::Event& event) {
    return event.localId();
}

QCoro::Task<void> SendQueue::sendAgain(mx::RoomPtr room, mx::EventPtr event) {
    // A copy: the media part may put another in place while this one runs.
    SendAgain again = sendAgain_;
    if (!again) {
        // The media part is gone: the library's own outbox copy goes again.
        co_await sendStoredAgain(this, std::move(room), std::move(event));
        co_return;
    }
    co_await again(std::move(room), std::move(event));
}

// Answers the event id of a message that went out and was not deleted meanwhile. None means the
// transaction was already in flight, the action gave no id, or the message was deleted during the
// send and has been taken back. Example: drop marks "t1" while its action runs, the action answers
// "$e", "$e" is redacted and the caller gets none.
QCoro::Task<std::optional<QString>> SendQueue::send(mx::RoomPtr room, QString txid, SendAction action) {
    if (sending_.count(txid)) co_return std::nullopt;
    // A room the client no longer has cannot take a message: the chat is gone.
    if (!room || client_->room(room->id()) != room) throw ChatException(ChatError::chatGone);
    // Every message, file, forward and edit passes here.
    refuseEncryptedWrite(*room);
    // Entered after the checks above, so a send refused for a gone chat leaves no id behind. No
    // co_await lies between the look-up and this insert, so a second call cannot slip in between
    // and send the same transaction twice.
    sending_.insert(txid);
    watchSendQueues();

    std::optional<QString> eventId;
    std::exception_ptr failure;
    try {
        eventId = co_await core_.tasks().run(action());
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A catch handler may not contain co_await, so the failure is kept here and the clean-up
        // that has to wait runs after the handler.
        failure = std::current_exception();
    }
    if (failure) {
        // A message that failed and was deleted meanwhile must not stay behind as a failed one, so
        // its echo is cancelled before the error goes on.
        if (dropped_.count(txid)) co_await core_.tasks().run(dropEcho(room, txid));
        sending_.erase(txid);
        std::rethrow_exception(failure);
    }
    // From here on drop no longer counts this transaction as in flight. The look-up in dropped_
    // follows with no co_await between, so a deletion is either seen there or handled by drop as
    // that of a message not in flight.
    sending_.erase(txid);
    if (!dropped_.count(txid)) co_return eventId;
    // Without an event id there is nothing to redact; cancelling the local echo is all that can be
    // done.
    if (!eventId) {
        co_await core_.tasks().run(dropEcho(room, txid));
        co_return std::nullopt;
    }
    std::exception_ptr redactFailure;
    try {
        co_await core_.tasks().run(room->redactEvent(*eventId));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        redactFailure = std::current_exception();
    }
    if (redactFailure) {
        // The message is on the server and could not be redacted, so it must not stay hidden. The
        // mark goes and the timeline is refreshed, then the caller learns of the error. After a
        // successful redaction the mark stays.
        dropped_.erase(txid);
        core_.refreshTimeline(room->id());
        std::rethrow_exception(redactFailure);
    }
    co_return std::nullopt;
}

QCoro::Task<void> SendQueue::drop(mx::EventPtr event) {
    if (!event) co_return;
    const QString txid = txidOf(*event);
    // Marked before the co_await below, because the running send may finish during it and reads
    // the mark right after its action. Outside a send no mark is set, and cancelSend alone does
    // the work.
    if (sending_.count(txid)) markDropped(txid);
    auto room = client_->room(event->roomId());
    if (!room) co_return;
    co_await room->cancelSend(txid);
}

// Searches the open timeline first and asks the store when the chat is not open or the event is
// not in it. Errors, cancellation included, end here, so send can still pass on the failure it
// kept.
QCoro::Task<void> SendQueue::dropEcho(mx::RoomPtr room, QString txid) {
    try {
        mx::EventPtr event;
        if (auto open = core_.timelines().of(room->id())) {
            for (const auto& e : open->events())
                if (e->eventId() == txid || e->transactionId() == txid) {
                    event = e;
                    break;
                }
        }
        if (!event) {
            const QString roomId = room->id();
            // Named, not a temporary: GCC 12 may destroy temporaries of a
            // co_await expression twice.
            auto lookUp = [roomId, txid](mx::Store& s) { return s.event(roomId, txid); };
            event = co_await client_->store().run(std::move(lookUp));
        }
        // The event may have been sent by now; cancelSend is meant for unsent ones and is skipped
        // then.
        if (event && !event->isSent()) co_await room->cancelSend(txid);
    } catch (...) {
    }
}

// Called at each send. A running timer is kept instead of restarted, since otherwise frequent
// sends would keep pushing the next tick away. The timer stops itself after a tick that let
// nothing go and found all queues empty.
void SendQueue::watchSendQueues() {
    if (watchdog_ && watchdog_->isActive()) return;
    watchdog_ = core_.clock().startTimer(
        watchdogTick,
        [this] {
            if (unstickSendQueues() > 0) return;
            for (const auto& room : client_->rooms())
                if (!room->sendQueueEmpty()) return;
            // Cancelled, not destroyed: this runs inside the timer's own call.
            watchdog_->cancel();
        },
        true);
}

// Notes when each queue head was first seen and lets go of one that is still the head 180 s later.
// With ticks every 30 s, a head first seen at 0 s is passed over at 30 to 150 s and let go at 180
// s, as a wait of exactly the limit counts. A queue that moves on has a new head and starts a new
// count.
int SendQueue::unstickSendQueues() {
    const QDateTime now = core_.clock().now();
    // The weak keys do not keep events alive, and owner_less orders them by their control block,
    // so the order of the map survives expiry. Without this step the entries of finished heads
    // would pile up.
    std::erase_if(queueHeadSeen_, [](const auto& entry) { return entry.first.expired(); });
    int count = 0;
    for (const auto& room : std::vector<mx::RoomPtr>(client_->rooms())) {
        if (room->sendQueueEmpty()) continue;
        const auto head = room->sendQueueHead();
        if (!head) continue;
        // try_emplace leaves an existing entry alone, so the time stays that of the first
        // sighting.
        auto [it, fresh] = queueHeadSeen_.try_emplace(head, now);
        // A copy, because the entry is erased before the hook needs the time.
        const QDateTime seen = it->second;
        if (seen.msecsTo(now) < stallLimit.count()) continue;
        room->releaseSendQueueHead();
        // If the same event becomes the head again, it gets a full 180 s anew.
        queueHeadSeen_.erase(it);
        if (stallHook_) {
            const qint64 seconds = seen.secsTo(now);
            const auto error = std::make_exception_ptr(std::runtime_error(
                "the sending queue of a chat stood still for " + std::to_string(seconds) + " s; let go"));
            stallHook_(error, stackTrace());
        }
        ++count;
    }
    return count;
}

// True for a room the client knows and the user is joined to; an invite or a left room does not
// count.
bool SendQueue::onPhone(const QString& chatId) const {
    auto room = client_->room(chatId);
    return room && room->membership() == mx::Membership::join;
}

QCoro::Task<void> SendQueue::sendLeftovers() {
    try {
        co_await core_.tasks().run(client_->roomsLoaded());
        // A copy of the list, because the loop waits inside and the client's rooms may change
        // meanwhile.
        for (const auto& room : std::vector<mx::RoomPtr>(client_->rooms())) {
            const QString roomId = room->id();
            auto readUnsynced = [roomId](mx::Store& s) { return s.unsynced(roomId); };
            auto unsynced = co_await core_.tasks().run(client_->store().run(std::move(readUnsynced)));
            const auto queued = room->sendQueueIds();
            std::vector<mx::EventPtr> picked;
            // Walked from the back, so picked holds the reverse of the store's order, and
            // sendInOrder sends it front to back.
            for (auto it = unsynced.rbegin(); it != unsynced.rend(); ++it) {
                const auto& e = *it;
                if (!e || e->status() != mx::SendState::sending) continue;
                const QString txid = txidOf(*e);
                // An event already in the room's queue, or passing through send right now, would
                // otherwise go out a second time.
                if (std::find(queued.begin(), queued.end(), txid) != queued.end() || sending_.count(txid))
                    continue;
                picked.push_back(e);
            }
            // One task per room: messages of one chat wait for each other, but a slow chat does
            // not hold up the rest.
            if (!picked.empty()) core_.tasks().spawn(sendInOrder(room, std::move(picked)));
        }
    } catch (...) {
        // Cancellation too: the rest waits for the next start.
    }
}

QCoro::Task<void> SendQueue::sendInOrder(mx::RoomPtr room, std::vector<mx::EventPtr> events) {
    for (const auto& event : events) {
        // Asked before each event, since the user may have left the chat while an earlier one was
        // being sent.
        if (!onPhone(room->id())) co_return;
        const QString txid = txidOf(*event);
        std::optional<ChatError> failed;
        auto sendOne = [this, room, event, txid]() -> QCoro::Task<void> {
            // Room messages go through sendAgain, as a copy with the error status, so that the
            // media part's own way of sending can take over. Other event types are sent directly
            // with their stored content.
            if (event->type() == QLatin1String(mx::event_type::roomMessage)) {
                auto failedEcho = event->withStatus(mx::SendState::error);
                co_await sendAgain(room, std::move(failedEcho));
                co_return;
            }
            const nlohmann::json content = event->content();
            const QString type = event->type();
            // The old transaction id is used again: Matrix servers answer a repeated id from the
            // same device with the first event, so an event that had arrived before the quit does
            // not appear twice.
            SendAction copy = [room, content, type, txid]() { return room->sendEvent(content, type, txid); };
            co_await send(room, txid, std::move(copy));
        };
        const QString chatId = room->id();
        try {
            co_await core_.tasks().run(core_.guard<void>(std::move(sendOne), chatId));
        } catch (const ChatException& e) {
            failed = e.error();
        }
        if (!failed) continue;
        // No later event can go to a chat that is gone, so the run ends. After another
        // ChatException just this event is marked as failed and the next one is tried.
        if (*failed == ChatError::chatGone) co_return;
        co_await core_.tasks().run(markFailed(room, event));
    }
}

QCoro::Task<void> SendQueue::markFailed(mx::RoomPtr room, mx::EventPtr event) {
    if (!onPhone(room->id())) co_return;
    try {
        const QString txid = txidOf(*event);
        co_await room->markSendFailed(txid);
    } catch (...) {
    }
}

std::optional<UploadProgress> SendQueue::uploadProgressOf(const QString& txid) const {
    auto it = uploads_.find(txid);
    if (it == uploads_.end()) return std::nullopt;
    return it->second.progress;
}

// The first report starts a 200 ms timer and later ones fall into it. Reports at 0, 50 and 190 ms
// lead to one refresh at 200 ms, which shows the newest counts.
void SendQueue::uploadProgressed(const QString& chatId) {
    auto& timer = progressTimers_[chatId];
    if (timer && timer->isActive()) return;
    timer = core_.clock().startTimer(std::chrono::milliseconds(200), [this, chatId] { core_.refreshTimeline(chatId); });
}

// The pointer leads into the chat's vector: prepare and dropPreparing for that chat can make it
// invalid, so it must not be kept across them.
const Preparing* SendQueue::preparingOf(const QString& chatId, const QString& txid) const {
    auto it = preparing_.find(chatId);
    if (it == preparing_.end()) return nullptr;
    for (const auto& p : it->second)
        if (p.txid == txid) return &p;
    return nullptr;
}

void SendQueue::dropPreparing(const QString& chatId, const QString& txid) {
    auto it = preparing_.find(chatId);
    if (it == preparing_.end()) return;
    std::erase_if(it->second, [&](const Preparing& p) { return p.txid == txid; });
    // isPreparingIn merely asks whether the chat has a key, so an empty list must not stay.
    if (it->second.empty()) preparing_.erase(it);
    core_.refreshTimeline(chatId);
}

// Changes the first match in place and refreshes nothing. The callback must not add or remove
// entries of this chat, as its reference points into the vector.
bool SendQueue::updatePreparing(const QString& chatId, const QString& txid,
                                const std::function<void(Preparing&)>& change) {
    auto it = preparing_.find(chatId);
    if (it == preparing_.end()) return false;
    for (auto& p : it->second)
        if (p.txid == txid) {
            change(p);
            return true;
        }
    return false;
}

// The order matters: a failed entry is copied while it still exists, then the upload and the entry
// go, and the copy is handed to discardPrepared_ last. An entry whose upload had not failed is
// dropped without that call.
void SendQueue::cancelPreparing(const QString& chatId, const QString& txid) {
    std::optional<Preparing> failed;
    updatePreparing(chatId, txid, [&](Preparing& p) {
        p.cancelRequested = true;
        if (p.uploadFailed) failed = p;
    });
    uploadEnded(txid);
    dropPreparing(chatId, txid);
    if (failed && discardPrepared_) discardPrepared_(*failed);
}

QCoro::Task<void> SendQueue::sendPreparingAgain(QString chatId, Preparing entry) {
    if (!sendPreparingAgain_) co_return;
    auto again = sendPreparingAgain_(std::move(chatId), std::move(entry));
    co_await std::move(again);
}

void SendQueue::uploadCounted(const QString& txid, qint64 sent, qint64 total) {
    auto it = uploads_.find(txid);
    if (it == uploads_.end()) return;
    UploadProgress progress;
    // The check keeps an unknown total of 0 out of the division; the progress then has no counts.
    // 3 of 12 bytes give 0.25, and the cap holds the fraction at 1.0 when more was sent than
    // announced.
    if (total > 0) {
        progress.fraction = std::min(1.0, double(sent) / double(total));
        progress.total = total;
    }
    it->second.progress = progress;
}

void SendQueue::prepare(const QString& chatId, Preparing file) {
    preparing_[chatId].push_back(std::move(file));
    core_.refreshTimeline(chatId);
}

const std::vector<Preparing>& SendQueue::preparingIn(const QString& chatId) const {
    // One shared empty list, so that a reference can be returned for a chat without entries.
    static const std::vector<Preparing> none;
    auto it = preparing_.find(chatId);
    return it == preparing_.end() ? none : it->second;
}

void SendQueue::uploadStarted(const QString& txid, const QString& chatId, UploadProgress progress) {
    uploads_.insert_or_assign(txid, Upload{chatId, progress});
}

void SendQueue::addLocalEcho(const QString& chatId, mx::EventPtr echo) {
    localEchoes_[chatId].push_back(std::move(echo));
}

bool SendQueue::removeLocalEcho(const QString& chatId, const QString& txid) {
    auto it = localEchoes_.find(chatId);
    if (it == localEchoes_.end()) return false;
    // A local echo carries its transaction id as its event id, hence the comparison.
    const auto gone = std::erase_if(it->second, [&](const mx::EventPtr& e) { return e->eventId() == txid; });
    if (it->second.empty()) localEchoes_.erase(it);
    return gone > 0;
}

const std::vector<mx::EventPtr>& SendQueue::localEchoesOf(const QString& chatId) const {
    static const std::vector<mx::EventPtr> none;
    auto it = localEchoes_.find(chatId);
    return it == localEchoes_.end() ? none : it->second;
}

void SendQueue::holdEcho(const QString& chatId, std::chrono::milliseconds hold) {
    echoHolds_.erase(chatId);
    echoHolds_[chatId] = core_.clock().startTimer(hold, [this, chatId] {
        auto it = echoHolds_.find(chatId);
        if (it == echoHolds_.end()) return;
        // The timer runs this; it goes once the call returned.
        std::shared_ptr<TimerHandle> done(std::move(it->second));
        // Removed before the refresh, so holdsEcho already answers false when the timeline is
        // built again.
        echoHolds_.erase(it);
        // The zero timer keeps the handle alive until control is back in the event loop. It is a
        // shared pointer because a lambda holding a unique one could not be copied.
        QTimer::singleShot(0, [done] {});
        core_.refreshTimeline(chatId);
    });
}

} // namespace tolm::matrix_service
