/*
 * Keeps messages for later sending, and lists, edits, moves, sends and deletes them; it also sends
 * contacts and locations at once. Calls for a Telegram portal go to the bridge client with the
 * portal's room and login. Rooms without a bridge use the homeserver's delayed events, where a
 * public method wraps its private counterpart in core.guard(). Files are uploaded before they are
 * scheduled, so the waiting message holds just an mxc address. The free functions translate
 * between delayed event content and ScheduledMessage and make no requests.
 */
#include "base/json_read.h"
#include "data/matrix/scheduled.h"

#include "content/message_markup.h"
#include "content/shared_contact.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/matrix/core.h"
#include "data/matrix/media_sending.h"
#include "data/matrix/room_helpers.h"
#include "data/places/geo.h"
#include "data/matrix/send_queue.h"
#include "data/matrix/telegram_portal.h"
#include "data/matrix/write_guard.h"
#include "matrix_client/api.h"
#include "base/completion.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/media.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace tolm {

namespace {

const char* const kHtmlFormat = "org.matrix.custom.html";

// A missing key and a value that is no string both give none, so callers needn't tell them apart.
std::optional<QString> textAt(const nlohmann::json& content, const char* key) {
    auto it = content.find(key);
    if (it == content.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

// Waits at least one second: a time 200 ms ahead, or one 5 seconds past, gives 1000 ms, so a
// moment that slipped by still yields a valid delay.
std::chrono::milliseconds delayUntil(const QDateTime& now, const QDateTime& time) {
    const qint64 ms = now.msecsTo(time);
    return std::chrono::milliseconds(std::max<qint64>(1000, ms));
}

// Turns a delayed event into a list entry, or none when it is no room message, is a state event or
// has no msgtype. The caller skips those, so delayed events of other kinds don't show up as
// messages.
std::optional<ScheduledMessage> scheduledOfDelayed(const mx::DelayedEvent& event) {
    if (event.type != mx::event_text::roomMessage || event.stateKey || !event.content.is_object()) return std::nullopt;
    const auto msgtype = textAt(event.content, "msgtype");
    if (!msgtype) return std::nullopt;
    ScheduledMessage out;
    out.id = event.delayId;
    out.time = QDateTime::fromMSecsSinceEpoch(event.sendTime());
    const bool media = *msgtype == QLatin1String("m.image") || *msgtype == QLatin1String("m.video")
                       || *msgtype == QLatin1String("m.audio") || *msgtype == QLatin1String("m.file");
    const QString body = textAt(event.content, "body").value_or(QString());
    // Without a filename key there is nothing to compare with, and the body is kept as the text.
    const auto fileName = textAt(event.content, "filename");
    // A media message whose body is its file name has no caption.
    out.text = media && fileName && body == *fileName ? QString() : body;
    // A missing format differs from the expected one, so formatted_body is read only when the
    // content declares it as HTML.
    if (textAt(event.content, "format") == QString::fromLatin1(kHtmlFormat))
        out.html = textAt(event.content, "formatted_body");
    if (media) {
        // Only keys that are present are copied, so a reader of the record must expect any of the
        // three to be missing.
        nlohmann::json record = {{"msgtype", msgtype->toStdString()}};
        for (const char* key : {"url", "filename", "info"})
            if (auto it = event.content.find(key); it != event.content.end()) record[key] = *it;
        out.media = std::move(record);
    }
    return out;
}

// Earliest first, entries without a time last. The sort is stable, so equal times, and entries
// without one, keep the order they came in.
std::vector<ScheduledMessage> scheduledInOrder(std::vector<ScheduledMessage> messages) {
    std::stable_sort(messages.begin(), messages.end(), [](const ScheduledMessage& a, const ScheduledMessage& b) {
        if (a.time.has_value() != b.time.has_value()) return a.time.has_value();
        return a.time && *a.time < *b.time;
    });
    return messages;
}

// Swaps the text and leaves other keys, such as url and info, as they were. An image with the body
// "a.jpg" and no filename, given the text "Look", gets the filename "a.jpg" and the body "Look".
// Given an empty text its body is "a.jpg" again, which scheduledOfDelayed() reads as no caption.
nlohmann::json withScheduledText(nlohmann::json content, const QString& plain, const std::optional<QString>& html) {
    if (!content.is_object()) content = nlohmann::json::object();
    const bool isText = textAt(content, "msgtype") == QStringLiteral("m.text");
    // Must be read before the body is overwritten below, since the old body may be the only place
    // that holds the file's name.
    const QString name = textAt(content, "filename").value_or(textAt(content, "body").value_or(QString()));
    if (!isText) content["filename"] = name.toStdString();
    content["body"] = (plain.isEmpty() && !isText ? name : plain).toStdString();
    if (html) {
        content["format"] = kHtmlFormat;
        content["formatted_body"] = html->toStdString();
    } else {
        // Old markup left here would go on showing the previous text in clients that prefer the
        // formatted body.
        content.erase("format");
        content.erase("formatted_body");
    }
    return content;
}

} // namespace tolm

namespace tolm::matrix_service {

namespace {

// A Telegram message number; scheduledGone when the id is none.
std::int64_t numberOf(const QString& id) {
    // toLongLong() returns 0 on failure, so ok is needed to tell a bad id from a real 0.
    bool ok = false;
    const qlonglong n = id.toLongLong(&ok);
    if (!ok) throw ChatException(ChatError::scheduledGone, QStringLiteral("not a number"));
    return n;
}

// One bad id throws before the request is built, so a batch goes to the bridge whole or not at
// all.
std::vector<std::int64_t> numbersOf(const std::vector<QString>& ids) {
    std::vector<std::int64_t> out;
    out.reserve(ids.size());
    for (const auto& id : ids) out.push_back(numberOf(id));
    return out;
}

// Resumes after the wait on the service's clock.
QCoro::Task<void> pause(Clock& clock, std::chrono::milliseconds wait) {
    Completion<void> done;
    // The timer is a local of the coroutine and so lives until the wait ends; if the coroutine is
    // destroyed early, the timer goes with it.
    auto timer = clock.startTimer(wait, [done]() mutable { done.complete(); });
    auto waited = done.wait();
    co_await std::move(waited);
}

// For a chat that can't schedule this way, or a request without a time where one is required.
ChatException notHere() { return ChatException(ChatError::unknown, QStringLiteral("not scheduled here")); }

// Sets the whole m.relates_to key, so call it before extra keys are merged in. No id, or an empty
// one, leaves the content alone.
void answering(nlohmann::json& content, const std::optional<QString>& replyToId) {
    if (replyToId && !replyToId->isEmpty())
        content["m.relates_to"] = {{"m.in_reply_to", {{"event_id", replyToId->toStdString()}}}};
}

QString serverNameOf(const QString& userId) {
    // Cuts at the first colon, so a port stays: "@ann:host:8448" gives "host:8448". Without a
    // colon the result is empty.
    const auto colon = userId.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : userId.mid(colon + 1);
}

} // namespace

Scheduled::Scheduled(Core& shared, std::shared_ptr<mx::Client> client, MediaSending* sending)
    : Part(shared, std::move(client)), sending_(sending) {}
Scheduled::~Scheduled() = default;

// Null both for an unknown room and for a portal of any bridge. A portal of a network other than
// Telegram is therefore neither own nor Telegram: scheduling there throws, and its list is none.
mx::RoomPtr Scheduled::ownRoom(const QString& chatId) const {
    auto room = client_->room(chatId);
    if (!room || core.bridgeRoom(*room)) return nullptr;
    return room;
}

bool Scheduled::isTelegram(const QString& chatId) const {
    auto room = client_->room(chatId);
    if (!room) return false;
    const auto portal = core.bridgeRoom(*room);
    return portal && portal->network == ChatNetwork::telegram;
}

QCoro::Task<void> Scheduled::delay(mx::RoomPtr room, nlohmann::json content, QDateTime time) {
    // Delayed events bypass the send queue.
    refuseEncryptedWrite(*room);
    auto client = client_;
    // Measured when the request is about to go out, after any upload. A file set for 10:05 whose
    // upload runs from 10:00 to 10:02 gets a wait of 3 minutes and still arrives on time.
    const auto wait = delayUntil(core.clock().now(), time);
    auto send = mx::sendDelayedEvent(client->api(), room->id(), mx::event_text::roomMessage, std::move(content), wait,
                                     client->newTransactionId());
    co_await tasks_.run(std::move(send));
}

// Finds out whether the homeserver keeps delayed events and remembers a firm answer. An advertised
// feature flag settles it; a flag that is missing or false, or a failed request, leads to the
// probe, since a server may support the feature without saying so.
QCoro::Task<bool> Scheduled::keepsDelayed() {
    if (delayedSupport_) co_return *delayedSupport_;
    auto client = client_;
    try {
        auto ask = client->api().request("GET", mx::ApiPath("/_matrix/client/versions"));
        const nlohmann::json versions = co_await tasks_.run(std::move(ask));
        const auto features = versions.find("unstable_features");
        if (features != versions.end() && features->is_object()) {
            const auto flag = features->find("org.matrix.msc4140");
            if (flag != features->end() && flag->is_boolean() && flag->get<bool>()) {
                delayedSupport_ = true;
                co_return true;
            }
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // The probe send decides.
    }
    // The probe sends to a room id made up on the user's own server, with a delay meant to be
    // refused. Refusal of the delay as too large shows that the server understands it; another
    // server error shows that it doesn't.
    const QString probeRoom = QStringLiteral("!tolm-delay-probe:") + serverNameOf(client->userId());
    try {
        auto probe = client->api().request(
            "PUT", mx::ApiPath::v3() / "rooms" / probeRoom / "send" / mx::event_text::roomMessage / client->newTransactionId(),
            {{QString::fromLatin1(mx::kDelayQueryKey), QStringLiteral("1000000000000000")}},
            nlohmann::json{{"msgtype", "m.text"}, {"body", ""}});
        co_await tasks_.run(std::move(probe));
        // A server that accepts such a send has paid no heed to the delay, which counts as no
        // support.
        delayedSupport_ = false;
        co_return false;
    } catch (const mx::MatrixException& e) {
        // A failure that is no answer from the server says nothing about support, so it is passed
        // on and nothing is remembered.
        if (e.kind() != mx::MatrixException::Kind::server) throw;
        // Rate limiting isn't an answer either: report no support for now, but leave it open so
        // that the next call asks again.
        if (e.errcode() == QLatin1String("M_LIMIT_EXCEEDED")) co_return false;
        delayedSupport_ = e.errcode() == QLatin1String("ORG.MATRIX.MSC4140_DELAY_TOO_LARGE");
        co_return *delayedSupport_;
    }
}

// ---- scheduling

QCoro::Task<void> Scheduled::scheduleText(QString chatId, QString text, ScheduleAt at, CustomEmojiMap emoji,
                                          std::vector<Mention> mentions, std::optional<QString> replyToId,
                                          StyleRanges styles) {
    // A portal takes its own path with no guard, and its text is not read as Markdown. It also
    // accepts a ScheduleAt without a time, which scheduleTextIn() refuses.
    if (auto portal = telegramPortalOf(core, *client_, chatId)) {
        const MessageMarkup markup = messageMarkup(text, emoji, false, mentions, styles);
        auto send = core.telegram().scheduleSend(portal->roomId, at, portal->login, markup.html, replyToId,
                                                 markup.plain);
        co_await tasks_.run(std::move(send));
        co_return;
    }
    // The action holds copies and passes copies on, so calling it again would start the same send
    // with the same arguments.
    auto action = [this, chatId, text, at, emoji, mentions, replyToId, styles]() {
        return scheduleTextIn(chatId, text, at, emoji, mentions, replyToId, styles);
    };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Scheduled::scheduleTextIn(QString chatId, QString text, ScheduleAt at, CustomEmojiMap emoji,
                                            std::vector<Mention> mentions, std::optional<QString> replyToId,
                                            StyleRanges styles) {
    auto room = ownRoom(chatId);
    if (!room || !at.time) throw notHere();
    const nlohmann::json extras = core.extraFor(*room);
    // Markdown is read only in rooms for which core.extraFor() adds no keys.
    const bool markdown = !extras.is_object() || extras.empty();
    const MessageMarkup markup = messageMarkup(text, emoji, markdown, mentions, styles);
    nlohmann::json content = nlohmann::json::object();
    content["msgtype"] = "m.text";
    content["body"] = markup.plain.toStdString();
    if (markup.html) {
        content["format"] = kHtmlFormat;
        content["formatted_body"] = markup.html->toStdString();
        // Mentions are written only along with HTML, and without the own id, so nobody notifies
        // themselves. The key is set even when it is empty: in Matrix its presence tells clients
        // not to search the body for names.
        const QString me = client_->userId();
        nlohmann::json ids = nlohmann::json::array();
        for (const auto& id : markup.userIds)
            if (id != me) ids.push_back(id.toStdString());
        nlohmann::json mentioned = nlohmann::json::object();
        if (!ids.empty()) mentioned["user_ids"] = std::move(ids);
        if (markup.room) mentioned["room"] = true;
        content["m.mentions"] = std::move(mentioned);
    }
    answering(content, replyToId);
    json::mergeKeys(content, extras);
    auto send = delay(room, std::move(content), *at.time);
    co_await std::move(send);
}

// Routes by the bridge's network first, then checks room and time before the guard, so a request
// that can't work fails at once.
QCoro::Task<void> Scheduled::scheduleFile(QString chatId, OutgoingFile file, ScheduleAt at,
                                          std::optional<QString> replyToId) {
    if (isTelegram(chatId)) {
        auto send = scheduleTelegramFile(chatId, std::move(file), at, std::move(replyToId));
        co_await std::move(send);
        co_return;
    }
    // scheduleFileIn() reads at.time unchecked and relies on this test.
    if (!ownRoom(chatId) || !at.time) throw notHere();
    auto action = [this, chatId, file, at, replyToId]() { return scheduleFileIn(chatId, file, at, replyToId); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Scheduled::scheduleFileIn(QString chatId, OutgoingFile file, ScheduleAt at,
                                            std::optional<QString> replyToId) {
    // Looked up again, as the guarded action may run after the room has gone.
    auto room = ownRoom(chatId);
    if (!room) throw ChatException(ChatError::scheduledGone);
    // delay() refuses encrypted rooms as well, but by then the file would already be uploaded.
    refuseEncryptedWrite(*room);
    auto uploading = upload(file);
    const Uploaded uploaded = co_await std::move(uploading);
    const QString& mime = uploaded.mime;
    QString msgtype = QStringLiteral("m.file");
    // As a document any file stays m.file. Otherwise the MIME prefix decides: "image/png" gives
    // m.image, "application/pdf" stays m.file.
    if (!file.asDocument) {
        if (mime.startsWith(QLatin1String("image/"))) msgtype = QStringLiteral("m.image");
        else if (mime.startsWith(QLatin1String("video/"))) msgtype = QStringLiteral("m.video");
        else if (mime.startsWith(QLatin1String("audio/"))) msgtype = QStringLiteral("m.audio");
    }
    const MessageMarkup markup = messageMarkup(file.caption);
    nlohmann::json content = nlohmann::json::object();
    content["msgtype"] = msgtype.toStdString();
    // Without a caption the body repeats the file name, the form that scheduledOfDelayed()
    // recognises as having none.
    content["body"] = (markup.plain.isEmpty() ? uploaded.name : markup.plain).toStdString();
    content["filename"] = uploaded.name.toStdString();
    if (!markup.plain.isEmpty() && markup.html) {
        content["format"] = kHtmlFormat;
        content["formatted_body"] = markup.html->toStdString();
    }
    content["url"] = uploaded.mxc.toStdString();
    nlohmann::json info = {{"mimetype", mime.toStdString()}, {"size", uploaded.size}};
    if (file.width) info["w"] = *file.width;
    if (file.height) info["h"] = *file.height;
    if (file.duration) info["duration"] = file.duration->count();
    content["info"] = std::move(info);
    answering(content, replyToId);
    json::mergeKeys(content, core.extraFor(*room));
    auto send = delay(room, std::move(content), *at.time);
    co_await std::move(send);
}

// The bridge gets the uploaded file's mxc address with a description of it, not the bytes, and
// schedules it on the Telegram side.
QCoro::Task<void> Scheduled::scheduleTelegramFile(QString chatId, OutgoingFile file, ScheduleAt at,
                                                  std::optional<QString> replyToId) {
    const auto portal = telegramPortalOf(core, *client_, chatId);
    if (!portal) throw notHere();
    // Uploaded once, ahead of the retry loop, so that a flood wait repeats the small request and
    // not the transfer.
    auto uploading = upload(file);
    const Uploaded uploaded = co_await std::move(uploading);
    const QString& mime = uploaded.mime;
    QString kind = QStringLiteral("file");
    if (!file.asDocument) {
        if (mime.startsWith(QLatin1String("image/"))) kind = QStringLiteral("photo");
        else if (mime.startsWith(QLatin1String("video/"))) kind = QStringLiteral("video");
        else if (mime.startsWith(QLatin1String("audio/"))) kind = QStringLiteral("audio");
    }
    nlohmann::json media = {{"mxc", uploaded.mxc.toStdString()}, {"kind", kind.toStdString()},
                            {"mime", mime.toStdString()}, {"name", uploaded.name.toStdString()}};
    if (file.width) media["w"] = *file.width;
    if (file.height) media["h"] = *file.height;
    // Whole seconds, cut off and not rounded: 2.9 seconds become 2.
    if (file.duration) media["duration"] = std::chrono::duration_cast<std::chrono::seconds>(*file.duration).count();
    media["waveform"] = nlohmann::json::array();
    const MessageMarkup markup = messageMarkup(file.caption);
    // Telegram asks to wait a little when many go at once; short waits are kept.
    for (int retries = 0;; ++retries) {
        // Kept outside the try block because C++ allows no co_await inside a catch handler; the
        // handler notes the wait and the pause follows it.
        std::optional<std::chrono::milliseconds> wait;
        try {
            auto send = core.telegram().scheduleSend(portal->roomId, at, portal->login, markup.html, replyToId,
                                                     markup.plain, media);
            co_await tasks_.run(std::move(send));
            co_return;
        } catch (const ChatException& e) {
            // Retries only a flood error that names a wait of at most 10 seconds. There are up to
            // 5 retries, so the sixth failed attempt is thrown to the caller; a wait of 11 seconds
            // is thrown at once.
            if (e.error() != ChatError::telegramFlood || !e.retryAfter() || *e.retryAfter() > std::chrono::seconds(10) ||
                retries >= 5)
                throw;
            wait = e.retryAfter();
        }
        auto paused = pause(core.clock(), *wait);
        co_await tasks_.run(std::move(paused));
    }
}

// Puts the file on the media server in one of two ways: in parts, when sending_ says so, or read
// whole and sent in one request. Without sending_ the file is read by picture(). The result has
// the same shape either way.
QCoro::Task<Scheduled::Uploaded> Scheduled::upload(OutgoingFile file) {
    bool inParts = false;
    if (sending_) {
        auto asking = sending_->goesInParts(file);
        inParts = co_await tasks_.run(std::move(asking));
    }
    Uploaded out;
    out.name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    // An empty MIME type counts as none and is guessed from the name's extension. The callers
    // choose the message kind by this value, so a wrong guess shows a picture as a plain file.
    out.mime = file.mimeType && !file.mimeType->isEmpty()
                   ? *file.mimeType
                   : QMimeDatabase().mimeTypeForFile(out.name, QMimeDatabase::MatchExtension).name();
    if (out.mime.isEmpty()) out.mime = QStringLiteral("application/octet-stream");
    if (inParts) {
        // Taken from the disk, because on this path the bytes are not loaded here.
        out.size = QFileInfo(file.path).size();
        auto sent = sending_->uploadInParts(file, QStringLiteral("sch-") + client_->newTransactionId());
        out.mxc = co_await tasks_.run(std::move(sent));
        co_return out;
    }
    QByteArray bytes;
    if (sending_) {
        // Held to the size the server takes whole, so no file is read into memory past it.
        auto read = sending_->readToSend(file);
        bytes = co_await tasks_.run(std::move(read));
    } else {
        auto read = picture(file);
        const mx::MatrixFile whole = co_await tasks_.run(std::move(read));
        bytes = whole.bytes;
    }
    out.size = bytes.size();
    auto whole = mx::uploadMedia(client_->api(), bytes, out.mime.toUtf8(), out.name);
    const mx::MxcUri uri = co_await tasks_.run(std::move(whole));
    out.mxc = uri.toString();
    co_return out;
}

// None means that the list can't be had, while an empty list means that nothing is scheduled. Once
// the route is noted as missing, later calls end here without a request.
QCoro::Task<std::optional<std::vector<ScheduledMessage>>> Scheduled::listTelegram(QString chatId) {
    if (core.telegramRouteMissing(TelegramRoute::scheduled)) co_return std::nullopt;
    const auto portal = telegramPortalOf(core, *client_, chatId);
    if (!portal) co_return std::nullopt;
    std::optional<ChatException> failure;
    try {
        auto list = core.telegram().scheduledList(portal->roomId, portal->login);
        TelegramScheduledList listed = co_await tasks_.run(std::move(list));
        co_return std::move(listed.messages);
    } catch (const ChatException& e) {
        // Other bridge errors go to the caller, so a passing failure isn't mistaken for a missing
        // route.
        if (e.error() != ChatError::telegramNoRoute) throw;
        failure = e;
    }
    // The bridge's own codes begin with "VANTOR."; any other means the route is missing.
    if (!failure->message().value_or(QString()).contains(QLatin1String("VANTOR.")))
        core.noteTelegramRouteMissing(TelegramRoute::scheduled);
    co_return std::nullopt;
}

// ---- listing and changing

QCoro::Task<std::optional<std::vector<ScheduledMessage>>> Scheduled::scheduledMessages(QString chatId) {
    // Rooms that can't list give none instead of an error: unknown rooms, portals of other
    // networks, and own rooms whose server keeps no delayed events.
    if (isTelegram(chatId)) {
        auto listed = listTelegram(chatId);
        co_return co_await std::move(listed);
    }
    if (!ownRoom(chatId)) co_return std::nullopt;
    auto action = [this, chatId]() { return listIn(chatId); };
    auto guarded = core.guard<std::optional<std::vector<ScheduledMessage>>>(std::move(action), chatId);
    std::optional<std::vector<ScheduledMessage>> listed = co_await tasks_.run(std::move(guarded));
    co_return listed;
}

QCoro::Task<std::optional<std::vector<ScheduledMessage>>> Scheduled::listIn(QString chatId) {
    auto supported = keepsDelayed();
    const bool keeps = co_await std::move(supported);
    if (!keeps) co_return std::nullopt;
    auto read = mx::listDelayedEvents(client_->api());
    const std::vector<mx::DelayedEvent> events = co_await tasks_.run(std::move(read));
    std::vector<ScheduledMessage> out;
    // The server's list covers all of the user's rooms, so entries of other chats are dropped
    // here, along with those that aren't messages.
    for (const auto& e : events) {
        if (e.roomId != chatId) continue;
        if (auto message = scheduledOfDelayed(e)) out.push_back(std::move(*message));
    }
    co_return scheduledInOrder(std::move(out));
}

// Changes the content through the mapper, the time, or both; whatever is not given is taken from
// the old event. The replacement is a new delayed event, so the old delayId is of no use
// afterwards and a caller has to list again.
QCoro::Task<void> Scheduled::replaceDelayed(QString chatId, QString delayId, std::optional<Mapper> mapper,
                                            std::optional<QDateTime> time) {
    auto room = ownRoom(chatId);
    if (!room) throw ChatException(ChatError::scheduledGone);
    auto read = mx::listDelayedEvents(client_->api());
    const std::vector<mx::DelayedEvent> events = co_await tasks_.run(std::move(read));
    // The room is compared too, so an id from another chat counts as gone and can't be moved into
    // this one.
    const auto old = std::find_if(events.begin(), events.end(), [&](const mx::DelayedEvent& e) {
        return e.delayId == delayId && e.roomId == chatId;
    });
    if (old == events.end()) throw ChatException(ChatError::scheduledGone);
    nlohmann::json content = mapper ? (*mapper)(old->content) : old->content;
    // Kept as a moment, not as a delay: a message due at 10:00 and edited at 9:58 is sent again
    // with a wait of 2 minutes.
    const QDateTime when = time ? *time : QDateTime::fromMSecsSinceEpoch(old->sendTime());
    // The new event goes first and the old one is cancelled after it. In the other order, a failed
    // send would lose the message.
    auto send = delay(room, std::move(content), when);
    co_await std::move(send);
    auto cancel = mx::updateDelayedEvent(client_->api(), delayId, mx::DelayedEventAction::cancel);
    co_await tasks_.run(std::move(cancel));
}

QCoro::Task<void> Scheduled::editScheduledText(QString chatId, QString id, QString text) {
    const MessageMarkup markup = messageMarkup(text);
    if (auto portal = telegramPortalOf(core, *client_, chatId)) {
        // The empty last argument leaves the time as it is; rescheduleMessage() does the reverse
        // and leaves out both texts.
        auto edit = core.telegram().scheduledEdit(portal->roomId, numberOf(id), portal->login, markup.plain,
                                                  markup.html, std::nullopt);
        co_await tasks_.run(std::move(edit));
        co_return;
    }
    // Takes the stored content and returns it with the new text, so an edited media message keeps
    // its file and only its caption changes.
    Mapper mapper = [markup](nlohmann::json content) { return withScheduledText(std::move(content), markup.plain, markup.html); };
    auto action = [this, chatId, id, mapper]() { return replaceDelayed(chatId, id, mapper, std::nullopt); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Scheduled::rescheduleMessage(QString chatId, QString id, QDateTime time) {
    if (auto portal = telegramPortalOf(core, *client_, chatId)) {
        auto edit = core.telegram().scheduledEdit(portal->roomId, numberOf(id), portal->login, std::nullopt,
                                                  std::nullopt, time);
        co_await tasks_.run(std::move(edit));
        co_return;
    }
    // No mapper: the content is sent again unchanged, with the new time.
    auto action = [this, chatId, id, time]() { return replaceDelayed(chatId, id, std::nullopt, time); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

// A portal hands all ids to the bridge in one request, while an own room sends them one after
// another in sendNowIn().
QCoro::Task<void> Scheduled::sendScheduledNow(QString chatId, std::vector<QString> ids) {
    if (auto portal = telegramPortalOf(core, *client_, chatId)) {
        auto now = core.telegram().scheduledNow(portal->roomId, numbersOf(ids), portal->login);
        co_await tasks_.run(std::move(now));
        co_return;
    }
    auto action = [this, chatId, ids]() { return sendNowIn(chatId, ids); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Scheduled::sendNowIn(QString chatId, std::vector<QString> ids) {
    if (!ownRoom(chatId)) throw ChatException(ChatError::scheduledGone);
    // Goes in the given order and stops at the first failure. If the second of three is gone, the
    // first has been sent, the third still waits, and the caller gets scheduledGone.
    for (const auto& id : ids) {
        try {
            auto send = mx::updateDelayedEvent(client_->api(), id, mx::DelayedEventAction::send);
            co_await tasks_.run(std::move(send));
        } catch (const mx::MatrixException& e) {
            if (e.errcode() == QLatin1String("M_NOT_FOUND")) throw ChatException(ChatError::scheduledGone, e.message());
            throw;
        }
    }
}

QCoro::Task<void> Scheduled::deleteScheduled(QString chatId, std::vector<QString> ids) {
    if (auto portal = telegramPortalOf(core, *client_, chatId)) {
        auto gone = core.telegram().scheduledDelete(portal->roomId, numbersOf(ids), portal->login);
        co_await tasks_.run(std::move(gone));
        co_return;
    }
    auto action = [this, chatId, ids]() { return deleteIn(chatId, ids); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

// Unlike sendNowIn(), an id the server no longer knows is passed over, since the message is gone
// as wanted. Other errors stop the loop, and the ids before them stay cancelled.
QCoro::Task<void> Scheduled::deleteIn(QString chatId, std::vector<QString> ids) {
    if (!ownRoom(chatId)) throw ChatException(ChatError::scheduledGone);
    for (const auto& id : ids) {
        try {
            auto cancel = mx::updateDelayedEvent(client_->api(), id, mx::DelayedEventAction::cancel);
            co_await tasks_.run(std::move(cancel));
        } catch (const mx::MatrixException& e) {
            if (e.errcode() != QLatin1String("M_NOT_FOUND")) throw;  // already gone: the next one follows
        }
    }
}

// ---- contacts and locations

QCoro::Task<void> Scheduled::sendContact(QString chatId, SharedContact contact, std::optional<QString> replyToId) {
    // In a portal the bridge sends the contact itself; elsewhere it becomes message content and
    // goes through the send queue.
    if (auto portal = telegramPortalOf(core, *client_, chatId)) {
        auto shared = core.telegram().sendContact(portal->roomId, std::move(contact), portal->login, replyToId);
        co_await tasks_.run(std::move(shared));
        co_return;
    }
    auto send = sendContent(chatId, contactContent(contact), replyToId);
    co_await std::move(send);
}

QCoro::Task<void> Scheduled::sendLocation(QString chatId, GeoPoint point, std::optional<QString> replyToId) {
    // Has no branch for portals: there too the location goes out as a room message.
    auto send = sendContent(chatId, locationContent(point), replyToId);
    co_await std::move(send);
}

// The common way for contacts and locations outside the bridge's contact call: guard, then
// sendIn(), then the send queue, with no delay involved.
QCoro::Task<void> Scheduled::sendContent(QString chatId, nlohmann::json content, std::optional<QString> replyToId) {
    auto action = [this, chatId, content, replyToId]() { return sendIn(chatId, content, replyToId); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> Scheduled::sendIn(QString chatId, nlohmann::json content, std::optional<QString> replyToId) {
    // Takes any known room, portals included, and so doesn't use ownRoom(). An unknown room ends
    // the call quietly, with no error.
    auto room = client_->room(chatId);
    if (!room) co_return;
    mx::EventPtr repliedTo;
    if (replyToId) {
        // The replied-to event is fetched before queueing, because sendEvent() wants the event and
        // not its id.
        auto find = core.findEvent(room, *replyToId);
        repliedTo = co_await tasks_.run(std::move(find));
    }
    json::mergeKeys(content, core.extraFor(*room));
    // Made once, outside the action. A repeated attempt carries the same id, by which a Matrix
    // server recognises the message and doesn't post it twice.
    const QString txid = client_->newTransactionId();
    SendQueue::SendAction send = [room, content, txid, repliedTo]() {
        return room->sendEvent(content, mx::event_text::roomMessage, txid, repliedTo);
    };
    auto queued = core.sendQueue().send(room, txid, std::move(send));
    co_await tasks_.run(std::move(queued));
}

} // namespace tolm::matrix_service
