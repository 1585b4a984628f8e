/*
 * Turns the call routes' JSON into typed values and their refusals into ChatException kinds. The
 * parsers give none for what they cannot read, so one bad event is skipped without losing the rest
 * of the poll. Control runs from telegramCallReceived, which polls the events, looks for the
 * pushed call's latest state and, if it still rings, posts its access hash back. Both requests
 * pass through TelegramCallClient::send, which picks one of two HTTP clients that differ in time
 * limit and translates refusals.
 */
#include "data/bridges/telegram_call_client.h"

#include "base/json_read.h"
#include "data/host_settings.h"

#include <array>
#include <cstddef>
#include <string>
#include <exception>
#include <utility>

namespace tolm {

namespace {

using Json = nlohmann::json;

// The order must stay that of TelegramCallState, because the index found here is cast to the enum:
// "accepted" is at index 2 and becomes TelegramCallState::accepted. The same holds for the discard
// names below.
constexpr std::array<const char*, 5> kTgCallStateNames = {"waiting", "requested", "accepted", "active", "discarded"};
constexpr std::array<const char*, 4> kTgDiscardNames = {"missed", "disconnect", "hangup", "busy"};

template <typename E, std::size_t N>
std::optional<E> tgCallEnumByName(const std::array<const char*, N>& names, const QString& name) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i])) return static_cast<E>(i);
    return std::nullopt;
}

// Null for a value that is not an object as well as for a missing key, so callers can look up
// without checking first. A key holding JSON null still gives a pointer. The pointer leads into
// the object and is valid only while that lives unchanged.
const Json* tgCallMember(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Accepts null so that a tgCallMember result can be passed straight in. A number written as 5.0 is
// a float to the JSON library and does not count.
bool tgCallIsInteger(const Json* value) { return value && (value->is_number_integer() || value->is_number_unsigned()); }

// Call only once the value is known to be an integer: get would throw on a text and cut the
// fraction off a float.
std::int64_t tgCallInteger(const Json& value) {
    return value.is_number_unsigned() ? static_cast<std::int64_t>(value.get<std::uint64_t>()) : value.get<std::int64_t>();
}

// A 404 with any other errcode comes from a route that exists, so it is left for
// telegramCallException to tell apart.
bool tgCallNoRoute(const BridgeRefused& refusal) {
    return (refusal.status == 404 && (refusal.errcode.isEmpty() || refusal.errcode == QLatin1String("M_UNRECOGNIZED"))) ||
           refusal.status == 405 || refusal.status == 501;
}

} // namespace

// Every trailing slash is cut before the path is added, so a host written with one or two at its
// end still gives a single slash before "api".
QUrl telegramBridgeUriOf(const QUrl& chatHost) {
    if (chatHost.isEmpty()) return {};
    QString base = chatHost.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QStringLiteral("/api/telegram/v3"));
}

QUrl defaultTelegramBridgeUri() { return telegramBridgeUriOf(activeHosts().chatHost); }

std::optional<TelegramCallState> telegramCallStateByName(const QString& name) {
    return tgCallEnumByName<TelegramCallState>(kTgCallStateNames, name);
}

std::optional<TelegramDiscardReason> telegramDiscardReasonByName(const QString& name) {
    return tgCallEnumByName<TelegramDiscardReason>(kTgDiscardNames, name);
}

std::optional<std::int64_t> telegramInt(const Json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) return tgCallInteger(value);
    if (!value.is_string()) return std::nullopt;
    // toLongLong reports failure through ok, which tells a real "0" from texts such as "" or "4x"
    // that also return 0.
    bool ok = false;
    const qlonglong parsed = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<std::int64_t>(parsed);
}

std::optional<QByteArray> telegramBytes(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    QByteArray text = QByteArray::fromStdString(value.get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    // fromBase64Encoding expects the standard alphabet by default, so the url-safe characters are
    // mapped first. Padding then fills the length to a multiple of 4: 6 characters get two "=", 7
    // get one, 8 none.
    text.replace('-', '+').replace('_', '/');
    while (text.size() % 4 != 0) text.append('=');
    // Without the abort option, invalid characters would be skipped and altered bytes returned as
    // if they were good; with it, one bad character gives none.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::optional<TelegramPhoneCall> TelegramPhoneCall::of(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* id = tgCallMember(value, "id");
    const Json* state = tgCallMember(value, "state");
    if (!id || !state || !state->is_string()) return std::nullopt;
    const auto number = telegramInt(*id);
    const auto named = telegramCallStateByName(QString::fromStdString(state->get<std::string>()));
    if (!number || !named) return std::nullopt;
    TelegramPhoneCall call;
    // Writing the parsed number out again gives one spelling for 7, "7" and "007", which the text
    // comparison with the pushed id in telegramCallReceived relies on.
    call.id = QString::number(*number);
    call.state = *named;
    // A missing or unreadable hash does not reject the call; it stays 0, which
    // telegramCallReceived takes as nothing to report with.
    if (const Json* hash = tgCallMember(value, "access_hash")) call.accessHash = telegramInt(*hash).value_or(0);
    return call;
}

std::optional<TelegramCallProtocol> TelegramCallProtocol::of(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    TelegramCallProtocol out;
    // Only JSON true counts: 1 or the text "true" reads as false instead of throwing. Fields of a
    // wrong type likewise keep their defaults, so any object yields a protocol.
    const auto exactlyTrue = [&](const char* key) {
        const Json* v = tgCallMember(value, key);
        return v && v->is_boolean() && v->get<bool>();
    };
    out.udpP2p = exactlyTrue("udp_p2p");
    out.udpReflector = exactlyTrue("udp_reflector");
    if (const Json* v = tgCallMember(value, "min_layer"); tgCallIsInteger(v)) out.minLayer = tgCallInteger(*v);
    if (const Json* v = tgCallMember(value, "max_layer"); tgCallIsInteger(v)) out.maxLayer = tgCallInteger(*v);
    if (const Json* v = tgCallMember(value, "library_versions"); v && v->is_array())
        for (const auto& item : *v)
            if (item.is_string()) out.libraryVersions.push_back(QString::fromStdString(item.get<std::string>()));
    return out;
}

// The ordered type keeps the keys as inserted, where plain json would sort them and put
// library_versions first. The versions start as an explicit array so that an empty list is sent as
// [] and not null.
nlohmann::ordered_json TelegramCallProtocol::toJson() const {
    nlohmann::ordered_json versions = nlohmann::ordered_json::array();
    for (const QString& v : libraryVersions) versions.push_back(v.toStdString());
    nlohmann::ordered_json out;
    out["udp_p2p"] = udpP2p;
    out["udp_reflector"] = udpReflector;
    out["min_layer"] = minLayer;
    out["max_layer"] = maxLayer;
    out["library_versions"] = std::move(versions);
    return out;
}

std::optional<TelegramCallConnection> TelegramCallConnection::of(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* id = tgCallMember(value, "id");
    // The id may be a number or a text, but the port must be a JSON integer. Both are checked and
    // then dropped.
    if (!id || !telegramInt(*id) || !tgCallIsInteger(tgCallMember(value, "port"))) return std::nullopt;
    return TelegramCallConnection{};
}

std::int64_t TelegramCallEvent::seq() const {
    // Every alternative of the variant needs a seq field, or this visit does not compile.
    return std::visit([](const auto& e) { return e.seq; }, value);
}

// seq must be a JSON integer; unlike the ids, a text such as "12" is refused. An unreadable "call"
// does not end the parse: the entry may still pass as a signal.
std::optional<TelegramCallEvent> TelegramCallEvent::of(const Json& value) {
    const Json* seq = tgCallMember(value, "seq");
    if (!tgCallIsInteger(seq)) return std::nullopt;
    const std::int64_t number = tgCallInteger(*seq);
    if (const Json* call = tgCallMember(value, "call"))
        if (auto parsed = TelegramPhoneCall::of(*call))
            return TelegramCallEvent{TelegramCallUpdate{number, std::move(*parsed)}};
    const Json* callId = tgCallMember(value, "call_id");
    const Json* signal = tgCallMember(value, "signal");
    if (callId && signal && telegramInt(*callId) && telegramBytes(*signal))
        return TelegramCallEvent{TelegramCallSignal{number}};
    return std::nullopt;
}

// The order of the tests matters. A bare 404 is a missing route, 404 VANTOR.NOT_A_CALL a failed
// call, and only the remaining 404s mean no account, so the general status tests must stay below
// the specific ones.
ChatException telegramCallException(const BridgeRefused& refusal) {
    const QString detail = QStringLiteral("telegram: HTTP ") + QString::number(refusal.status) + QLatin1Char(' ') +
                           refusal.errcode;
    const auto is = [&](const char* code) { return refusal.errcode == QLatin1String(code); };
    if (tgCallNoRoute(refusal)) return ChatException(ChatError::telegramNoRoute, detail);
    if (refusal.status == 409 && is("VANTOR.CALL_TAKEN")) return ChatException(ChatError::telegramCallTaken, detail);
    if (refusal.status == 404 && is("VANTOR.NOT_A_CALL")) return ChatException(ChatError::telegramCallFailed, detail);
    if (refusal.status == 400 && is("VANTOR.NOT_CALLABLE")) return ChatException(ChatError::telegramCallFailed, detail);
    if (refusal.status == 403 && is("VANTOR.NO_RIGHT")) return ChatException(ChatError::telegramCallPrivacy, detail);
    // Matched by errcode whatever the status, so a 429 carrying this code is read by Telegram's
    // error name and not as a flood.
    if (is("VANTOR.TG_REFUSED")) {
        const Json* tg = tgCallMember(refusal.body, "tg_error");
        const QString tgError = tg && tg->is_string() ? QString::fromStdString(tg->get<std::string>()) : QString();
        const auto tgIs = [&](const char* code) { return tgError == QLatin1String(code); };
        if (tgIs("PARTICIPANT_VERSION_OUTDATED")) return ChatException(ChatError::telegramCallPeerOutdated, detail);
        if (tgIs("USER_PRIVACY_RESTRICTED") || tgIs("USER_IS_BLOCKED"))
            return ChatException(ChatError::telegramCallPrivacy, detail);
        if (tgIs("CALL_ALREADY_ACCEPTED") || tgIs("CALL_ALREADY_DECLINED"))
            return ChatException(ChatError::telegramCallTaken, detail);
        if (tgIs("CALL_PEER_INVALID") || tgIs("CALL_PROTOCOL_FLAGS_INVALID"))
            return ChatException(ChatError::telegramCallFailed, detail);
        // An unlisted error name is added to the detail, since the error kind alone would not show
        // it.
        return ChatException(ChatError::telegramCallFailed, detail + QLatin1Char(' ') + tgError);
    }
    if (refusal.status == 429) {
        std::optional<std::chrono::milliseconds> retry;
        // Only a positive integer sets the wait, so 1500 gives 1.5 s, while 0, a text or a missing
        // key leaves it unset.
        if (const Json* ms = tgCallMember(refusal.body, "retry_after_ms"); tgCallIsInteger(ms) && tgCallInteger(*ms) > 0)
            retry = std::chrono::milliseconds(tgCallInteger(*ms));
        return ChatException(ChatError::telegramFlood, detail, retry);
    }
    if (refusal.status == 401) return ChatException(ChatError::signInRejected, detail);
    if (refusal.status == 404) return ChatException(ChatError::telegramNoAccount, detail);
    if (refusal.status == 400) return ChatException(ChatError::telegramCallFailed, detail);
    // 400, 401, 404 and 429 are handled above, so this takes the likes of a 409 with another
    // errcode. From 500 up the bridge counts as unavailable, except 501, already taken as a
    // missing route.
    if (refusal.status < 500) return ChatException(ChatError::unknown, detail);
    return ChatException(ChatError::telegramUnavailable, detail);
}

// Both clients share address, token source and HTTP client; polls get 40 s where other calls get
// 30 s. An empty base that is passed explicitly is used as it is, not replaced by the default.
TelegramCallClient::TelegramCallClient(AccessTokenSource token, UserIdSource userId,
                                       std::shared_ptr<mx::HttpClient> http, std::optional<QUrl> base)
    : call_(QStringLiteral("telegram"), base.value_or(defaultTelegramBridgeUri()), token, userId,
            ChatError::telegramUnavailable, kTimeout, http),
      poll_(QStringLiteral("telegram"), base.value_or(defaultTelegramBridgeUri()), token, userId,
            ChatError::telegramUnavailable, kPollTimeout, http) {}

QCoro::Task<Json> TelegramCallClient::send(QByteArray method, QStringList segments, std::optional<QString> account,
                                           std::optional<Json> body, QUrlQuery query, Via via,
                                           std::optional<std::chrono::milliseconds> limit) const {
    QStringList path = {QStringLiteral("vantor"), QStringLiteral("calls")};
    path += segments;
    QUrlQuery sent;
    if (account) sent.addQueryItem(QStringLiteral("login_id"), *account);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) sent.addQueryItem(key, value);
    BridgeRequestOptions options;
    options.timeout = limit;
    const BridgeHttp& client = via == Via::poll ? poll_ : call_;
    std::optional<BridgeRefused> refused;
    Json answer;
    try {
        auto sending = client.send(std::move(method), std::move(path), std::move(sent), std::move(body), std::move(options));
        answer = co_await std::move(sending);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    // Only BridgeRefused is translated; any other exception from the client passes to the caller
    // unchanged.
    if (refused) throw telegramCallException(*refused);
    // An array, null or other non-object answer becomes {}, so callers of send can count on an
    // object.
    if (!answer.is_object()) co_return Json::object();
    co_return answer;
}

QCoro::Task<TelegramCallEvents> TelegramCallClient::events(std::optional<std::chrono::milliseconds> limit) const {
    QUrlQuery query;
    // No position is kept between polls: each asks from 0 again.
    query.addQueryItem(QStringLiteral("after"), QStringLiteral("0"));
    auto asking = send("GET", {QStringLiteral("events")}, std::nullopt, std::nullopt, std::move(query), Via::poll, limit);
    const Json answer = co_await std::move(asking);
    TelegramCallEvents out;
    if (const Json* list = tgCallMember(answer, "events"); list && list->is_array())
        for (const auto& item : *list)
            if (auto event = TelegramCallEvent::of(item)) out.events.push_back(std::move(*event));
    // Starts from the last readable event and takes the answer's own seq only when it is not
    // lower: with events ending at 7, an answer of 9 gives 9, but 5 leaves 7.
    out.seq = out.events.empty() ? 0 : out.events.back().seq();
    if (const Json* seq = tgCallMember(answer, "seq"); tgCallIsInteger(seq) && tgCallInteger(*seq) >= out.seq)
        out.seq = tgCallInteger(*seq);
    co_return out;
}

QCoro::Task<Json> TelegramCallClient::received(QString callId, std::int64_t accessHash, std::optional<QString> account,
                                               std::optional<std::chrono::milliseconds> limit) const {
    // The hash travels as decimal text, which keeps all 64 bits even for a reader that holds JSON
    // numbers as doubles, exact only up to 2^53.
    Json body = {{"access_hash", std::to_string(accessHash)}};
    auto sending = send("POST", {callId, QStringLiteral("received")}, std::move(account), std::move(body), QUrlQuery(),
                        Via::call, limit);
    co_return co_await std::move(sending);
}

// The client is held by reference across both awaits, so the caller must keep it alive until the
// task ends. With two steps at their limit that can take about 16 s.
QCoro::Task<void> telegramCallReceived(const TelegramCallClient& client, QString callId,
                                       std::optional<QString> account) {
    try {
        const std::optional<std::chrono::milliseconds> limit = kTelegramReceivedLimit;
        auto polling = client.events(limit);
        const TelegramCallEvents found = co_await std::move(polling);
        // Walks from the end of the list so that the latest update decides. If the call was
        // requested at 5 and discarded at 8, the entry at 8 is met first and nothing is posted.
        for (auto it = found.events.rbegin(); it != found.events.rend(); ++it) {
            const TelegramCallUpdate* update = it->update();
            if (!update || update->call.id != callId) continue;
            if (update->call.state == TelegramCallState::requested && update->call.accessHash != 0) {
                auto telling = client.received(callId, update->call.accessHash, account, limit);
                co_await std::move(telling);
            }
            // Stops at the first match even when nothing was sent; going on would reach an older
            // requested state of a call that has since moved on.
            break;
        }
    } catch (const std::exception&) {
        // A slow or refusing bridge only means it is not told.
    }
}

} // namespace tolm
