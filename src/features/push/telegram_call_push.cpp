/*
 * Connects the background worker to the Telegram ring: one hook asks the engine whether it can
 * take calls, the other rings a pushed call. Ringing turns the call, the session and the localized
 * texts into a request, hands its ring part to the call system, and then tells the bridge that the
 * call was received. Both hooks own what they use, so they stay valid after
 * connectTelegramRinging() returns.
 */
#include "features/push/telegram_call_push.h"

#include "data/bridges/telegram_call_client.h"

#include <utility>

namespace tolm {

TelegramRingRequest telegramRingRequest(const PushTelegramCall& call, const AppLocalizations& localizations,
                                        const std::optional<QByteArray>& avatar, const PushSession& session,
                                        const QUrl& bridge) {
    TelegramRingRequest out;
    RingRequest& ring = out.ring;
    ring.callId = call.id;
    ring.roomId = call.roomId;
    ring.name = call.name;
    ring.video = call.video;
    ring.lifetime = call.lifetime;
    ring.title = localizations.text(call.video ? "callRingTelegramTitleVideo" : "callRingTelegramTitle");
    ring.channel = localizations.text("callRingChannel");
    ring.missedText = localizations.text("callRingMissed");
    ring.missedChannel = localizations.text("callRingMissedChannel");
    ring.acceptText = localizations.text("callRingAccept");
    ring.declineText = localizations.text("callRingDecline");
    ring.avatar = avatar;
    // A call without a named account passes an empty account text here, whereas the message to the
    // bridge keeps the optional as it is.
    out.server = TelegramRingServer{bridge.toString(), session.accessToken, session.userId, call.account.value_or(QString())};
    return out;
}

namespace {

// Undoes the prefix of the pushed id, since the bridge is given the bare one: "tg:42" becomes
// "42", and an id without the prefix passes unchanged.
QString telegramCallIdOf(const QString& pushedId) {
    static const QString prefix = QStringLiteral("tg:");
    return pushedId.startsWith(prefix) ? pushedId.mid(prefix.size()) : pushedId;
}

QCoro::Task<void> ringPushedTelegramCall(TelegramPushRinging uses, BackgroundTelegramRing ring) {
    const QUrl bridge = uses.bridge.value_or(defaultTelegramBridgeUri());
    const AppLocalizations strings = uses.strings ? uses.strings() : AppLocalizations::forLanguageTag(u"en");
    const TelegramRingRequest request = telegramRingRequest(ring.call, strings, ring.picture, ring.session, bridge);
    // The ring comes before the request to the bridge, so a slow or failing bridge can't hold it
    // back.
    if (uses.calls) uses.calls->ring(request.ring);
    const QString token = ring.session.accessToken;
    const QString userId = ring.session.userId;
    // The client gets copies of the token and user id as they were in the push session; they do
    // not change during this call.
    TelegramCallClient client([token]() -> std::optional<QString> { return token; }, [userId] { return userId; },
                              uses.http, bridge);
    auto telling = telegramCallReceived(client, telegramCallIdOf(ring.call.id), ring.call.account);
    co_await std::move(telling);
}

// The engine is held by the frame: the caller's function may go first.
QCoro::Task<bool> askTelegramEngine(std::shared_ptr<TelegramCallsEngine> engine) {
    if (!engine) co_return false;
    auto asking = engine->available();
    co_return co_await std::move(asking);
}

} // namespace

void connectTelegramRinging(BackgroundWorker& worker, TelegramPushRinging uses) {
    // The engine is copied out before uses is moved into the second hook; read afterwards, it
    // would be null and every check would answer false.
    std::shared_ptr<TelegramCallsEngine> engine = uses.engine;
    worker.telegramCallsAvailable = [engine] { return askTelegramEngine(engine); };
    // Each ring gets its own copy of uses in its coroutine frame, so it no longer depends on the
    // worker's hook once started.
    worker.ringTelegram = [uses = std::move(uses)](BackgroundTelegramRing ring) {
        return ringPushedTelegramCall(uses, std::move(ring));
    };
}

} // namespace tolm
