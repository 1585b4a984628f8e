#pragma once
// Reads one pushed event straight from the home server (the push names only
// the room and the event) with the hand-off's session, and decides what a
// notification shows: the chat's title, pictures and flags come from
// rooms.json, or from the room's state for a room it does not know. It also
// takes or declines invitations by the user's group-invite privacy, and
// reads own-network call invites and Telegram call rings. One reader serves
// one push; every failure reads as "nothing to show".

#include "data/bridges/bridge.h"
#include "data/models.h"
#include "data/push_handoff.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

class Clock;
struct BridgeRoom;

namespace mx {
class HttpClient;
}

// An own-network call invite that may still ring.
struct PushCall {
    QString callId;
    QString roomId;
    QString sender;
    QString name;
    std::optional<QString> avatar;
    bool video = false;
    std::chrono::milliseconds lifetime{0};  // what is left of the ring

    bool operator==(const PushCall&) const = default;
};

// A Telegram call ring that may still ring.
struct PushTelegramCall {
    QString id;  // "tg:" + the Telegram call id
    QString roomId;
    QString name;
    std::optional<QString> avatar;
    bool video = false;
    std::chrono::milliseconds lifetime{0};
    std::optional<QString> account;  // the own Telegram account that is called

    bool operator==(const PushTelegramCall&) const = default;
};

class PushReader {
public:
    static constexpr std::chrono::milliseconds kTimeout{10000};
    static constexpr std::chrono::milliseconds kTelegramRing{90000};
    static constexpr int kCatchUp = 20;
    static constexpr int kAfterJoin = 3;

    // clock: none gives the system clock.
    PushReader(std::shared_ptr<mx::HttpClient> http, PushNames names, PushRooms rooms, PushSession session,
               std::shared_ptr<Clock> clock = {});
    ~PushReader();

    // The messages to announce (none, one, or up to three after a join).
    QCoro::Task<std::vector<IncomingMessage>> read(QString roomId, QString eventId);
    QCoro::Task<std::optional<PushCall>> callInvite(QString roomId, QString eventId);
    QCoro::Task<std::optional<PushTelegramCall>> telegramCallRing(QString roomId, QString eventId);
    // Tells the caller this device rings; failures are dropped.
    QCoro::Task<void> acknowledgeCall(PushCall call);

    // Filters sent with the requests, compact and in their fixed key order.
    static std::string memberFilter();
    static std::string inviteFilter(const QString& roomId);

private:
    struct Answer {
        int status = 0;  // 0: nothing came back
        std::optional<nlohmann::json> body;  // a 200 object only
    };
    struct Member {
        std::optional<QString> avatar;
        std::optional<QString> name;
    };

    QCoro::Task<Answer> ask(QByteArray method, QStringList segments, std::vector<std::pair<QString, QString>> query,
                             std::optional<nlohmann::json> body);
    QCoro::Task<std::optional<nlohmann::json>> get(QStringList segments,
                                                   std::vector<std::pair<QString, QString>> query = {});

    QCoro::Task<std::optional<nlohmann::json>> pendingInvite(QString roomId, QString eventId);
    QCoro::Task<nlohmann::json> syncInviteState(QString roomId);
    QCoro::Task<std::vector<IncomingMessage>> acceptInvite(QString roomId, nlohmann::json invite);
    QCoro::Task<std::optional<QString>> inviteCreator(QString roomId, nlohmann::json invite);
    QCoro::Task<bool> decline(QString roomId);
    QCoro::Task<bool> hasChatWith(QString userId);
    QCoro::Task<bool> markDirect(QString roomId, QString userId);
    QCoro::Task<std::vector<IncomingMessage>> caughtUp(QString roomId, QString inviteEventId,
                                                       std::optional<QString> partner);
    QCoro::Task<nlohmann::json> contextState(QString roomId, QString eventId);
    QCoro::Task<const std::map<QString, std::vector<QString>>*> directMap();

    void noteMembers(const QString& roomId, const nlohmann::json& state);
    Member memberOf(const QString& roomId, const QString& userId, const nlohmann::json& content) const;
    std::optional<QString> saved(const QString& roomId, const QString& userId) const;
    QCoro::Task<Member> member(QString roomId, QString userId);
    QCoro::Task<PushRoom> roomOf(QString roomId, nlohmann::json state, std::optional<QString> partner);
    QCoro::Task<QString> membersTitle(QString roomId, std::optional<BridgeRoom> bridgeRoom, nlohmann::json state);
    QCoro::Task<bool> mutedForAWhile(QString roomId, nlohmann::json event, PushRoom facts);
    QCoro::Task<std::optional<IncomingMessage>> message(QString roomId, nlohmann::json event, PushRoom facts);

    const PushRoom* knownRoom(const QString& roomId) const;
    bool isNews(const nlohmann::json& event) const;
    bool isOwnInvite(const nlohmann::json& event) const;

    std::shared_ptr<mx::HttpClient> http_;
    PushNames names_;
    PushRooms rooms_;
    PushSession session_;
    std::shared_ptr<Clock> clock_;
    BridgeTable bridges_;
    ServiceAccountIds accounts_;
    std::map<QString, QString> receivers_;
    std::map<std::pair<QString, QString>, Member> profiles_;
    std::optional<std::map<QString, std::vector<QString>>> direct_;
    bool directFetched_ = false;
    std::optional<nlohmann::json> inviteState_;
};

// A text that parses as mxc://<host>/..., in its normalised form; else none.
std::optional<QString> pushPictureRef(const nlohmann::json& value);

} // namespace tolm
