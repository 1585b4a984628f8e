#include "features/push/push_record_store.h"

namespace tolm {

const Provider<std::shared_ptr<PushRecordStore>> pushRecordStoreProvider(
    QStringLiteral("pushRecordStoreProvider"),
    [](Ref&) -> std::shared_ptr<PushRecordStore> { return std::make_shared<NoPushRecordStore>(); });

const Provider<std::shared_ptr<const PushRecord>> pushRecordedProvider(
    QStringLiteral("pushRecordedProvider"), [](Ref&) { return std::shared_ptr<const PushRecord>(); });

} // namespace tolm
