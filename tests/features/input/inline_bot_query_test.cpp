// Inline bot queries: which composer texts are queries, one request for a
// burst of typing (the pause on the fake clock), answers overtaken by newer
// text dropped while their placeholders are still learned, paging, the
// failure table and what the signed-in session remembers across chats, and
// the gate that lets two thumbnail downloads run at a time.

#include "features/input/inline_bot_query.h"

#include "data/chat_exception.h"
#include "data/providers.h"
#include "support/not_built.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <deque>
#include <memory>
#include <stdexcept>

namespace tolm::inline_query_cases {
namespace {

using namespace std::chrono_literals;

// The title is derived from the id, so "a" gives "Title a". The tests tell results apart by id
// alone.
InlineResult result(const QString& id) {
    InlineResult r;
    r.id = id;
    r.type = QStringLiteral("article");
    r.title = QStringLiteral("Title ") + id;
    return r;
}

// Leaving out next means there is no further page. The results keep the order of the ids.
InlineResults answer(const QString& queryId, std::vector<QString> ids, std::optional<QString> next = std::nullopt) {
    InlineResults a;
    a.queryId = queryId;
    a.nextOffset = std::move(next);
    for (const QString& id : ids) a.results.push_back(result(id));
    return a;
}

// The bridge as the controller asks it: every call waits until the test
// answers it (or answers at once when one was queued).
struct Bridge {
    // One request with its arguments and its reply. It is settled by one call of give or fail, and
    // both store the outcome before opening the gate, because opening resumes the waiting
    // coroutine straight away and it reads the outcome then.
    struct Call {
        QString bot, query;
        std::optional<QString> offset;
        test::Gate gate;
        std::optional<InlineResults> answer;
        std::exception_ptr error;
        void give(InlineResults a) {
            answer = std::move(a);
            gate.open();
        }
        void fail(ChatError kind) {
            error = std::make_exception_ptr(ChatException(kind));
            gate.open();
        }
    };
    // Holds all requests in the order they were asked, including those answered from the queue, so
    // an index stays valid for the whole test and the size counts what was asked.
    std::vector<std::shared_ptr<Call>> calls;
    std::deque<InlineResults> ready;  // answered at once, in order

    // Takes the shared pointer by value so that the call outlives the wait, whatever happens to
    // the list. The error is looked at first because fail leaves the answer empty, and reading an
    // empty answer would be undefined.
    static QCoro::Task<InlineResults> wait(std::shared_ptr<Call> call) {
        co_await call->gate;
        if (call->error) std::rethrow_exception(call->error);
        InlineResults out = *call->answer;
        co_return out;
    }
    QCoro::Task<InlineResults> ask(QString bot, QString query, std::optional<QString> offset) {
        auto call = std::make_shared<Call>();
        call->bot = bot;
        call->query = query;
        call->offset = offset;
        calls.push_back(call);
        // A queued answer opens the gate before the wait begins, so the wait goes straight through
        // and the controller has its answer by the time the clock's advance returns. With an empty
        // queue the test must settle the call itself through calls.
        if (!ready.empty()) {
            call->give(ready.front());
            ready.pop_front();
        }
        return wait(call);
    }
};

// The controller is declared last and so destroyed first, while the bridge, the name sets and the
// counter that its callbacks use still exist. Those callbacks capture this, so a Rig must stay
// where it was built.
struct Rig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<InlineBotSession> session = std::make_shared<InlineBotSession>();
    Bridge bridge;
    std::set<QString> known;
    std::set<QString> members;  // names the not-inline test answers true for
    int told = 0;
    std::unique_ptr<InlineBotController> controller;

    Rig() { controller = make(session); }
    // Builds a controller for one chat. Controllers made by the same Rig share its bridge, clock
    // and counter, and the session passed in decides whether they also share what was learned
    // about bots.
    std::unique_ptr<InlineBotController> make(std::shared_ptr<InlineBotSession> shared) {
        InlineBotController::Uses uses;
        uses.query = [this](QString b, QString q, std::optional<QString> o) {
            return bridge.ask(std::move(b), std::move(q), std::move(o));
        };
        // Copies the set when asked, so a test can change known halfway through and the controller
        // sees the change.
        uses.knownBots = [this] { return known; };
        uses.session = std::move(shared);
        // An exact, case-sensitive lookup. The names in members are lower case, so a match for
        // "@Ann" needs the controller to pass the name in lower case.
        uses.notInline = [this](const QString& name) { return members.count(name) > 0; };
        uses.clock = clock;
        auto made = std::make_unique<InlineBotController>(std::move(uses));
        made->onChanged = [this] { ++told; };
        return made;
    }
    // Types the text and lets the pause run out.
    void typed(const QString& text) {
        controller->onText(text);
        // Advancing by exactly the pause is enough, since the timer fires when its deadline is
        // reached and not only after it.
        clock->advance(InlineBotController::kPause);
    }
};

TEST(TypedInlineQuery, AnAtANameOfThreeOrMoreAndASpace) {
    struct Case {
        const char* text;
        std::optional<InlineBotQuery> query;
    };
    // The first space ends the name and all that follows is the query, untrimmed: "@PicBot  two
    // spaces " gives " two  spaces ", with the second space kept. Names run from 3 to 32
    // characters. The alphabet, an underscore and five digits make 26 + 1 + 5 = 32 and pass, while
    // a sixth digit makes 33 and fails.
    const Case cases[] = {
        {"@pic cats", InlineBotQuery{QStringLiteral("pic"), QStringLiteral("cats")}},
        {"@pic ", InlineBotQuery{QStringLiteral("pic"), QString()}},
        {"@PicBot  two  spaces ", InlineBotQuery{QStringLiteral("PicBot"), QStringLiteral(" two  spaces ")}},
        {"@pic", std::nullopt},                    // no space yet
        {"@ab cats", std::nullopt},                // a name of two
        {"@pic-bot cats", std::nullopt},           // a hyphen
        {" @pic cats", std::nullopt},              // not at the start
        {"pic cats", std::nullopt},
        {"@pic\tcats ok", std::nullopt},           // the first space ends a name holding a tab
        {"@abcdefghijklmnopqrstuvwxyz_123456 q", std::nullopt},  // 33 characters
        {"@abcdefghijklmnopqrstuvwxyz_12345 q",
         InlineBotQuery{QStringLiteral("abcdefghijklmnopqrstuvwxyz_12345"), QStringLiteral("q")}},
        {"@пик cats", std::nullopt},               // letters beyond ASCII
    };
    // The table is UTF-8, and the Cyrillic name has to arrive as real letters for its case to test
    // anything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(typedInlineQuery(QString::fromUtf8(c.text)), c.query);
    }
}

TEST(InlineBotController, ABurstOfTypingAsksOnceWithTheTextAtThePause) {
    Rig rig;
    rig.controller->onText(QStringLiteral("@pic c"));
    // By the check below 300 + 399 + 399 = 1098 ms have gone by since the first text, but only 399
    // ms since the last. The next millisecond completes the 400 ms pause, and only the last text
    // is asked.
    rig.clock->advance(300ms);
    rig.controller->onText(QStringLiteral("@pic ca"));
    rig.clock->advance(399ms);
    rig.controller->onText(QStringLiteral("@pic cat"));
    rig.clock->advance(399ms);
    EXPECT_TRUE(rig.bridge.calls.empty()) << "every change restarts the pause";
    rig.clock->advance(1ms);
    ASSERT_EQ(rig.bridge.calls.size(), 1u);
    EXPECT_EQ(rig.bridge.calls[0]->bot, QStringLiteral("pic"));
    EXPECT_EQ(rig.bridge.calls[0]->query, QStringLiteral("cat"));
    EXPECT_EQ(rig.bridge.calls[0]->offset, std::nullopt);

    // Giving the answer resumes the controller within this call, so the panel can be checked on
    // the next line without running an event loop.
    rig.bridge.calls[0]->give(answer(QStringLiteral("q1"), {QStringLiteral("a"), QStringLiteral("b")},
                                     QStringLiteral("n1")));
    EXPECT_TRUE(rig.controller->shows());
    ASSERT_EQ(rig.controller->entries().size(), 2u);
    const InlineEntry& first = rig.controller->entries()[0];
    EXPECT_EQ(first.queryId, QStringLiteral("q1"));
    EXPECT_EQ(first.bot, QStringLiteral("pic"));
    EXPECT_EQ(first.query, QStringLiteral("cat"));
    // An entry keeps the offset its own page was asked with, which is none for the first page. The
    // offset of the following page is held by the controller instead.
    EXPECT_EQ(first.offset, std::nullopt);
    EXPECT_EQ(rig.controller->nextOffset(), QStringLiteral("n1"));

    rig.typed(QStringLiteral("@pic cat"));
    EXPECT_EQ(rig.bridge.calls.size(), 1u) << "the same text asks nothing";
}

TEST(InlineBotController, AnOvertakenAnswerIsDroppedButItsPlaceholderLearned) {
    Rig rig;
    rig.typed(QStringLiteral("@pic old"));
    rig.typed(QStringLiteral("@pic new"));
    ASSERT_EQ(rig.bridge.calls.size(), 2u);
    // The newer request is answered first, so the older answer arrives when there are already
    // results it could wrongly replace.
    rig.bridge.calls[1]->give(answer(QStringLiteral("q2"), {QStringLiteral("new")}));
    InlineResults late = answer(QStringLiteral("q1"), {QStringLiteral("old")});
    late.placeholder = QStringLiteral("Search pictures");
    rig.bridge.calls[0]->give(late);
    ASSERT_EQ(rig.controller->entries().size(), 1u);
    EXPECT_EQ(rig.controller->entries()[0].result.id, QStringLiteral("new"));
    // Placeholders belong to the bot and not to one query, so even an answer too late to show has
    // something to teach.
    EXPECT_EQ(rig.session->placeholders().at(QStringLiteral("pic")), QStringLiteral("Search pictures"));
}

TEST(InlineBotController, AnotherCaseOfTheNameResetsAndAsksAgain) {
    Rig rig;
    rig.bridge.ready.push_back(answer(QStringLiteral("q1"), {QStringLiteral("a")}));
    rig.typed(QStringLiteral("@pic cat"));
    ASSERT_TRUE(rig.controller->shows());
    // Checked before the clock moves, so the clearing must happen in onText itself and not when
    // the pause ends. Only one answer was queued, so the second request stays open.
    rig.controller->onText(QStringLiteral("@Pic cat"));
    EXPECT_FALSE(rig.controller->shows()) << "the old bot's results go at once";
    rig.clock->advance(InlineBotController::kPause);
    ASSERT_EQ(rig.bridge.calls.size(), 2u);
    // The bot is asked by the name as typed. A change of case counts as another bot here, although
    // the session's memory of names that are not inline ignores case.
    EXPECT_EQ(rig.bridge.calls[1]->bot, QStringLiteral("Pic"));
}

TEST(InlineBotController, TextThatIsNoQueryClearsAndDropsTheWait) {
    Rig rig;
    rig.bridge.ready.push_back(answer(QStringLiteral("q1"), {QStringLiteral("a")}));
    rig.typed(QStringLiteral("@pic cat"));
    ASSERT_TRUE(rig.controller->shows());
    // The first answer has already raised the counter, so the test compares with this value and
    // not with zero.
    const int toldBefore = rig.told;
    rig.controller->onText(QStringLiteral("@pi"));
    EXPECT_FALSE(rig.controller->shows());
    EXPECT_EQ(rig.controller->bot(), std::nullopt);
    EXPECT_GT(rig.told, toldBefore);
    // This starts a pause that the next text must cancel. The clock then runs for a full second,
    // well past the 400 ms, so a timer left behind would show up as a second call.
    rig.controller->onText(QStringLiteral("@pic dog"));
    rig.controller->onText(QStringLiteral("hello"));
    rig.clock->advance(1s);
    EXPECT_EQ(rig.bridge.calls.size(), 1u) << "the waiting query went with the text";
}

TEST(InlineBotController, NamesSurelyNoBotsAreAskedOnlyWhenKnownAsBots) {
    Rig rig;
    // "ann" is stored in lower case but typed as "@Ann", so the name is silenced only if case is
    // ignored.
    rig.members = {QStringLiteral("gif"), QStringLiteral("ann")};
    rig.typed(QStringLiteral("@gif cats"));
    rig.typed(QStringLiteral("@Ann hello"));
    EXPECT_TRUE(rig.bridge.calls.empty());
    // Being known as a bot outweighs the test for names that are not inline: "gif" is still in
    // members, yet now it is asked.
    rig.known = {QStringLiteral("gif")};
    rig.typed(QStringLiteral("@gif cats"));
    ASSERT_EQ(rig.bridge.calls.size(), 1u);
    EXPECT_EQ(rig.bridge.calls[0]->bot, QStringLiteral("gif"));
}

TEST(InlineBotController, FailuresOfTheFirstPageByKind) {
    // The three flags are the expected effects of a failure. A bad name is remembered for that
    // name, a missing route for the whole session, and other failures are not remembered, so the
    // query stays current.
    struct Case {
        ChatError kind;
        bool notInline;   // the name is not asked again
        bool noRoute;     // nothing is asked again
        bool keepsQuery;  // the bot and query stay current
    };
    const Case cases[] = {
        {ChatError::telegramNotABot, true, false, false},
        {ChatError::botNotInline, true, false, false},
        {ChatError::telegramNoRoute, false, true, false},
        {ChatError::inlineGone, false, false, true},
        {ChatError::unknown, false, false, true},
        {ChatError::network, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Rig rig;
        // A first answer is queued so that the panel has something to hide when the second request
        // fails.
        rig.bridge.ready.push_back(answer(QStringLiteral("q0"), {QStringLiteral("a")}));
        rig.typed(QStringLiteral("@pic cat"));
        rig.typed(QStringLiteral("@pic cats"));
        ASSERT_EQ(rig.bridge.calls.size(), 2u);
        rig.bridge.calls[1]->fail(c.kind);
        EXPECT_FALSE(rig.controller->shows()) << "the panel hides";
        EXPECT_EQ(rig.controller->bot().has_value(), c.keepsQuery);
        EXPECT_EQ(rig.session->notInline(QStringLiteral("pic")), c.notInline);
        EXPECT_EQ(rig.session->noRoute(), c.noRoute);

        rig.typed(QStringLiteral("@pic cats"));
        EXPECT_EQ(rig.bridge.calls.size(), 2u) << "the same text asks nothing";
        // Another case of the same name, so a remembered refusal must be found without regard to
        // case.
        rig.typed(QStringLiteral("@PIC dogs"));
        // Two requests were made before this point. A name that is not inline or a missing route
        // keeps the count at 2, and any other failure lets this text through as the third.
        EXPECT_EQ(rig.bridge.calls.size(), c.notInline || c.noRoute ? 2u : 3u);
        rig.typed(QStringLiteral("@other dogs"));
        // Another bot is unaffected by a refusal of "pic", so that case goes from 2 to 3. The
        // plain failures go from 3 to 4, and a missing route stays at 2.
        EXPECT_EQ(rig.bridge.calls.size(), c.noRoute ? 2u : (c.notInline ? 3u : 4u));
    }
}

TEST(InlineBotController, AMissingRouteSilencesEveryChatOfTheSession) {
    Rig rig;
    // A second controller on the same session, as another open chat would have. It has typed
    // nothing itself, so its silence can only come from the session.
    auto otherChat = rig.make(rig.session);
    rig.typed(QStringLiteral("@pic cat"));
    rig.bridge.calls[0]->fail(ChatError::telegramNoRoute);
    // A bot not asked before, so what stops the request is the missing route and not a remembered
    // name.
    otherChat->onText(QStringLiteral("@vid cat"));
    rig.clock->advance(1s);
    EXPECT_EQ(rig.bridge.calls.size(), 1u);
    // A new sign-in brings a fresh session.
    auto signedInAgain = rig.make(std::make_shared<InlineBotSession>());
    signedInAgain->onText(QStringLiteral("@vid cat"));
    rig.clock->advance(1s);
    EXPECT_EQ(rig.bridge.calls.size(), 2u);
}

TEST(InlineBotController, AFailureOfAnOvertakenQueryLeavesTheNewOneShowing) {
    Rig rig;
    rig.typed(QStringLiteral("@pic old"));
    rig.typed(QStringLiteral("@pic new"));
    rig.bridge.calls[1]->give(answer(QStringLiteral("q2"), {QStringLiteral("a")}));
    // An old failure must be checked against the current query just like an old answer. Otherwise
    // it would hide the panel that the newer text has filled.
    rig.bridge.calls[0]->fail(ChatError::network);
    EXPECT_TRUE(rig.controller->shows());
    EXPECT_EQ(rig.controller->query(), QStringLiteral("new"));
}

TEST(InlineBotController, PagesAppendInOrderOneAtATime) {
    Rig rig;
    // Only the first page is queued. The second request therefore stays open, and the second
    // loadMore arrives while it is still running.
    rig.bridge.ready.push_back(answer(QStringLiteral("q1"), {QStringLiteral("a"), QStringLiteral("b")},
                                      QStringLiteral("p2")));
    rig.typed(QStringLiteral("@pic cat"));
    rig.controller->loadMore();
    rig.controller->loadMore();
    ASSERT_EQ(rig.bridge.calls.size(), 2u) << "one further page at a time";
    EXPECT_TRUE(rig.controller->loadingMore());
    EXPECT_EQ(rig.bridge.calls[1]->offset, QStringLiteral("p2"));
    EXPECT_EQ(rig.bridge.calls[1]->query, QStringLiteral("cat"));
    rig.bridge.calls[1]->give(answer(QStringLiteral("q2"), {QStringLiteral("c")}, QStringLiteral("p3")));
    ASSERT_EQ(rig.controller->entries().size(), 3u);
    const InlineEntry& third = rig.controller->entries()[2];
    EXPECT_EQ(third.queryId, QStringLiteral("q2"));
    // The third entry came from the page asked with "p2", so it carries "p2" even though the
    // controller has moved on to "p3".
    EXPECT_EQ(third.offset, QStringLiteral("p2"));
    EXPECT_EQ(rig.controller->nextOffset(), QStringLiteral("p3"));
    EXPECT_FALSE(rig.controller->loadingMore());

    // A page that names its own offset as the next one ends paging.
    rig.bridge.ready.push_back(answer(QStringLiteral("q3"), {QStringLiteral("d")}, QStringLiteral("p3")));
    // This page is asked with "p3" and names "p3" as the next one. Following it would fetch the
    // same page for ever, so its result is still added but the next offset is cleared.
    rig.controller->loadMore();
    EXPECT_EQ(rig.controller->entries().size(), 4u);
    EXPECT_EQ(rig.controller->nextOffset(), std::nullopt);
    // With no next offset this asks nothing, and the count stays at the first page and two further
    // ones.
    rig.controller->loadMore();
    EXPECT_EQ(rig.bridge.calls.size(), 3u);
}

TEST(InlineBotController, LaterPagesKeepTheFirstPagesLook) {
    Rig rig;
    InlineResults first = answer(QStringLiteral("q1"), {QStringLiteral("a")}, QStringLiteral("p2"));
    first.gallery = true;
    first.switchRow = InlineSwitchRow{QStringLiteral("Open the bot"), QStringLiteral("go")};
    rig.bridge.ready.push_back(first);
    InlineResults second = answer(QStringLiteral("q2"), {QStringLiteral("b")});
    // The second page brings its own switch row and does not set gallery, so the checks below
    // would notice if a later page overwrote either.
    second.switchRow = InlineSwitchRow{QStringLiteral("Other"), QString()};
    rig.bridge.ready.push_back(second);
    rig.typed(QStringLiteral("@pic cat"));
    rig.controller->loadMore();
    EXPECT_TRUE(rig.controller->gallery());
    EXPECT_EQ(rig.controller->switchRow()->text, QStringLiteral("Open the bot"));
    EXPECT_EQ(rig.controller->nextOffset(), std::nullopt);
}

TEST(InlineBotController, AFailedPageEndsPagingAndKeepsWhatShows) {
    Rig rig;
    rig.bridge.ready.push_back(answer(QStringLiteral("q1"), {QStringLiteral("a")}, QStringLiteral("p2")));
    rig.typed(QStringLiteral("@pic cat"));
    rig.controller->loadMore();
    // Unlike a failed first page, this must not hide the panel. Dropping the next offset stops
    // further scrolling from asking again, and the loading flag has to be cleared as well.
    rig.bridge.calls[1]->fail(ChatError::network);
    EXPECT_EQ(rig.controller->entries().size(), 1u);
    EXPECT_EQ(rig.controller->nextOffset(), std::nullopt);
    EXPECT_FALSE(rig.controller->loadingMore());
}

TEST(InlineBotController, APageOfAnOldQueryIsDropped) {
    Rig rig;
    rig.bridge.ready.push_back(answer(QStringLiteral("q1"), {QStringLiteral("a")}, QStringLiteral("p2")));
    rig.typed(QStringLiteral("@pic cat"));
    rig.controller->loadMore();
    // Queued only after loadMore, so the page request stays open as calls[1] and this answer goes
    // to the new text, which becomes calls[2].
    rig.bridge.ready.push_back(answer(QStringLiteral("q3"), {QStringLiteral("x")}));
    rig.typed(QStringLiteral("@pic dog"));
    // The page now belongs to a query that is gone. Appending it would put a result for "cat"
    // among those for "dog".
    rig.bridge.calls[1]->give(answer(QStringLiteral("q2"), {QStringLiteral("b")}));
    ASSERT_EQ(rig.controller->entries().size(), 1u);
    EXPECT_EQ(rig.controller->entries()[0].result.id, QStringLiteral("x"));
}

TEST(InlineBotController, AnswersAfterTheControllerWentOnlyTeachPlaceholders) {
    Rig rig;
    rig.typed(QStringLiteral("@pic cat"));
    // Destroys the controller while its request is still waiting. What runs after the answer may
    // touch only the session, which the Rig keeps alive, and not the controller.
    rig.controller.reset();
    InlineResults late = answer(QStringLiteral("q1"), {QStringLiteral("a")});
    late.placeholder = QStringLiteral("Pictures");
    rig.bridge.calls[0]->give(late);
    // The counter has stood at zero since the start, so sending a request that has no answer yet
    // reports no change either.
    EXPECT_EQ(rig.told, 0);
    EXPECT_EQ(rig.session->placeholders().at(QStringLiteral("pic")), QStringLiteral("Pictures"));
}

TEST(InlineBotController, AgainFindsTheSameResultInAFreshAnswer) {
    Rig rig;
    rig.bridge.ready.push_back(answer(QStringLiteral("q1"), {QStringLiteral("a")}, QStringLiteral("p2")));
    rig.bridge.ready.push_back(answer(QStringLiteral("q2"), {QStringLiteral("b")}));
    rig.typed(QStringLiteral("@pic cat"));
    rig.controller->loadMore();
    // Taken as a copy, so it stays valid whatever happens to the controller's list. It is "b" from
    // the page asked with "p2", under query id "q2".
    const InlineEntry paged = rig.controller->entries()[1];

    // "b" now stands second, behind "z", so it has to be found by its id and not by its position.
    // The entry returned carries the new query id "q9" in place of "q2".
    rig.bridge.ready.push_back(answer(QStringLiteral("q9"), {QStringLiteral("z"), QStringLiteral("b")}));
    const std::optional<InlineEntry> fresh = test::run(rig.controller->again(paged));
    EXPECT_EQ(rig.bridge.calls.back()->offset, QStringLiteral("p2")) << "the entry's own page";
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->queryId, QStringLiteral("q9"));
    EXPECT_EQ(fresh->result.id, QStringLiteral("b"));
    EXPECT_EQ(fresh->offset, QStringLiteral("p2"));

    // The result is gone from this answer. An empty return tells the caller so, rather than
    // handing back the old entry or another result.
    rig.bridge.ready.push_back(answer(QStringLiteral("q10"), {QStringLiteral("z")}));
    EXPECT_EQ(test::run(rig.controller->again(paged)), std::nullopt);
}

TEST(InlinePlaceholderOf, TheStoredBotDecidesElseTheLearnedHint) {
    // The list may hold empty entries, which must be skipped. PlainBot has a hint of its own but
    // no inline mode, so that hint must not be used.
    const std::vector<std::optional<StoredInlineBot>> stored = {
        std::nullopt,
        StoredInlineBot{QStringLiteral("PlainBot"), false, QStringLiteral("not inline")},
        StoredInlineBot{QStringLiteral("PicBot"), true, QStringLiteral("Search pictures")},
        StoredInlineBot{QStringLiteral("quiet"), true, std::nullopt},
    };
    // The keys are in lower case, so "@PlainBot " finds its hint under "plainbot". Stored names
    // are compared without regard to case as well, which is how "@picbot " finds PicBot.
    const std::map<QString, QString> learned = {{QStringLiteral("quiet"), QStringLiteral("Learned")},
                                                {QStringLiteral("plainbot"), QStringLiteral("Plain learned")},
                                                {QStringLiteral("vid"), QStringLiteral("Videos")}};
    struct Case {
        const char* text;
        std::optional<QString> hint;
    };
    // A hint shows only when a space follows the name and nothing follows the space. "@quiet " has
    // a stored inline bot without a hint, so it falls through to the learned one.
    const Case cases[] = {
        {"@picbot ", QStringLiteral("Search pictures")},
        {"@picbot c", std::nullopt},  // a query typed: the hint goes
        {"@picbot", std::nullopt},
        {"@quiet ", QStringLiteral("Learned")},
        {"@PlainBot ", QStringLiteral("Plain learned")},  // a stored bot without inline mode
        {"@vid ", QStringLiteral("Videos")},
        {"@nobody ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(inlinePlaceholderOf(stored, QString::fromUtf8(c.text), learned), c.hint);
    }
}

TEST(InlineBotSession, EachNewPlaceholderIsANewMapForTheListeners) {
    InlineBotSession session;
    int heard = 0;
    // Listening delivers the current map at once, so the count starts at 1. The first "A" makes it
    // 2, the repeated "A" leaves it there, and "B" makes it 3.
    Subscription sub = session.placeholdersFeed().listen([&heard](const std::map<QString, QString>&) { ++heard; });
    EXPECT_EQ(heard, 1) << "the current map first";
    session.learnPlaceholder(QStringLiteral("pic"), QStringLiteral("A"));
    session.learnPlaceholder(QStringLiteral("pic"), QStringLiteral("A"));
    EXPECT_EQ(heard, 2) << "the same text is no change";
    session.learnPlaceholder(QStringLiteral("pic"), QStringLiteral("B"));
    EXPECT_EQ(heard, 3);
}

// The gate's tasks: each waits for the test to end it.
struct Held {
    test::Gate gate;
    bool started = false;
    bool fails = false;
};
// started is set before the first wait, so it tells whether the limiter has called the task at
// all, and not whether the task is done. The shared pointer is held by value so that the gate
// outlives the wait.
QCoro::Task<int> heldTask(std::shared_ptr<Held> held, int value) {
    held->started = true;
    co_await held->gate;
    if (held->fails) throw std::runtime_error("broken");
    co_return value;
}
// Writes down results in the order the tasks end. A failure becomes -1, which no task here
// returns. The vector is taken by reference, so it must outlive the task; the tests declare it
// before the list of running tasks for that reason.
QCoro::Task<void> collect(QCoro::Task<int> task, std::vector<int>& into) {
    try {
        into.push_back(co_await std::move(task));
    } catch (const std::runtime_error&) {
        into.push_back(-1);
    }
}

TEST(Limited, AThirdTaskStartsOnlyWhenOneOfTwoEndsAndTheWaitingGoInOrder) {
    Limited gate(2);
    std::vector<std::shared_ptr<Held>> held;
    std::vector<int> results;
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < 4; ++i) {
        auto h = std::make_shared<Held>();
        held.push_back(h);
        // Captures by value, because the third and fourth tasks are started long after this pass
        // of the loop, when i and h no longer exist.
        std::function<QCoro::Task<int>()> task = [h, i] { return heldTask(h, i); };
        running.push_back(collect(gate.run<int>(std::move(task)), results));
    }
    EXPECT_TRUE(held[0]->started);
    EXPECT_TRUE(held[1]->started);
    EXPECT_FALSE(held[2]->started);
    EXPECT_EQ(gate.running(), 2);
    EXPECT_EQ(gate.waiting(), 2u);

    // Must be set before the gate opens, since the task reads it as soon as it resumes, within
    // that call.
    held[1]->fails = true;
    held[1]->gate.open();
    EXPECT_TRUE(held[2]->started) << "a failure frees its place too";
    EXPECT_FALSE(held[3]->started);
    held[2]->gate.open();
    EXPECT_TRUE(held[3]->started);
    held[0]->gate.open();
    held[3]->gate.open();
    // Task 1 fails first and gives -1. Its place goes to task 2, whose end lets task 3 start. Then
    // 0 and 3 are opened in that order, so the values are -1, 2, 0, 3.
    EXPECT_EQ(results, (std::vector<int>{-1, 2, 0, 3}));
    EXPECT_EQ(gate.running(), 0);
    EXPECT_EQ(gate.waiting(), 0u);
}

TEST(Limited, TheProgramsThumbnailGateLetsTwoRun) {
    Limited& gate = inlineThumbGate();
    // The same object on each call. Were it a new gate for each caller, two downloads could run
    // per caller instead of two in all.
    EXPECT_EQ(&gate, &inlineThumbGate());
    std::vector<std::shared_ptr<Held>> held;
    std::vector<int> results;
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < 3; ++i) {
        auto h = std::make_shared<Held>();
        held.push_back(h);
        std::function<QCoro::Task<int>()> task = [h, i] { return heldTask(h, i); };
        running.push_back(collect(gate.run<int>(std::move(task)), results));
    }
    EXPECT_FALSE(held[2]->started);
    // Opening the first gate ends task 0, which starts task 2 within the loop. Its own gate opens
    // two steps later. All three must end, because this limiter is shared by the program and a
    // place left taken would remain so after the test.
    for (auto& h : held) h->gate.open();
    EXPECT_EQ(results.size(), 3u);
    EXPECT_EQ(gate.running(), 0);
}

} // namespace
} // namespace tolm::inline_query_cases

namespace tolm::inline_query_cases {
namespace {

TEST(InlineBotSessionProvider, EachChangeOfWhoIsSignedInBringsAFreshSession) {
    auto service = std::make_shared<NotBuiltChatService>();
    ProviderContainer container({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
    service->session().loggedIn().emit(true);
    const std::shared_ptr<InlineBotSession> first = container.read(inlineBotSessionProvider);
    // Leaves a mark on the first session, so the check of noRoute after signing out shows that
    // nothing was carried over.
    first->setNoRoute();
    EXPECT_EQ(container.read(inlineBotSessionProvider), first) << "shared while the same user stays";
    service->session().loggedIn().emit(false);
    const std::shared_ptr<InlineBotSession> signedOut = container.read(inlineBotSessionProvider);
    EXPECT_NE(signedOut, first);
    EXPECT_FALSE(signedOut->noRoute());
    service->session().loggedIn().emit(true);
    // The older sessions are still held by the local pointers, so a new one cannot be given the
    // same address and the comparison by pointer is reliable.
    EXPECT_NE(container.read(inlineBotSessionProvider), signedOut);
}

} // namespace
} // namespace tolm::inline_query_cases
