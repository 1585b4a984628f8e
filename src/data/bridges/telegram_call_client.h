#pragma once
// The Telegram bridge's call routes (vantor/calls/...): the long poll of call
// events, and telling the bridge a pushed call reached this device. Calls are
// neither placed nor carried here; the background push path only rings them
// where a native Telegram call engine exists.

#include "data/bridges/bridge_http.h"
#include "data/chat_exception.h"
#include "data/service_auth.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tolm {

namespace mx {
class HttpClient;
}

// The Telegram bridge's base address: /api/telegram/v3 on the chat host;
// empty without a chat host (the bridge is not deployed).
QUrl defaultTelegramBridgeUri();
QUrl telegramBridgeUriOf(const QUrl& chatHost);

// In this order; the wire uses the same names.
enum class TelegramCallState { waiting, requested, accepted, active, discarded };
enum class TelegramDiscardReason { missed, disconnect, hangup, busy };

std::optional<TelegramCallState> telegramCallStateByName(const QString& name);
std::optional<TelegramDiscardReason> telegramDiscardReasonByName(const QString& name);

// An integer, or a text holding one.
std::optional<std::int64_t> telegramInt(const nlohmann::json& value);
// A non-empty base64url text, padded as needed.
std::optional<QByteArray> telegramBytes(const nlohmann::json& value);

struct TelegramPhoneCall {
    QString id;  // the Telegram call id as decimal text
    std::int64_t accessHash = 0;
    TelegramCallState state = TelegramCallState::waiting;

    static std::optional<TelegramPhoneCall> of(const nlohmann::json& value);
    bool operator==(const TelegramPhoneCall&) const = default;
};

struct TelegramCallProtocol {
    bool udpP2p = false;
    bool udpReflector = false;
    std::int64_t minLayer = 0;
    std::int64_t maxLayer = 0;
    QStringList libraryVersions;

    static std::optional<TelegramCallProtocol> of(const nlohmann::json& value);
    nlohmann::ordered_json toJson() const;
    bool operator==(const TelegramCallProtocol&) const = default;
};

// One entry of a call's connection list; nothing of it is used here.
struct TelegramCallConnection {
    static std::optional<TelegramCallConnection> of(const nlohmann::json& value);
    bool operator==(const TelegramCallConnection&) const = default;
};

struct TelegramCallUpdate {
    std::int64_t seq = 0;
    TelegramPhoneCall call;
    bool operator==(const TelegramCallUpdate&) const = default;
};
// Signalling data has no use here: only its place in the sequence is kept.
struct TelegramCallSignal {
    std::int64_t seq = 0;
    bool operator==(const TelegramCallSignal&) const = default;
};

struct TelegramCallEvent {
    std::variant<TelegramCallUpdate, TelegramCallSignal> value;

    std::int64_t seq() const;
    const TelegramCallUpdate* update() const { return std::get_if<TelegramCallUpdate>(&value); }
    static std::optional<TelegramCallEvent> of(const nlohmann::json& value);
    bool operator==(const TelegramCallEvent&) const = default;
};

struct TelegramCallEvents {
    std::vector<TelegramCallEvent> events;
    std::int64_t seq = 0;
    bool operator==(const TelegramCallEvents&) const = default;
};

// What a refusal of a call route means.
ChatException telegramCallException(const BridgeRefused& refusal);

class TelegramCallClient {
public:
    static constexpr std::chrono::seconds kTimeout{30};
    static constexpr std::chrono::seconds kPollTimeout{40};

    enum class Via { call, poll };

    // base: none gives defaultTelegramBridgeUri().
    TelegramCallClient(AccessTokenSource token, UserIdSource userId, std::shared_ptr<mx::HttpClient> http,
                       std::optional<QUrl> base = std::nullopt);

    // GET vantor/calls/events?after=0 on the long poll. limit: a shorter
    // time limit than the client's.
    QCoro::Task<TelegramCallEvents> events(std::optional<std::chrono::milliseconds> limit = std::nullopt) const;
    // POST vantor/calls/<id>/received {"access_hash": decimal text}.
    QCoro::Task<nlohmann::json> received(QString callId, std::int64_t accessHash, std::optional<QString> account,
                                         std::optional<std::chrono::milliseconds> limit = std::nullopt) const;

private:
    QCoro::Task<nlohmann::json> send(QByteArray method, QStringList segments, std::optional<QString> account,
                                     std::optional<nlohmann::json> body, QUrlQuery query, Via via,
                                     std::optional<std::chrono::milliseconds> limit) const;

    BridgeHttp call_;
    BridgeHttp poll_;
};

// Tells the bridge that the pushed call (id without "tg:") rang here, when
// it still is requested; never fails, each step limited to 8 s.
inline constexpr std::chrono::seconds kTelegramReceivedLimit{8};
QCoro::Task<void> telegramCallReceived(const TelegramCallClient& client, QString callId,
                                       std::optional<QString> account);

} // namespace tolm
