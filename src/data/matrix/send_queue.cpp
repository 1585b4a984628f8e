// Sending through the library's per-room send queues: transactions in
// flight, messages deleted while they are sent, the watchdog that lets go of
// a queue head that stands still, and the events left unsent at the last quit.

#include "data/chat_service.h"
#include "data/matrix/core.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/store.h"
#include "matrix_client/store_worker.h"
#include "matrix_client/timeline.h"

#include <QStringList>

#include <execinfo.h>

#include <cstdlib>
#include <stdexcept>

namespace tolm::matrix_service {

namespace {

// The calling thread's stack, one frame a line.
QString stackTrace() {
    void* frames[32];
    const int n = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, n);
    if (!symbols) return {};
    QStringList lines;
    for (int i = 0; i < n; ++i) lines << QString::fromLocal8Bit(symbols[i]);
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<void> sendStoredAgain(Core* core, mx::RoomPtr room, mx::EventPtr event) {
    const QString txid = Core::txidOf(*event);
    Core::SendAction again = [room, txid]() { return room->sendAgain(txid); };
    co_await core->send(room, txid, std::move(again));
}

} // namespace

std::function<QCoro::Task<void>(mx::RoomPtr, mx::EventPtr)> Core::defaultSendAgain() {
    return [this](mx::RoomPtr room, mx::EventPtr event) {
        return sendStoredAgain(this, std::move(room), std::move(event));
    };
}

QString Core::txidOf(const mx::Event& event) {
    return event.localId();
}

QCoro::Task<std::optional<QString>> Core::send(mx::RoomPtr room, QString txid, SendAction action) {
    if (sending.count(txid)) co_return std::nullopt;
    // A room the client no longer has cannot take a message: the chat is gone.
    if (!room || client->room(room->id()) != room) throw ChatException(ChatError::chatGone);
    sending.insert(txid);
    watchSendQueues();

    std::optional<QString> eventId;
    std::exception_ptr failure;
    try {
        eventId = co_await tasks_.run(action());
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (dropped.count(txid)) co_await tasks_.run(dropEcho(room, txid));
        sending.erase(txid);
        std::rethrow_exception(failure);
    }
    sending.erase(txid);
    if (!dropped.count(txid)) co_return eventId;
    if (!eventId) {
        co_await dropEcho(room, txid);
        co_return std::nullopt;
    }
    std::exception_ptr redactFailure;
    try {
        co_await tasks_.run(room->redactEvent(*eventId));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        redactFailure = std::current_exception();
    }
    if (redactFailure) {
        dropped.erase(txid);
        refreshTimeline(room->id());
        std::rethrow_exception(redactFailure);
    }
    co_return std::nullopt;
}

QCoro::Task<void> Core::drop(mx::EventPtr event) {
    if (!event) co_return;
    const QString txid = txidOf(*event);
    if (sending.count(txid)) dropped.insert(txid);
    auto room = client->room(event->roomId());
    if (!room) co_return;
    co_await room->cancelSend(txid);
}

QCoro::Task<void> Core::dropEcho(mx::RoomPtr room, QString txid) {
    try {
        mx::EventPtr event;
        if (auto it = timelines.find(room->id()); it != timelines.end() && it->second) {
            for (const auto& e : it->second->events())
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
            event = co_await client->store().run(std::move(lookUp));
        }
        if (event && !event->isSent()) co_await room->cancelSend(txid);
    } catch (...) {
    }
}

void Core::watchSendQueues() {
    if (sendWatchdog && sendWatchdog->isActive()) return;
    sendWatchdog = clock().startTimer(
        watchdogTick,
        [this] {
            if (unstickSendQueues() > 0) return;
            for (const auto& room : client->rooms())
                if (!room->sendQueueEmpty()) return;
            // Cancelled, not destroyed: this runs inside the timer's own call.
            sendWatchdog->cancel();
        },
        true);
}

int Core::unstickSendQueues() {
    const QDateTime now = clock().now();
    std::erase_if(queueHeadSeen, [](const auto& entry) { return entry.first.expired(); });
    int count = 0;
    for (const auto& room : std::vector<mx::RoomPtr>(client->rooms())) {
        if (room->sendQueueEmpty()) continue;
        const auto head = room->sendQueueHead();
        if (!head) continue;
        auto [it, fresh] = queueHeadSeen.try_emplace(head, now);
        const QDateTime seen = it->second;
        if (seen.msecsTo(now) < stallLimit.count()) continue;
        room->releaseSendQueueHead();
        queueHeadSeen.erase(it);
        if (const auto& hook = sendQueueStallHook()) {
            const qint64 seconds = seen.secsTo(now);
            const auto error = std::make_exception_ptr(std::runtime_error(
                "the sending queue of a chat stood still for " + std::to_string(seconds) + " s; let go"));
            hook(error, stackTrace());
        }
        ++count;
    }
    return count;
}

bool Core::onPhone(const QString& chatId) const {
    auto room = client->room(chatId);
    return room && room->membership() == mx::Membership::join;
}

QCoro::Task<void> Core::sendLeftovers() {
    try {
        co_await tasks_.run(client->roomsLoaded());
        for (const auto& room : std::vector<mx::RoomPtr>(client->rooms())) {
            const QString roomId = room->id();
            auto readUnsynced = [roomId](mx::Store& s) { return s.unsynced(roomId); };
            auto unsynced = co_await tasks_.run(client->store().run(std::move(readUnsynced)));
            const auto queued = room->sendQueueIds();
            std::vector<mx::EventPtr> picked;
            for (auto it = unsynced.rbegin(); it != unsynced.rend(); ++it) {
                const auto& e = *it;
                if (!e || e->status() != mx::SendState::sending) continue;
                const QString txid = txidOf(*e);
                if (std::find(queued.begin(), queued.end(), txid) != queued.end() || sending.count(txid))
                    continue;
                picked.push_back(e);
            }
            if (!picked.empty()) tasks_.spawn(sendInOrder(room, std::move(picked)));
        }
    } catch (...) {
        // Cancellation too: the rest waits for the next start.
    }
}

QCoro::Task<void> Core::sendInOrder(mx::RoomPtr room, std::vector<mx::EventPtr> events) {
    for (const auto& event : events) {
        if (!onPhone(room->id())) co_return;
        const QString txid = txidOf(*event);
        std::optional<ChatError> failed;
        auto sendOne = [this, room, event, txid]() -> QCoro::Task<void> {
            if (event->type() == QLatin1String("m.room.message")) {
                auto failedEcho = event->withStatus(mx::SendState::error);
                co_await sendAgain(room, std::move(failedEcho));
                co_return;
            }
            const nlohmann::json content = event->content();
            const QString type = event->type();
            SendAction copy = [room, content, type, txid]() { return room->sendEvent(content, type, txid); };
            co_await send(room, txid, std::move(copy));
        };
        const QString chatId = room->id();
        try {
            co_await tasks_.run(guard<void>(std::move(sendOne), chatId));
        } catch (const ChatException& e) {
            failed = e.error();
        }
        if (!failed) continue;
        if (*failed == ChatError::chatGone) co_return;
        co_await tasks_.run(markFailed(room, event));
    }
}

QCoro::Task<void> Core::markFailed(mx::RoomPtr room, mx::EventPtr event) {
    if (!onPhone(room->id())) co_return;
    try {
        const QString txid = txidOf(*event);
        co_await room->markSendFailed(txid);
    } catch (...) {
    }
}

std::optional<UploadProgress> Core::uploadProgressOf(const QString& txid) const {
    auto it = uploads.find(txid);
    if (it == uploads.end()) return std::nullopt;
    return it->second.progress;
}

void Core::uploadProgressed(const QString& chatId) {
    auto& timer = progressTimers[chatId];
    if (timer && timer->isActive()) return;
    timer = clock().startTimer(std::chrono::milliseconds(200), [this, chatId] { refreshTimeline(chatId); });
}

const Preparing* Core::preparingOf(const QString& chatId, const QString& txid) const {
    auto it = preparing.find(chatId);
    if (it == preparing.end()) return nullptr;
    for (const auto& p : it->second)
        if (p.txid == txid) return &p;
    return nullptr;
}

void Core::dropPreparing(const QString& chatId, const QString& txid) {
    auto it = preparing.find(chatId);
    if (it == preparing.end()) return;
    std::erase_if(it->second, [&](const Preparing& p) { return p.txid == txid; });
    if (it->second.empty()) preparing.erase(it);
    refreshTimeline(chatId);
}

} // namespace tolm::matrix_service
