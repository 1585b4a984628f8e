#pragma once
// A chat's own alert: its notification sound and its vibration.

#include <QString>

#include <optional>

namespace tolm {

// Silent, a chosen sound (address and title), or the standard sound (neither).
struct ChatSound {
    bool silent = false;
    std::optional<QString> address;
    std::optional<QString> title;

    static ChatSound none() { return {true, std::nullopt, std::nullopt}; }
    static ChatSound standard() { return {}; }
    static ChatSound chosen(QString address, std::optional<QString> title) {
        return {false, std::move(address), std::move(title)};
    }

    bool operator==(const ChatSound&) const = default;
};

enum class ChatVibration { standard, shortBuzz, longBuzz, off };

struct ChatAlert {
    ChatSound sound;
    ChatVibration vibration = ChatVibration::standard;

    bool operator==(const ChatAlert&) const = default;
    bool isStandard() const { return *this == ChatAlert{}; }
};

} // namespace tolm
