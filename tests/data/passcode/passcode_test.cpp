/*
 * Tests the passcode record from stored text to hashed code, the time rules that decide when the
 * code is asked for, and the store that saves it. Decoding cases are built from one well-formed
 * document with a key changed, so a failure points at that key. The rules take the current time as
 * an argument, so the tests pass plain numbers instead of waiting. The store tests write through a
 * preference source in a temporary folder and read the result back through the same source.
 */
#include "data/passcode/passcode.h"
#include "data/passcode/passcode_store.h"
#include "data/preferences.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using namespace std::chrono_literals;

const QString kSalt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");  // 16 bytes
// 64 lower-case hex digits, the text form of a 32-byte key. The same length in upper case and a
// 63-digit text both lose the code below.
const QString kHash = QString(64, QLatin1Char('a'));

// A stored document with the given keys replaced (an absent value removes one).
QString doc(std::initializer_list<std::pair<const char*, const char*>> changes) {
    // The map sorts its keys, so documents come out in alphabetical order and decoding must not
    // depend on the order that encode writes. There is no rounds key here, and the tests below
    // still get the code back, so a document without it stays valid.
    std::map<std::string, std::string> keys{{"hash", "\"" + kHash.toStdString() + "\""},
                                            {"salt", "\"" + kSalt.toStdString() + "\""},
                                            {"kind", "\"password\""},
                                            {"autoLock", "60"},
                                            {"biometric", "false"},
                                            {"show", "false"},
                                            {"locked", "true"},
                                            {"pausedAt", "1000"},
                                            {"badTries", "4"},
                                            {"retryAt", "2000"}};
    for (const auto& [key, value] : changes) {
        // Values are pasted in as raw JSON, so a string has to bring its own quotes. A key outside
        // the base set, such as rounds, is added by the same assignment.
        if (value) keys[key] = value;
        else keys.erase(key);
    }
    std::string out = "{";
    // The text is longer than one character once a pair follows the brace, which keeps a comma
    // from standing before the first pair.
    for (const auto& [key, value] : keys) out += (out.size() > 1 ? "," : "") + ("\"" + key + "\":" + value);
    return QString::fromStdString(out + "}");
}

TEST(PasscodeRecord, DocumentsThatLoseTheCodeGiveTheEmptyRecord) {
    // The c_str pointers refer to temporary strings that live until the doc call has returned, and
    // doc copies the text into its map, so nothing dangles.
    const std::optional<QString> cases[] = {
        std::nullopt,
        QString(),
        QStringLiteral("[1,2]"),
        QStringLiteral("null"),
        QStringLiteral("{\"hash\":"),
        doc({{"hash", nullptr}}),
        doc({{"hash", "42"}}),
        doc({{"hash", ("\"" + QString(64, QLatin1Char('A')).toStdString() + "\"").c_str()}}),
        doc({{"hash", ("\"" + QString(63, QLatin1Char('a')).toStdString() + "\"").c_str()}}),
        doc({{"salt", "\"AAECAwQFBgcICQoLDA0O\""}}),          // 15 bytes
        doc({{"salt", "\"AAECAwQFBgcICQoLDA0ODxA=\""}}),      // 17 bytes
        doc({{"salt", "\"not base64 at all!!\""}}),
        doc({{"salt", nullptr}}),
        doc({{"rounds", "0"}}),
        doc({{"rounds", "\"1000\""}}),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.value_or(QStringLiteral("<none>")).toStdString());
        // Whole records are compared, not just the hash. With a bad hash, salt or rounds, good
        // options such as the four bad tries must not survive next to a lost code.
        EXPECT_EQ(Passcode::decode(text), emptyPasscode());
    }
}

// The counterpart of the test above: a bad option costs that option alone, while the hash stays.
// Losing the code here would leave a user without a passcode over a damaged setting.
TEST(PasscodeRecord, BadOptionsFallBackOneByOneAndKeepTheCode) {
    struct Case {
        const char* key;
        const char* value;
        std::function<bool(const Passcode&)> holds;
    };
    // The fallbacks differ from the base document: 3600 against 60, pin against password,
    // biometric and show true against false, locked false against true. A passing fallback case
    // therefore cannot come from the old value being kept. 120 is a well-formed positive integer
    // and still gives 3600, so autoLock is checked for more than type and sign; 0, 60 and 300 are
    // accepted in these tests.
    const Case cases[] = {
        {"autoLock", "120", [](const Passcode& p) { return p.autoLock == 3600; }},
        {"autoLock", "-60", [](const Passcode& p) { return p.autoLock == 3600; }},
        {"autoLock", "60.0", [](const Passcode& p) { return p.autoLock == 3600; }},
        {"autoLock", "\"60\"", [](const Passcode& p) { return p.autoLock == 3600; }},
        {"autoLock", "0", [](const Passcode& p) { return p.autoLock == 0; }},
        {"kind", "\"PASSWORD\"", [](const Passcode& p) { return p.kind == PasscodeKind::pin; }},
        {"kind", nullptr, [](const Passcode& p) { return p.kind == PasscodeKind::pin; }},
        {"biometric", "\"no\"", [](const Passcode& p) { return p.biometric; }},
        {"biometric", nullptr, [](const Passcode& p) { return p.biometric; }},
        {"show", nullptr, [](const Passcode& p) { return p.showInSwitcher; }},
        {"locked", "1", [](const Passcode& p) { return !p.locked; }},
        {"locked", "\"true\"", [](const Passcode& p) { return !p.locked; }},
        {"pausedAt", "-5", [](const Passcode& p) { return p.pausedAt == 0; }},
        {"badTries", nullptr, [](const Passcode& p) { return p.badTries == 0; }},
        {"retryAt", "2000.5", [](const Passcode& p) { return p.retryAt == 0; }},
    };
    for (const Case& c : cases) {
        // A null value stands for a removed key, and appending a null pointer to a std::string is
        // undefined, hence the replacement text.
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "<absent>"));
        const Passcode p = Passcode::decode(doc({{c.key, c.value}}));
        EXPECT_EQ(p.hash, kHash);
        EXPECT_TRUE(c.holds(p));
    }
    // The untouched document keeps every field.
    const Passcode p = Passcode::decode(doc({}));
    EXPECT_EQ(p.kind, PasscodeKind::password);
    EXPECT_EQ(p.autoLock, 60);
    EXPECT_FALSE(p.biometric);
    EXPECT_FALSE(p.showInSwitcher);
    EXPECT_TRUE(p.locked);
    EXPECT_EQ(p.pausedAt, 1000);
    EXPECT_EQ(p.badTries, 4);
    EXPECT_EQ(p.retryAt, 2000);
}

TEST(PasscodeRecord, TheCodeIsKeptOnlyAsASlowSaltedKey) {
    const Passcode a = Passcode::of(QStringLiteral("1234"), PasscodeKind::pin, std::nullopt, 1000);
    const Passcode b = Passcode::of(QStringLiteral("1234"), PasscodeKind::pin, std::nullopt, 1000);
    // The salt is drawn anew in each call, so two records of the same code share neither salt nor
    // hash, and equal codes cannot be spotted by comparing stored text.
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_TRUE(a.matches(QStringLiteral("1234")));
    EXPECT_TRUE(b.matches(QStringLiteral("1234")));
    EXPECT_FALSE(a.matches(QStringLiteral("1235")));
    EXPECT_FALSE(a.matches(QString()));
    // A record without a code matches nothing, not even empty input, so matches cannot be used to
    // find out whether a passcode is set.
    EXPECT_FALSE(emptyPasscode().matches(QString()));
    EXPECT_FALSE(emptyPasscode().matches(QStringLiteral("1234")));

    // Neither the code nor a plain digest of it is in the stored text.
    const QByteArray salt = QByteArray::fromBase64(a.salt.toLatin1());
    // A single fast digest in the same hex form as the stored key. If the record held this in
    // place of the slow key, the contains check below would find it.
    const QString plain = QString::fromLatin1(
        QCryptographicHash::hash(salt + "1234" + salt, QCryptographicHash::Sha256).toHex());
    // The salt and key are random text that may spell "1234" by chance, so
    // they are checked for what they could hold, the rest for the code itself.
    const auto holdsNoCode = [&plain](const Passcode& record) {
        const auto stored = nlohmann::json::parse(record.encode().toStdString());
        EXPECT_TRUE(stored.is_object());
        for (const auto& [field, value] : stored.items()) {
            if (field == "salt" || field == "hash") continue;
            // dump gives the JSON text of numbers as well as strings, so a code stored as a number
            // would be found too. The rounds value here is 1000, which does not contain the code.
            EXPECT_EQ(value.dump().find("1234"), std::string::npos) << field;
        }
        const QString key = QString::fromStdString(stored.value("hash", std::string()));
        EXPECT_NE(key, QStringLiteral("1234"));
        EXPECT_FALSE(key.contains(plain));
    };
    holdsNoCode(a);
    // A salt whose text happens to spell the code is no leak of it.
    Passcode spelled = a;
    // Six characters replace six, so the salt keeps its length while its text now contains 1234.
    // This pins down the skip in the loop above: a search that included the salt would fail here
    // for no real leak.
    spelled.salt = QStringLiteral("q1234w") + a.salt.mid(6);
    holdsNoCode(spelled);
    // The key is standard PBKDF2-HMAC-SHA256 (the published vectors).
    struct Vector {
        const char* code;
        const char* salt;
        int rounds;
        const char* key;
    };
    // One round is a single HMAC result, and two rounds are the smallest count that needs the
    // results combined by XOR, so the first two rows separate a wrong HMAC from a wrong loop.
    const Vector vectors[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
        // A code longer than the hash block is hashed first.
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "salt",
         3, "59bfa49750dd5462ce38370a1e7abe0736ff334cf1c2f0d84f23a03435d660d1"},
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(passcodeHash(QString::fromLatin1(v.code), QByteArray(v.salt), v.rounds), QString::fromLatin1(v.key))
            << v.code << " " << v.rounds;
    // A new passcode gets the strong default.
    EXPECT_GE(kPasscodeRounds, 100'000);
    // The count passed in is kept in the record, and matching has to use it: the records above
    // were made with 1000 rounds and still match, although the default is at least 100,000.
    EXPECT_EQ(Passcode::of(QStringLiteral("x"), PasscodeKind::password, std::nullopt, 1).rounds, 1);
}

TEST(PasscodeRecord, PasswordsAreTakenAsTypedAndNonAsciiWorks) {
    // The outer spaces belong to the code. Trimming on one side alone, when hashing or when
    // matching, would break the first check, and trimming on both would break the second.
    const Passcode p = Passcode::of(QStringLiteral(" пароль "), PasscodeKind::password, std::nullopt, 10);
    EXPECT_TRUE(p.matches(QStringLiteral(" пароль ")));
    EXPECT_FALSE(p.matches(QStringLiteral("пароль")));
}

TEST(PasscodeRecord, EncodingRoundTripsInTheKeyOrder) {
    // The values set here differ from what decode falls back to, for example 300 against 3600 and
    // three bad tries against 0, so a field lost on the way would make the records unequal.
    Passcode p = Passcode::of(QStringLiteral("pw"), PasscodeKind::password, std::nullopt, 7)
                     .withAutoLock(300)
                     .withBiometric(false)
                     .withLocked(true)
                     .withPausedAt(5)
                     .withBadTries(3)
                     .withRetryAt(9);
    const QString text = p.encode();
    EXPECT_EQ(Passcode::decode(text), p);
    // Comparing decoded records says nothing about key order, so the order is checked on the text
    // itself.
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"hash\":")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"salt\"")), text.indexOf(QStringLiteral("\"kind\"")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"show\"")), text.indexOf(QStringLiteral("\"retryAt\"")));
    EXPECT_EQ(emptyPasscode().encode(), QString());
    // Options carry over to a new code; the lock state does not.
    const Passcode next = Passcode::of(QStringLiteral("1111"), PasscodeKind::pin, p, 7);
    EXPECT_EQ(next.autoLock, 300);
    EXPECT_FALSE(next.biometric);
    EXPECT_FALSE(next.locked);
    EXPECT_EQ(next.badTries, 0);
}

TEST(PasscodeRules, NeededAndWait) {
    const Passcode set = Passcode::decode(doc({{"locked", "false"}, {"badTries", "0"}, {"retryAt", "0"}}));
    ASSERT_TRUE(set.isSet());
    struct Case {
        const char* name;
        Passcode record;
        std::int64_t now;
        bool needed;
    };
    const std::int64_t t = 1'000'000;
    // autoLock counts seconds, while pausedAt and now are milliseconds: 60 makes t + 60,000 the
    // first moment that needs the code, and t + 59,999 is still too early. A pausedAt of 0 means
    // not paused. An autoLock of 0 ignores time away, but a clock that went back more than 5000 ms
    // still asks; exactly 5000 is tolerated.
    const Case needed[] = {
        {"no passcode", emptyPasscode().withLocked(true), t, false},
        {"locked", set.withLocked(true).withPausedAt(0), t, true},
        {"not paused", set.withPausedAt(0), t + 10'000'000, false},
        {"away less than auto-lock", set.withAutoLock(60).withPausedAt(t), t + 59'999, false},
        {"away for auto-lock", set.withAutoLock(60).withPausedAt(t), t + 60'000, true},
        {"never, long away", set.withAutoLock(0).withPausedAt(t), t + 99'000'000, false},
        {"never, clock back 5 s", set.withAutoLock(0).withPausedAt(t), t - 5000, false},
        {"never, clock back more", set.withAutoLock(0).withPausedAt(t), t - 5001, true},
    };
    for (const Case& c : needed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(passcodeNeeded(c.record, c.now), c.needed);
    }
    struct Wait {
        int badTries;
        std::int64_t retryAt;
        std::int64_t now;
        std::chrono::milliseconds wait;
    };
    // The wait is the time left until retryAt, capped by the step for that number of tries. Eight
    // tries with the clock an hour back would leave 3630 s, which is cut to 30 s. Below three
    // tries retryAt is ignored, so two tries wait 0 ms even with retryAt 5 s ahead.
    const Wait waits[] = {
        {3, t + 5000, t, 5000ms},      {3, t + 5000, t + 4000, 1000ms}, {3, t + 5000, t + 5000, 0ms},
        {2, t + 5000, t, 0ms},         {8, t + 30'000, t, 30s},         {20, t + 30'000, t, 30s},
        // A clock set back an hour never stretches the wait beyond its step.
        {8, t + 30'000, t - 3'600'000, 30s}, {4, t + 10'000, t - 3'600'000, 10s},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.badTries);
        EXPECT_EQ(passcodeWait(set.withBadTries(w.badTries).withRetryAt(w.retryAt), w.now), w.wait);
    }
    // Three bad tries cost 5 s and each further one adds 5 s, up to 30 s at eight: six tries give
    // 4 * 5 = 20 s. The loop bound has to match the eleven entries.
    const std::chrono::milliseconds steps[] = {0ms, 0ms, 0ms, 5s, 10s, 15s, 20s, 25s, 30s, 30s, 30s};
    for (int n = 0; n < 11; ++n) EXPECT_EQ(passcodeBackOff(n), steps[n]) << n;
}

TEST(PasscodeStoreTest, SavedRecordsComeBackAndTurningOffRemovesTheKey) {
    test::TempDir dir;
    const auto source = preferencesIn(dir.path());
    auto store = SharedPrefsPasscodeStore::openNow(source);
    EXPECT_EQ(store->initial(), emptyPasscode());
    const Passcode p = Passcode::of(QStringLiteral("1234"), PasscodeKind::pin, std::nullopt, 10).withLocked(true);
    test::run(store->save(p));
    // Read from the source again, so this proves that the record was written and not just
    // remembered by the store that saved it.
    EXPECT_EQ(SharedPrefsPasscodeStore::readFreshNow(source), p);
    EXPECT_EQ(SharedPrefsPasscodeStore::openNow(source)->initial(), p);
    EXPECT_EQ(store->initial(), emptyPasscode());  // a save leaves initial alone

    test::run(store->save(emptyPasscode()));
    // Saving the empty record removes the entry rather than writing empty text, so has_value is
    // false afterwards.
    EXPECT_FALSE(source()->read(QStringLiteral("passcode")).has_value());
    EXPECT_EQ(SharedPrefsPasscodeStore::openNow(source)->initial(), emptyPasscode());
}

TEST(PasscodeStoreTest, AStoreThatCannotBeReachedRunsInMemory) {
    auto store = SharedPrefsPasscodeStore::openNow([]() -> std::shared_ptr<PreferenceStore> {
        throw PreferenceError("unreachable");
    });
    // The type is checked because initial alone cannot tell the cases apart: a reachable store
    // with nothing saved gives the empty record as well.
    EXPECT_NE(dynamic_cast<MemoryPasscodeStore*>(store.get()), nullptr);
    EXPECT_EQ(store->initial(), emptyPasscode());
    EXPECT_EQ(SharedPrefsPasscodeStore::readFreshNow([]() -> std::shared_ptr<PreferenceStore> {
                  throw PreferenceError("unreachable");
              }),
              emptyPasscode());
}

} // namespace
} // namespace tolm
