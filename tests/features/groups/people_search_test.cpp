// The people search over a fake chat service and a fake clock: the 300 ms
// pause, answers to older queries dropped, the contacts without a query,
// the excluded people and bridge ghosts never shown, the error note; and
// the pure rules under it: the highlighted match, the status line and the
// contacts list.

#include "features/contacts/people_search.h"

#include "data/providers.h"
#include "data/verified_people.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/provider_scope.h"
#include "widgets/texts/error_text.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <deque>

#include <gtest/gtest.h>

namespace tolm::test::people_search {

using namespace tolm::contacts;
using namespace std::chrono_literals;

QString q(const char* s) { return QString::fromUtf8(s); }
Person person(const char* id, const char* name, std::optional<QString> username = std::nullopt) {
    return Person{q(id), q(name), std::nullopt, std::move(username)};
}

// A span is a start and a length in the original text, not in its lower-cased copy. "lee" in "Anna
// Lee" gives 5 and 3, and "an" in "banana" gives 1 and 2 although it occurs again at 3. An empty
// query and a query without a match both give no span.
TEST(HighlightSpan, FindsTheFirstMatchInAnyCaseAndNeverInATextThatChangesLength) {
    struct Case {
        const char* text;
        const char* query;
        std::optional<std::pair<qsizetype, qsizetype>> span;
    };
    // In the last row "stan" begins at unit 1 of the text but at unit 2 once the first letter has
    // become two units. A start found in the lowered copy would mark the wrong letters, so no span
    // is expected although the letters are there.
    const Case cases[] = {
        {"Anna Lee", "", std::nullopt},
        {"Anna Lee", "lee", std::make_pair(qsizetype(5), qsizetype(3))},
        {"Anna Lee", "AN", std::make_pair(qsizetype(0), qsizetype(2))},
        {"Anna Lee", "bob", std::nullopt},
        {"banana", "an", std::make_pair(qsizetype(1), qsizetype(2))},
        // A capital I with a dot turns into two units when lower-cased.
        {"\xC4\xB0stanbul", "stan", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(highlightSpan(q(c.text), q(c.query)), c.span) << c.text << " / " << c.query;
}

// The first row uses the official bot's id on purpose: the given subtitle must win over the
// account rule, and the flag passed beside it must come back with the text. When no rule applies
// the line is an empty string, not a placeholder.
TEST(PersonStatusLine, TakesTheFirstRuleThatApplies) {
    const auto l10n = AppLocalizations::forLanguageTag(u"en");
    const auto ru = AppLocalizations::forLanguageTag(u"ru");
    ServiceAccountIds ids;
    ids.officialBot = q("@vantor=bot:hs");
    ids.agent = q("@vantor=agent:hs");
    // One identity serves three rows. The query 123 is part of 71234 and gives "ID 71234"; 999 is
    // not part of it and "an" is no number, so both fall back to "@ann".
    UserIdentity identity;
    identity.userId = q("@ann:hs");
    identity.id = 71234;
    identity.username = q("ann");
    struct Case {
        const char* what;
        Person who;
        StatusFacts facts;
        PersonStatus expected;
        bool russian = false;
    };
    const Case cases[] = {
        {"a given subtitle wins", person("@vantor=bot:hs", "Vantor"), {q("admin"), true, {}, {}, false},
         {q("admin"), true}},
        {"the official bot", person("@vantor=bot:hs", "Vantor"), {}, {q("service notifications"), false}},
        {"the agent", person("@vantor=agent:hs", "Agent"), {}, {q("AI agent"), false}},
        {"the agent in Russian", person("@vantor=agent:hs", "Agent"), {}, {q("ИИ-агент"), false}, true},
        {"a ghost", person("@telegram_1:hs", "Tg"), {std::nullopt, false, std::nullopt, {}, true},
         {q("last seen recently"), false}},
        {"digits inside the id", person("@ann:hs", "Ann"), {std::nullopt, false, identity, q("123"), false},
         {q("ID 71234"), false}},
        {"digits not in the id give the handle", person("@ann:hs", "Ann"),
         {std::nullopt, false, identity, q("999"), false}, {q("@ann"), false}},
        {"a query gives the handle", person("@ann:hs", "Ann"), {std::nullopt, false, identity, q("an"), false},
         {q("@ann"), false}},
        {"no identity, the person's own name", person("@bob:hs", "Bob", q("bob")), {}, {q("@bob"), false}},
        {"nothing known", person("@cy:hs", "Cy"), {}, {QString(), false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(personStatus(c.russian ? ru : l10n, ids, c.who, c.facts), c.expected) << c.what;
}

// zed comes from a chat and from the directory but is listed once. The second chat falls out by
// its network, the third for not being direct, the fourth by the ghost rule although its network
// is vantor. amy before Bob shows an order that ignores case, since by plain code units the
// capital B would come first.
TEST(OwnContacts, JoinsDirectChatsAndTheDirectoryOnceWithoutGhostsOrTheUser) {
    auto chat = [](const char* id, const char* partner, const char* title, bool direct, ChatNetwork network) {
        auto summary = std::make_shared<ChatSummary>();
        summary->id = q(id);
        summary->partnerId = q(partner);
        summary->title = q(title);
        summary->isDirect = direct;
        summary->network = network;
        return ChatSummaryPtr(summary);
    };
    const ChatRows chats{chat("!1", "@zed:hs", "zed", true, ChatNetwork::vantor),
                         chat("!2", "@tg:hs", "Telegram friend", true, ChatNetwork::telegram),
                         chat("!3", "@grp:hs", "A group", false, ChatNetwork::vantor),
                         chat("!4", "@telegram_9:hs", "Ghost", true, ChatNetwork::vantor)};
    const std::vector<Person> directory{person("@me:hs", "Me"), person("@zed:hs", "Zed again"),
                                        person("@amy:hs", "amy"), person("@Bob:hs", "Bob")};
    const auto ghost = [](const QString& id) { return id.startsWith(q("@telegram_")); };
    const std::vector<Person> got = ownContacts(chats, directory, q("@me:hs"), ghost);
    std::vector<QString> ids;
    for (const Person& p : got) ids.push_back(p.mxid);
    EXPECT_EQ(ids, (std::vector<QString>{q("@amy:hs"), q("@Bob:hs"), q("@zed:hs")}));
}

// A scripted chat list: answers holds the people for each query, fail makes every search throw,
// and hold parks searches on gates that a test opens in the order it likes. No test puts rows into
// chats, so the contacts shown by the widget come from the directory fake.
struct Finder : NotBuiltChatList {
    std::vector<QString> asked;
    std::map<QString, std::vector<Person>> answers;
    std::optional<ChatError> fail;
    bool hold = false;
    std::deque<Gate> held;
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>(chatRowKey);
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    QCoro::Task<std::vector<Person>> searchPeople(QString query) override {
        // Recorded before the gate, so a search that is still held already counts as asked.
        asked.push_back(query);
        if (hold) {
            Gate gate;
            // The stored copy is what the test opens to resume the search awaiting the local gate,
            // so held[n] belongs to the n-th held search.
            held.push_back(gate);
            co_await gate;
        }
        if (fail) throw ChatException(*fail);
        // Looked up after the gate, at the moment of answering. A query without an entry gives an
        // empty list, because operator[] creates one.
        std::vector<Person> answer = answers[query];
        co_return answer;
    }
};
struct People : NotBuiltDirectory {
    std::vector<Person> everyone;
    QCoro::Task<std::vector<Person>> everybody() override {
        std::vector<Person> copy = everyone;
        co_return copy;
    }
    QCoro::Task<std::map<QString, UserIdentity>> getIdentities(std::vector<QString>) override {
        co_return std::map<QString, UserIdentity>{};
    }
};
// Keeps plain pointers to the two fakes, which therefore have to outlive it.
struct Service : NotBuiltChatService {
    Service(Finder& f, People& p) {
        Answers a;
        a.chatList = &f;
        a.directory = &p;
        answerWith(a);
    }
};

class PeopleSearchTest : public ::testing::Test {
protected:
    // Fill people.everyone before calling this: the contacts are loaded while the widget starts
    // up, and the events processed at the end let that load finish, so shownIds() is ready on
    // return. Search answers can still be scripted later.
    PeopleSearch& make(PeopleSearchOptions options = {}) {
        ServiceAccountIds ids;
        ids.officialBot = q("@vantor=bot:hs");
        ids.agent = q("@vantor=agent:hs");
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            serviceAccountsProvider.overrideWithValue(ids)});
        search = new PeopleSearch(peopleSearchUses(scope->container()), std::move(options));
        scope->setChild(search);
        scope->resize(390, 700);
        scope->show();
        QCoreApplication::processEvents();
        return *search;
    }
    std::vector<QString> shownIds() const {
        std::vector<QString> ids;
        for (const PersonTileRow& row : search->tiles()->rows()) ids.push_back(row.person.mxid);
        return ids;
    }
    // The order of these members matters. The service is built from the two fakes above it, and
    // since members are destroyed in reverse, the scope with its widget goes first while the
    // clock, the service and the fakes still stand.
    Finder finder;
    People people;
    std::shared_ptr<Service> service = std::make_shared<Service>(finder, people);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    PeopleSearch* search = nullptr;
};

// The second text restarts the pause. It is typed at 200 ms, so at 499 ms nothing may have been
// asked; a timer left over from "an" would have fired at 300 ms. The single search goes out at 500
// ms.
TEST_F(PeopleSearchTest, TypingWithinThePauseSendsOneSearchForTheLatestText) {
    finder.answers[q("ann")] = {person("@ann:hs", "Ann")};
    auto& s = make();
    s.setQuery(q("an"));
    clock->advance(200ms);
    s.setQuery(q("ann"));
    clock->advance(299ms);
    EXPECT_TRUE(finder.asked.empty());
    EXPECT_TRUE(s.tiles()->spinner()) << "the pause shows the spinner";
    clock->advance(1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(finder.asked, std::vector<QString>{q("ann")});
    EXPECT_EQ(shownIds(), std::vector<QString>{q("@ann:hs")});
    EXPECT_EQ(s.tiles()->query(), q("ann"));
    EXPECT_FALSE(s.tiles()->spinner());
}

TEST_F(PeopleSearchTest, ClearingOrBlanksShowTheContactsAtOnceWithoutASearch) {
    people.everyone = {person("@bea:hs", "Bea"), person("@al:hs", "Al")};
    auto& s = make();
    EXPECT_EQ(shownIds(), (std::vector<QString>{q("@al:hs"), q("@bea:hs")}));
    s.setQuery(q("x"));
    s.setQuery(QString());
    // One second is well past the 300 ms pause, so a search for "x" that was still pending would
    // show up in asked.
    clock->advance(1s);
    EXPECT_TRUE(finder.asked.empty());
    EXPECT_EQ(shownIds().size(), 2u);
    s.setQuery(q("   "));
    clock->advance(1s);
    EXPECT_TRUE(finder.asked.empty());
    EXPECT_EQ(s.query(), QString());
    EXPECT_EQ(shownIds().size(), 2u);
}

// "a" is sent at 300 ms and "ab" at 600 ms, and both wait on their gates. Opening the newer one
// first and the older one last would leave Old on the screen if the late answer were not dropped.
TEST_F(PeopleSearchTest, AnAnswerToAnOlderQueryIsDropped) {
    finder.answers[q("a")] = {person("@old:hs", "Old")};
    finder.answers[q("ab")] = {person("@new:hs", "New")};
    finder.hold = true;
    auto& s = make();
    s.setQuery(q("a"));
    clock->advance(300ms);
    s.setQuery(q("ab"));
    clock->advance(300ms);
    // Stops the test before it indexes gates that do not exist, and shows that a search in flight
    // does not hold back the next one.
    ASSERT_EQ(finder.held.size(), 2u);
    finder.held[1].open();
    QCoreApplication::processEvents();
    finder.held[0].open();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownIds(), std::vector<QString>{q("@new:hs")});
}

TEST_F(PeopleSearchTest, AFailedSearchShowsItsNoteUntilTheQueryChanges) {
    finder.fail = ChatError::network;
    auto& s = make();
    s.setQuery(q("zz"));
    clock->advance(300ms);
    QCoreApplication::processEvents();
    ASSERT_TRUE(s.error().has_value());
    EXPECT_EQ(s.tiles()->note(), chatErrorText(AppLocalizations::of(&s), ChatError::network));
    // The clock is not moved after this, so the error and its note have to go with the typing
    // itself, not with the next answer.
    s.setQuery(q("zzz"));
    EXPECT_FALSE(s.error().has_value());
    EXPECT_FALSE(s.tiles()->note().has_value());
}

// The exclusion applies to both sources. With both contacts excluded the list is empty and shows
// the typing hint; of the four people found for "a", two are excluded and one is a ghost, which
// leaves Amy. A search whose only hit is excluded reads as "No one found", not as the hint.
TEST_F(PeopleSearchTest, ExcludedPeopleAndGhostsAreNeverShown) {
    people.everyone = {person("@al:hs", "Al"), person("@vantor=bot:hs", "Vantor")};
    finder.answers[q("a")] = {person("@al:hs", "Al"), person("@telegram=_5:hs", "Alan"),
                              person("@vantor=bot:hs", "Vantor"), person("@amy:hs", "Amy")};
    PeopleSearchOptions options;
    options.excluded = {q("@vantor=bot:hs"), q("@al:hs")};
    auto& s = make(options);
    EXPECT_TRUE(shownIds().empty());
    EXPECT_EQ(s.tiles()->note(), q("Type a name, @username or ID"));
    s.setQuery(q("a"));
    clock->advance(300ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownIds(), std::vector<QString>{q("@amy:hs")});
    finder.answers[q("al")] = {person("@al:hs", "Al")};
    s.setQuery(q("al"));
    clock->advance(300ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownIds().empty());
    EXPECT_EQ(s.tiles()->note(), q("No one found"));
}

TEST_F(PeopleSearchTest, ATapPicksAndSelectedPeopleWearTheMark) {
    people.everyone = {person("@al:hs", "Al"), person("@bea:hs", "Bea")};
    std::vector<QString> picked;
    PeopleSearchOptions options;
    options.onPick = [&picked](const Person& p) { picked.push_back(p.mxid); };
    auto& s = make(options);
    s.setSelected({q("@bea:hs")});
    ASSERT_EQ(s.tiles()->rows().size(), 2u);
    EXPECT_FALSE(s.tiles()->rows()[0].picked);
    EXPECT_TRUE(s.tiles()->rows()[1].picked);
    // The row's rectangle is used as viewport coordinates, so the click must go to the viewport.
    // Bea already wears the mark, and her tap is still reported through onPick.
    QTest::mouseClick(s.tiles()->viewport(), Qt::LeftButton, {}, s.tiles()->rowRect(1).center().toPoint());
    EXPECT_EQ(picked, std::vector<QString>{q("@bea:hs")});
}

} // namespace tolm::test::people_search
