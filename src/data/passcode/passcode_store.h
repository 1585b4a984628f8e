#pragma once
// The store of the passcode record under the preference key "passcode", its
// in-memory twin, and the providers that hand them out.

#include "base/registry/registry.h"
#include "data/passcode/passcode.h"
#include "data/preferences.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tolm {

class PasscodeStore {
public:
    virtual ~PasscodeStore() = default;
    // The record as read when the store was opened; a save does not change it.
    virtual const Passcode& initial() const = 0;
    // Writes the record, or removes the key when no passcode is set.
    virtual QCoro::Task<void> save(Passcode record) = 0;
};

// Keeps nothing on disk; remembers the last record saved.
class MemoryPasscodeStore final : public PasscodeStore {
public:
    explicit MemoryPasscodeStore(Passcode record = emptyPasscode()) : initial_(std::move(record)) {}
    const Passcode& initial() const override { return initial_; }
    QCoro::Task<void> save(Passcode record) override {
        saved_ = std::move(record);
        co_return;
    }
    const std::optional<Passcode>& lastSaved() const { return saved_; }

private:
    Passcode initial_;
    std::optional<Passcode> saved_;
};

class SharedPrefsPasscodeStore final : public PasscodeStore {
public:
    static constexpr const char* kKey = "passcode";

    SharedPrefsPasscodeStore(std::shared_ptr<PreferenceStore> prefs, Passcode initial)
        : prefs_(std::move(prefs)), initial_(std::move(initial)) {}

    // Never fails: a memory store of the empty record when the preference
    // store cannot be used.
    static QCoro::Task<std::shared_ptr<PasscodeStore>> open(PreferenceSource source = defaultPreferences());
    static std::shared_ptr<PasscodeStore> openNow(const PreferenceSource& source = defaultPreferences());
    // The record as it is on disk now (another process may have written it);
    // the empty record on any failure.
    static QCoro::Task<Passcode> readFresh(PreferenceSource source = defaultPreferences());
    static Passcode readFreshNow(const PreferenceSource& source = defaultPreferences());

    const Passcode& initial() const override { return initial_; }
    QCoro::Task<void> save(Passcode record) override;

private:
    std::shared_ptr<PreferenceStore> prefs_;
    Passcode initial_;
};

// A memory store of the empty record until the composition root binds the
// opened one.
extern const Provider<std::shared_ptr<PasscodeStore>> passcodeStoreProvider;
// Whether every start with a passcode set begins locked; the composition root
// sets it.
extern const Provider<bool> passcodeAtEveryStartProvider;

} // namespace tolm
