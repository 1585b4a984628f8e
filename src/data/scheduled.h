#pragma once
// Messages scheduled to be sent later.

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace tolm {

// When a scheduled message goes: at a time, or when the peer comes online
// (Telegram only; no time then).
struct ScheduleAt {
    bool whenOnline = false;
    std::optional<QDateTime> time;

    bool operator==(const ScheduleAt&) const = default;
};

struct ScheduledMessage {
    QString id;
    std::optional<QDateTime> time;  // none: when online
    QString text;                   // the text, or the caption of a media message
    std::optional<QString> html;
    std::optional<nlohmann::json> media;  // photo, video, audio or file record

    bool operator==(const ScheduledMessage&) const = default;
};

} // namespace tolm
