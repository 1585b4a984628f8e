/*
 * Turns calls about Telegram chats into HTTP requests to a bridge and reads the JSON answers back
 * into typed values. Status, login and device calls go to logins_, while the other requests get a
 * "vantor" route prefix and leave through http_. A refused request surfaces as BridgeRefused;
 * postReading() and mirror() sit above that and either map it through a refusal table or, for an
 * absent route, report false. Optional results follow the same idea: an empty one means the bridge
 * does not offer the route, while other failures are thrown. The parsers at the top skip entries
 * they cannot read, so one bad entry does not spoil a list. Requests first check that the client
 * is still open.
 */
#include "data/bridges/telegram_bridge_client.h"

#include "base/json_read.h"
#include "data/bridges/login_steps.h"
#include "data/telegram/sponsored_reader.h"
#include "data/telegram/telegram_chat_info.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tolm {

using Json = nlohmann::json;

namespace {

using json::str;

// An empty login id counts as none, so the request carries no login_id at all rather than a blank
// one.
QUrlQuery loginQuery(const std::optional<QString>& loginId) {
    QUrlQuery query;
    if (loginId && !loginId->isEmpty()) query.addQueryItem(QStringLiteral("login_id"), *loginId);
    return query;
}

// Starting from Json::array() matters for an empty list: it is sent as [], where a default Json
// value would be sent as null.
Json idsJson(const std::vector<std::int64_t>& ids) {
    Json out = Json::array();
    for (auto id : ids) out.push_back(id);
    return out;
}

} // namespace

// mirror(), sponsoredClick() and others call this as their last step with no co_return after it,
// so they depend on it not returning normally.
void throwManageFailure(const BridgeRefused& refused) {
    throwRefusal(refused, refusals::telegramManage, QStringLiteral("telegram"));
}

// The same mapping with the table for scheduled messages; scheduled() hands it to postReading() as
// the reader.
void throwScheduledFailure(const BridgeRefused& refused) {
    throwRefusal(refused, refusals::telegramScheduled, QStringLiteral("telegram"));
}

namespace {

// The comparison is exact, case included. An unknown name gives none, and the caller then keeps
// the status the member was constructed with.
std::optional<TelegramMemberStatus> memberStatusNamed(const QString& name) {
    using S = TelegramMemberStatus;
    static const std::pair<const char*, S> kinds[] = {{"online", S::online},       {"offline", S::offline},
                                                      {"recently", S::recently},   {"last_week", S::lastWeek},
                                                      {"last_month", S::lastMonth}, {"long_ago", S::longAgo}};
    for (const auto& [n, k] : kinds)
        if (name == QLatin1String(n)) return k;
    return std::nullopt;
}

// A positive epoch-seconds time; anything else is none.
std::optional<QDateTime> memberTime(const Json& object, const char* key) {
    const auto seconds = json::integer(object, key);
    // Zero counts as no time rather than as the start of the epoch. The upper bound is inclusive:
    // 253402300799 converts, 253402300800 does not.
    if (!seconds || *seconds <= 0 || *seconds > 253402300799) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*seconds);
}

// Trimming is only used for the blank test; the text itself comes back untrimmed. "  " gives none,
// while " ann " is returned with its spaces, so a caller that needs it tidy has to trim it.
std::optional<QString> filledText(const Json& object, const char* key) {
    auto value = json::text(object, key);
    if (!value || value->trimmed().isEmpty()) return std::nullopt;
    return value;
}

} // namespace

// A value is rejected only when it is not an object or has no peer. Other unreadable fields fall
// back to a default or stay unset, so a member with an odd role or avatar still shows up in the
// list.
std::optional<TelegramMember> telegramMemberOf(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    TelegramMember member;
    // Ids may come as numbers from a bridge that does not quote them.
    if (const auto* peer = json::member(value, "peer"); peer && peer->is_number_integer())
        member.peer = QString::fromStdString(peer->dump());
    else
        member.peer = json::text(value, "peer").value_or(QString()).trimmed();
    // An absent peer and a blank one both arrive here as an empty string. Without a peer the
    // member could not be told from others, so the entry is dropped.
    if (member.peer.isEmpty()) return std::nullopt;
    if (auto mxid = json::text(value, "mxid"); mxid && mxid->startsWith(QLatin1Char('@'))) member.mxid = mxid;
    member.name = json::text(value, "name").value_or(QString());
    member.username = filledText(value, "username");
    if (auto avatar = json::text(value, "avatar"); avatar && avatar->startsWith(QLatin1String("mxc://")))
        member.avatar = avatar;
    // An unrecognised role name leaves the default role, which then also decides which rights are
    // read further down.
    if (auto role = json::text(value, "role"))
        if (auto r = telegramRoleNamed(*role)) member.role = *r;
    member.rank = filledText(value, "rank");
    member.bot = json::boolean(value, "bot").value_or(false);
    if (auto status = json::text(value, "status"))
        if (auto k = memberStatusNamed(*status)) member.status = *k;
    member.lastSeen = memberTime(value, "last_online");
    // Has to come after the role is read, since it picks the branch. A creator or admin is read
    // from "admin_rights", anyone else from "rights"; if an object carries both, the other one is
    // ignored.
    const bool leads = member.role == TelegramMemberRole::creator || member.role == TelegramMemberRole::admin;
    if (leads) {
        // The set is stored for a leader even if "admin_rights" is absent, and is then empty. An
        // ordinary member without a "rights" object keeps memberRights as constructed instead.
        TelegramAdminRights granted;
        if (const auto* rights = json::member(value, "admin_rights"); rights && rights->is_object())
            for (int i = 0; i <= static_cast<int>(TelegramAdminRight::promote); ++i) {
                // The loop walks the numeric enum values from 0 up to and including promote. The
                // values must therefore have no gaps, and a right declared after promote would not
                // be read.
                const auto right = static_cast<TelegramAdminRight>(i);
                // A right counts as granted only when its key reads as true; an absent key means
                // not granted.
                if (json::boolean(*rights, adminRightKey(right)).value_or(false)) granted.insert(right);
            }
        member.adminRights = std::move(granted);
        // filledText() keeps surrounding spaces, so the id is trimmed here.
        if (auto by = filledText(value, "promoted_by")) member.promotedBy = by->trimmed();
    } else if (const auto* rights = json::member(value, "rights"); rights && rights->is_object()) {
        // An empty set here means the bridge sent a rights object that grants nothing, which is
        // different from sending no object at all.
        TelegramMemberRights set;
        for (TelegramMemberRight right : allMemberRights())
            if (json::boolean(*rights, memberRightKey(right)).value_or(false)) set.insert(right);
        member.memberRights = std::move(set);
    }
    // An end time is not read for a creator or admin, even if the bridge sends one.
    if (!leads) member.until = memberTime(value, "until");
    return member;
}

// An answer that is not an object is an error here, unlike in parseScheduledList(), which returns
// an empty list. An object without a "members" array gives an empty page.
TelegramMembers parseTelegramMembers(const Json& answer) {
    if (!answer.is_object()) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not an object"));
    TelegramMembers page;
    if (const auto* list = json::member(answer, "members"); list && list->is_array())
        for (const auto& entry : *list)
            if (auto member = telegramMemberOf(entry)) page.members.push_back(std::move(*member));
    const auto total = json::integer(answer, "total");
    // A total from the bridge is taken as it is and may exceed the size of this page. If it is
    // absent or negative, the readable entries are counted: three entries with one unreadable and
    // a total of -1 give 2.
    page.total = total && *total >= 0 ? *total : static_cast<std::int64_t>(page.members.size());
    return page;
}

// The all case breaks out to the last return, so a value outside the enum also ends up as "all".
// Having no default label lets a compiler warn when a new enumerator is not handled.
const char* memberFilterKey(TelegramMemberFilter filter) {
    switch (filter) {
    case TelegramMemberFilter::admins: return "admins";
    case TelegramMemberFilter::bots: return "bots";
    case TelegramMemberFilter::restricted: return "restricted";
    case TelegramMemberFilter::banned: return "banned";
    case TelegramMemberFilter::all: break;
    }
    return "all";
}

// Gives none for an entry without an integer id, or with neither a usable date nor when_online.
// The id must be a JSON number: 12 is accepted, "12" is not.
std::optional<ScheduledMessage> scheduledMessageOf(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto* idValue = json::member(value, "id");
    if (!idValue || !idValue->is_number_integer()) return std::nullopt;
    const bool whenOnline = json::boolean(value, "when_online").value_or(false);
    const auto* dateValue = json::member(value, "date");
    const std::optional<std::int64_t> date =
        dateValue && dateValue->is_number_integer() ? json::integer(*dateValue) : std::nullopt;
    // A message waiting for the recipient to come online needs no date; any other needs a positive
    // one. {"id":7,"date":0} is dropped, {"id":7,"when_online":true} is kept. This check is also
    // what makes reading *date below valid.
    if (!whenOnline && (!date || *date <= 0)) return std::nullopt;
    ScheduledMessage out;
    out.id = QString::number(idValue->get<std::int64_t>());
    // With when_online set the time stays empty even if a date was sent, so an empty time is how
    // such a message is recognised.
    if (!whenOnline) out.time = QDateTime::fromSecsSinceEpoch(*date);
    out.text = json::text(value, "text").value_or(QString());
    // Empty html is treated as no html, so a reader can fall back to the plain text.
    if (auto html = json::text(value, "html"); html && !html->isEmpty()) out.html = html;
    if (const auto* media = json::member(value, "media"); media && media->is_object()) out.media = *media;
    return out;
}

// Tolerant throughout: an answer that is not an object gives an empty list and unreadable messages
// are left out, so callers cannot tell a malformed answer from a chat with nothing scheduled.
TelegramScheduledList parseScheduledList(const Json& answer) {
    TelegramScheduledList out;
    if (!answer.is_object()) return out;
    // An optional minus and 1 to 20 digits: "-1001" matches, "12a" and an empty string do not. The
    // \z anchors at the very end, whereas $ would also let a trailing newline through. Being
    // static, the pattern is built once.
    static const QRegularExpression chatId(QStringLiteral("^-?[0-9]{1,20}\\z"));
    if (auto chat = json::text(answer, "chat"); chat && chatId.match(*chat).hasMatch()) out.chat = chat;
    if (const auto* list = json::member(answer, "messages"); list && list->is_array())
        for (const auto& entry : *list)
            if (auto message = scheduledMessageOf(entry)) out.messages.push_back(std::move(*message));
    return out;
}

// token and userId are copied, not moved, because the base class and http_ both take them. logins_
// is built from http_, so http_ must be declared first in the class: members are initialised in
// declaration order, whatever the order written here.
TelegramBridgeClient::TelegramBridgeClient(AccessTokenSource token, UserIdSource userId,
                                           std::shared_ptr<mx::HttpClient> http, QUrl base,
                                           std::chrono::milliseconds timeout)
    : BridgeClient(token, userId),
      http_(QStringLiteral("telegram"), std::move(base), token, userId, ChatError::telegramUnavailable, timeout,
            std::move(http)),
      logins_(http_, refusals::telegramWhoami, refusals::telegram) {}

TelegramBridgeClient::~TelegramBridgeClient() = default;

// vantor(), bytes() and address() ask this before using a route. The login calls do not; they go
// straight to logins_.
bool TelegramBridgeClient::hasRoutes() const {
    return http_.reachable();
}

// The callers are coroutines, so the exception is stored in their task and is seen when the task
// is awaited, not at the call itself. The check is made once at the start and not repeated after
// the request returns.
void TelegramBridgeClient::checkOpen() const {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("telegram: closed"));
}

QCoro::Task<BridgeStatus> TelegramBridgeClient::status() {
    checkOpen();
    auto asked = logins_.status();
    co_return co_await std::move(asked);
}

// ---- logins

QCoro::Task<TelegramStep> TelegramBridgeClient::start(std::optional<QString> reconnectId, LoginTokenSource tokens) {
    checkOpen();
    // The flow is fixed to "phone". The answer becomes a TelegramStep, which carries the ids that
    // submit() and cancel() need, so the caller has to hold on to it.
    auto asked = logins_.start(QStringLiteral("phone"), std::move(reconnectId), std::move(tokens));
    co_return telegramStepOf(co_await std::move(asked));
}

// The body holds a single field whose name depends on the kind of step, with the value under it.
// The answer is again a step, so a login proceeds by submitting the returned step in turn.
QCoro::Task<TelegramStep> TelegramBridgeClient::submit(TelegramStep step, QString value) {
    checkOpen();
    Json body = Json::object();
    body[str(telegramFieldId(step.kind))] = str(value);
    auto asked = logins_.step(step.loginId, step.stepId, QStringLiteral("user_input"), step.txnId, std::move(body));
    co_return telegramStepOf(co_await std::move(asked));
}

// Only the login id of the step is used, so any step of the same login will do.
QCoro::Task<void> TelegramBridgeClient::cancel(TelegramStep step) {
    checkOpen();
    auto asked = logins_.cancel(step.loginId, ChatError::telegramLoginExpired);
    co_await std::move(asked);
}

QCoro::Task<void> TelegramBridgeClient::disconnect(QString loginId) {
    checkOpen();
    auto asked = logins_.logout(std::move(loginId));
    co_await std::move(asked);
}

QCoro::Task<void> TelegramBridgeClient::ensureBridgeDevice(LoginTokenSource tokens) {
    checkOpen();
    auto asked = logins_.ensureDevice(std::move(tokens));
    co_await std::move(asked);
}

// The JSON helpers below all end up here. The closed check comes first, so a closed client gives
// the network error even when no bridge is deployed. A refusal from the bridge is not translated
// at this level; that is left to the callers.
QCoro::Task<Json> TelegramBridgeClient::vantor(QByteArray method, QStringList route, std::optional<QString> loginId,
                                                std::optional<Json> body, BridgeRequestOptions options) const {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("telegram: closed"));
    if (!hasRoutes()) {
        // No bridge deployed: no route of it exists.
        BridgeRefused none;
        // Throwing the same type as a refused request lets callers deal with an absent bridge in
        // the handler they already have, and nothing is sent.
        none.status = 501;
        throw none;
    }
    // Callers give the route without the prefix: {"chat", "info"} becomes vantor/chat/info. The
    // login id goes into the query, not the body.
    route.prepend(QStringLiteral("vantor"));
    auto sent = http_.send(std::move(method), std::move(route), loginQuery(loginId), std::move(body), std::move(options));
    Json answer = co_await std::move(sent);
    co_return answer;
}

// Not a coroutine: it hands back the task of vantor(), whose by-value parameters take over the
// arguments, so nothing refers to this call's locals afterwards. The client itself is not kept
// alive by the task.
QCoro::Task<Json> TelegramBridgeClient::post(QStringList route, std::optional<QString> loginId, Json body,
                                              std::chrono::milliseconds timeout) const {
    return vantor("POST", std::move(route), std::move(loginId), std::move(body), BridgeRequestOptions{{}, timeout});
}

// The counterpart of vantor() for raw data, with the same two guards in the same order, but going
// through fetch() without a method or a JSON body.
QCoro::Task<BridgeBytes> TelegramBridgeClient::bytes(QStringList route, std::optional<QString> loginId,
                                                     BridgeBytesOptions options) const {
    if (isClosed()) throw ChatException(ChatError::network, QStringLiteral("telegram: closed"));
    if (!hasRoutes()) {
        BridgeRefused none;
        none.status = 501;
        throw none;
    }
    route.prepend(QStringLiteral("vantor"));
    auto fetched = http_.fetch(std::move(route), loginQuery(loginId), std::move(options));
    BridgeBytes answer = co_await std::move(fetched);
    co_return answer;
}

// Closed and not deployed, the two states that make vantor() and bytes() throw, give an empty
// result here, so a caller can ask for an address without a try block.
std::optional<BridgeAddress> TelegramBridgeClient::address(QStringList route, std::optional<QString> loginId) const {
    if (isClosed() || !hasRoutes()) return std::nullopt;
    route.prepend(QStringLiteral("vantor"));
    return http_.address(route, loginQuery(loginId));
}

// Passes no options, so the default ones of vantor() apply; the overload above is for calls that
// need their own timeout.
QCoro::Task<Json> TelegramBridgeClient::post(QStringList route, std::optional<QString> loginId, Json body) const {
    return vantor("POST", std::move(route), std::move(loginId), std::move(body));
}

// std::nullopt means no body at all, which is not the same as the empty object that contacts()
// posts.
QCoro::Task<Json> TelegramBridgeClient::get(QStringList route, std::optional<QString> loginId) const {
    return vantor("GET", std::move(route), std::move(loginId), std::nullopt);
}

QCoro::Task<Json> TelegramBridgeClient::remove(QStringList route, std::optional<QString> loginId) const {
    return vantor("DELETE", std::move(route), std::move(loginId), std::nullopt);
}

// Posts and lets the given reader turn a refusal into the right error. Only BridgeRefused is
// caught; other exceptions pass through unchanged.
QCoro::Task<Json> TelegramBridgeClient::postReading(QStringList route, std::optional<QString> loginId, Json body,
                                                     void (*refusal)(const BridgeRefused&)) const {
    std::optional<BridgeRefused> refused;
    try {
        auto call = post(std::move(route), std::move(loginId), std::move(body));
        Json answer = co_await std::move(call);
        co_return answer;
    } catch (const BridgeRefused& e) {
        // The copy outlives the handler, so the reader can throw its own error after the handler
        // has ended. This is the sole way to reach the code below the try block, which is why
        // refused is known to be set there.
        refused = e;
    }
    refusal(*refused);
    throw *refused;  // a reader that did not throw leaves the refusal as it was
}

// Refusals leave here already translated, so callers look for ChatException with telegramNoRoute
// rather than for BridgeRefused.
QCoro::Task<Json> TelegramBridgeClient::manage(QStringList route, std::optional<QString> loginId, Json body) const {
    return postReading(std::move(route), std::move(loginId), std::move(body), throwManageFailure);
}

QCoro::Task<Json> TelegramBridgeClient::scheduled(QStringList route, std::optional<QString> loginId, Json body) const {
    return postReading(std::move(route), std::move(loginId), std::move(body), throwScheduledFailure);
}

// True means the bridge accepted the change and false that it has no such route, so the caller can
// carry on without it. Any other refusal is thrown.
QCoro::Task<bool> TelegramBridgeClient::mirror(QStringList route, std::optional<QString> loginId, Json body) const {
    std::optional<BridgeRefused> refused;
    try {
        auto call = post(std::move(route), std::move(loginId), std::move(body));
        co_await std::move(call);
        co_return true;
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    // Must be tested before throwManageFailure(), which would turn an absent route into an error
    // too.
    if (isMissingRoute(*refused, MissingRoute::anyNotFound)) co_return false;
    throwManageFailure(*refused);
}

// ---- marks

QCoro::Task<bool> TelegramBridgeClient::markDialogUnread(QString roomId, std::optional<QString> loginId, bool unread) {
    auto call = mirror({QStringLiteral("chat"), QStringLiteral("unread")}, std::move(loginId),
                       Json{{"room_id", str(roomId)}, {"unread", unread}});
    co_return co_await std::move(call);
}

// Three outcomes: none when the bridge has no such route, 0 when the chat was cleared but the
// answer held no usable "ts", and otherwise that timestamp.
QCoro::Task<std::optional<std::int64_t>> TelegramBridgeClient::clearChat(QString roomId, std::optional<QString> loginId,
                                                                         bool forAll) {
    Json answer;
    std::optional<BridgeRefused> refused;
    try {
        auto call = post({QStringLiteral("chat"), QStringLiteral("clear")}, std::move(loginId),
                         Json{{"room_id", str(roomId)}, {"for_all", forAll}});
        answer = co_await std::move(call);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    if (refused) {
        if (isMissingRoute(*refused)) co_return std::nullopt;
        throwManageFailure(*refused);
    }
    std::int64_t ts = 0;
    // The object test comes first so that an answer of another kind simply leaves ts at 0; the
    // clearing itself has already succeeded by then.
    if (const auto* value = answer.is_object() ? json::member(answer, "ts") : nullptr; value && value->is_number()) {
        const double d = value->get<double>();
        // The range is checked before rounding because llround() has no defined result for a value
        // that does not fit. Below 9.0e15 a double still holds whole numbers exactly.
        // 1700000000000.6 becomes 1700000000001, and -5 leaves 0.
        if (d > 0 && d < 9.0e15) ts = static_cast<std::int64_t>(std::llround(d));
    }
    co_return ts;
}

QCoro::Task<bool> TelegramBridgeClient::saveDraft(QString roomId, std::optional<QString> loginId,
                                                  std::optional<QString> replyTo, QString text, std::int64_t ts) {
    // Empty text is still sent as "", so an emptied draft reaches the bridge; reply_to is left out
    // when there is none.
    Json body = {{"room_id", str(roomId)}, {"text", str(text)}};
    if (replyTo) body["reply_to"] = str(*replyTo);
    body["ts"] = ts;
    auto call = mirror({QStringLiteral("chat"), QStringLiteral("draft")}, std::move(loginId), std::move(body));
    co_return co_await std::move(call);
}

// The route is ours to choose: vantor/chat/mute beside the other chat marks,
// with "until" in epoch seconds and "topic" for a forum topic.
QCoro::Task<bool> TelegramBridgeClient::muteChat(QString roomId, bool muted, std::optional<QDateTime> until,
                                                 std::optional<std::int64_t> topic, std::optional<QString> loginId) {
    Json body = {{"room_id", str(roomId)}, {"muted", muted}};
    // An end time only makes sense for a mute, so unmuting drops a given date. Muting without one
    // sends no "until" key.
    if (muted && until) body["until"] = until->toSecsSinceEpoch();
    if (topic) body["topic"] = *topic;
    auto call = mirror({QStringLiteral("chat"), QStringLiteral("mute")}, std::move(loginId), std::move(body));
    co_return co_await std::move(call);
}

QCoro::Task<bool> TelegramBridgeClient::sponsoredClick(QString roomId, QString eventId, std::optional<QString> loginId) {
    std::optional<BridgeRefused> refused;
    try {
        auto call = post({QStringLiteral("sponsored"), QStringLiteral("click")}, std::move(loginId),
                         Json{{"room_id", str(roomId)}, {"event_id", str(eventId)}});
        co_await std::move(call);
        co_return true;
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    // The specific code is tested first, so this refusal gives SponsoredGone even if it would also
    // pass for a missing route under the test below.
    if (refused->errcode == QLatin1String("VANTOR.NOT_AN_AD")) throw SponsoredGone();
    if (isMissingRoute(*refused, MissingRoute::anyNotFound)) co_return false;
    throwManageFailure(*refused);
}

QCoro::Task<std::optional<SponsoredReport>> TelegramBridgeClient::sponsoredReport(QString roomId, QString eventId,
                                                                                  std::optional<QString> loginId,
                                                                                  std::optional<QString> option) {
    Json body = {{"room_id", str(roomId)}, {"event_id", str(eventId)}};
    // Without a chosen option the key is left out rather than sent as null.
    if (option) body["option"] = str(*option);
    Json answer;
    std::optional<BridgeRefused> refused;
    try {
        auto call = post({QStringLiteral("sponsored"), QStringLiteral("report")}, std::move(loginId), std::move(body));
        answer = co_await std::move(call);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    // The order runs from specific to general: no longer an ad, then 403, then a missing route,
    // then the general mapping. Moving a later test up could hide an earlier case.
    if (refused) {
        if (refused->errcode == QLatin1String("VANTOR.NOT_AN_AD")) throw SponsoredGone();
        // A 403 is passed back as a report value of its own instead of an exception, so the caller
        // can show it as an outcome.
        if (refused->status == 403) co_return SponsoredReport{false, true, {}};
        if (isMissingRoute(*refused, MissingRoute::anyNotFound)) co_return std::nullopt;
        throwManageFailure(*refused);
    }
    co_return sponsoredReportOf(answer);
}

// ---- scheduled messages and contacts

QCoro::Task<bool> TelegramBridgeClient::scheduleSend(QString roomId, ScheduleAt at, std::optional<QString> loginId,
                                                     std::optional<QString> html, std::optional<QString> replyTo,
                                                     QString text, std::optional<Json> media) {
    // The date key is always present; without a time it is 0, and when_online then says when to
    // send. A time of 1700000000 with whenOnline unset sends that date and no when_online key.
    Json body = {{"room_id", str(roomId)}, {"date", at.time ? at.time->toSecsSinceEpoch() : 0}};
    if (at.whenOnline) body["when_online"] = true;
    // Without media the text is sent even when empty. With media an empty text is left out, so a
    // file without a caption carries no "text" key.
    if (!media || !text.isEmpty()) body["text"] = str(text);
    // html is a formatted form of the text, so it is not sent on its own.
    if (!text.isEmpty() && html) body["html"] = str(*html);
    if (replyTo) body["reply_to"] = str(*replyTo);
    if (media) body["media"] = *media;
    auto call = scheduled({QStringLiteral("scheduled"), QStringLiteral("send")}, std::move(loginId), std::move(body));
    const Json answer = co_await std::move(call);
    // Only an explicit "sent": true counts. False therefore means the bridge answered without
    // confirming; a refusal has been thrown before this point.
    co_return answer.is_object() && json::boolean(answer, "sent").value_or(false);
}

QCoro::Task<TelegramScheduledList> TelegramBridgeClient::scheduledList(QString roomId, std::optional<QString> loginId) {
    auto call = scheduled({QStringLiteral("scheduled"), QStringLiteral("list")}, std::move(loginId),
                          Json{{"room_id", str(roomId)}});
    const Json answer = co_await std::move(call);
    co_return parseScheduledList(answer);
}

// Absent values are left out of the request, so only the given fields are named. An empty text is
// sent as "", but html goes along only with non-empty text: html without text is dropped.
QCoro::Task<void> TelegramBridgeClient::scheduledEdit(QString roomId, std::int64_t id, std::optional<QString> loginId,
                                                      std::optional<QString> text, std::optional<QString> html,
                                                      std::optional<QDateTime> time) {
    Json body = {{"room_id", str(roomId)}, {"id", id}};
    if (time) body["date"] = time->toSecsSinceEpoch();
    if (text) body["text"] = str(*text);
    if (text && !text->isEmpty() && html) body["html"] = str(*html);
    auto call = scheduled({QStringLiteral("scheduled"), QStringLiteral("edit")}, std::move(loginId), std::move(body));
    co_await std::move(call);
}

QCoro::Task<void> TelegramBridgeClient::scheduledNow(QString roomId, std::vector<std::int64_t> ids,
                                                     std::optional<QString> loginId) {
    // The ids go out in one request; an empty list is still sent, as [].
    auto call = scheduled({QStringLiteral("scheduled"), QStringLiteral("now")}, std::move(loginId),
                          Json{{"room_id", str(roomId)}, {"ids", idsJson(ids)}});
    co_await std::move(call);
}

QCoro::Task<void> TelegramBridgeClient::scheduledDelete(QString roomId, std::vector<std::int64_t> ids,
                                                        std::optional<QString> loginId) {
    auto call = scheduled({QStringLiteral("scheduled"), QStringLiteral("delete")}, std::move(loginId),
                          Json{{"room_id", str(roomId)}, {"ids", idsJson(ids)}});
    co_await std::move(call);
}

QCoro::Task<void> TelegramBridgeClient::sendContact(QString roomId, SharedContact contact,
                                                    std::optional<QString> loginId, std::optional<QString> replyTo) {
    // The first name and phone are sent even when empty, the last name only when filled.
    Json body = {{"room_id", str(roomId)}, {"first_name", str(contact.firstName)}};
    if (!contact.lastName.isEmpty()) body["last_name"] = str(contact.lastName);
    body["phone"] = str(contact.phone);
    if (replyTo) body["reply_to"] = str(*replyTo);
    // Although the route is under chat, refusals are read with the scheduled-message table,
    // because the call goes through scheduled().
    auto call = scheduled({QStringLiteral("chat"), QStringLiteral("contact")}, std::move(loginId), std::move(body));
    co_await std::move(call);
}

// ---- management

QCoro::Task<std::optional<TelegramChatInfo>> TelegramBridgeClient::chatInfo(QString roomId,
                                                                            std::optional<QString> loginId) {
    Json answer;
    try {
        auto call = manage({QStringLiteral("chat"), QStringLiteral("info")}, std::move(loginId),
                           Json{{"room_id", str(roomId)}});
        answer = co_await std::move(call);
    } catch (const ChatException& e) {
        // manage() has already mapped the refusal, so an absent route is recognised by its error
        // code. Everything else is rethrown as it was.
        if (e.error() != ChatError::telegramNoRoute) throw;
        co_return std::nullopt;
    }
    // Reading the answer stays outside the try block, so an error raised while parsing cannot be
    // mistaken for an absent route.
    co_return telegramChatInfoOf(answer);
}

// The route is ours to choose: vantor/chat/members beside members/add and
// the rest, one page per call, the query only when given.
QCoro::Task<std::optional<TelegramMembers>> TelegramBridgeClient::chatMembers(QString roomId, int limit,
                                                                              TelegramMemberFilter filter, int offset,
                                                                              std::optional<QString> query,
                                                                              std::optional<QString> loginId) {
    // Negative values are raised to 0: a limit of -5 and an offset of -1 both go out as 0.
    Json body = {{"room_id", str(roomId)}, {"limit", std::max(limit, 0)}, {"filter", memberFilterKey(filter)},
                 {"offset", std::max(offset, 0)}};
    // A blank query counts as none, and " ann " is sent as "ann".
    if (query && !query->trimmed().isEmpty()) body["query"] = str(query->trimmed());
    Json answer;
    try {
        auto call = manage({QStringLiteral("chat"), QStringLiteral("members")}, std::move(loginId), std::move(body));
        answer = co_await std::move(call);
    } catch (const ChatException& e) {
        if (e.error() != ChatError::telegramNoRoute) throw;
        co_return std::nullopt;
    }
    co_return parseTelegramMembers(answer);
}

// The peers go out together in one request, and the answer is read into the list that is returned,
// so the caller should look at it even when nothing was thrown.
QCoro::Task<std::vector<TelegramMissed>> TelegramBridgeClient::addMembers(QString roomId,
                                                                          std::vector<TelegramPeerRef> peers,
                                                                          std::optional<QString> loginId) {
    Json members = Json::array();
    for (const auto& peer : peers) members.push_back(peer.toJson());
    auto call = manage({QStringLiteral("chat"), QStringLiteral("members"), QStringLiteral("add")}, std::move(loginId),
                       Json{{"room_id", str(roomId)}, {"members", std::move(members)}});
    const Json answer = co_await std::move(call);
    co_return parseTelegramMissed(answer);
}

QCoro::Task<void> TelegramBridgeClient::removeMember(QString roomId, TelegramPeerRef peer, bool ban,
                                                     std::optional<QString> loginId) {
    Json body = {{"room_id", str(roomId)}, {"member", peer.toJson()}};
    // The key is sent only for a ban; a plain removal leaves it out instead of sending false.
    if (ban) body["ban"] = true;
    auto call = manage({QStringLiteral("chat"), QStringLiteral("members"), QStringLiteral("remove")},
                       std::move(loginId), std::move(body));
    co_await std::move(call);
}

QCoro::Task<void> TelegramBridgeClient::restrictMember(QString roomId, TelegramPeerRef peer,
                                                       TelegramMemberRights rights, std::optional<QDateTime> until,
                                                       std::optional<QString> loginId) {
    Json body = {{"room_id", str(roomId)}, {"member", peer.toJson()}, {"rights", memberRightsJson(rights)}};
    // Without an end time the key is left out, so no limit is stated.
    if (until) body["until"] = until->toSecsSinceEpoch();
    auto call = manage({QStringLiteral("chat"), QStringLiteral("members"), QStringLiteral("restrict")},
                       std::move(loginId), std::move(body));
    co_await std::move(call);
}

QCoro::Task<void> TelegramBridgeClient::setAdmin(QString roomId, TelegramPeerRef peer,
                                                 std::optional<TelegramAdminRights> rights, std::optional<QString> rank,
                                                 std::optional<QString> loginId) {
    Json body = {{"room_id", str(roomId)}, {"member", peer.toJson()}};
    if (rights) {
        // Must start as an object. With an empty set a default Json value would go out as null,
        // which is what the else branch sends for no rights at all; {} and null are different
        // requests.
        Json granted = Json::object();
        for (TelegramAdminRight right : *rights) granted[adminRightKey(right)] = true;
        body["rights"] = std::move(granted);
        // The rank belongs to granted rights, so it is dropped when rights is absent.
        if (rank) body["rank"] = str(*rank);
    } else {
        body["rights"] = nullptr;
    }
    auto call = manage({QStringLiteral("chat"), QStringLiteral("admins"), QStringLiteral("set")}, std::move(loginId),
                       std::move(body));
    co_await std::move(call);
}

QCoro::Task<void> TelegramBridgeClient::setPermissions(QString roomId, TelegramMemberRights rights,
                                                       std::optional<std::chrono::seconds> slowMode,
                                                       std::optional<QString> loginId) {
    Json body = {{"room_id", str(roomId)}, {"rights", memberRightsJson(rights)}};
    // Zero seconds is sent as 0, while an absent value leaves the key out, so the two remain
    // distinct. 90 seconds goes out as 90.
    if (slowMode) body["slow_mode"] = slowMode->count();
    auto call = manage({QStringLiteral("chat"), QStringLiteral("permissions")}, std::move(loginId), std::move(body));
    co_await std::move(call);
}

// An absent value leaves its key out, while an empty string is sent as "". Callers must keep the
// two apart, since one names the field and the other does not.
QCoro::Task<void> TelegramBridgeClient::editChat(QString roomId, std::optional<QString> about,
                                                 std::optional<QString> username, std::optional<QString> loginId) {
    Json body = {{"room_id", str(roomId)}};
    if (about) body["about"] = str(*about);
    if (username) body["username"] = str(*username);
    auto call = manage({QStringLiteral("chat"), QStringLiteral("edit")}, std::move(loginId), std::move(body));
    co_await std::move(call);
}

// Shares its route with revokeLink(); the action "get" or "new" tells them apart, so a wrong
// action here would ask for a new link.
QCoro::Task<std::optional<QString>> TelegramBridgeClient::chatLink(QString roomId, std::optional<QString> loginId) {
    Json answer;
    try {
        auto call = manage({QStringLiteral("chat"), QStringLiteral("link")}, std::move(loginId),
                           Json{{"room_id", str(roomId)}, {"action", "get"}});
        answer = co_await std::move(call);
    } catch (const ChatException& e) {
        if (e.error() != ChatError::telegramNoRoute) throw;
        co_return std::nullopt;
    }
    auto link = answer.is_object() ? json::text(answer, "link") : std::nullopt;
    // Empty is reserved for a bridge without the route. One that answers but gives no link is an
    // error.
    if (!link || link->isEmpty()) throw ChatException(ChatError::unknown, QStringLiteral("telegram: no link"));
    co_return link;
}

// An absent route is not caught here, unlike in chatLink(), because there is no optional result to
// report it with; the error reaches the caller.
QCoro::Task<QString> TelegramBridgeClient::revokeLink(QString roomId, std::optional<QString> loginId) {
    auto call = manage({QStringLiteral("chat"), QStringLiteral("link")}, std::move(loginId),
                       Json{{"room_id", str(roomId)}, {"action", "new"}});
    const Json answer = co_await std::move(call);
    auto link = answer.is_object() ? json::text(answer, "link") : std::nullopt;
    if (!link || link->isEmpty()) throw ChatException(ChatError::unknown, QStringLiteral("telegram: no link"));
    co_return *link;
}

QCoro::Task<std::optional<TelegramMemberProfile>> TelegramBridgeClient::member(QString roomId, TelegramPeerRef peer,
                                                                               std::optional<QString> loginId) {
    Json answer;
    try {
        auto call = manage({QStringLiteral("chat"), QStringLiteral("member")}, std::move(loginId),
                           Json{{"room_id", str(roomId)}, {"peer", peer.toJson()}});
        answer = co_await std::move(call);
    } catch (const ChatException& e) {
        if (e.error() != ChatError::telegramNoRoute) throw;
        co_return std::nullopt;
    }
    auto profile = TelegramMemberProfile::tryParse(answer);
    // As with the link, an answer that cannot be read is thrown, so that an empty result keeps
    // meaning an absent route.
    if (!profile) throw ChatException(ChatError::unknown, QStringLiteral("telegram: no member"));
    co_return profile;
}

QCoro::Task<std::vector<TelegramContact>> TelegramBridgeClient::contacts(QString loginId) {
    auto call = manage({QStringLiteral("contacts")}, std::move(loginId), Json::object());
    const Json answer = co_await std::move(call);
    const auto* list = answer.is_object() ? json::member(answer, "contacts") : nullptr;
    // An absent list is an error, so it is not confused with an account that has no contacts,
    // which gives an empty array. Single bad entries are skipped below instead.
    if (!list || !list->is_array()) throw ChatException(ChatError::unknown, QStringLiteral("telegram: no contacts"));
    std::vector<TelegramContact> out;
    for (const auto& item : *list) {
        if (!item.is_object()) continue;
        auto userId = json::text(item, "user_id");
        // Entries whose id telegramUserOfGhost() does not recognise are left out, so the result
        // may be shorter than the list sent.
        if (!userId || !telegramUserOfGhost(*userId)) continue;
        TelegramContact contact;
        contact.userId = *userId;
        // Names are optional: a contact with neither is kept with both parts empty.
        contact.name.firstName = json::text(item, "first_name").value_or(QString());
        contact.name.lastName = json::text(item, "last_name").value_or(QString());
        out.push_back(std::move(contact));
    }
    co_return out;
}

} // namespace tolm
