// Reactions, deletion (redaction, a cancelled send or a dropped upload) and
// hiding a message for the user only.

#include "data/matrix/timeline.h"

#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/names.h"
#include "data/matrix/send_queue.h"
#include "data/matrix/write_guard.h"
#include "matrix_client/async.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"

namespace tolm::matrix_service {

namespace {

// With the spacing below, 500 looks at 20 ms each make about ten seconds of waiting.
constexpr int kEchoLookTries = 500;
constexpr std::chrono::milliseconds kEchoLookSpacing{20};

// Matches the event id or the transaction id, so an id taken from a row while it was being sent
// still finds the event after the server gave it another one. Null when the timeline is not open
// or holds no match.
mx::EventPtr eventIn(const mx::Timeline* timeline, const QString& id) {
    if (!timeline) return nullptr;
    for (const auto& e : timeline->events())
        if (e->eventId() == id || e->transactionId() == id) return e;
    return nullptr;
}

} // namespace

// Collects the user's own reactions on the message first, then either takes back the one with this
// key or makes room for it and sends it. An unknown chat is ignored.
QCoro::Task<void> Timeline::toggleReaction(QString chatId, QString eventId, QString key) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    auto guarded = core.guard<void>(
        [this, room, chatId, eventId, key]() -> QCoro::Task<void> {
            const mx::EventPtr target = co_await core.tasks().run(core.findEvent(room, eventId));
            auto timeline = openTimeline(chatId);
            const QString me = client_->userId();
            std::vector<mx::EventPtr> own;
            // Without an open timeline or a found target the list stays empty, and the tap counts
            // as a new reaction.
            if (timeline && target) {
                for (const auto& e : timeline->aggregatedEvents(target->eventId(), QStringLiteral("m.annotation")))
                    if (e->senderId() == me && !e->redacted()) own.push_back(e);
                // Oldest first, and the keys handed to reactionsGivingWay below keep that order.
                std::stable_sort(own.begin(), own.end(), [](const auto& a, const auto& b) {
                    return a->originServerTs() < b->originServerTs();
                });
            }
            std::vector<mx::EventPtr> live;
            for (const auto& e : own) {
                if (e->annotationKey() != key) continue;
                // A failed reaction with this key is cleared away but not counted as live, so
                // tapping again sends it anew.
                if (e->status() == mx::SendState::error) co_await core.tasks().run(room->cancelSend(e->localId()));
                else live.push_back(e);
            }
            // A live reaction with this key turns the tap into a removal, which ends here before
            // anything is sent.
            if (!live.empty()) {
                // One still being sent stays: the tap that sent it owns it.
                for (const auto& e : live)
                    if (e->isSent()) co_await room->redactEvent(e->eventId());
                co_return;
            }
            // Taking a reaction back stays possible; a new one would go as plaintext.
            refuseEncryptedWrite(*room);
            // Distinct keys of the reactions that did not fail: 👍, ❤, 👍 gives 👍, ❤.
            std::vector<QString> keys;
            for (const auto& e : own) {
                if (e->status() == mx::SendState::error) continue;
                if (std::find(keys.begin(), keys.end(), e->annotationKey()) == keys.end())
                    keys.push_back(e->annotationKey());
            }
            // These go before the new reaction is sent; if a redaction throws, the new one is not
            // sent. Reactions still on their way are left alone.
            for (const auto& giving : reactionsGivingWay(keys))
                for (const auto& e : own)
                    if (e->annotationKey() == giving && e->isSent())
                        co_await core.tasks().run(room->redactEvent(e->eventId()));

            // Chosen here rather than by the send, because the cleanup after a failure finds the
            // echo by this id.
            const QString txid = client_->newTransactionId();
            std::optional<QString> sent;
            std::exception_ptr failure;
            try {
                sent = co_await core.tasks().run(room->sendReaction(eventId, key, txid));
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                // A catch block cannot co_await, so the exception is kept and the echo dropped
                // after it.
                failure = std::current_exception();
            }
            // A send that returns no event id without throwing counts as failed too, and is
            // reported as a network error.
            if (failure || !sent) {
                // A failed reaction leaves no echo behind.
                co_await core.sendQueue().dropEcho(room, txid);
                if (failure) std::rethrow_exception(failure);
                throw ChatException(ChatError::network);
            }
        },
        chatId);
    co_await std::move(guarded);
}

// Tries the cases in order: an upload still being prepared is cancelled, a local echo the window
// does not hold is dropped and followed up, and everything else is redacted or taken out of the
// send queue.
QCoro::Task<void> Timeline::deleteMessage(QString chatId, QString eventId) {
    if (core.sendQueue().preparingOf(chatId, eventId)) {
        core.sendQueue().cancelPreparing(chatId, eventId);
        co_return;
    }
    auto room = client_->room(chatId);
    if (!room) co_return;
    auto shown = openTimeline(chatId);
    if (const auto& echoes = core.sendQueue().localEchoesOf(chatId);
        std::any_of(echoes.begin(), echoes.end(),
                       [&](const mx::EventPtr& e) { return e->eventId() == eventId; })
        && !eventIn(shown.get(), eventId)) {
        core.names().hideNow(eventId);
        dropLocalText(chatId, eventId);
        // The library's event of that transaction may come later: take it
        // back once it shows.
        for (int i = 0; i < kEchoLookTries; ++i) {
            // The timeline is looked up anew on each try, since it can open or close during the
            // sleeps.
            if (auto e = eventIn(openTimeline(chatId).get(), eventId)) {
                try {
                    if (e->isSent()) co_await room->redactEvent(e->eventId());
                    else co_await core.sendQueue().drop(e);
                } catch (...) {
                }
                co_return;
            }
            co_await core.tasks().run(mx::sleepOn(core.clock(), kEchoLookSpacing));
        }
        co_return;
    }
    auto guarded = core.guard<void>(
        [this, room, chatId, eventId]() -> QCoro::Task<void> {
            auto timeline = openTimeline(chatId);
            mx::EventPtr event = eventIn(timeline.get(), eventId);
            // The fallback reaches events outside the open window.
            if (!event) event = co_await core.tasks().run(core.findEvent(room, eventId));
            if (!event) throw ChatException(ChatError::unknown);
            // Unsent edits go first, so that none is sent for a message that is already deleted.
            if (timeline)
                for (const auto& edit : edits(event, timeline.get()))
                    if (!edit->isSent()) co_await core.tasks().run(core.sendQueue().drop(edit));
            // Only a sent event can be redacted on the server; one still queued is dropped locally
            // instead.
            if (event->isSent()) co_await room->redactEvent(event->eventId());
            else co_await core.sendQueue().drop(event);
        },
        chatId);
    co_await std::move(guarded);
}

QCoro::Task<void> Timeline::hideMessage(QString chatId, QString eventId) {
    auto room = client_->room(chatId);
    if (!room || client_->userId().isEmpty()) co_return;
    auto guarded = core.guard<void>(
        [this, room, chatId, eventId]() -> QCoro::Task<void> {
            auto ids = hiddenIn(*room);
            // Erasing before appending keeps the ids unique and moves an id hidden again to the
            // newest end.
            std::erase(ids, eventId);
            ids.push_back(eventId);
            // Drops the oldest ids over the limit: with 2001 ids the first one goes and 2000 stay.
            if (ids.size() > static_cast<std::size_t>(hiddenLimit))
                ids.erase(ids.begin(), ids.end() - hiddenLimit);
            nlohmann::json list = nlohmann::json::array();
            for (const auto& id : ids) list.push_back(id.toStdString());
            const nlohmann::json content = {{"ids", std::move(list)}};
            // The server is written first: when that throws, the local copy and both lists stay as
            // they were.
            co_await core.tasks().run(room->setAccountData(kHiddenType, content));
            // Must come before the refresh, so that the rebuild can find the new id without
            // waiting for a sync.
            room->setAccountDataLocally(kHiddenType, content);
            refreshMessages(chatId);
            chatList_.noteChanged(chatId);
        },
        chatId);
    co_await std::move(guarded);
}

} // namespace tolm::matrix_service
