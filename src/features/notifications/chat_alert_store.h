#pragma once
// The slot of the per-chat alert store (preference key "chat_alerts") and
// the chats' alerts themselves: each chat's notification sound and
// vibration, held as one value whose entries are only the chats whose alert
// is not the standard one. The composition root gives the store over the
// preference file, so a choice lasts across restarts.

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/chat_alert.h"
#include "data/preferences.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace tolm {

// Sounds are the same sound by their address and their silent flag; the
// title is only its name.
bool sameSound(const ChatSound& a, const ChatSound& b);

class ChatAlerts {
public:
    ChatAlerts() = default;
    // The chat's alert, or the standard one.
    ChatAlert of(const QString& chatId) const;
    // A copy with the chat's alert last, or without the chat when it is standard.
    ChatAlerts withChat(const QString& chatId, const ChatAlert& alert) const;
    const std::vector<std::pair<QString, ChatAlert>>& entries() const { return entries_; }
    bool operator==(const ChatAlerts&) const = default;

    static constexpr std::size_t kMaxEntries = 2000;
    // The JSON text of "chat_alerts".
    QString encode() const;
    // Tolerant: anything unreadable gives no entries; a malformed entry
    // falls back to the standard alert and so is dropped.
    static ChatAlerts decode(const std::optional<QString>& text);

private:
    std::vector<std::pair<QString, ChatAlert>> entries_;
};

class ChatAlertStore {
public:
    virtual ~ChatAlertStore() = default;
    // The alerts as read when the store was opened.
    virtual const ChatAlerts& initial() const = 0;
    virtual QCoro::Task<void> save(ChatAlerts alerts) = 0;
};

// Holds what it is given for the run.
class MemoryChatAlertStore final : public ChatAlertStore {
public:
    explicit MemoryChatAlertStore(ChatAlerts initial = {}) : alerts_(std::move(initial)) {}
    const ChatAlerts& initial() const override { return alerts_; }
    QCoro::Task<void> save(ChatAlerts alerts) override {
        alerts_ = std::move(alerts);
        co_return;
    }

private:
    ChatAlerts alerts_;
};

// The store under the preference key "chat_alerts".
class SharedPrefsChatAlertStore final : public ChatAlertStore {
public:
    static constexpr const char* kKey = "chat_alerts";
    SharedPrefsChatAlertStore(std::shared_ptr<PreferenceStore> prefs, ChatAlerts initial)
        : prefs_(std::move(prefs)), initial_(std::move(initial)) {}
    // Never fails: a memory store without entries when the preferences cannot be used.
    static QCoro::Task<std::shared_ptr<ChatAlertStore>> open(PreferenceSource source = defaultPreferences());
    // What is on disk now; no entries on any failure.
    static QCoro::Task<ChatAlerts> readFresh(PreferenceSource source = defaultPreferences());
    const ChatAlerts& initial() const override { return initial_; }
    QCoro::Task<void> save(ChatAlerts alerts) override;

private:
    std::shared_ptr<PreferenceStore> prefs_;
    ChatAlerts initial_;
};

// The sound from its stored value: "none", a content:// address of at most
// 512 units with a title cut to 80, else the standard sound.
ChatSound chatSoundFromJson(const nlohmann::json& value);
// "messages_own_" and the FNV-1a hash of the sound key and the vibration;
// none for the standard alert.
std::optional<QString> alertChannelId(const ChatAlert& alert);
std::set<QString> alertChannelsInUse(const ChatAlerts& alerts);

extern const Provider<std::shared_ptr<ChatAlertStore>> chatAlertStoreProvider;

// Changes the chats' alerts; every change that changes something is saved
// whole, not awaited.
class ChatAlertsController final : public Notifier<ChatAlerts> {
public:
    explicit ChatAlertsController(std::shared_ptr<ChatAlertStore> store);
    void setSound(const QString& chatId, const ChatSound& sound);
    void setVibration(const QString& chatId, ChatVibration vibration);
    std::size_t saves() const { return saves_; }

private:
    void set(ChatAlerts next);
    std::shared_ptr<ChatAlertStore> store_;
    std::size_t saves_ = 0;
    TaskScope tasks_;
};

extern const NotifierProvider<ChatAlertsController> chatAlertsProvider;

// The platform's notification tones. The default lists none.
class SystemSounds {
public:
    virtual ~SystemSounds() = default;
    virtual QCoro::Task<std::vector<ChatSound>> list() = 0;
    // After a choice and when the sound screen closes; the platform's own
    // work, if any, runs in its own scope.
    virtual void settle() = 0;
};

class NoSystemSounds final : public SystemSounds {
public:
    QCoro::Task<std::vector<ChatSound>> list() override { co_return std::vector<ChatSound>{}; }
    void settle() override {}
};

extern const Provider<std::shared_ptr<SystemSounds>> systemSoundsProvider;

} // namespace tolm
