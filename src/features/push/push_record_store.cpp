/*
 * Keeps the last push registration as one JSON text under a single preference key, and declares
 * the providers that hand out the store and the record. A write turns the record into three text
 * fields; a read takes it back only when all three are there as texts. The default providers give
 * a store that records nothing and a null record, so nothing is kept unless other values are put
 * in their place.
 */
#include "features/push/push_record_store.h"

#include "base/json_read.h"

namespace tolm {

nlohmann::ordered_json PushRecord::toJson() const {
    return {{"userId", userId.toStdString()}, {"deviceId", deviceId.toStdString()}, {"pushkey", pushkey.toStdString()}};
}

std::optional<PushRecord> PushRecord::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto user = json::text(value, "userId");
    const auto device = json::text(value, "deviceId");
    const auto key = json::text(value, "pushkey");
    if (!user || !device || !key) return std::nullopt;
    return PushRecord{*user, *device, *key};
}

// A missing store, an absent key, unparsable text, a rejected object and a thrown standard
// exception all end as the same null pointer, so a caller can't tell them apart.
QCoro::Task<std::shared_ptr<const PushRecord>> SharedPrefsPushRecordStore::read() {
    try {
        auto prefs = source_ ? source_() : nullptr;
        if (!prefs) co_return std::shared_ptr<const PushRecord>();
        const auto text = prefs->read(QString::fromLatin1(kKey));
        if (!text) co_return std::shared_ptr<const PushRecord>();
        const auto parsed = json::parse(*text);
        if (!parsed) co_return std::shared_ptr<const PushRecord>();
        if (auto record = PushRecord::fromJson(*parsed)) co_return std::make_shared<const PushRecord>(*record);
    } catch (const std::exception&) {
    }
    co_return std::shared_ptr<const PushRecord>();
}

QCoro::Task<void> SharedPrefsPushRecordStore::write(PushRecord record) {
    auto prefs = source_ ? source_() : nullptr;
    // A write without a store must fail, or the caller would take the registration as recorded;
    // clear() just returns, as there is nothing to remove.
    if (!prefs) throw PreferenceError("no preference store");
    auto writing = prefs->write(QString::fromLatin1(kKey), QString::fromStdString(record.toJson().dump()));
    co_await std::move(writing);
}

QCoro::Task<void> SharedPrefsPushRecordStore::clear() {
    auto prefs = source_ ? source_() : nullptr;
    if (!prefs) co_return;
    auto removing = prefs->remove(QString::fromLatin1(kKey));
    co_await std::move(removing);
}

const Provider<std::shared_ptr<PushRecordStore>> pushRecordStoreProvider(
    QStringLiteral("pushRecordStoreProvider"),
    [](Ref&) -> std::shared_ptr<PushRecordStore> { return std::make_shared<NoPushRecordStore>(); });

const Provider<std::shared_ptr<const PushRecord>> pushRecordedProvider(
    QStringLiteral("pushRecordedProvider"), [](Ref&) { return std::shared_ptr<const PushRecord>(); });

} // namespace tolm
