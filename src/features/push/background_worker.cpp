/*
 * Takes one push from its JSON data to a notification or a ringing call by binding BackgroundPush
 * to what a BackgroundWorker offers. runBackgroundPush hands it three callbacks, which read the
 * messages, build the notification centre and ring a call; each callback holds its own copy of the
 * worker. Reading and ringing each build a PushReader of their own, so nothing one of them fetched
 * is reused by the other. An exception that leaves handle() ends in runBackgroundPush, where it
 * becomes a log line.
 */
#include "features/push/background_worker.h"

#include "base/clock.h"
#include "features/notifications/notification_avatars.h"
#include "features/notifications/notification_memory.h"
#include "features/notifications/notification_records.h"
#include "features/notifications/system_notifier.h"

#include <QDebug>

#include <exception>

namespace tolm {

namespace {

// The parameters are references, so they must outlive the task. backgroundRing meets this by
// keeping worker, session and call in its own coroutine frame while it awaits. Without an avatar
// no PushAvatars is built and the answer is nullopt.
QCoro::Task<std::optional<QByteArray>> workerCallerPicture(const BackgroundWorker& worker, const PushSession& session,
                                                     const std::optional<QString>& avatar) {
    if (!avatar) co_return std::nullopt;
    PushAvatars avatars(session, worker.places.media, worker.http);
    auto loading = avatars.load(*avatar);
    std::optional<QByteArray> bytes = co_await std::move(loading);
    co_return bytes;
}

} // namespace

// Arguments come by value because the coroutine may still be running when the caller's own objects
// are gone. The reader lives in this frame until read() has finished.
QCoro::Task<std::vector<IncomingMessage>> backgroundRead(BackgroundWorker worker, PushSession session, PushRooms rooms,
                                                         PushNames names, PushPayload payload) {
    PushReader reader(worker.http, std::move(names), std::move(rooms), std::move(session), worker.clock);
    auto reading = reader.read(payload.roomId, payload.eventId);
    std::vector<IncomingMessage> messages = co_await std::move(reading);
    co_return messages;
}

QCoro::Task<std::unique_ptr<NotificationCenter>> backgroundCentre(BackgroundWorker worker, PushSession session) {
    std::shared_ptr<Clock> clock = worker.clock ? worker.clock : SystemClock::shared();
    auto pictures = std::make_shared<PushAvatars>(session, worker.places.media, worker.http);
    auto avatars = std::make_shared<NotificationAvatars>(
        [pictures](QString address) { return pictures->load(std::move(address)); }, clock);
    // A missing notifier function and one that returns null both end in NoSystemNotifier, so the
    // init() below has an object to run on.
    std::shared_ptr<SystemNotifier> notifier = worker.notifier ? worker.notifier(avatars) : nullptr;
    if (!notifier) notifier = std::make_shared<NoSystemNotifier>();
    // The notifier is initialised before the centre is built around it. An exception here ends the
    // task before the notification memory is read.
    auto initialising = notifier->init();
    co_await std::move(initialising);
    auto memory = std::make_shared<FileNotificationMemory>(worker.places.notifications);
    auto loading = memory->load();
    std::shared_ptr<const NotificationSnapshot> snapshot = co_await std::move(loading);
    // The worker has no visible chat, so the foreground flag is cleared before the centre gets
    // this object.
    auto visibility = std::make_shared<ChatVisibility>();
    visibility->setForeground(false);

    NotificationCenter::Uses uses;
    uses.keeper = std::make_shared<NoBackgroundKeeper>();
    // The fallback always answers false, which lets the centre call hides without checking for an
    // empty function.
    uses.hides = worker.hides ? worker.hides : std::function<bool()>([] { return false; });
    uses.memory = memory;
    uses.notifier = notifier;
    uses.visibility = visibility;
    uses.clock = clock;
    const NotificationPrefs prefs = worker.prefs ? worker.prefs() : NotificationPrefs{};
    const AppLocalizations strings = worker.strings ? worker.strings() : AppLocalizations::forLanguageTag(u"en");
    co_return std::make_unique<NotificationCenter>(uses, prefs, PushMode::push, snapshot, strings);
}

// Tries the push as an own-network call first, then as a Telegram one, and stops at the first that
// rings. Each try fetches the event anew through the same reader.
QCoro::Task<bool> backgroundRing(BackgroundWorker worker, PushSession session, PushRooms rooms, PushNames names,
                                 PushPayload payload) {
    // Copies, not moves: session is needed again below for the picture, the ring server and the
    // Telegram ring.
    PushReader reader(worker.http, names, rooms, session, worker.clock);
    if (worker.ring) {
        auto asking = reader.callInvite(payload.roomId, payload.eventId);
        const std::optional<PushCall> call = co_await std::move(asking);
        if (call) {
            // A picture that cannot be loaded fails the push.
            auto loading = workerCallerPicture(worker, session, call->avatar);
            std::optional<QByteArray> picture = co_await std::move(loading);
            BackgroundRing ring{*call, std::move(picture),
                                RingServer{session.homeserver.toString(), session.accessToken, session.userId, call->sender}};
            auto ringing = worker.ring(std::move(ring));
            co_await std::move(ringing);
            // Sent only once ring has finished without throwing. The outcome of the request is not
            // looked at, so a refused acknowledgement still returns true.
            auto telling = reader.acknowledgeCall(*call);
            co_await std::move(telling);
            co_return true;
        }
    }
    if (!worker.ringTelegram || !worker.telegramCallsAvailable) co_return false;
    auto asking = reader.telegramCallRing(payload.roomId, payload.eventId);
    const std::optional<PushTelegramCall> call = co_await std::move(asking);
    if (!call) co_return false;
    // Asked only after the event has proved to be a Telegram call that is still ringing, so other
    // pushes skip the check.
    auto checking = worker.telegramCallsAvailable();
    if (!co_await std::move(checking)) co_return false;
    auto loading = workerCallerPicture(worker, session, call->avatar);
    std::optional<QByteArray> picture = co_await std::move(loading);
    auto ringing = worker.ringTelegram(BackgroundTelegramRing{*call, std::move(picture), session});
    co_await std::move(ringing);
    co_return true;
}

QCoro::Task<void> runBackgroundPush(nlohmann::json data, BackgroundWorker worker) {
    try {
        auto handoff = std::make_shared<FilePushHandoff>(worker.places.push);
        // The callbacks are plain functions, not coroutines: they copy worker into the parameters
        // of the task they return, so that task does not depend on the lambda's captures.
        BackgroundPush push(
            handoff,
            [worker](PushSession session, PushRooms rooms, PushNames names, PushPayload payload) {
                return backgroundRead(worker, std::move(session), std::move(rooms), std::move(names), std::move(payload));
            },
            [worker](PushSession session) { return backgroundCentre(worker, std::move(session)); },
            [worker](PushSession session, PushRooms rooms, PushNames names, PushPayload payload) {
                return backgroundRing(worker, std::move(session), std::move(rooms), std::move(names), std::move(payload));
            });
        auto handling = push.handle(std::move(data));
        co_await std::move(handling);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Push: not shown: ") + QString::fromUtf8(e.what());
    } catch (...) {
        // Catches what does not derive from std::exception, so that this too stays inside the
        // worker.
        qDebug().noquote() << QStringLiteral("Push: not shown: unknown failure");
    }
}

} // namespace tolm
