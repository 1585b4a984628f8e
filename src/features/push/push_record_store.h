#pragma once
// The slots of the push-registration record (preference key
// "push_registration") and of the record read at start. NoPushRecordStore
// records nothing.

#include "base/registry/registry.h"

#include <QCoroTask>

#include <memory>

namespace tolm {

struct PushRecord;  // defined with the pusher registration

class PushRecordStore {
public:
    virtual ~PushRecordStore() = default;
    // The recorded registration; none when absent or unreadable.
    virtual QCoro::Task<std::shared_ptr<const PushRecord>> read() = 0;
};

class NoPushRecordStore final : public PushRecordStore {
public:
    QCoro::Task<std::shared_ptr<const PushRecord>> read() override { co_return std::shared_ptr<const PushRecord>(); }
};

extern const Provider<std::shared_ptr<PushRecordStore>> pushRecordStoreProvider;
// The record read at start; none by default.
extern const Provider<std::shared_ptr<const PushRecord>> pushRecordedProvider;

} // namespace tolm
