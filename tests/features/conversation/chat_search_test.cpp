// The search inside one chat: the typing pause on the fake clock, empty and
// sender-only searches, empty pages skipped, pages merged without repeats,
// stale answers and failures dropped, moving between results, the list
// toggle and the sender caption; the counter and the lit line.

#include "features/conversation/chat_search.h"
#include "features/conversation/chat_search_bars.h"

#include "data/chat_exception.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

#include <deque>

namespace tolm::test::chat_search_cases {

using namespace std::chrono_literals;

QString f(const char* s) { return QString::fromUtf8(s); }

// Messages differ only in their id and the text made from it, so the id is what tests compare when
// pages overlap.
ChatMessagePtr message(const QString& id) {
    ChatMessage m;
    m.id = id;
    m.text = f("hello ") + id;
    m.senderName = f("Anna");
    m.time = QDateTime(QDate(2026, 2, 1), QTime(9, 30));
    return std::make_shared<const ChatMessage>(m);
}

// Without a count the server is taken to have given none; without next this is the last page.
FoundMessages page(std::vector<const char*> ids, std::optional<std::int64_t> count = std::nullopt,
                   std::optional<QString> next = std::nullopt) {
    FoundMessages out;
    for (const char* id : ids) out.messages.push_back(message(f(id)));
    out.count = count;
    out.next = std::move(next);
    return out;
}

// Records each call and answers from a queue in call order. When the queue is empty the answer is
// a page with no messages, no count and no next.
struct Search : NotBuiltSearch {
    struct Call {
        QString chatId;
        QString query;
        std::optional<QString> sender;
        std::optional<QString> next;
    };
    std::vector<Call> calls;
    std::deque<FoundMessages> answers;
    // Each call waits for its own gate when gates are given, in call order.
    std::deque<Gate> gates;
    std::optional<ChatError> fail;
    QCoro::Task<FoundMessages> searchMessages(QString chatId, QString query, std::optional<QString> senderId,
                                              std::optional<QString> next) override {
        calls.push_back({chatId, query, senderId, next});
        FoundMessages answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        // The answer and the failure are both fixed before the wait. A test can therefore change
        // answers or fail for the next call while an earlier one is still held.
        const std::optional<ChatError> failing = fail;
        if (!gates.empty()) {
            // The gate is a copy, and tests open their own copy of it: the copies share one state,
            // or the call would never go on.
            Gate gate = gates.front();
            gates.pop_front();
            co_await gate;
        }
        if (failing) throw ChatException(*failing);
        co_return answer;
    }
};

// Supplies only the search group of the chat service, the one group the controller is given here.
struct Service : NotBuiltChatService {
    explicit Service(Search& s) {
        Answers a;
        a.search = &s;
        answerWith(a);
    }
};

// The controller is declared after the fake search, the service and the clock, so it is destroyed
// before them. Jumps and failures are recorded through its callbacks, which are set before the
// search opens.
class ChatSearchTest : public ::testing::Test {
protected:
    ChatSearchController make(bool desktop) { return ChatSearchController(searchOps(), f("!chat"), desktop, clock); }
    void SetUp() override {
        search_ = std::make_unique<ChatSearchController>(searchOps(), f("!chat"), true, clock);
        search_->onJump = [this](const ChatMessagePtr& m) { jumps.push_back(m->id); };
        search_->onFailed = [this](const ChatException& e) { failures.push_back(e.error()); };
        search_->open();
    }
    ChatSearchController& c() { return *search_; }
    std::vector<QString> foundIds() const {
        std::vector<QString> ids;
        for (const auto& m : search_->found()) ids.push_back(m->id);
        return ids;
    }

    Search search;
    std::shared_ptr<Service> service = std::make_shared<Service>(search);
    GroupRef<SearchOps> searchOps() const { return groupRef<SearchOps>(service, &ChatService::search); }
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<ChatSearchController> search_;
    std::vector<QString> jumps;
    std::vector<ChatError> failures;
};

// The second text restarts the pause of 900 ms. Typed at 0 and at 500 ms, the search goes out at
// 1400 ms, and only for the last text.
TEST_F(ChatSearchTest, OnTheDesktopOneSearchGoesOutAfterThePauseInTyping) {
    search.answers.push_back(page({"$3", "$2"}, 41, f("t1")));
    c().setFieldText(f("ab"));
    clock->advance(500ms);
    c().setFieldText(f("abc"));
    clock->advance(899ms);
    EXPECT_TRUE(search.calls.empty());
    clock->advance(1ms);
    ASSERT_EQ(search.calls.size(), 1u);
    EXPECT_EQ(search.calls[0].chatId, f("!chat"));
    EXPECT_EQ(search.calls[0].query, f("abc"));
    EXPECT_EQ(search.calls[0].sender, std::nullopt);
    EXPECT_EQ(foundIds(), (std::vector<QString>{f("$3"), f("$2")}));
    EXPECT_TRUE(c().searched());
    // The total is the server's count, though just two messages are loaded.
    EXPECT_EQ(c().total(), 41);
    EXPECT_EQ(c().query(), f("abc"));
    // The newest match is shown at once.
    EXPECT_EQ(jumps, (std::vector<QString>{f("$3")}));
}

TEST_F(ChatSearchTest, OnThePhoneOnlySubmittingSearches) {
    auto phone = std::make_unique<ChatSearchController>(searchOps(), f("!chat"), false, clock);
    phone->open();
    phone->setFieldText(f("abc"));
    // Far longer than the desktop's pause, so a timer running by mistake would have fired.
    clock->advance(5s);
    EXPECT_TRUE(search.calls.empty());
    phone->submit(f(" abc "));
    ASSERT_EQ(search.calls.size(), 1u);
    // The spaces around the text are cut before the search goes out.
    EXPECT_EQ(search.calls[0].query, f("abc"));
    // Submitting while a sender is being picked does nothing.
    phone->pickSender();
    EXPECT_TRUE(phone->pickingSender());
}

TEST_F(ChatSearchTest, SpacesAloneClearTheResultsAndAskNothing) {
    search.answers.push_back(page({"$1"}, 1));
    c().submit(f("hi"));
    ASSERT_EQ(c().found().size(), 1u);
    c().submit(f("   "));
    // Still the call for "hi": a blank text is handled without asking the server, and it clears
    // the earlier results.
    EXPECT_EQ(search.calls.size(), 1u);
    EXPECT_TRUE(c().found().empty());
    EXPECT_FALSE(c().searched());
    EXPECT_FALSE(c().loading());
    EXPECT_TRUE(c().query().isEmpty());
}

TEST_F(ChatSearchTest, AChosenSenderListsTheirMessagesWithoutAText) {
    search.answers.push_back(page({"$5", "$4"}, std::nullopt, f("t1")));
    // Repeats "$4" from the page before. The merged list must hold it once, so the total goes from
    // 2 to 3 and not to 4.
    search.answers.push_back(page({"$4", "$3"}, std::nullopt, std::nullopt));
    c().pickSender();
    EXPECT_TRUE(c().pickingSender());
    c().setFieldText(f("an"));
    clock->advance(2s);
    EXPECT_TRUE(search.calls.empty()) << "typing while picking filters members, not messages";
    c().submit(f("an"));
    EXPECT_TRUE(search.calls.empty());
    c().submit(QString());  // leaves the caption untouched
    // The returned task is kept in a variable until the test ends. The request itself has already
    // gone out when the call returns, as the next line shows.
    auto choose = c().chooseSender(SearchSender{f("@ann:vantor.chat"), f("  Ann   Lee ")});
    ASSERT_EQ(search.calls.size(), 1u);
    EXPECT_EQ(search.calls[0].query, QString());
    EXPECT_EQ(search.calls[0].sender, std::optional<QString>(f("@ann:vantor.chat")));
    // Choosing a sender ends the picking and empties the field, since the typed "an" was a filter
    // for members and not a text to search for.
    EXPECT_FALSE(c().pickingSender());
    EXPECT_TRUE(c().fieldText().isEmpty());
    // No server count: the total is what is loaded, and grows with each page.
    EXPECT_EQ(c().total(), 2);
    c().askMore();
    EXPECT_EQ(foundIds(), (std::vector<QString>{f("$5"), f("$4"), f("$3")}));
    EXPECT_EQ(c().total(), 3);
    EXPECT_EQ(search.calls[1].next, std::optional<QString>(f("t1")));
    // The next page is asked for with the same sender as the first; the token alone is not enough.
    EXPECT_EQ(search.calls[1].sender, std::optional<QString>(f("@ann:vantor.chat")));
}

TEST_F(ChatSearchTest, EmptyPagesWithMoreAreFollowedAtMostFiveTimes) {
    // The pages carry the tokens t0 to t7. The first ask has none, the five that follow use t0 to
    // t4, and the limit then leaves the rest unasked. Without it, a server that keeps sending
    // empty pages would hold the search in a loop.
    for (int i = 0; i < 8; ++i) search.answers.push_back(page({}, 0, QStringLiteral("t%1").arg(i)));
    c().submit(f("x"));
    EXPECT_EQ(search.calls.size(), 6u) << "the first ask and five more";
    EXPECT_TRUE(c().searched());
    EXPECT_TRUE(c().found().empty());
    EXPECT_EQ(search.calls[5].next, std::optional<QString>(f("t4")));
    // A page that arrives with messages ends the walk early.
    search.answers.clear();
    search.calls.clear();
    search.answers.push_back(page({}, 0, f("a")));
    search.answers.push_back(page({"$9"}, 7, std::nullopt));
    c().submit(f("y"));
    EXPECT_EQ(search.calls.size(), 2u);
    EXPECT_EQ(foundIds(), (std::vector<QString>{f("$9")}));
    EXPECT_EQ(c().total(), 7);
}

TEST_F(ChatSearchTest, TheLaterOfTwoSearchesWinsWhateverOrderTheAnswersCome) {
    search.answers.push_back(page({"$old"}, 1));
    search.answers.push_back(page({"$new"}, 1));
    Gate first;
    Gate second;
    search.gates = {first, second};
    c().submit(f("old"));
    c().submit(f("new"));
    EXPECT_TRUE(c().loading());
    // The later search is answered first and the overtaken one last, so its result arrives when it
    // could still overwrite the newer one.
    second.open();
    first.open();
    EXPECT_EQ(foundIds(), (std::vector<QString>{f("$new")}));
    EXPECT_EQ(c().query(), f("new"));
    // The overtaken answer may not move the chat either: one jump, to the newer result.
    EXPECT_EQ(jumps, (std::vector<QString>{f("$new")}));
}

TEST_F(ChatSearchTest, AFailureReachesTheOwnerUnlessItsSearchWasOvertaken) {
    // An overtaken failure says nothing.
    Gate held;
    search.gates = {held};
    search.fail = ChatError::network;
    c().submit(f("a"));
    // The held call has already taken its failure, so this affects only the search for "b".
    search.fail.reset();
    search.answers.push_back(page({"$1"}, 1, f("t1")));
    c().submit(f("b"));
    held.open();
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(foundIds(), (std::vector<QString>{f("$1")}));
    // A failed further page keeps what was loaded and stops the ring.
    search.fail = ChatError::rateLimited;
    // The failure is still set after this call, so the search for "c" below fails as well, this
    // time on its first page.
    c().askMore();
    EXPECT_EQ(failures, (std::vector<ChatError>{ChatError::rateLimited}));
    EXPECT_EQ(foundIds(), (std::vector<QString>{f("$1")}));
    EXPECT_FALSE(c().loading());
    // A failed first page: nothing searched, nothing stuck.
    c().submit(f("c"));
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_FALSE(c().searched());
    EXPECT_FALSE(c().loading());
    // A new search drops the results of the one before, even when it then fails.
    EXPECT_TRUE(c().found().empty());
}

// The three ways are closing, starting to pick a sender and opening anew. Each has to cancel the
// waiting search and also end the loading state, because the late answer will not do it.
TEST_F(ChatSearchTest, AnAnswerAfterCloseOrPickingChangesNothing) {
    for (const int way : {0, 1, 2}) {
        SCOPED_TRACE(way);
        search.answers.push_back(page({"$1"}, 1));
        Gate held;
        search.gates = {held};
        c().open();
        c().submit(f("a"));
        if (way == 0) c().close();
        if (way == 1) c().pickSender();
        if (way == 2) c().open();
        held.open();
        EXPECT_TRUE(c().found().empty());
        EXPECT_FALSE(c().loading());
        EXPECT_TRUE(jumps.empty());
    }
}

TEST_F(ChatSearchTest, OlderLoadsTheNextPageAtTheLastResultNewerStopsAtTheNewest) {
    search.answers.push_back(page({"$9", "$8"}, 4, f("t1")));
    c().submit(f("x"));
    // Position 0 is the newest result and higher positions are older. Older is possible while a
    // loaded result or a further page remains, newer only above position 0.
    EXPECT_TRUE(c().canOlder());
    EXPECT_FALSE(c().canNewer());
    c().newer();  // at the newest: nothing
    EXPECT_EQ(c().position(), 0);
    c().stepOlder();
    EXPECT_EQ(c().position(), 1);
    EXPECT_EQ(search.calls.size(), 1u);
    // At the last loaded result: the next page, then one step.
    search.answers.push_back(page({"$8", "$7"}, std::nullopt, std::nullopt));
    c().stepOlder();
    EXPECT_EQ(search.calls.size(), 2u);
    EXPECT_EQ(c().position(), 2);
    EXPECT_EQ(c().current()->id, f("$7"));
    EXPECT_EQ(c().total(), 4) << "the old count stays when a page has none";
    // No further page at the last result: nothing.
    EXPECT_FALSE(c().canOlder());
    c().stepOlder();
    EXPECT_EQ(c().position(), 2);
    EXPECT_EQ(search.calls.size(), 2u);
    c().newer();
    EXPECT_EQ(c().position(), 1);
    // One jump for the first result and one for each step that moved. The steps refused at either
    // end add none.
    EXPECT_EQ(jumps, (std::vector<QString>{f("$9"), f("$8"), f("$7"), f("$8")}));
}

TEST_F(ChatSearchTest, APageOfRepeatsLeavesThePositionWhereItWas) {
    search.answers.push_back(page({"$2", "$1"}, 2, f("t1")));
    search.answers.push_back(page({"$1"}, 2, std::nullopt));
    c().submit(f("x"));
    c().stepOlder();
    // This step loads the second page, which holds only the known "$1". Nothing older was added,
    // so the position stays at 1 and does not run past the end.
    c().stepOlder();
    EXPECT_EQ(c().position(), 1);
    EXPECT_EQ(foundIds(), (std::vector<QString>{f("$2"), f("$1")}));
}

// Showing a result closes the list. Going back undoes one layer a call, first the list and then
// the search, and gives false once there is nothing left to close.
TEST_F(ChatSearchTest, TheListTogglesOnlyWithResultsAndBackLeavesItFirst) {
    c().toggleList();
    EXPECT_FALSE(c().listShown()) << "no results: nothing to list";
    search.answers.push_back(page({"$2", "$1"}, 2));
    c().submit(f("x"));
    c().toggleList();
    EXPECT_TRUE(c().listShown());
    c().show(1);
    EXPECT_FALSE(c().listShown());
    EXPECT_EQ(c().position(), 1);
    // Two results are loaded, so index 7 is out of range and must be ignored.
    c().show(7);  // outside: nothing
    EXPECT_EQ(c().position(), 1);
    c().toggleList();
    EXPECT_TRUE(c().back());
    EXPECT_FALSE(c().listShown());
    EXPECT_TRUE(c().active());
    EXPECT_TRUE(c().back());
    EXPECT_FALSE(c().active());
    EXPECT_TRUE(c().found().empty()) << "closing forgets the results";
    EXPECT_FALSE(c().back());
}

TEST_F(ChatSearchTest, ClearingTheCaptionStepsBackFromSenderToPickingToPlain) {
    search.answers.push_back(page({"$1"}));
    c().pickSender();
    auto choose = c().chooseSender(SearchSender{f("@b:x"), f("Bob")});
    ASSERT_TRUE(c().sender().has_value());
    // The first clearing drops the chosen sender with the results and returns to picking; the
    // second ends the picking and keeps the typed text.
    c().clearCaption();
    EXPECT_TRUE(c().pickingSender());
    EXPECT_FALSE(c().sender().has_value());
    EXPECT_TRUE(c().found().empty());
    c().setFieldText(f("keep"));
    c().clearCaption();
    EXPECT_FALSE(c().pickingSender());
    EXPECT_EQ(c().fieldText(), f("keep")) << "the text stays, and no search starts";
    // The one call is the search for the chosen sender; neither clearing the caption nor the kept
    // text starts another.
    EXPECT_EQ(search.calls.size(), 1u);
    c().clearCaption();  // nothing to clear
    EXPECT_FALSE(c().pickingSender());
}

TEST_F(ChatSearchTest, TheCounterReadsNothingNoResultsAPlaceOrACount) {
    const AppLocalizations en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const AppLocalizations ru = AppLocalizations::forLocale(QLocale(QLocale::Russian));
    EXPECT_EQ(searchCounterText(en, c()), QString());
    // No answer is queued, so the fake gives an empty page. The search has run and found nothing,
    // which is not the same as no search yet.
    c().submit(f("none"));
    EXPECT_EQ(searchCounterText(en, c()), f("No results"));
    EXPECT_EQ(searchCounterText(ru, c()), f("Нет результатов"));
    std::vector<const char*> ids;
    // The ids are plain pointers into these strings, which therefore have to stay alive and
    // unchanged until page() has copied them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 20; ++i) n.push_back("$" + std::to_string(i));
        return n;
    }();
    for (const auto& n : names) ids.push_back(n.c_str());
    search.answers.push_back(page(ids, 41, f("t")));
    c().submit(f("x"));
    EXPECT_EQ(searchCounterText(en, c()), f("1 of 41"));
    c().stepOlder();
    c().stepOlder();
    // Positions count from 0 and the counter from 1: two steps older give position 2, shown as 3.
    EXPECT_EQ(searchCounterText(ru, c()), f("3 из 41"));
    c().toggleList();
    EXPECT_EQ(searchCounterText(en, c()), f("41 results"));
    // In Russian a number ending in 1, except 11, takes the singular form, so 41 is followed by
    // "результат".
    EXPECT_EQ(searchCounterText(ru, c()), f("41 результат"));
}

// The list of results: fixed 70 px rows, a tap shows its message, and the
// rows near the end of what is loaded ask for the next page.
TEST_F(ChatSearchTest, TheResultListPagesInNearItsEndAndATapShowsTheMessage) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("$" + std::to_string(i));
    std::vector<const char*> ids;
    for (const auto& n : names) ids.push_back(n.c_str());
    // Twenty results are loaded out of 60, with a token for more, so the list has a reason to ask
    // for the next page.
    search.answers.push_back(page(ids, 60, f("t1")));
    c().submit(f("hello"));
    ThemeScope scope(Theme::light(true));
    auto* list = new ChatSearchList(c(), &scope);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    // Rows 0 to 14 in view: not yet near the end.
    list->setGeometry(0, 0, 400, 15 * kConversationMetrics.searchRowHeight);
    list->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(search.calls.size(), 1u);
    // Row 15 in view: the next page, once.
    list->setGeometry(0, 0, 400, 16 * kConversationMetrics.searchRowHeight);
    list->viewport()->repaint();
    // A second paint of the same rows must not ask again, since painting happens far more often
    // than pages arrive.
    list->viewport()->repaint();
    QCoreApplication::processEvents();
    ASSERT_EQ(search.calls.size(), 2u);
    EXPECT_EQ(search.calls[1].next, std::optional<QString>(f("t1")));
    const auto row = list->rowRect(f("$3"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->height(), kConversationMetrics.searchRowHeight);
    EXPECT_EQ(row->top(), 3 * kConversationMetrics.searchRowHeight);
    // Opens the list first, so that listShown() turning false below is really the effect of the
    // tap.
    c().toggleList();
    // The list has not been scrolled, so row 3 starts at three row heights and its centre lies
    // inside the viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row->center());
    EXPECT_EQ(c().position(), 3);
    EXPECT_FALSE(c().listShown());
    EXPECT_EQ(jumps.back(), f("$3"));
}

// Lengths count UTF-16 units, and each emoji takes two. Five emoji fill the ten units exactly.
// After the nine letters "abcdefghi" an emoji would reach eleven, so it is left out whole and not
// cut in half.
TEST(SearchSender, TheShortNameIsTheFirstWordCutToTenUnits) {
    const struct {
        const char* name;
        const char* shortName;
    } cases[] = {
        {"  Ann   Lee ", "Ann"},
        {"Bartholomew Smith", "Bartholome"},
        {"", ""},
        {"   ", ""},
        {"Ann\tLee", "Ann"},
        {"😀😀😀😀😀x", "😀😀😀😀😀"},
        {"abcdefghi😀", "abcdefghi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leading blanks are skipped and a tab ends the word as a space does; a name with no word
        // in it gives an empty short name.
        EXPECT_EQ((SearchSender{QString(), f(c.name)}.shortName()), f(c.shortName));
    }
}

TEST(LitLine, EveryOccurrenceIsLitUnlessLowerCaseMovesTheOffsets) {
    using Spans = std::vector<LitSpan>;
    EXPECT_EQ(litLine(f("nothing here"), f("zebra")), (Spans{{f("nothing here"), false}}));
    // The match ignores case, but the spans keep the original letters. Joined together they give
    // the whole line again, with the unlit text between the matches included.
    EXPECT_EQ(litLine(f("Cat and cat"), f("cat")),
              (Spans{{f("Cat"), true}, {f(" and "), false}, {f("cat"), true}}));
    // The light runs on to the end of the word: searching "cat" lights all of "catalog".
    EXPECT_EQ(litLine(f("a catalog"), f("cat")), (Spans{{f("a "), false}, {f("catalog"), true}}));
    // "İ" lower-cases to two units: the found part alone is lit, once.
    EXPECT_EQ(litLine(f("İx dog dog"), f("dog")),
              (Spans{{f("İx "), false}, {f("dog"), true}, {f(" dog"), false}}));
}

} // namespace tolm::test::chat_search_cases
