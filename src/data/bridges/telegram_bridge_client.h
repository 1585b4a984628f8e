#pragma once
// Client of the Telegram bridge's provisioning API (/api/telegram/v3 on the
// chat host): connecting an account (bridge_login_routes.h), and the routes
// the bridge adds under "vantor": marks mirrored from this app (unread,
// cleared history, drafts), sponsored messages, scheduled messages, contacts
// and the management of Telegram chats. Every "vantor" route is a POST with
// the chat's Telegram login as "login_id" (the bridge's default login when
// none). A bridge without a route answers 404 (without an errcode, or
// M_UNRECOGNIZED), 405 or 501; a client without an address has no routes at
// all. Refusals are read by the tables of bridge_errors.h.

#include "content/shared_contact.h"
#include "data/bridges/bridge_errors.h"
#include "data/bridges/bridge_http.h"
#include "data/bridges/bridge_login_routes.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_exception.h"
#include "data/scheduled.h"
#include "data/service_auth.h"
#include "data/telegram/sponsored.h"
#include "data/telegram/telegram_chat_info.h"
#include "data/telegram/telegram_contacts.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

namespace mx {
class HttpClient;
}

// The message is no longer a sponsored message for the bridge.
struct SponsoredGone : std::exception {
    const char* what() const noexcept override { return "sponsored message gone"; }
};

// The bridge's list of a chat's scheduled messages.
struct TelegramScheduledList {
    std::optional<QString> chat;  // the Telegram chat id
    std::vector<ScheduledMessage> messages;

    bool operator==(const TelegramScheduledList&) const = default;
};
// One element of the list; none unless it has an integer "id" and either
// "when_online" true or a "date" above 0.
std::optional<ScheduledMessage> scheduledMessageOf(const nlohmann::json& value);
TelegramScheduledList parseScheduledList(const nlohmann::json& answer);

// Throws what a refusal of a management route means: a missing route or a
// chat the bridge does not manage is telegramNoRoute, Telegram's refusal a
// TelegramRefusal (its user-name faults their own kinds), and so on. The
// message is "telegram: HTTP <status> <errcode>".
[[noreturn]] void throwManageFailure(const BridgeRefused& refused);
// The routes of scheduled messages and contacts add 404 VANTOR.NOT_SCHEDULED
// (scheduledGone) and 413 (fileTooLarge).
[[noreturn]] void throwScheduledFailure(const BridgeRefused& refused);

// One member of the bridge's member page; none without a non-empty "peer".
// Keys: peer, mxid, name, username, avatar, role, rank, bot, status,
// last_online and until (epoch s), rights (member rights, not for admins),
// admin_rights (the granted keys, creator and admins only).
std::optional<TelegramMember> telegramMemberOf(const nlohmann::json& value);
// The page: "members" read one by one (unreadable ones skipped), the total
// the answer's non-negative "total", else the page's count. Not an object:
// unknown "telegram: not an object".
TelegramMembers parseTelegramMembers(const nlohmann::json& answer);
// The wire name of a filter: all, admins, bots, restricted, banned.
const char* memberFilterKey(TelegramMemberFilter filter);

// The bridge's name in failure texts ("telegram: ...").
inline const QString kTelegramBridge = QStringLiteral("telegram");

class TelegramBridgeClient final : public BridgeClient {
public:
    static constexpr std::chrono::seconds kTimeout{75};

    TelegramBridgeClient(AccessTokenSource token, UserIdSource userId, std::shared_ptr<mx::HttpClient> http = nullptr,
                         QUrl base = {}, std::chrono::milliseconds timeout = kTimeout);
    ~TelegramBridgeClient();

    // True when the client has an address to ask.
    bool hasRoutes() const;

    // ---- who the bridge knows the user as (GET whoami). 404, or 403
    // M_FORBIDDEN: the empty status.
    QCoro::Task<BridgeStatus> status();

    // ---- connecting a Telegram account: phone number, code, cloud password
    // (bridge_login_routes.h). start: login/start/phone; reconnectId: an
    // ended login taken up again.
    QCoro::Task<TelegramStep> start(std::optional<QString> reconnectId, LoginTokenSource tokens);
    // The step's value under its field id (login/step/.../user_input).
    QCoro::Task<TelegramStep> submit(TelegramStep step, QString value);
    // Drops a login under way; one the bridge already forgot is no failure.
    QCoro::Task<void> cancel(TelegramStep step);
    QCoro::Task<void> disconnect(QString loginId);
    QCoro::Task<void> ensureBridgeDevice(LoginTokenSource tokens);

    // ---- marks mirrored from this app; false (or none): the bridge has no route
    QCoro::Task<bool> markDialogUnread(QString roomId, std::optional<QString> loginId, bool unread);
    // The bridge's clear time in ms (0 when it gave none).
    QCoro::Task<std::optional<std::int64_t>> clearChat(QString roomId, std::optional<QString> loginId, bool forAll);
    QCoro::Task<bool> saveDraft(QString roomId, std::optional<QString> loginId, std::optional<QString> replyTo,
                                QString text, std::int64_t ts);
    // Telegram's notifications of the chat. A forum topic goes as its forum's
    // room with the topic's id. until: the end of the mute; none: for ever.
    QCoro::Task<bool> muteChat(QString roomId, bool muted, std::optional<QDateTime> until,
                               std::optional<std::int64_t> topic, std::optional<QString> loginId);
    // SponsoredGone when the bridge no longer knows the ad.
    QCoro::Task<bool> sponsoredClick(QString roomId, QString eventId, std::optional<QString> loginId);
    QCoro::Task<std::optional<SponsoredReport>> sponsoredReport(QString roomId, QString eventId,
                                                                std::optional<QString> loginId,
                                                                std::optional<QString> option);

    // ---- scheduled messages and contacts (failures: throwScheduledFailure)
    // Whether the bridge says it was sent.
    QCoro::Task<bool> scheduleSend(QString roomId, ScheduleAt at, std::optional<QString> loginId,
                                   std::optional<QString> html, std::optional<QString> replyTo, QString text,
                                   std::optional<nlohmann::json> media = std::nullopt);
    QCoro::Task<TelegramScheduledList> scheduledList(QString roomId, std::optional<QString> loginId);
    QCoro::Task<void> scheduledEdit(QString roomId, std::int64_t id, std::optional<QString> loginId,
                                    std::optional<QString> text, std::optional<QString> html,
                                    std::optional<QDateTime> time);
    QCoro::Task<void> scheduledNow(QString roomId, std::vector<std::int64_t> ids, std::optional<QString> loginId);
    QCoro::Task<void> scheduledDelete(QString roomId, std::vector<std::int64_t> ids, std::optional<QString> loginId);
    QCoro::Task<void> sendContact(QString roomId, SharedContact contact, std::optional<QString> loginId,
                                  std::optional<QString> replyTo);

    // ---- management of Telegram chats (failures: throwManageFailure)
    // None when the bridge has no route or does not manage the chat.
    QCoro::Task<std::optional<TelegramChatInfo>> chatInfo(QString roomId, std::optional<QString> loginId);
    // A page of the chat's members; none as for chatInfo.
    QCoro::Task<std::optional<TelegramMembers>> chatMembers(QString roomId, int limit, TelegramMemberFilter filter,
                                                            int offset, std::optional<QString> query,
                                                            std::optional<QString> loginId);
    QCoro::Task<std::vector<TelegramMissed>> addMembers(QString roomId, std::vector<TelegramPeerRef> peers,
                                                        std::optional<QString> loginId);
    QCoro::Task<void> removeMember(QString roomId, TelegramPeerRef peer, bool ban, std::optional<QString> loginId);
    // All nine rights and no end lift every restriction and the ban.
    QCoro::Task<void> restrictMember(QString roomId, TelegramPeerRef peer, TelegramMemberRights rights,
                                     std::optional<QDateTime> until, std::optional<QString> loginId);
    // rights none: dismiss; rank only with rights.
    QCoro::Task<void> setAdmin(QString roomId, TelegramPeerRef peer, std::optional<TelegramAdminRights> rights,
                               std::optional<QString> rank, std::optional<QString> loginId);
    QCoro::Task<void> setPermissions(QString roomId, TelegramMemberRights rights,
                                     std::optional<std::chrono::seconds> slowMode, std::optional<QString> loginId);
    // "" clears the description or the user name.
    QCoro::Task<void> editChat(QString roomId, std::optional<QString> about, std::optional<QString> username,
                               std::optional<QString> loginId);
    // None when the chat has no management route; an answer without a link is unknown.
    QCoro::Task<std::optional<QString>> chatLink(QString roomId, std::optional<QString> loginId);
    // The old link stops working; the new one.
    QCoro::Task<QString> revokeLink(QString roomId, std::optional<QString> loginId);
    // None for a chat or bridge without the route; an unreadable answer is unknown.
    QCoro::Task<std::optional<TelegramMemberProfile>> member(QString roomId, TelegramPeerRef peer,
                                                             std::optional<QString> loginId);
    // The saved contacts of one Telegram account: POST vantor/contacts with the
    // login, answered {"contacts": [{"user_id", "first_name", "last_name"}]}
    // (user ids are the contacts' ghosts; other rows are skipped). No route
    // throws telegramNoRoute; an answer without the list is unknown.
    QCoro::Task<std::vector<TelegramContact>> contacts(QString loginId);

    // ---- the primitives the route files of each area build on
    // POST vantor/<route> with the login as "login_id"; refusals as
    // BridgeRefused. Fails with network once the client has ended, and as a
    // missing route (501) without an address.
    QCoro::Task<nlohmann::json> post(QStringList route, std::optional<QString> loginId, nlohmann::json body) const;
    // GET vantor/<route>, the same way.
    QCoro::Task<nlohmann::json> get(QStringList route, std::optional<QString> loginId) const;
    // DELETE vantor/<route>, the same way.
    QCoro::Task<nlohmann::json> remove(QStringList route, std::optional<QString> loginId) const;
    // post, a refusal read by the given reader (which throws).
    QCoro::Task<nlohmann::json> postReading(QStringList route, std::optional<QString> loginId, nlohmann::json body,
                                            void (*refusal)(const BridgeRefused&)) const;
    // post with a time limit of its own.
    QCoro::Task<nlohmann::json> post(QStringList route, std::optional<QString> loginId, nlohmann::json body,
                                     std::chrono::milliseconds timeout) const;
    // GET vantor/<route> of a route that answers bytes (BridgeHttp::fetch),
    // failing as post does.
    QCoro::Task<BridgeBytes> bytes(QStringList route, std::optional<QString> loginId,
                                   BridgeBytesOptions options = {}) const;
    // The address and headers of GET vantor/<route> for a reader that asks by
    // itself; none when the client has ended or cannot build it.
    std::optional<BridgeAddress> address(QStringList route, std::optional<QString> loginId) const;

private:
    QCoro::Task<nlohmann::json> vantor(QByteArray method, QStringList route, std::optional<QString> loginId,
                                       std::optional<nlohmann::json> body, BridgeRequestOptions options = {}) const;
    // The same, refusals as throwManageFailure.
    QCoro::Task<nlohmann::json> manage(QStringList route, std::optional<QString> loginId, nlohmann::json body) const;
    // The same, refusals as throwScheduledFailure.
    QCoro::Task<nlohmann::json> scheduled(QStringList route, std::optional<QString> loginId, nlohmann::json body) const;
    // true / false: accepted / no route; other refusals as throwManageFailure.
    QCoro::Task<bool> mirror(QStringList route, std::optional<QString> loginId, nlohmann::json body) const;

    // Fails with network when the client has ended.
    void checkOpen() const;

    BridgeHttp http_;
    BridgeLoginRoutes logins_;
};

} // namespace tolm
