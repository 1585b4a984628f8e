/*
 * Turns a passcode into a record with a salted PBKDF2 hash, and checks, stores and reads that
 * record. Passcode::of() makes one with a new salt, matches() derives the key again from the
 * stored salt and rounds, and encode() and decode() carry the record as JSON text. The with
 * methods return changed copies, so the caller has to keep the result. passcodeNeeded() and
 * passcodeWait() work only from a record and a time in milliseconds that the caller passes in.
 */
#include "data/passcode/passcode.h"

#include "base/json_read.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <algorithm>

namespace tolm {
namespace {

// 64 digits are the 32 key bytes that passcodeHash() writes. Capitals are refused because
// matches() compares the text exactly and toHex() writes small letters.
bool passcodeHexOk(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The salt bytes of a base64 text; none unless it is strict base64 of the
// salt's length.
std::optional<QByteArray> passcodeSaltBytes(const QString& text) {
    // toLatin1 turns other characters into '?', which base64 refuses.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kPasscodeSaltBytes) return std::nullopt;
    return decoded.decoded;
}

// A JSON integer that is not negative; reals, texts and negatives give none.
template <class J>
std::optional<std::int64_t> passcodeCount(const J& doc, const char* key) {
    const auto* v = json::member(doc, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    const auto n = json::checked<std::int64_t>(*v);
    if (!n || *n < 0) return std::nullopt;
    return n;
}

// Only an explicit false turns the setting off; a missing key or a value of another type counts as
// on.
template <class J>
bool passcodeNotFalse(const J& doc, const char* key) {
    const auto* v = json::member(doc, key);
    return !(v && v->is_boolean() && !v->template get<bool>());
}

} // namespace

bool isAutoLockChoice(std::int64_t seconds) {
    return std::find(std::begin(kAutoLockChoices), std::end(kAutoLockChoices), seconds) != std::end(kAutoLockChoices);
}

// The digest, the UTF-8 form of the code and the key length must stay as they are, or stored
// hashes no longer match. Rounds below 1 are raised to 1.
QString passcodeHash(const QString& code, const QByteArray& salt, int rounds) {
    const QByteArray key =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt, std::max(1, rounds), 32);
    return QString::fromLatin1(key.toHex());
}

// One static record, so the reference stays valid after the call.
const Passcode& emptyPasscode() {
    static const Passcode empty;
    return empty;
}

Passcode Passcode::of(const QString& code, PasscodeKind kind, const std::optional<Passcode>& base, int rounds) {
    QByteArray salt(kPasscodeSaltBytes, Qt::Uninitialized);
    // Random bytes from the operating system give equal codes different salts and so different
    // hashes.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    Passcode next;
    // Clamped before hashing, so the stored number is the one the key was made with and decode()
    // accepts it.
    next.rounds = std::clamp(rounds, 1, kPasscodeMaxRounds);
    next.hash = passcodeHash(code, salt, next.rounds);
    next.salt = QString::fromLatin1(salt.toBase64());
    next.kind = kind;
    // A changed code keeps the user's settings, while the lock, pause and wrong-try fields start
    // from their defaults.
    if (base) {
        next.autoLock = base->autoLock;
        next.biometric = base->biometric;
        next.showInSwitcher = base->showInSwitcher;
    }
    return next;
}

// Gathers the differences over the whole length and does not stop at the first, so the time taken
// does not show where the texts part. Only a difference in length returns early.
bool sameTextConstantTime(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    unsigned diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned>(a[i].unicode() ^ b[i].unicode());
    return diff == 0;
}

// A record without a code, or with an unreadable salt, matches nothing.
bool Passcode::matches(const QString& code) const {
    if (!isSet()) return false;
    const auto bytes = passcodeSaltBytes(salt);
    if (!bytes) return false;
    return sameTextConstantTime(passcodeHash(code, *bytes, rounds), hash);
}

Passcode Passcode::withAutoLock(int seconds) const {
    Passcode p = *this;
    p.autoLock = seconds;
    return p;
}
Passcode Passcode::withBadTries(int tries) const {
    Passcode p = *this;
    p.badTries = tries;
    return p;
}
Passcode Passcode::withBiometric(bool on) const {
    Passcode p = *this;
    p.biometric = on;
    return p;
}
Passcode Passcode::withLocked(bool on) const {
    Passcode p = *this;
    p.locked = on;
    return p;
}
Passcode Passcode::withPausedAt(std::int64_t ms) const {
    Passcode p = *this;
    p.pausedAt = ms;
    return p;
}
Passcode Passcode::withRetryAt(std::int64_t ms) const {
    Passcode p = *this;
    p.retryAt = ms;
    return p;
}
Passcode Passcode::withShowInSwitcher(bool on) const {
    Passcode p = *this;
    p.showInSwitcher = on;
    return p;
}

// A bad hash, salt or number of rounds gives the empty record, since no code could be checked
// against it. Trouble in the other fields only costs that field its stored value.
Passcode Passcode::decode(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return emptyPasscode();
    const auto parsed = json::parse(*text);
    if (!parsed || !parsed->is_object()) return emptyPasscode();
    const auto& doc = *parsed;
    const auto* hash = json::member(doc, "hash");
    const auto* salt = json::member(doc, "salt");
    if (!hash || !salt || !hash->is_string() || !salt->is_string()) return emptyPasscode();
    if (!passcodeHexOk(hash->get_ref<const std::string&>())) return emptyPasscode();
    const QString saltText = json::qstr(salt->get_ref<const std::string&>());
    if (!passcodeSaltBytes(saltText)) return emptyPasscode();
    // A key made with rounds the reader cannot name cannot be checked.
    int rounds = kPasscodeRounds;
    // A missing number takes kPasscodeRounds; one that is present but out of range rejects the
    // record.
    if (json::member(doc, "rounds")) {
        const auto r = passcodeCount(doc, "rounds");
        if (!r || *r < 1 || *r > kPasscodeMaxRounds) return emptyPasscode();
        rounds = static_cast<int>(*r);
    }

    Passcode p;
    p.hash = json::qstr(hash->get_ref<const std::string&>());
    p.salt = saltText;
    p.rounds = rounds;
    p.kind = json::text(doc, "kind") == QStringLiteral("password") ? PasscodeKind::password : PasscodeKind::pin;
    // A time that is not among the offered choices leaves the default in place.
    if (const auto a = passcodeCount(doc, "autoLock"); a && isAutoLockChoice(*a)) p.autoLock = static_cast<int>(*a);
    p.biometric = passcodeNotFalse(doc, "biometric");
    p.showInSwitcher = passcodeNotFalse(doc, "show");
    p.locked = json::boolean(doc, "locked").value_or(false);
    p.pausedAt = passcodeCount(doc, "pausedAt").value_or(0);
    // The limit keeps the cast to int in range; a larger count is ignored.
    if (const auto b = passcodeCount(doc, "badTries"); b && *b <= 1'000'000) p.badTries = static_cast<int>(*b);
    p.retryAt = passcodeCount(doc, "retryAt").value_or(0);
    return p;
}

// An unset record becomes an empty text, which decode() turns back into the empty record. The keys
// must match those read there; showInSwitcher is stored as "show".
QString Passcode::encode() const {
    if (!isSet()) return {};
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["hash"] = json::str(hash);
    doc["salt"] = json::str(salt);
    doc["kind"] = kind == PasscodeKind::password ? "password" : "pin";
    doc["autoLock"] = autoLock;
    doc["biometric"] = biometric;
    doc["show"] = showInSwitcher;
    doc["locked"] = locked;
    doc["pausedAt"] = pausedAt;
    doc["badTries"] = badTries;
    doc["retryAt"] = retryAt;
    doc["rounds"] = rounds;
    return json::qstr(doc.dump());
}

std::chrono::milliseconds passcodeBackOff(int wrongCodes) {
    using namespace std::chrono_literals;
    if (wrongCodes <= 2) return 0ms;
    // The third wrong code costs 5 seconds, the fourth 10, and from the eighth on it stays at 30.
    return std::chrono::seconds(5 * std::min(wrongCodes - 2, 6));
}

bool passcodeNeeded(const Passcode& record, std::int64_t now) {
    if (!record.isSet()) return false;
    if (record.locked) return true;
    // Zero means that no pause is recorded. The test that follows lets the clock lag up to 5
    // seconds behind the pause before it asks for the code.
    if (record.pausedAt == 0) return false;
    // A clock set back past the pause cannot be trusted to measure the time away.
    if (now + 5000 < record.pausedAt) return true;
    // With autoLock 60 and a pause at 1,000,000 the code is needed from 1,060,000 on. An autoLock
    // of 0 means that time away alone does not lock. The product is taken in 64 bits so that it
    // cannot overflow an int.
    return record.autoLock != 0 && now >= record.pausedAt + std::int64_t{record.autoLock} * 1000;
}

std::chrono::milliseconds passcodeWait(const Passcode& record, std::int64_t now) {
    const std::int64_t remaining = record.retryAt - now;
    if (remaining <= 0) return std::chrono::milliseconds(0);
    // The step caps the wait, so a clock set back cannot stretch it: with 3 bad tries and retryAt
    // an hour ahead, the wait is 5 seconds. Up to 2 bad tries there is none.
    const auto step = passcodeBackOff(record.badTries);
    return std::min(step, std::chrono::milliseconds(remaining));
}

} // namespace tolm
