#pragma once
// The slot of the passcode store. The passcode record and its store over the
// preference key "passcode" come with the passcode lock; until then the slot
// holds an in-memory store that keeps nothing.

#include "base/registry/registry.h"

#include <memory>

namespace tolm {

class PasscodeStore {
public:
    virtual ~PasscodeStore() = default;
};

class MemoryPasscodeStore final : public PasscodeStore {};

extern const Provider<std::shared_ptr<PasscodeStore>> passcodeStoreProvider;
// Whether the passcode is asked at every start; the composition root sets it.
extern const Provider<bool> passcodeAtEveryStartProvider;

} // namespace tolm
