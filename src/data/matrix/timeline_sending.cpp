// Sending texts with their local echo and its short hold, edits, forwards,
// retries and agent commands.

#include "base/json_read.h"
#include "data/matrix/timeline.h"

#include "content/message_content.h"
#include "content/message_markup.h"
#include "data/bridges/bridge_room.h"
#include "data/matrix/core.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/room_helpers.h"
#include "data/matrix/send_queue.h"
#include "data/matrix/write_guard.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <QTimer>

#include <algorithm>
#include <set>

namespace tolm::matrix_service {

namespace {

constexpr int kMentionLimit = 500;
const QString kMessageType = mx::event_text::roomMessage;

// m.mentions of the ids, each once and never the own one.
nlohmann::json mentionsOf(const std::vector<QString>& mentioned, const QString& me, bool room) {
    std::vector<QString> ids;
    for (const auto& id : mentioned)
        if (id != me && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    nlohmann::json mentions = nlohmann::json::object();
    // With nobody left to name, user_ids is left out, so the result can be an empty object. Matrix
    // clients read an empty m.mentions as a message that mentions nobody.
    if (!ids.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& id : ids) list.push_back(id.toStdString());
        mentions["user_ids"] = std::move(list);
    }
    if (room) mentions["room"] = true;
    return mentions;
}

} // namespace

// For the calls that carry something the user wants sent. retrySend looks its room up itself and
// returns quietly when it is gone.
mx::RoomPtr Timeline::roomOrGone(const QString& chatId) const {
    auto room = client_->room(chatId);
    // Saying nothing here would lose what the user typed without a trace.
    if (!room) throw ChatException(ChatError::chatGone);
    return room;
}

// Looks only at what is already in memory and never waits, so the echo can be built at once. Null
// means not loaded here; sendTextNow then looks the event up through core.findEvent.
mx::EventPtr Timeline::loadedEvent(const mx::Room& room, const QString& eventId) const {
    if (auto cached = core.eventCache().find(room.id(), eventId)) return cached;
    // The id is compared again after find, so an event found under some other key, such as a
    // transaction id, does not pass for the one asked for.
    if (auto timeline = openTimeline(room.id()))
        if (auto e = timeline->find(eventId); e && e->eventId() == eventId) return e;
    return nullptr;
}

// The echo carries txid both as its event id and as its transaction id, and dropLocalText removes
// it by that same value. Without an open timeline or a signed-in user no echo is made, and the
// send goes on without one.
void Timeline::showLocalText(const mx::Room& room, const QString& txid, const QString& body,
                             const std::optional<QString>& html, const mx::EventPtr& replied) {
    auto timeline = openTimeline(room.id());
    const QString me = client_->userId();
    if (!timeline || me.isEmpty()) return;
    nlohmann::json content = {{"msgtype", "m.text"}, {"body", body.toStdString()}};
    if (html) {
        content["format"] = "org.matrix.custom.html";
        content["formatted_body"] = html->toStdString();
    }
    if (replied) content["m.relates_to"] = {{"m.in_reply_to", {{"event_id", replied->eventId().toStdString()}}}};
    nlohmann::json json = {{"type", mx::event_type::roomMessage},
                           {"event_id", txid.toStdString()},
                           {"sender", me.toStdString()},
                           {"room_id", room.id().toStdString()},
                           {"origin_server_ts", core.clock().now().toMSecsSinceEpoch()},
                           {"content", std::move(content)},
                           {"unsigned", {{"transaction_id", txid.toStdString()}}}};
    const QString chatId = room.id();
    core.sendQueue().addLocalEcho(chatId, mx::Event::fromJson(std::move(json), chatId, mx::SendState::sending));
    // The hold belongs to the chat, not to one text. One left from an earlier text ends before
    // this refresh, and a new one of echoHold starts after it.
    core.sendQueue().endEchoHold(chatId);
    timeline->refresh();
    core.sendQueue().holdEcho(chatId, echoHold);
}

// Runs once the send has succeeded or failed. The list is refreshed only when the open timeline no
// longer finds anything under txid; otherwise it already has an event to show for this text.
void Timeline::dropLocalText(const QString& chatId, const QString& txid) {
    core.sendQueue().removeLocalEcho(chatId, txid);
    auto timeline = openTimeline(chatId);
    if (timeline && !timeline->find(txid)) timeline->refresh();
}

// Picks one of four ways to send: formatted text, a plain reply, plain text with no extra keys,
// and plain text with extra keys. Arguments are taken by value, so the coroutine keeps its own
// copies across each wait.
QCoro::Task<void> Timeline::sendTextNow(mx::RoomPtr room, QString txid, MessageMarkup markup, nlohmann::json extra,
                                        SendTextOptions options, mx::EventPtr replied) {
    mx::EventPtr repliedTo = replied;
    // Waits for the replied event only when sendText did not find it loaded. If the lookup gives
    // null as well, the text goes out without a reply relation and the quote below is skipped.
    if (options.replyToId && !repliedTo) repliedTo = co_await core.tasks().run(core.findEvent(room, *options.replyToId));
    nlohmann::json extras = extra;
    if (options.quote && repliedTo) {
        const auto bridge = core.bridgeRoom(*room);
        // The quote key is written only for rooms bridged to Telegram; elsewhere the quote is left
        // out and the reply stays. A quote without an offset is sent with offset 0.
        if (bridge && bridge->network == ChatNetwork::telegram)
            extras["com.vantor.tg_quote"] = {{"text", options.quote->text.toStdString()},
                                             {"offset", options.quote->offset.value_or(0)}};
    }
    if (options.silent) extras["com.vantor.silent"] = true;
    if (options.noPreview) extras["com.vantor.no_preview"] = true;
    const QString me = client_->userId();

    if (markup.html) {
        std::vector<QString> mentioned = markup.userIds;
        // A mention of the whole room sets the room flag and also names joined members one by one,
        // so they go through the same list as the people mentioned by hand.
        if (markup.room) {
            std::vector<mx::Member> members;
            // A failed request is no reason to lose the text: the members the room already holds
            // are used instead. Cancellation must be rethrown first, because the catch-all after
            // it would swallow it and the send would go on.
            try {
                const std::set<mx::Membership> joined = {mx::Membership::join};
                members = co_await core.tasks().run(room->requestParticipants(joined));
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
            }
            if (members.empty()) members = room->members();
            int n = 0;
            for (const auto& m : members) {
                // The limit counts the members walked over, before mentionsOf drops repeats and
                // the own id. In a room of 600 joined members 500 are added, and 499 of them
                // remain if the own id is among them. People mentioned by hand and the replied
                // author come on top.
                if (n++ >= kMentionLimit) break;
                mentioned.push_back(m.userId.isEmpty() ? QStringLiteral("@unknown:unknown") : m.userId);
            }
        }
        // May repeat someone already listed or be the own id; mentionsOf removes both.
        if (repliedTo) mentioned.push_back(repliedTo->senderId());
        nlohmann::json content = {{"msgtype", "m.text"},
                                  {"body", markup.plain.toStdString()},
                                  {"format", "org.matrix.custom.html"},
                                  {"formatted_body", markup.html->toStdString()},
                                  {"m.mentions", mentionsOf(mentioned, me, markup.room)}};
        json::mergeKeys(content, extras);
        // The action holds copies of all it needs, with txid fixed outside it. Running it twice
        // would reuse the transaction id, which a Matrix homeserver takes as the same send and not
        // as a second message.
        SendQueue::SendAction action = [room, content, txid, repliedTo]() {
            return room->sendEvent(content, kMessageType, txid, repliedTo);
        };
        co_await core.sendQueue().send(room, txid, std::move(action));
    } else if (repliedTo) {
        // A plain reply names its author too, so that other clients notify them.
        nlohmann::json content = {{"msgtype", "m.text"},
                                  {"body", markup.plain.toStdString()},
                                  {"m.mentions", mentionsOf({repliedTo->senderId()}, me, false)}};
        json::mergeKeys(content, extras);
        SendQueue::SendAction action = [room, content, txid, repliedTo]() {
            return room->sendEvent(content, kMessageType, txid, repliedTo);
        };
        co_await core.sendQueue().send(room, txid, std::move(action));
    } else if (extras.empty()) {
        // No event was replied to in this branch or the next, because the one above takes those
        // texts. With no extra keys either, the room can build the content from the body alone.
        const QString body = markup.plain;
        SendQueue::SendAction action = [room, body, txid, repliedTo]() {
            return room->sendTextEvent(body, txid, repliedTo);
        };
        co_await core.sendQueue().send(room, txid, std::move(action));
    } else {
        nlohmann::json content = {{"msgtype", "m.text"}, {"body", markup.plain.toStdString()}};
        json::mergeKeys(content, extras);
        SendQueue::SendAction action = [room, content, txid, repliedTo]() {
            return room->sendEvent(content, kMessageType, txid, repliedTo);
        };
        co_await core.sendQueue().send(room, txid, std::move(action));
    }
}

// The order matters: the room and the write check come first, then the echo, then the guarded
// send, and the echo goes before an error reaches the caller.
QCoro::Task<void> Timeline::sendText(QString chatId, QString text, SendTextOptions options) {
    auto room = roomOrGone(chatId);
    // Before the echo: a refused text never shows as sending.
    refuseEncryptedWrite(*room);
    const QString txid = client_->newTransactionId();
    const nlohmann::json extra = core.extraFor(*room);
    const MessageMarkup markup = messageMarkup(text, options.emoji, extra.empty(), options.mentions, options.styles);
    mx::EventPtr replied;
    // Takes the replied event only if it is loaded, so the echo need not wait. Otherwise the echo
    // shows without its reply, while sendTextNow still sends the relation once it has found the
    // event.
    if (options.replyToId) replied = loadedEvent(*room, *options.replyToId);
    showLocalText(*room, txid, markup.plain, markup.html, replied);

    // The error is kept so that success and failure share one clean-up. Cancellation leaves
    // straight away and touches neither the queue nor the timeline.
    std::exception_ptr failure;
    try {
        auto guarded = core.guard<void>(
            [this, room, txid, markup, extra, options, replied]() {
                // sendTextNow takes its arguments by value, so the coroutine returned here does
                // not depend on this lambda's captures staying alive.
                return sendTextNow(room, txid, markup, extra, options, replied);
            },
            chatId);
        co_await core.tasks().run(std::move(guarded));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    dropLocalText(chatId, txid);
    if (failure) std::rethrow_exception(failure);
}

// Unlike sendText this shows no local echo, and no mentions are passed on to the markup.
QCoro::Task<void> Timeline::editText(QString chatId, QString eventId, QString text, StyleRanges styles) {
    auto room = roomOrGone(chatId);
    // The lambda is itself a coroutine: its captures live in the closure and not in the
    // coroutine's frame, so the closure has to outlive the run. The same holds for the guarded
    // lambdas in the methods below.
    auto guarded = core.guard<void>(
        [this, room, eventId, text, styles]() -> QCoro::Task<void> {
            const QString txid = client_->newTransactionId();
            const MessageMarkup markup = messageMarkup(text, {}, core.extraFor(*room).empty(), {}, styles);
            if (!markup.html) {
                const QString body = markup.plain;
                SendQueue::SendAction action = [room, body, txid, eventId]() {
                    // The null pointer is the replied event and the last argument the edited one;
                    // swapping their roles would turn the edit into a reply.
                    return room->sendTextEvent(body, txid, nullptr, eventId);
                };
                co_await core.sendQueue().send(room, txid, std::move(action));
                co_return;
            }
            const nlohmann::json content = {{"msgtype", "m.text"},
                                            {"body", markup.plain.toStdString()},
                                            {"format", "org.matrix.custom.html"},
                                            {"formatted_body", markup.html->toStdString()}};
            SendQueue::SendAction action = [room, content, txid, eventId]() {
                return room->sendEvent(content, kMessageType, txid, nullptr, eventId);
            };
            co_await core.sendQueue().send(room, txid, std::move(action));
        },
        chatId);
    co_await std::move(guarded);
}

// A missing target is reported as a gone chat, a missing source as unknown. The guard is for the
// target, since that is the chat written to.
QCoro::Task<void> Timeline::forwardMessage(QString fromChatId, QString eventId, QString toChatId) {
    auto target = roomOrGone(toChatId);
    auto source = client_->room(fromChatId);
    if (!source) throw ChatException(ChatError::unknown);
    auto guarded = core.guard<void>(
        [this, source, target, eventId]() -> QCoro::Task<void> {
            mx::EventPtr event = co_await core.tasks().run(core.findEvent(source, eventId));
            if (!event) throw ChatException(ChatError::unknown);
            auto timeline = openTimeline(source->id());
            // Type, content and sender come from the shown event, while the reply check further
            // down asks the event first looked up.
            const mx::EventPtr s = shown(event, timeline.get());
            if (s->type() != kMessageType && s->type() != QLatin1String(mx::event_type::sticker))
                throw ChatException(ChatError::unknown);
            nlohmann::json content =
                forwardContent(s->shownContent(), s->senderId(), source->memberDisplayName(s->senderId()));
            // These keys belong to the source message: a relation would point to an event of
            // another room, old mentions would notify people again, and an agent command would
            // travel along. They go before the target's extras are merged, so that a key the
            // target sets itself survives.
            for (const char* key : {"m.relates_to", "m.new_content", "m.mentions", "com.vantor.client",
                                    "com.vantor.agent.command"})
                content.erase(key);
            json::mergeKeys(content, core.extraFor(*target));
            // The quoted text of a reply may sit in both the plain and the formatted body. The
            // plain one is rebuilt without it and the formatted one dropped, so a forwarded reply
            // loses its formatting.
            if (!event->inReplyTo().isEmpty()) {
                content["body"] = textWithoutReply(s->type(), s->shownContent()).toStdString();
                content.erase("format");
                content.erase("formatted_body");
            }
            const QString txid = client_->newTransactionId();
            const QString type = s->type();
            SendQueue::SendAction action = [target, content, type, txid]() {
                return target->sendEvent(content, type, txid);
            };
            co_await core.sendQueue().send(target, txid, std::move(action));
        },
        toChatId);
    co_await std::move(guarded);
}

// Tries three cases in order: an upload still being prepared, a sent message the bridge failed to
// deliver, and a message or edit whose send failed. When none fits, or the room or event is
// missing, it ends without an error.
QCoro::Task<void> Timeline::retrySend(QString chatId, QString eventId) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    auto guarded = core.guard<void>(
        [this, room, chatId, eventId]() -> QCoro::Task<void> {
            // A failed part upload goes on where the service left it.
            if (const Preparing* entry = core.sendQueue().preparingOf(chatId, eventId)) {
                // An entry that has not failed is still under way, and starting it again would
                // upload it twice.
                if (!entry->uploadFailed) co_return;
                auto again = core.sendQueue().sendPreparingAgain(chatId, *entry);
                co_await std::move(again);
                co_return;
            }
            mx::EventPtr event = co_await core.tasks().run(core.findEvent(room, eventId));
            if (!event) co_return;
            auto timeline = openTimeline(chatId);
            const auto bridge = core.bridgeRoom(*room);
            std::optional<TelegramDelivery> delivery;
            if (bridge) {
                // The open list's reports are newer than what sync kept.
                if (timeline) {
                    const auto reports = deliveriesIn(timeline->events(), bridge->bridge.botUserId);
                    if (auto it = reports.find(event->eventId()); it != reports.end()) delivery = it->second;
                }
                if (!delivery)
                    if (auto kept = core.deliveries().of(event->eventId())) delivery = *kept;
            }
            // The homeserver already has this event, so sending it again under its old transaction
            // id would change nothing. A copy goes out as a new event instead.
            if (event->isSent() && bridge && delivery == TelegramDelivery::failed) {
                nlohmann::json content = event->content();
                // Mautrix bridges put this key on events they send through the user's own account
                // and skip events that have it, so a copy that kept it would not be delivered.
                content.erase("fi.mau.double_puppet_source");
                const QString txid = client_->newTransactionId();
                const QString type = event->type();
                SendQueue::SendAction action = [room, content, type, txid]() {
                    return room->sendEvent(content, type, txid);
                };
                co_await core.sendQueue().send(room, txid, std::move(action));
                // Removed only after the copy was sent: if the send throws, the old message stays
                // and nothing is lost.
                co_await room->redactEvent(event->eventId());
                co_return;
            }
            mx::EventPtr again;
            // The message itself comes before its edits. Among the edits the search runs from the
            // end of the list: with e1 failed, e2 sent and e3 failed, e3 is sent again. Edits are
            // looked at only while the timeline is open.
            if (event->status() == mx::SendState::error) {
                again = event;
            } else if (timeline) {
                const auto list = edits(event, timeline.get());
                for (auto it = list.rbegin(); it != list.rend(); ++it)
                    if ((*it)->status() == mx::SendState::error) {
                        again = *it;
                        break;
                    }
            }
            if (again) co_await core.sendQueue().sendAgain(room, again);
        },
        chatId);
    co_await std::move(guarded);
}

// The body is the text people read; the command's value travels under its own key, which
// forwardMessage strips so that a forwarded copy does not repeat the command.
QCoro::Task<void> Timeline::sendAgentCommand(QString chatId, AgentCommand command) {
    auto room = roomOrGone(chatId);
    auto guarded = core.guard<void>(
        [this, room, command]() -> QCoro::Task<void> {
            nlohmann::json content = {{"msgtype", "m.text"},
                                      {"body", command.text.toStdString()},
                                      {"com.vantor.agent.command", command.value}};
            json::mergeKeys(content, core.extraFor(*room));
            const QString txid = client_->newTransactionId();
            SendQueue::SendAction action = [room, content, txid]() {
                return room->sendEvent(content, kMessageType, txid);
            };
            co_await core.sendQueue().send(room, txid, std::move(action));
        },
        chatId);
    co_await std::move(guarded);
}

} // namespace tolm::matrix_service
