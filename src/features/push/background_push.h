#pragma once
// The background push path: what a worker does with a push, or with the
// answer of a notification, while the app's UI is not running. It works
// only from the push hand-off files and the app's own files, never from the
// chat service. A phone's push service calls these entries; the desktop
// build has none, so here they run only under tests (see README).

#include "data/models.h"
#include "data/push_handoff.h"
#include "features/notifications/notification_records.h"
#include "matrix_client/http_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class Clock;
class NotificationCenter;


// The room and event of a push ("event_id_only" format).
struct PushPayload {
    QString roomId;
    QString eventId;

    bool operator==(const PushPayload&) const = default;
    QString toText() const { return QStringLiteral("PushPayload(") + roomId + QStringLiteral(", ") + eventId + u')'; }
    // None unless "room_id" starts with "!" and "event_id" with "$", each a
    // text of 2 to 255 characters without controls, space, DEL or "/".
    static std::optional<PushPayload> fromData(const nlohmann::json& data);
};

// One push read in the background: a ringing call stops there; else the
// messages the reader gives go through a short-lived notification centre.
class BackgroundPush {
public:
    using Read = std::function<QCoro::Task<std::vector<IncomingMessage>>(PushSession, PushRooms, PushNames, PushPayload)>;
    using Centre = std::function<QCoro::Task<std::unique_ptr<NotificationCenter>>(PushSession)>;
    using Ring = std::function<QCoro::Task<bool>(PushSession, PushRooms, PushNames, PushPayload)>;

    BackgroundPush(std::shared_ptr<FilePushHandoff> handoff, Read read, Centre centre, Ring ring);
    QCoro::Task<void> handle(nlohmann::json data);

private:
    std::shared_ptr<FilePushHandoff> handoff_;
    Read read_;
    Centre centre_;
    Ring ring_;
};

// One notification answer carried out in the background.
class BackgroundAnswer {
public:
    using Centre = BackgroundPush::Centre;
    using Answers = std::function<std::unique_ptr<ChatAnswers>(PushSession, PushRooms)>;
    using Cancel = std::function<QCoro::Task<void>(QString roomId)>;

    BackgroundAnswer(std::shared_ptr<FilePushHandoff> handoff, Centre centre, Answers answers, Cancel cancel);
    // Without a session only the chat's notification goes.
    QCoro::Task<void> handle(NotificationAnswer answer);

private:
    std::shared_ptr<FilePushHandoff> handoff_;
    Centre centre_;
    Answers answers_;
    Cancel cancel_;
};

// The pictures of the background path: a thumbnail of an mxc address (the
// whole file when the thumbnail fails), kept in "avatars" of the media cache.
class PushAvatars {
public:
    static constexpr std::chrono::milliseconds kTimeout{10000};

    PushAvatars(PushSession session, QString mediaFolder, std::shared_ptr<mx::HttpClient> http);
    // None for an address that is not mxc://server/id or a 404; fails with
    // "media " + status on another refusal.
    QCoro::Task<std::optional<QByteArray>> load(QString address);
    QString cacheFile(const QString& address) const;

private:
    QCoro::Task<mx::HttpResponse> get(QString path, bool thumbnail, QString server, QString media);

    PushSession session_;
    QString mediaFolder_;
    std::shared_ptr<mx::HttpClient> http_;
};

// The entry of a push: offered to the running app first (port: none when it
// does not run; it answers whether the app took the push over), waiting at
// most 25 s; when the app does not take it, run reads it in the background.
inline constexpr std::chrono::milliseconds kRunningAppWait{25000};
// The entry of a notification answer: relayed to the running app (10 s)
// before the background worker carries it out.
inline constexpr std::chrono::milliseconds kAnswerRelayWait{10000};

using TakeOver = std::function<QCoro::Task<bool>(nlohmann::json data)>;
QCoro::Task<void> backgroundPushEntry(nlohmann::json data, TakeOver port, std::shared_ptr<Clock> clock,
                                      std::function<QCoro::Task<void>(nlohmann::json)> run);

using RelayAnswer = std::function<QCoro::Task<bool>(NotificationAnswer answer)>;
QCoro::Task<void> notificationAnswerEntry(QString actionId, QString payload, std::optional<QString> input,
                                          RelayAnswer relay, std::shared_ptr<Clock> clock,
                                          std::function<QCoro::Task<void>(NotificationAnswer)> run);

} // namespace tolm
