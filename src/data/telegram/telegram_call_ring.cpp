/*
 * Reads the content of a call event into a TelegramCallRing. A bad call id or state rejects the
 * whole ring, while a bad video, date or reason just leaves that field at its default.
 */
#include "data/telegram/telegram_call_ring.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace tolm {

namespace {

std::optional<std::int64_t> ringCallIdOf(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_string()) return std::nullopt;
    bool ok = false;
    // Read in base 10 and later written out again as a number, so the text "0042" and the number
    // 42 give the same call id "42". Text that does not fit 64 bits gives none.
    const qint64 id = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

} // namespace

std::optional<TelegramCallRing> telegramCallRingOf(const QString& roomId, const nlohmann::json& content) {
    if (!content.is_object()) return std::nullopt;
    const auto id = content.find("call_id");
    if (id == content.end()) return std::nullopt;
    const std::optional<std::int64_t> callId = ringCallIdOf(*id);
    if (!callId) return std::nullopt;
    const auto state = content.find("state");
    if (state == content.end() || !state->is_string()) return std::nullopt;
    const std::string stateText = state->get<std::string>();
    // Compared exactly: "Ringing" or any other state gives no ring.
    if (stateText != "ringing" && stateText != "ended") return std::nullopt;

    TelegramCallRing ring;
    ring.roomId = roomId;
    ring.callId = QString::number(*callId);
    ring.ringing = stateText == "ringing";
    if (const auto video = content.find("video"); video != content.end() && video->is_boolean())
        ring.video = video->get<bool>();
    if (const auto date = content.find("date"); date != content.end() && date->is_number_integer()) {
        // An unsigned value above INT64_MAX would turn negative when converted, so it is held at
        // INT64_MAX first.
        const std::int64_t ms = date->is_number_unsigned() ? std::int64_t(std::min<std::uint64_t>(date->get<std::uint64_t>(), INT64_MAX))
                                                           : date->get<std::int64_t>();
        // Zero and negative times count as no date.
        if (ms > 0) ring.date = QDateTime::fromMSecsSinceEpoch(ms);
    }
    if (const auto reason = content.find("reason"); reason != content.end() && reason->is_string()) {
        QString text = QString::fromStdString(reason->get<std::string>());
        if (!text.isEmpty()) ring.reason = std::move(text);
    }
    return ring;
}

} // namespace tolm
