#pragma once
// The composition of the background push path: what a worker the platform
// starts for a push does with the hand-off files, the push reader and a
// short-lived notification centre, and how it rings a call. The desktop
// build has no push service that starts such a worker (see README).

#include "data/push_handoff.h"
#include "features/notifications/notification_center.h"
#include "features/push/background_push.h"
#include "features/push/push_reader.h"
#include "l10n/app_localizations.h"
#include "platform/app_places.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class Clock;
class NotificationAvatars;
class SystemNotifier;

namespace mx {
class HttpClient;
}

// What the native call screen gets to reach the home server for a call.
struct RingServer {
    QString homeserver;
    QString token;
    QString userId;
    QString callerId;

    bool operator==(const RingServer&) const = default;
};

// An own-network call to ring, with its caller's picture.
struct BackgroundRing {
    PushCall call;
    std::optional<QByteArray> picture;
    RingServer server;
};

// A Telegram call to ring, with its caller's picture.
struct BackgroundTelegramRing {
    PushTelegramCall call;
    std::optional<QByteArray> picture;
    PushSession session;  // the push login, to reach the Telegram bridge
};

// What the platform gives a background worker. The functions left empty
// are facilities the platform lacks: nothing rings then, and a call invite
// is read as an ordinary push.
struct BackgroundWorker {
    AppPlaces places;
    std::shared_ptr<mx::HttpClient> http;
    std::shared_ptr<Clock> clock;
    // The platform's notifier, drawing pictures with the given avatars.
    std::function<std::shared_ptr<SystemNotifier>(std::shared_ptr<NotificationAvatars>)> notifier;
    // The settings, chat alerts and passcode as they are now, read anew.
    std::function<NotificationPrefs()> prefs;
    std::function<bool()> hides;
    std::function<AppLocalizations()> strings;
    // Rings through the platform's call system.
    std::function<QCoro::Task<void>(BackgroundRing)> ring;
    // Whether the native Telegram call engine can take a call; rings one
    // and tells the bridge it rang here.
    std::function<QCoro::Task<bool>()> telegramCallsAvailable;
    std::function<QCoro::Task<void>(BackgroundTelegramRing)> ringTelegram;
};

// Handles one push in the worker; never fails outward (a failure is logged
// as "Push: not shown: " + the error).
QCoro::Task<void> runBackgroundPush(nlohmann::json data, BackgroundWorker worker);

// The parts of it, for tests.
QCoro::Task<std::vector<IncomingMessage>> backgroundRead(BackgroundWorker worker, PushSession session, PushRooms rooms,
                                                         PushNames names, PushPayload payload);
QCoro::Task<std::unique_ptr<NotificationCenter>> backgroundCentre(BackgroundWorker worker, PushSession session);
// True when the push was a call that now rings.
QCoro::Task<bool> backgroundRing(BackgroundWorker worker, PushSession session, PushRooms rooms, PushNames names,
                                 PushPayload payload);

} // namespace tolm
