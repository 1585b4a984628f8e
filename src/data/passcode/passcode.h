#pragma once
// The passcode record: the app's own lock, its options and its lock state,
// and the JSON document kept under the preference key "passcode".
//
// The code itself is never kept: only a PBKDF2-HMAC-SHA256 key of it under a
// random 16-byte salt, drawn anew for every passcode. The document also names
// the round count, so it can grow later without locking anyone out.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tolm {

enum class PasscodeKind { pin, password };

// Rounds of a new passcode's key: slow enough to make guessing a stolen
// record costly, quick enough for one check at unlock on the UI thread
// (bench_passcode_key).
inline constexpr int kPasscodeRounds = 100'000;
// Round counts a stored record may name; others make the record unreadable.
inline constexpr int kPasscodeMaxRounds = 10'000'000;
inline constexpr int kPasscodeSaltBytes = 16;

// The auto-lock choices in seconds (0: never).
inline constexpr int kAutoLockChoices[] = {0, 60, 300, 3600, 18000};
bool isAutoLockChoice(std::int64_t seconds);

// The key of code under salt and rounds: 64 lower-case hex digits.
QString passcodeHash(const QString& code, const QByteArray& salt, int rounds = kPasscodeRounds);

struct Passcode {
    QString hash;  // empty: no passcode set
    QString salt;  // base64 of the salt bytes
    PasscodeKind kind = PasscodeKind::pin;
    int autoLock = 3600;
    bool biometric = true;
    bool showInSwitcher = true;
    bool locked = false;
    std::int64_t pausedAt = 0;  // ms since the epoch; 0: not in the background
    int badTries = 0;
    std::int64_t retryAt = 0;   // ms since the epoch; 0: no wait
    int rounds = kPasscodeRounds;

    bool operator==(const Passcode&) const = default;

    bool isSet() const { return !hash.isEmpty(); }
    // A passcode is set and the content must stay out of the task switcher.
    bool secure() const { return isSet() && !showInSwitcher; }

    // A new record for code under a fresh random salt; the options come from
    // base (the defaults without one), the lock state starts clear.
    static Passcode of(const QString& code, PasscodeKind kind, const std::optional<Passcode>& base = std::nullopt,
                       int rounds = kPasscodeRounds);
    // Whether code is the passcode; compares in constant time.
    bool matches(const QString& code) const;

    Passcode withAutoLock(int seconds) const;
    Passcode withBadTries(int tries) const;
    Passcode withBiometric(bool on) const;
    Passcode withLocked(bool on) const;
    Passcode withPausedAt(std::int64_t ms) const;
    Passcode withRetryAt(std::int64_t ms) const;
    Passcode withShowInSwitcher(bool on) const;

    // Never fails: anything unreadable about the code gives the empty record;
    // a bad option falls back alone.
    static Passcode decode(const std::optional<QString>& text);
    // The empty text for the empty record.
    QString encode() const;
};

// The record of no passcode.
const Passcode& emptyPasscode();

// Whether the app must be locked at now (ms since the epoch).
bool passcodeNeeded(const Passcode& record, std::int64_t now);
// How long the next try must still wait at now.
std::chrono::milliseconds passcodeWait(const Passcode& record, std::int64_t now);
// The wait that the n-th wrong code in a row imposes.
std::chrono::milliseconds passcodeBackOff(int wrongCodes);

// Equal-length texts compared without an early stop.
bool sameTextConstantTime(const QString& a, const QString& b);

} // namespace tolm
