#pragma once
// A Telegram call ring as the Telegram bridge writes it into the direct chat
// with the caller ("com.vantor.tg_call": call_id, state, date, reason, video).

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tolm {

inline constexpr const char* kTelegramCallType = "com.vantor.tg_call";

struct TelegramCallRing {
    QString roomId;
    QString callId;  // decimal digits of "call_id"
    bool ringing = false;  // false: the call ended
    bool video = false;
    std::optional<QDateTime> date;
    std::optional<QString> reason;

    bool operator==(const TelegramCallRing&) const = default;
};

// None unless "call_id" is an integer (or a text holding one) and "state" is
// "ringing" or "ended".
std::optional<TelegramCallRing> telegramCallRingOf(const QString& roomId, const nlohmann::json& content);

} // namespace tolm
