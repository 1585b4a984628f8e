/*
 * Supplies the defaults used until the providers are overridden: a passcode store held in memory,
 * and no passcode at every start.
 */
#include "features/passcode/passcode_store.h"

namespace tolm {

const Provider<std::shared_ptr<PasscodeStore>> passcodeStoreProvider(
    QStringLiteral("passcodeStoreProvider"),
    [](Ref&) -> std::shared_ptr<PasscodeStore> { return std::make_shared<MemoryPasscodeStore>(); });

const Provider<bool> passcodeAtEveryStartProvider(QStringLiteral("passcodeAtEveryStartProvider"),
                                                  [](Ref&) { return false; });

} // namespace tolm
