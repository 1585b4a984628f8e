#pragma once
// Answers to a notification without the chat service: a read mark and a
// text reply sent straight to the home server with the push hand-off's
// session. Each request is tried up to three times (8 s each, 1 s apart)
// while the server is busy or out of reach; a text keeps one transaction id
// over its tries, so the server makes one event of it.

#include "data/push_handoff.h"
#include "features/notifications/notification_records.h"
#include "matrix_client/api.h"

#include <QCoroTask>
#include <QDateTime>
#include <QUrl>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

class Clock;

namespace mx {
class HttpClient;
}

class PushSender {
public:
    static constexpr std::chrono::milliseconds kTryTimeout{8000};
    static constexpr std::chrono::milliseconds kPause{1000};
    static constexpr int kTries = 3;

    // clock: the pauses between tries; random: below 2^30 (none: the
    // system's secure source).
    PushSender(PushSession session, std::shared_ptr<mx::HttpClient> http, std::shared_ptr<Clock> clock,
               std::function<std::uint32_t()> random = {});

    // True when the server took the three read markers (all on eventId).
    QCoro::Task<bool> markRead(QString roomId, QString eventId);
    // The sent event's id, or none.
    QCoro::Task<std::optional<QString>> sendText(QString roomId, QString body, nlohmann::json extra,
                                                 std::optional<QString> replyTo, std::optional<QString> replySender);

    // "answer" + microseconds since the epoch + a random number below 2^30.
    QString transactionId();
    // The reply's content, keys in the order msgtype, body, m.relates_to,
    // m.mentions, then extra's.
    static nlohmann::ordered_json replyContent(const QString& ownUserId, const QString& body, const nlohmann::json& extra,
                                               const std::optional<QString>& replyTo,
                                               const std::optional<QString>& replySender);
    const PushSession& session() const { return session_; }

private:
    // The answer object, or none after a refusal or three failed tries.
    QCoro::Task<std::optional<nlohmann::json>> request(QByteArray method, QStringList segments, QByteArray body);

    PushSession session_;
    std::shared_ptr<mx::HttpClient> http_;
    std::shared_ptr<Clock> clock_;
    std::function<std::uint32_t()> random_;
};

// The answers of a background worker, through a PushSender.
class SessionAnswers final : public ChatAnswers {
public:
    // rooms: from rooms.json; language: the app's language code; agentId: the
    // service's assistant account, whose chat gets the client key.
    SessionAnswers(std::shared_ptr<PushSender> sender, PushRooms rooms, QString language, QString agentId,
                   std::shared_ptr<Clock> clock);

    QCoro::Task<bool> reply(QString roomId, QString text, std::optional<NewestMessage> newest) override;
    QCoro::Task<void> read(QString roomId, std::optional<NewestMessage> newest) override;

private:
    bool isAgentChat(const QString& roomId) const;

    std::shared_ptr<PushSender> sender_;
    PushRooms rooms_;
    QString language_;
    QString agentId_;
    std::shared_ptr<Clock> clock_;
};

// The address of a request of the background path: the home server's
// scheme, host and port, the encoded path (replacing any path of the home
// server address) and the query, each key and value percent-encoded.
QUrl pushUrl(const QUrl& homeserver, const mx::ApiPath& path,
             const std::vector<std::pair<QString, QString>>& query = {});

// {"com.vantor.client": {"lang": language, "local_time": "yyyy-MM-ddTHH:mm:ss+hh:mm"}}.
nlohmann::json pushClientContent(const QString& language, const QDateTime& now);

} // namespace tolm
