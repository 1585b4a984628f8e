#pragma once
// Which chats raise notifications, by chat kind, with per-chat exceptions.

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace tolm {

enum class NotifyType { private_, groups, channels };

struct NotifyTypeSettings {
    bool enabled = true;
    bool preview = true;
    bool sound = true;

    bool operator==(const NotifyTypeSettings&) const = default;
};

// Chat ids in the order they were added, each once; equal to another list
// holding the same ids in any order.
class OrderedIds {
public:
    OrderedIds() = default;
    OrderedIds(std::initializer_list<QString> ids) {
        for (const auto& id : ids) insert(id);
    }
    // Adds the id last unless it is there already.
    void insert(const QString& id) {
        if (!count(id)) ids_.push_back(id);
    }
    void erase(const QString& id) { std::erase(ids_, id); }
    std::size_t count(const QString& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
    bool empty() const { return ids_.empty(); }
    std::size_t size() const { return ids_.size(); }
    auto begin() const { return ids_.begin(); }
    auto end() const { return ids_.end(); }
    const std::vector<QString>& list() const { return ids_; }
    std::set<QString> asSet() const { return {ids_.begin(), ids_.end()}; }
    bool operator==(const OrderedIds& other) const { return asSet() == other.asSet(); }

private:
    std::vector<QString> ids_;
};

struct NotifyRules {
    NotifyTypeSettings privateChats;  // "private"
    NotifyTypeSettings groups;
    NotifyTypeSettings channels;
    OrderedIds always;  // chat ids that notify even when their kind is off, in the order added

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

struct ChatSummary;

// A row of the exceptions list of one chat type: a chat that notifies
// although its type is off (enabled), or one that is muted.
struct NotifyException {
    std::shared_ptr<const ChatSummary> chat;
    bool enabled = false;
    bool operator==(const NotifyException&) const = default;
};

// The exception rows of one type, in the chats' order; Saved Messages never
// appear.
std::vector<NotifyException> notifyExceptions(NotifyType type, const std::vector<std::shared_ptr<const ChatSummary>>& chats,
                                              const NotifyRules& rules);

} // namespace tolm
