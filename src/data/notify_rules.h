#pragma once
// Which chats raise notifications, by chat kind, with per-chat exceptions.

#include <QString>
#include <nlohmann/json.hpp>

#include <set>

namespace tolm {

enum class NotifyType { private_, groups, channels };

struct NotifyTypeSettings {
    bool enabled = true;
    bool preview = true;
    bool sound = true;

    bool operator==(const NotifyTypeSettings&) const = default;
};

struct NotifyRules {
    NotifyTypeSettings privateChats;  // "private"
    NotifyTypeSettings groups;
    NotifyTypeSettings channels;
    std::set<QString> always;  // chat ids that notify even when their kind is off

    bool operator==(const NotifyRules&) const = default;

    // A non-object gives all on and no exceptions; missing "channels" takes the
    // groups settings; a flag is true unless it holds a JSON boolean.
    static NotifyRules fromJson(const nlohmann::json& value);
    nlohmann::ordered_json toJson() const;

    static NotifyRules uniform(bool enabled, bool preview, bool sound);

    // private when direct, channels when a channel, else groups.
    const NotifyTypeSettings& of(bool isChannel, bool isDirect) const;
    const NotifyTypeSettings& ofType(NotifyType type) const;
    NotifyRules withAlways(const QString& chatId, bool on) const;
    NotifyRules withType(NotifyType type, const NotifyTypeSettings& settings) const;
    // The kind is enabled or the chat is one of the exceptions.
    bool notifies(const QString& chatId, bool isChannel, bool isDirect) const;
};

} // namespace tolm
