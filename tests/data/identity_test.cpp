/*
 * Pins the rules for user names, Matrix ids, device names and language names mostly through tables
 * of input and expected result, then turns to two stateful classes. The batcher tests start
 * several lookups before the event loop runs and then wait on them, which shows how asks are
 * gathered into one call and how answers or failures reach each asker. The last test records every
 * state that a listener receives. The helpers in the middle build identities and turn an expected
 * exception into a bool.
 */
#include "data/identity.h"

#include <QCoroTask>
#include <QLocale>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolm;

namespace {

TEST(UsernameTest, NormalizeTrimsDropsOneAtAndLowers) {
    EXPECT_EQ(normalizeUsername(QStringLiteral("  @Abc_Def \t")), QStringLiteral("abc_def"));
    // Only one leading @ is dropped, so the second one stays and is left for later checks to
    // refuse.
    EXPECT_EQ(normalizeUsername(QStringLiteral("@@a")), QStringLiteral("@a"));
    EXPECT_EQ(normalizeUsername(QString()), QString());
}

// The first broken rule wins: underscores, then a leading digit, then characters, then length. For
// example "1-" breaks the last three and reports the digit. The check does not normalize for
// itself, so the capital in "Abcde" counts as a bad character. Lengths 5 to 32 pass, while 4 and
// 33 fail.
TEST(UsernameTest, ProblemsInTheirOrder) {
    struct Row {
        QString name;
        std::optional<UsernameProblem> problem;
    };
    const Row rows[] = {
        {QStringLiteral("_abc12"), UsernameProblem::underscore},
        {QStringLiteral("abc12_"), UsernameProblem::underscore},
        {QStringLiteral("ab__c12"), UsernameProblem::underscore},
        {QStringLiteral("_1"), UsernameProblem::underscore},  // underscore before digit
        {QStringLiteral("1abcde"), UsernameProblem::startsWithDigit},
        {QStringLiteral("1-"), UsernameProblem::startsWithDigit},  // digit before characters
        {QStringLiteral("abc-de"), UsernameProblem::characters},
        {QStringLiteral("Abcde"), UsernameProblem::characters},
        {QStringLiteral("ab-"), UsernameProblem::characters},  // characters before length
        {QStringLiteral("abcdé"), UsernameProblem::characters},
        {QStringLiteral("abcd"), UsernameProblem::tooShort},
        {QString(), UsernameProblem::tooShort},
        {QString(33, QLatin1Char('a')), UsernameProblem::tooLong},
        {QStringLiteral("abcde"), std::nullopt},
        {QStringLiteral("a_1_b"), std::nullopt},
        {QString(32, QLatin1Char('z')), std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(usernameProblem(row.name), row.problem) << row.name.toStdString();
}

// After trimming, a query counts when it starts with @, even with nothing behind it, or when it
// consists of ASCII digits only. One letter among the digits, as in "12a", is enough to rule it
// out.
TEST(UsernameTest, DirectoryQueries) {
    EXPECT_TRUE(isDirectoryQuery(QStringLiteral("  12345 ")));
    EXPECT_TRUE(isDirectoryQuery(QStringLiteral("@x")));
    EXPECT_TRUE(isDirectoryQuery(QStringLiteral(" @")));
    EXPECT_FALSE(isDirectoryQuery(QStringLiteral("12a")));
    EXPECT_FALSE(isDirectoryQuery(QStringLiteral("alice")));
    EXPECT_FALSE(isDirectoryQuery(QStringLiteral("   ")));
    EXPECT_FALSE(isDirectoryQuery(QStringLiteral("١٢٣")));  // digits, but not ASCII
}

// A bare name is trimmed, lowercased and given the server's name. Text that is already a full id
// is only trimmed: its case and its own server stay, since changing either could name another
// account.
TEST(UserIdTest, TypedNamesBecomeIdsOnTheServer) {
    const QString server = QStringLiteral("chat.example.org");
    EXPECT_EQ(toUserId(QStringLiteral("  Xyz "), server), QStringLiteral("@xyz:chat.example.org"));
    EXPECT_EQ(toUserId(QStringLiteral("@Bob:Other.net"), server), QStringLiteral("@Bob:Other.net"));
    EXPECT_EQ(toUserId(QStringLiteral(" @Bob:other.net\n"), server),
              QStringLiteral("@Bob:other.net"));
}

// An empty result means that the name is left as it is. The current name is trimmed before it is
// compared, which is why the padded form of our own name needs no change. A default name of
// another platform is replaced, while a name the user chose stays. The expected name is the Mac
// one.
TEST(DeviceNameTest, OnlyEmptyOrOlderDefaultNamesAreReplaced) {
    const QString ours = QStringLiteral("Tolm by Vantor Mac");
    struct Row {
        std::optional<QString> current;
        std::optional<QString> result;
    };
    const Row rows[] = {
        {QStringLiteral("  Tolm by Vantor Mac "), std::nullopt},
        {QStringLiteral("My laptop"), std::nullopt},
        {QStringLiteral("vantor chat mac"), std::nullopt},  // compared exactly
        {QStringLiteral("Vantor Chat Mac"), ours},
        {QStringLiteral(" Vantor Chat Android"), ours},
        {QStringLiteral("Vantor Chat Windows"), ours},
        {QStringLiteral("Vantor Chat iOS"), ours},
        {QStringLiteral("Tolm by Vantor Android"), ours},
        {QStringLiteral("Tolm by Vantor Windows"), ours},
        {QStringLiteral("Tolm by Vantor iOS"), ours},
        {QString(), ours},
        {QStringLiteral("   "), ours},
        {std::nullopt, ours},
    };
    for (const auto& row : rows)
        EXPECT_EQ(deviceNameToSet(row.current), row.result)
            << row.current.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(LanguageNameTest, LooksUpWholeCodeThenBaseThenUpperCases) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // There is no name for "pt-BR" itself, so the part before the hyphen is looked up and gives
    // the name for "pt".
    EXPECT_EQ(languageName(en, QStringLiteral("pt-BR")), QStringLiteral("Portuguese"));
    EXPECT_EQ(languageName(en, QStringLiteral("xx")), QStringLiteral("XX"));
    // When neither the whole code nor its base is known, the whole code is upper-cased, not just
    // its base.
    EXPECT_EQ(languageName(en, QStringLiteral("xx-yy")), QStringLiteral("XX-YY"));
    // "iw" is the deprecated code for Hebrew and still has to give the name.
    EXPECT_EQ(languageName(ru, QStringLiteral("iw")), QStringLiteral("Иврит"));
    EXPECT_EQ(languageName(en, QStringLiteral("zh-TW")), QStringLiteral("Chinese (Traditional)"));
    EXPECT_EQ(languageName(ru, QStringLiteral("zh-TW")),
              QStringLiteral("Китайский (традиционный)"));
    // "zh-TW" above has a name of its own, but "zh-HK" has none and falls back to plain "zh".
    EXPECT_EQ(languageName(en, QStringLiteral("zh-HK")), QStringLiteral("Chinese"));
    EXPECT_EQ(languageName(en, QStringLiteral("tl")), QStringLiteral("Filipino"));
    EXPECT_EQ(languageName(ru, QStringLiteral("tl")), QStringLiteral("Тагальский"));
    EXPECT_EQ(languageName(ru, QStringLiteral("la")), QStringLiteral("Латынь"));
    EXPECT_EQ(languageName(ru, QStringLiteral("hi")), QStringLiteral("Хинди"));
    EXPECT_EQ(languageName(ru, QStringLiteral("en")), QStringLiteral("Английский"));
}

TEST(LanguageNameTest, InterfaceLanguageByCode) {
    EXPECT_EQ(languageName(QStringLiteral("ru"), QStringLiteral("de")), QStringLiteral("Немецкий"));
    // A German interface gets the English name, not a German one.
    EXPECT_EQ(languageName(QStringLiteral("de"), QStringLiteral("de")), QStringLiteral("German"));
    // A deprecated interface code is resolved before choosing the table.
    EXPECT_EQ(languageName(QStringLiteral("iw"), QStringLiteral("ru")), QStringLiteral("Russian"));
}

// An unknown code comes back upper-cased, so a result that differs from the upper-cased key shows
// that a name was found. A regional key such as "zh-CN" would also pass with the name of its base.
TEST(LanguageNameTest, EveryKeyHasANameInBothTables) {
    const char* keys[] = {"en", "ru", "uk", "de", "fr", "es", "it", "pt", "tr", "pl", "cs",
                          "sr", "kk", "uz", "az", "hy", "ka", "he", "iw", "ar", "zh-CN", "zh",
                          "zh-TW", "ja", "ko", "hi", "vi", "th", "id", "nl", "sv", "fi", "el",
                          "ro", "hu", "bg", "be", "da", "no", "lt", "lv", "et", "sk", "sl",
                          "hr", "ky", "tg", "tk", "mn", "fa", "ms", "tl", "ca", "la"};
    // Adding or dropping a key fails here until the count is changed with it.
    ASSERT_EQ(std::size(keys), 54u);
    const QLocale en(QLocale::English);
    const QLocale ru(QLocale::Russian);
    for (const char* key : keys) {
        const QString code = QString::fromLatin1(key);
        const QString e = languageName(en, code);
        const QString r = languageName(ru, code);
        EXPECT_NE(e, code.toUpper()) << key;
        EXPECT_NE(r, code.toUpper()) << key;
        EXPECT_TRUE(r.front().isUpper()) << key;
        // A Russian table entry left in Latin letters would pass the checks above and is caught
        // here.
        EXPECT_EQ(r.front().script(), QChar::Script_Cyrillic) << key;
    }
}

// ---- identity batcher ----

UserIdentity identity(const QString& id, std::int64_t n) {
    // The remaining fields keep their defaults, so two identities made from the same id and number
    // compare equal.
    UserIdentity u;
    u.userId = id;
    u.id = n;
    return u;
}

// waitFor does not hand on a failure, so the failure is caught inside.
QCoro::Task<bool> failsWithRuntimeErrorTask(QCoro::Task<std::optional<UserIdentity>> task) {
    // Another kind of exception and a plain success both end in false, so true means exactly a
    // runtime_error.
    try {
        (void)co_await task;
    } catch (const std::runtime_error&) {
        co_return true;
    } catch (...) {
    }
    co_return false;
}

bool failsWithRuntimeError(QCoro::Task<std::optional<UserIdentity>> task) {
    // The task is moved into the coroutine's own parameter, which keeps it alive until it has been
    // awaited.
    return QCoro::waitFor(failsWithRuntimeErrorTask(std::move(task)));
}

TEST(IdentityBatcherTest, AsksOfOneRunShareOneLookup) {
    std::vector<QStringList> lookups;
    IdentityBatcher batcher([&](QStringList ids) -> QCoro::Task<IdentityBatcher::Identities> {
        lookups.push_back(ids);
        IdentityBatcher::Identities answer;
        answer[QStringLiteral("@a:s")] = identity(QStringLiteral("@a:s"), 1);
        // One id is answered with an explicit nullopt and "@c:s" is left out of the answer; both
        // have to reach their askers as nullopt.
        answer[QStringLiteral("@b:s")] = std::nullopt;
        co_return answer;
    });
    // Four asks for three different ids are started without returning to the event loop, so they
    // fall into one batch.
    auto a1 = batcher.get(QStringLiteral("@a:s"));
    auto b = batcher.get(QStringLiteral("@b:s"));
    auto a2 = batcher.get(QStringLiteral("@a:s"));
    auto c = batcher.get(QStringLiteral("@c:s"));
    EXPECT_TRUE(lookups.empty());  // nothing before the current run ends

    // Waiting runs the event loop, which lets the gathered lookup go out.
    EXPECT_EQ(QCoro::waitFor(a1), identity(QStringLiteral("@a:s"), 1));
    EXPECT_EQ(QCoro::waitFor(a2), identity(QStringLiteral("@a:s"), 1));
    EXPECT_EQ(QCoro::waitFor(b), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(c), std::nullopt);  // absent from the answer
    ASSERT_EQ(lookups.size(), 1u);
    // The second ask for "@a:s" adds no second entry to the lookup.
    EXPECT_EQ(lookups[0], (QStringList{QStringLiteral("@a:s"), QStringLiteral("@b:s"),
                                       QStringLiteral("@c:s")}));

    // A later ask forms a new batch; the batcher keeps no cache.
    EXPECT_EQ(QCoro::waitFor(batcher.get(QStringLiteral("@a:s"))),
              identity(QStringLiteral("@a:s"), 1));
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(lookups[1], QStringList{QStringLiteral("@a:s")});
}

TEST(IdentityBatcherTest, FailedLookupFailsEveryAskOfItsBatch) {
    int calls = 0;
    IdentityBatcher batcher([&](QStringList) -> QCoro::Task<IdentityBatcher::Identities> {
        ++calls;
        throw std::runtime_error("directory down");
        // Never reached, but the co_return makes this lambda a coroutine. The exception is then
        // carried by the returned task instead of leaving the call directly.
        co_return IdentityBatcher::Identities{};
    });
    auto a = batcher.get(QStringLiteral("@a:s"));
    auto b = batcher.get(QStringLiteral("@b:s"));
    EXPECT_TRUE(failsWithRuntimeError(std::move(a)));
    EXPECT_TRUE(failsWithRuntimeError(std::move(b)));
    // Both asks failed from the same call; the second did not try the lookup again.
    EXPECT_EQ(calls, 1);
}

TEST(IdentityBatcherTest, AsksAreAnsweredEvenWhenTheBatcherIsDropped) {
    auto batcher = std::make_unique<IdentityBatcher>(
        [](QStringList ids) -> QCoro::Task<IdentityBatcher::Identities> {
            IdentityBatcher::Identities answer;
            for (const auto& id : ids) answer[id] = identity(id, 7);
            co_return answer;
        });
    auto a = batcher->get(QStringLiteral("@a:s"));
    // The event loop has not run since the ask, so the batch is still waiting when its batcher is
    // destroyed. The pending work must not depend on the batcher object.
    batcher.reset();
    EXPECT_EQ(QCoro::waitFor(a), identity(QStringLiteral("@a:s"), 7));
}

TEST(ChatLanguagesTest, FoundTellsListenersOnlyOfChanges) {
    ChatLanguages languages;
    std::vector<ChatLanguages::Languages> seen;
    auto sub = languages.listen([&](const auto& m) { seen.push_back(m); });
    // Listening delivers the current state at once, here an empty map, before anything is found.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].empty());

    languages.found(QStringLiteral("!a"), QStringLiteral("de"));
    languages.found(QStringLiteral("!a"), QStringLiteral("de"));
    languages.found(QStringLiteral("!b"), QStringLiteral("fr"));
    languages.found(QStringLiteral("!a"), QStringLiteral("es"));
    // The first state plus three changes make four: the repeated "de" for "!a" tells the listener
    // nothing.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].at(QStringLiteral("!a")), QStringLiteral("de"));
    EXPECT_EQ(seen[3].at(QStringLiteral("!a")), QStringLiteral("es"));
    EXPECT_EQ(seen[3].at(QStringLiteral("!b")), QStringLiteral("fr"));
    // Earlier states are not changed behind the listener's back.
    EXPECT_EQ(seen[2].at(QStringLiteral("!a")), QStringLiteral("de"));
}

} // namespace
