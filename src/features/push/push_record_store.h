#pragma once
// The pusher this device registered last (preference key
// "push_registration"), its store and the record read at start.
// NoPushRecordStore records nothing.

#include "base/registry/registry.h"
#include "data/preferences.h"

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace tolm {

struct PushRecord {
    QString userId;
    QString deviceId;
    QString pushkey;

    bool sameSession(const QString& user, const QString& device) const { return userId == user && deviceId == device; }
    // Never names the push key.
    QString toText() const { return QStringLiteral("PushRecord(") + userId + QStringLiteral(", ") + deviceId + QLatin1Char(')'); }
    nlohmann::ordered_json toJson() const;
    // Only an object whose three values are texts.
    static std::optional<PushRecord> fromJson(const nlohmann::json& value);
    bool operator==(const PushRecord&) const = default;
};

class PushRecordStore {
public:
    virtual ~PushRecordStore() = default;
    // The recorded registration; none when absent or unreadable.
    virtual QCoro::Task<std::shared_ptr<const PushRecord>> read() = 0;
    virtual QCoro::Task<void> write(PushRecord record) = 0;
    virtual QCoro::Task<void> clear() = 0;
};

class NoPushRecordStore final : public PushRecordStore {
public:
    QCoro::Task<std::shared_ptr<const PushRecord>> read() override { co_return std::shared_ptr<const PushRecord>(); }
    QCoro::Task<void> write(PushRecord) override { co_return; }
    QCoro::Task<void> clear() override { co_return; }
};

class SharedPrefsPushRecordStore final : public PushRecordStore {
public:
    static constexpr const char* kKey = "push_registration";
    explicit SharedPrefsPushRecordStore(PreferenceSource source = defaultPreferences()) : source_(std::move(source)) {}
    QCoro::Task<std::shared_ptr<const PushRecord>> read() override;
    QCoro::Task<void> write(PushRecord record) override;
    QCoro::Task<void> clear() override;

private:
    PreferenceSource source_;
};

extern const Provider<std::shared_ptr<PushRecordStore>> pushRecordStoreProvider;
// The record read at start; none by default.
extern const Provider<std::shared_ptr<const PushRecord>> pushRecordedProvider;

} // namespace tolm
