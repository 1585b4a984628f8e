/*
 * Connects the passcode record to the preference store. Opening decodes the record once into
 * initial(), and save() writes through the same preference store without touching that copy. Fresh
 * reads ask the source for a store again and do not need an opened PasscodeStore.
 */
#include "data/passcode/passcode_store.h"

#include <QLoggingCategory>

namespace tolm {
namespace {

Q_LOGGING_CATEGORY(lcPasscodeStore, "tolm.passcode")

const QString& passcodePrefKey() {
    static const QString k = QString::fromLatin1(SharedPrefsPasscodeStore::kKey);
    return k;
}

} // namespace

// Takes the source by value, so the coroutine owns it; the work itself is done by openNow()
// without suspending.
QCoro::Task<std::shared_ptr<PasscodeStore>> SharedPrefsPasscodeStore::open(PreferenceSource source) {
    co_return openNow(source);
}

std::shared_ptr<PasscodeStore> SharedPrefsPasscodeStore::openNow(const PreferenceSource& source) {
    try {
        auto prefs = source ? source() : nullptr;
        // Thrown to join the path of a failing store: one warning, then the memory store below.
        if (!prefs) throw PreferenceError("no preference store");
        Passcode initial = Passcode::decode(prefs->read(passcodePrefKey()));
        return std::make_shared<SharedPrefsPasscodeStore>(std::move(prefs), std::move(initial));
    } catch (const std::exception& e) {
        qCWarning(lcPasscodeStore) << "passcode kept in memory only:" << e.what();
    } catch (...) {
        qCWarning(lcPasscodeStore) << "passcode kept in memory only";
    }
    return std::make_shared<MemoryPasscodeStore>();
}

QCoro::Task<Passcode> SharedPrefsPasscodeStore::readFresh(PreferenceSource source) {
    co_return readFreshNow(source);
}

Passcode SharedPrefsPasscodeStore::readFreshNow(const PreferenceSource& source) {
    try {
        auto prefs = source ? source() : nullptr;
        if (!prefs) return emptyPasscode();
        prefs->reload();
        return Passcode::decode(prefs->read(passcodePrefKey()));
    } catch (...) {
        return emptyPasscode();
    }
}

QCoro::Task<void> SharedPrefsPasscodeStore::save(Passcode record) {
    // The local copy keeps the preference store alive across the await, even if this object is
    // destroyed meanwhile.
    auto prefs = prefs_;
    // An empty record encodes to empty text, so its key is removed instead of written.
    if (record.isSet()) co_await prefs->write(passcodePrefKey(), record.encode());
    else co_await prefs->remove(passcodePrefKey());
}

const Provider<std::shared_ptr<PasscodeStore>> passcodeStoreProvider(
    QStringLiteral("passcodeStoreProvider"),
    [](Ref&) -> std::shared_ptr<PasscodeStore> { return std::make_shared<MemoryPasscodeStore>(); });

const Provider<bool> passcodeAtEveryStartProvider(QStringLiteral("passcodeAtEveryStartProvider"),
                                                  [](Ref&) { return false; });

} // namespace tolm
