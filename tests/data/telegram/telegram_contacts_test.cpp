// The Telegram contact book: names by account and by agreement, the keys of
// the push reader's name map, the file that keeps the book, and the
// refresher's rules against a loopback bridge and a fake clock.

#include "fixtures/telegram_bridge_service.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"
#include "wait.h"

#include "data/bridges/telegram_bridge_client.h"
#include "data/telegram/telegram_contacts.h"
#include "matrix_client/http_client.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tolm::test {
namespace tgcontacts_test {

using mx::test::wait;
using nlohmann::json;
using namespace std::chrono_literals;

// Ann and Bob have ids of the form the bridge gives Telegram users, 501 and 502. The third id does
// not, so it serves both as the owner of a saved book and as a user whose name the book must not
// give.
const QString kAnn = QStringLiteral("@telegram=_501:hs.test");
const QString kBob = QStringLiteral("@telegram=_502:hs.test");
const QString kMe = QStringLiteral("@me:hs.test");

// The last name may be left out and is then empty, which is also how a row without last_name is
// read back.
ContactName name(const char* first, const char* last = "") {
    return {QString::fromUtf8(first), QString::fromUtf8(last)};
}

// Both accounts know both people. They agree on Ann and disagree on Bob, which gives one case of
// each kind for lookups without an account.
TelegramContactBook twoAccounts() {
    return TelegramContactBook({
        {QStringLiteral("11"), {{kAnn, name("Ann", "Lee")}, {kBob, name("Bob")}}},
        {QStringLiteral("22"), {{kAnn, name("Ann", "Lee")}, {kBob, name("Bobby")}}},
    });
}

// A user id is accepted when the prefix is followed by digits alone, does not start as 0 or a
// minus, and ends at a colon with a server behind it. 19 digits still pass and 20 do not.
TEST(TelegramGhostTest, OnlyTelegramUserGhostsGiveAUserId) {
    struct Case {
        const char* id;
        std::optional<QString> user;
    } cases[] = {
        {"@telegram=_501:hs.test", QStringLiteral("501")},
        {"@telegram=_1234567890123456789:hs.test", QStringLiteral("1234567890123456789")},
        {"@telegram=_12345678901234567890:hs.test", std::nullopt},  // 20 digits
        {"@telegram=_0:hs.test", std::nullopt},
        {"@telegram=_-100123:hs.test", std::nullopt},  // a channel
        {"@telegram=_12a:hs.test", std::nullopt},
        {"@telegram=_:hs.test", std::nullopt},
        {"@telegram=_501", std::nullopt},
        {"@telegram=_501:", std::nullopt},
        {"@whatsapp_501:hs.test", std::nullopt},
        {"@ann:hs.test", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(telegramUserOfGhost(QString::fromUtf8(c.id)), c.user) << c.id;
}

TEST(TelegramContactBookTest, NameOfFollowsTheAccountOrTheAgreementOfAllAccounts) {
    const TelegramContactBook book = twoAccounts();
    // This contact is stored under an account, yet nameOf gives nothing for it, with or without
    // that account: the ghost rule holds for the book as well.
    const TelegramContactBook withNonGhost({{QStringLiteral("11"), {{kMe, name("Me")}}}});
    struct Case {
        const char* what;
        // A reference bound to a temporary in the braces of an aggregate keeps it alive as long as
        // the aggregate, which the empty book below depends on. Giving Case a constructor would
        // end that.
        const TelegramContactBook& book;
        QString userId;
        // With an account, only that account's contacts count and nothing falls back to the
        // others, so "33" finds no Bob. Without one, a name is given only if the accounts agree on
        // it.
        std::optional<QString> account;
        std::optional<ContactName> expected;
    } cases[] = {
        {"the given account's name", book, kBob, QStringLiteral("22"), name("Bobby")},
        {"the other account's name", book, kBob, QStringLiteral("11"), name("Bob")},
        {"an account that does not know the user", book, kBob, QStringLiteral("33"), std::nullopt},
        {"accounts agreeing", book, kAnn, std::nullopt, name("Ann", "Lee")},
        {"accounts disagreeing", book, kBob, std::nullopt, std::nullopt},
        {"a user nobody knows", book, QStringLiteral("@telegram=_999:hs.test"), std::nullopt, std::nullopt},
        {"not a ghost", withNonGhost, kMe, std::nullopt, std::nullopt},
        {"not a ghost, account given", withNonGhost, kMe, QStringLiteral("11"), std::nullopt},
        {"an empty book", TelegramContactBook(), kAnn, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.book.nameOf(c.userId, c.account), c.expected) << c.what;
}

TEST(TelegramContactBookTest, ComparesByValueAndAnAccountWithoutContactsIsEmpty) {
    EXPECT_EQ(twoAccounts(), twoAccounts());
    EXPECT_NE(twoAccounts(), TelegramContactBook({{QStringLiteral("11"), {{kAnn, name("Ann", "Lee")}}}}));
    EXPECT_TRUE(TelegramContactBook().empty());
    // An account with an empty list is still a key in the map, so empty() has to look at contacts
    // and not at the number of accounts.
    EXPECT_TRUE(TelegramContactBook(std::map<QString, std::vector<TelegramContact>>{{QStringLiteral("11"), {}}}).empty());
    EXPECT_FALSE(twoAccounts().empty());
}

TEST(PushNamesTest, OwnContactsFirstThenAccountKeysAndTheAgreedName) {
    // These are names the user gave, and they are keyed by the plain user id. An entry whose name
    // is empty gets no key at all.
    const std::map<QString, ContactName> own{
        {QStringLiteral("@carl:hs.test"), name("Carl", "Doe")},
        {QStringLiteral("@dora:hs.test"), name("Dora")},
        {kAnn, name("Annie")},  // named by the user: the book does not name Ann again
        {QStringLiteral("@nameless:hs.test"), name("")},
    };
    const auto names = pushNames(own, twoAccounts());
    // Keys from the book are the account, a blank and the user id. Ann has none of them, neither
    // per account nor agreed, since her own entry comes first. The maps are compared whole, so a
    // stray key fails the test.
    const std::map<QString, QString> expected{
        {QStringLiteral("@carl:hs.test"), QStringLiteral("Carl Doe")},
        {QStringLiteral("@dora:hs.test"), QStringLiteral("Dora")},
        {kAnn, QStringLiteral("Annie")},
        {QStringLiteral("11 ") + kBob, QStringLiteral("Bob")},
        {QStringLiteral("22 ") + kBob, QStringLiteral("Bobby")},
        // The accounts disagree on Bob: no name without an account.
    };
    EXPECT_EQ(names, expected);

    // Without own names Ann gets all her keys. The agreed name has an empty account, so its key
    // begins with the blank; Bob has no such key because the accounts differ.
    const auto fromBook = pushNames({}, twoAccounts());
    EXPECT_EQ(fromBook.at(QStringLiteral(" ") + kAnn), QStringLiteral("Ann Lee"));
    EXPECT_EQ(fromBook.at(QStringLiteral("11 ") + kAnn), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(fromBook.contains(QStringLiteral(" ") + kBob));
    EXPECT_TRUE(pushNames({}, TelegramContactBook()).empty());
}

// The map is written by hand and holds an agreed name for Bob next to account 11's, a mix that
// shows which key is tried.
TEST(PushNamesTest, PushNameOfTriesTheUserIdThenTheOwnAccountKey) {
    const std::map<QString, QString> names{
        {kAnn, QStringLiteral("Annie")},
        {QStringLiteral("11 ") + kBob, QStringLiteral("Bob")},
        {QStringLiteral(" ") + kBob, QStringLiteral("Agreed Bob")},
    };
    struct Case {
        const char* what;
        QString userId;
        // With an own account, the keys tried are the user id and then that account's. The agreed
        // name is used only when there is no own account: "22" gets nothing for Bob although the
        // agreed entry is there.
        std::optional<QString> own;
        std::optional<QString> expected;
    } cases[] = {
        {"by user id before any account", kAnn, QStringLiteral("11"), QStringLiteral("Annie")},
        {"by the own account", kBob, QStringLiteral("11"), QStringLiteral("Bob")},
        {"no own account: the agreed name", kBob, std::nullopt, QStringLiteral("Agreed Bob")},
        {"another account knows nothing", kBob, QStringLiteral("22"), std::nullopt},
        {"unknown", QStringLiteral("@x:hs.test"), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pushNameOf(names, c.userId, c.own), c.expected) << c.what;
}

// The test framework builds a new fixture for each test, so each has its own folder. Within one
// test path() is constant, and several stores can work on the same file.
class TelegramContactsStoreTest : public ::testing::Test {
protected:
    QString path() const { return dir.file(QStringLiteral("telegram_contacts.json")); }
    TempDir dir;
};

TEST_F(TelegramContactsStoreTest, ABookSavedForAUserComesBackOnlyForThatUser) {
    FileTelegramContactsStore store(path());
    EXPECT_TRUE(store.initial(kMe).empty()) << "no file yet";
    wait(store.save(twoAccounts(), kMe));
    // The mask picks the read and write bits of group and others, and none may be set: the file
    // holds other people's names.
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                  QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // A second store object is used so that the book has to come from the file and not from
    // anything the first one might still hold.
    EXPECT_EQ(FileTelegramContactsStore(path()).initial(kMe), twoAccounts());
    // The owner is saved with the book, and another user's request gets an empty one, so contacts
    // do not pass from one login to the next.
    EXPECT_TRUE(FileTelegramContactsStore(path()).initial(QStringLiteral("@other:hs.test")).empty());
    wait(store.clear());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_TRUE(store.initial(kMe).empty());
    wait(store.clear());  // nothing to clear is no failure
}

TEST_F(TelegramContactsStoreTest, ADamagedFileGivesAnEmptyBookAndBadRowsAreSkipped) {
    // Each of these spoils the whole file: no JSON, the wrong outer type, an owner that is not
    // text, a book that is not an object, or a good book without an owner.
    const char* damaged[] = {
        "", "not json", "[]", R"({"user_id": 5, "book": {}})", R"({"user_id": "@me:hs.test", "book": []})",
        R"({"book": {"11": [{"user_id": "@telegram=_501:hs.test", "first_name": "Ann"}]}})",
    };
    for (const char* text : damaged) {
        // The write is asserted because a file that was never written would also give an empty
        // book and let the case pass for nothing.
        ASSERT_TRUE(writeFileAtomically(path(), QByteArray(text)));
        EXPECT_TRUE(FileTelegramContactsStore(path()).initial(kMe).empty()) << text;
    }
    // Here the damage is inside the book and costs only its own part. The number, the row without
    // a user id and the one with an empty id are skipped, account 22 goes because its value is no
    // list, and Ann stays with an empty last name.
    ASSERT_TRUE(writeFileAtomically(path(), QByteArray(R"({"user_id": "@me:hs.test", "book": {
        "11": [{"user_id": "@telegram=_501:hs.test", "first_name": "Ann"}, 7, {"first_name": "X"},
               {"user_id": "", "first_name": "Y"}],
        "22": "not a list"}})")));
    EXPECT_EQ(FileTelegramContactsStore(path()).initial(kMe),
              TelegramContactBook({{QStringLiteral("11"), {{kAnn, name("Ann")}}}}));
}

TEST_F(TelegramContactsStoreTest, AFailedWriteFailsAndKeepsTheOldFile) {
    FileTelegramContactsStore store(path());
    wait(store.save(twoAccounts(), kMe));
    // The path needs "missing" to be a folder. The next line puts a plain file of that name there,
    // so the folder cannot be made and the save has to fail, whatever rights the test runs with.
    FileTelegramContactsStore blocked(dir.file(QStringLiteral("missing/folder/x.json")));
    ASSERT_TRUE(writeFileAtomically(dir.file(QStringLiteral("missing")), "a file, not a folder"));
    // The failure leaves the task as an exception and wait passes it on, so a caller that awaits
    // save has to expect it.
    EXPECT_THROW(wait(blocked.save(twoAccounts(), kMe)), std::runtime_error);
    EXPECT_EQ(store.initial(kMe), twoAccounts());
}

// The refresher over the client of a loopback bridge.
class TelegramContactsRefresherTest : public ::testing::Test {
protected:
    // Account 11 answers with a ghost, a user who is not a ghost and a bare string; only the first
    // may reach the book. Account 22 answers with Bob alone.
    TelegramContactsRefresherTest() {
        service.setContacts(QStringLiteral("11"),
                            json::array({{{"user_id", kAnn.toStdString()}, {"first_name", "Ann"}, {"last_name", "Lee"}},
                                         {{"user_id", "@ann:hs.test"}, {"first_name", "Not a ghost"}},
                                         "junk"}));
        service.setContacts(QStringLiteral("22"), json::array({{{"user_id", kBob.toStdString()}, {"first_name", "Bob"}}}));
    }
    // Every dependency reads or writes a member of the fixture, so a test can change the accounts
    // or the clock between two refreshes of the same object. The lambdas hold this, so the
    // refresher must not outlive the fixture.
    TelegramContactsRefresher make() {
        TelegramContactsRefresher::Deps deps;
        deps.accounts = [this] { return accounts; };
        deps.fetch = [this](QString account) { return client.contacts(std::move(account)); };
        // It awaits nothing, but co_return makes it a coroutine and so gives it the task type that
        // the refresher waits for. The book is taken by value and belongs to the coroutine.
        deps.install = [this](TelegramContactBook b) -> QCoro::Task<void> {
            book = std::move(b);
            ++installs;
            co_return;
        };
        // Returns what install stored last, so the refresher sees its own earlier result as the
        // current book.
        deps.current = [this] { return book; };
        deps.now = [this] { return clock.now(); };
        deps.log = [this](const QString& line) { logged.push_back(line); };
        return TelegramContactsRefresher(std::move(deps));
    }
    // Counts all contact requests since the fixture was built, so a test with several refreshes
    // has to compare with an earlier value.
    std::size_t asked() const { return service.callsTo(QStringLiteral("contacts")).size(); }

    // The order of these members matters: the bridge takes the service and the client takes the
    // bridge's address, and members are built in the order of declaration and destroyed in
    // reverse.
    TelegramBridgeService service;
    LoopbackTelegramBridge bridge{service};
    TelegramBridgeClient client{[] { return std::optional<QString>(QStringLiteral("tok")); },
                                [] { return QStringLiteral("@me:hs.test"); }, std::make_shared<mx::QtHttpClient>(),
                                bridge.base()};
    FakeClock clock;
    // Deliberately not in sorted order; the test with failing accounts counts on 11 being asked
    // first all the same.
    std::vector<QString> accounts{QStringLiteral("22"), QStringLiteral("11")};
    TelegramContactBook book;
    int installs = 0;
    std::vector<QString> logged;
};

TEST_F(TelegramContactsRefresherTest, AsksEveryAccountWithItsLoginAndInstallsTheGhostsOnly) {
    auto refresher = make();
    wait(refresher.refresh());
    EXPECT_EQ(book, TelegramContactBook({{QStringLiteral("11"), {{kAnn, name("Ann", "Lee")}}},
                                         {QStringLiteral("22"), {{kBob, name("Bob")}}}}));
    EXPECT_EQ(refresher.counter(), 1);
    // A set, because the order of the requests is not part of this test; that each login is asked
    // once or more is.
    std::set<QString> logins;
    for (const auto& call : service.callsTo(QStringLiteral("contacts"))) {
        logins.insert(call.query.queryItemValue(QStringLiteral("login_id")));
        EXPECT_EQ(call.authorization, QByteArray("Bearer tok"));
    }
    EXPECT_EQ(logins, (std::set<QString>{QStringLiteral("11"), QStringLiteral("22")}));
}

TEST_F(TelegramContactsRefresherTest, AsksAgainOnlyWhenTheAccountsChangeOrTenMinutesPassed) {
    auto refresher = make();
    wait(refresher.refresh());
    ASSERT_EQ(asked(), 2u);
    // The steps build on each other through one refresher and one clock, so their order matters.
    // 0, 0 and 599.999 seconds stay short of the limit, and the next millisecond makes exactly
    // 600, which is enough.
    struct Step {
        const char* what;
        std::chrono::milliseconds advance;
        std::vector<QString> accounts;
        std::size_t asked;  // requests since the step began
        // The counter goes up with each refresh that really asks, not with each call. Accounts are
        // compared without order or repeats, so listing 11 twice changes nothing.
        int counter;
    } steps[] = {
        {"at once, same accounts", 0ms, {QStringLiteral("11"), QStringLiteral("22")}, 0, 1},
        {"same accounts in another order", 0ms, {QStringLiteral("22"), QStringLiteral("11"), QStringLiteral("11")}, 0, 1},
        {"just short of ten minutes", 600s - 1ms, {QStringLiteral("11"), QStringLiteral("22")}, 0, 1},
        {"ten minutes", 1ms, {QStringLiteral("11"), QStringLiteral("22")}, 2, 2},
        {"an account gone", 1s, {QStringLiteral("11")}, 1, 3},
        {"unchanged again", 1s, {QStringLiteral("11")}, 0, 3},
    };
    for (const auto& s : steps) {
        clock.advance(s.advance);
        accounts = s.accounts;
        const std::size_t before = asked();
        wait(refresher.refresh());
        EXPECT_EQ(asked() - before, s.asked) << s.what;
        EXPECT_EQ(refresher.counter(), s.counter) << s.what;
    }
    // Account 22 was the only one that knew Bob. Losing an account is unlike a failed request,
    // after which the old contacts stay.
    EXPECT_EQ(book, TelegramContactBook({{QStringLiteral("11"), {{kAnn, name("Ann", "Lee")}}}}))
        << "the gone account's contacts left the book";
}

TEST_F(TelegramContactsRefresherTest, AFailingAccountIsLoggedAndKeepsWhatItHad) {
    auto refresher = make();
    wait(refresher.refresh());
    const TelegramContactBook first = book;
    struct Case {
        const char* what;
        TelegramBridgeService::Fault fault;
        // One injected fault is used up by one request. The repeat after a cut connection would
        // therefore succeed with a single fault, and two are needed for the account to fail.
        int times = 1;  // a cut connection is sent once more
    } cases[] = {
        {"server error", {QStringLiteral("contacts"), 502, {{"errcode", "M_UNKNOWN"}}}},
        {"no route", {QStringLiteral("contacts"), 404, {{"errcode", "M_UNRECOGNIZED"}}}},
        {"an answer without the list", {QStringLiteral("contacts"), 200, {{"nothing", true}}}},
        {"not JSON", {QStringLiteral("contacts"), 200, json::object(), false, 0ms, QByteArray("<html>")}},
        {"a cut connection", {QStringLiteral("contacts"), 0, json::object(), true}, 2},
    };
    int counter = refresher.counter();
    for (const auto& c : cases) {
        // The other account gets a new name in the same round, which shows that its fresh answer
        // is installed although 11 failed.
        service.setContacts(QStringLiteral("22"), json::array({{{"user_id", kBob.toStdString()}, {"first_name", "B2"}}}));
        for (int i = 0; i < c.times; ++i) service.inject(c.fault);  // the first account asked (11) fails
        logged.clear();
        // Ten minutes have to pass, or the refresh would ask nobody and the injected fault would
        // stay for a later request.
        clock.advance(600s);
        EXPECT_NO_THROW(wait(refresher.refresh())) << c.what;
        // A round with one failing account still counts as a refresh, and its error ends up as one
        // log line instead of an exception.
        EXPECT_EQ(refresher.counter(), ++counter) << c.what;
        EXPECT_EQ(logged.size(), 1u) << c.what;
        EXPECT_EQ(book.nameOf(kAnn, QStringLiteral("11")), first.nameOf(kAnn, QStringLiteral("11"))) << c.what;
        EXPECT_EQ(book.nameOf(kBob, QStringLiteral("22")), name("B2")) << c.what;
        // A good round puts Bob's name back, so each case starts from the same book. It also
        // raises the counter, hence the second increment: from 1, five cases lead to 11.
        service.setContacts(QStringLiteral("22"), json::array({{{"user_id", kBob.toStdString()}, {"first_name", "Bob"}}}));
        clock.advance(600s);
        wait(refresher.refresh());
        ++counter;
    }
}

TEST(TelegramContactsOffTest, StartsOffAndStaysSetOnceSet) {
    TelegramContactsOff off;
    EXPECT_FALSE(off.value());
    // off() returns true on the second call as well, so its result does not tell whether this call
    // was the one that changed the value.
    EXPECT_TRUE(off.off());
    EXPECT_TRUE(off.value());
    EXPECT_TRUE(off.off());
    EXPECT_TRUE(off.value());
}

} // namespace tgcontacts_test
} // namespace tolm::test
