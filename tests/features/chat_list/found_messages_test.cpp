// The message search behind the chat list's search: the typing pause on
// the fake clock, pages merged without repeats, answers of older queries
// dropped, failures keeping what was found.

#include "features/chat_list/found_messages.h"

#include "data/chat_exception.h"
#include "support/not_built.h"
#include "support/fake_clock.h"
#include "support/gate.h"

#include <gtest/gtest.h>

#include <deque>

namespace tolm::test::found_search {

using namespace tolm::chatlist;
using namespace std::chrono_literals;

QString f(const char* s) { return QString::fromUtf8(s); }

// Sender and time are fixed, so tests differ by id and text alone. The result is const; a test
// that needs another text copies the message first.
ChatMessagePtr message(const char* id, const char* text = "hello") {
    ChatMessage m;
    m.id = f(id);
    m.text = f(text);
    m.senderName = f("Anna");
    m.time = QDateTime(QDate(2026, 2, 1), QTime(9, 30));
    return std::make_shared<const ChatMessage>(m);
}

// A message search under the test's control. A call is recorded first, then waits at the gate if
// one is set, then fails or takes the next queued answer. Failure and answers are read after the
// wait, so what a test sets while a call is held still counts for that call.
struct Search : NotBuiltSearch {
    struct Call {
        QString query;
        std::optional<QString> next;
    };
    std::vector<Call> calls;
    std::deque<FoundInChats> answers;
    bool fail = false;
    std::optional<Gate> hold;
    QCoro::Task<FoundInChats> searchAllMessages(QString query, std::optional<QString> next) override {
        // Recorded before any waiting or throwing, so the size of calls counts the questions
        // asked, including those that are held or that fail.
        calls.push_back({query, next});
        if (hold) {
            // The coroutine waits on its own copy, because a test may reset hold while this call
            // is suspended. Copies share one state: opening the test's copy lets this one through.
            Gate gate = *hold;
            co_await gate;
        }
        // Thrown before the queue is touched, so a failing call leaves its prepared answer unused.
        if (fail) throw ChatException(ChatError::network);
        FoundInChats answer;
        // With nothing queued the call still succeeds, with a default answer.
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
};
// Keeps the address of the search it is given, so that search must outlive the service.
struct Service : NotBuiltChatService {
    explicit Service(Search& s) {
        Answers a;
        a.search = &s;
        answerWith(a);
    }
};

// The order of the members matters: they are destroyed in reverse, so the controller goes before
// the clock and service it uses, and the search that the service points to goes last.
class FoundMessagesTest : public ::testing::Test {
protected:
    Search search;
    std::shared_ptr<Service> service = std::make_shared<Service>(search);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    FoundMessagesController found{groupRef<SearchOps>(service, &ChatService::search), clock};
};

TEST_F(FoundMessagesTest, AsksAfterThePauseInTyping) {
    search.answers.push_back({{{f("!a"), message("$1")}}, f("t1")});
    // Both texts come within one pause, so the first is never asked. The second is asked without
    // its trailing space, as "hello".
    found.search(f(" hel"));
    found.search(f("hello "));
    // Loading is already true while the pause runs, before anything has been asked.
    EXPECT_TRUE(found.loading());
    // The pause is 300 ms: at 299 nothing has gone out, and one more millisecond sends the
    // question. Without a gate the fake answers at once, so the results can be read right after
    // the advance.
    clock->advance(299ms);
    EXPECT_TRUE(search.calls.empty());
    clock->advance(1ms);
    ASSERT_EQ(search.calls.size(), 1u);
    EXPECT_EQ(search.calls[0].query, f("hello"));
    EXPECT_FALSE(found.loading());
    ASSERT_EQ(found.results().size(), 1u);
    EXPECT_EQ(found.next(), std::optional<QString>(f("t1")));
    // The same text again changes nothing.
    found.search(f("hello"));
    EXPECT_EQ(found.results().size(), 1u);
}

TEST_F(FoundMessagesTest, PagesMergeWithoutRepeats) {
    search.answers.push_back({{{f("!a"), message("$1")}, {f("!b"), message("$2")}}, f("t1")});
    // Repeats $2 from the first page and holds $3 twice, so both kinds of repeat are covered:
    // across pages and within one. From $1, $2 and then $2, $3, $3 the list must become $1, $2,
    // $3, with the first places kept.
    search.answers.push_back({{{f("!b"), message("$2")}, {f("!c"), message("$3")}, {f("!c"), message("$3")}}, std::nullopt});
    found.search(f("x"));
    clock->advance(300ms);
    // Asking for a further page needs no advance of the clock; the typing pause applies to new
    // text only.
    found.more();
    ASSERT_EQ(search.calls.size(), 2u);
    EXPECT_EQ(search.calls[1].next, std::optional<QString>(f("t1")));
    std::vector<QString> ids;
    for (const auto& r : found.results()) ids.push_back(r.second->id);
    EXPECT_EQ(ids, (std::vector<QString>{f("$1"), f("$2"), f("$3")}));
    // The second page came without a token, which marks the end, so the next call to more() must
    // not reach the search.
    EXPECT_FALSE(found.next().has_value());
    found.more();  // no further page
    EXPECT_EQ(search.calls.size(), 2u);
}

TEST_F(FoundMessagesTest, AnAnswerForAnOlderQueryIsDropped) {
    search.hold = Gate{};
    // Kept apart from hold, which is reset below; without this copy the test could no longer
    // release the call that is waiting.
    Gate held = *search.hold;
    search.answers.push_back({{{f("!a"), message("$old")}}, std::nullopt});
    found.search(f("old"));
    // Sends the old question, which then stops at the gate with its answer still queued.
    clock->advance(300ms);
    search.hold.reset();
    found.search(f("new"));
    held.open();  // the old answer arrives after the query changed
    EXPECT_TRUE(found.results().empty());
    // The clock has not moved since "new" was typed, so that query is still in its pause. The old
    // answer must neither fill the list nor end this waiting.
    EXPECT_TRUE(found.loading());
}

TEST_F(FoundMessagesTest, AFailureKeepsWhatWasFoundAndEndsPaging) {
    search.answers.push_back({{{f("!a"), message("$1")}}, f("t1")});
    found.search(f("x"));
    clock->advance(300ms);
    // Switched on after the first page has arrived, so the failure meets a list with one result
    // and the token "t1".
    search.fail = true;
    found.more();
    EXPECT_FALSE(found.loading());
    EXPECT_EQ(found.results().size(), 1u);
    // The token is gone after the failure, so the list counts as ended, though its one result
    // stays.
    EXPECT_FALSE(found.next().has_value());
    // Clearing the search clears the results without asking.
    found.search(QString());
    EXPECT_TRUE(found.results().empty());
    EXPECT_FALSE(found.loading());
    // Two calls in all: the first page and the one that failed.
    EXPECT_EQ(search.calls.size(), 2u);
}

TEST_F(FoundMessagesTest, AnAnswerAfterTheSearchWentTouchesNothing) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        // The fake reads this once the gate opens, so in the second round the exception, like the
        // answer in the first, arrives after the controller is gone.
        search.fail = fails;
        search.hold = Gate{};
        Gate held = *search.hold;
        search.answers.push_back({{{f("!a"), message("$1")}}, std::nullopt});
        auto gone =
            std::make_unique<FoundMessagesController>(groupRef<SearchOps>(service, &ChatService::search), clock);
        int changes = 0;
        QObject::connect(gone.get(), &FoundMessagesController::changed, [&changes] { ++changes; });
        gone->search(f("x"));
        clock->advance(300ms);
        // Typing and asking may already have signalled a change, so the count is taken here and
        // compared, not expected to be zero.
        const int before = changes;
        // The controller must go before the gate opens. In the other order the answer would reach
        // a living controller and the test would show nothing.
        gone.reset();
        held.open();  // ASan reports any use of the freed controller
        EXPECT_EQ(changes, before);
        search.hold.reset();
    }
}

// The chat is given the states that must not carry over: counters, pin, unread mark, typing and
// draft. The row takes its title from the chat, but its text and time from the found message.
TEST(FoundRow, ShowsTheMessageWithoutCounters) {
    ChatSummary chat;
    chat.id = f("!a");
    chat.title = f("Team");
    chat.unreadCount = 5;
    chat.mentionCount = 2;
    chat.isPinned = true;
    chat.markedUnread = true;
    chat.typing = {f("Boris")};
    chat.draft = ChatDraft{f("later"), std::nullopt, QDateTime()};
    const auto m = message("$9", "the report is ready");
    const ChatSummaryPtr row = foundRowOf(chat, *m, f("report"));
    EXPECT_EQ(row->title, f("Team"));
    EXPECT_EQ(row->lastMessage->text, f("the report is ready"));
    EXPECT_EQ(row->lastMessage->status, MessageStatus::sent);
    EXPECT_EQ(row->lastActivity, m->time);
    EXPECT_EQ(row->unreadCount, 0);
    EXPECT_EQ(row->mentionCount, 0);
    EXPECT_FALSE(row->isPinned);
    EXPECT_FALSE(row->markedUnread);
    EXPECT_TRUE(row->typing.empty());
    EXPECT_FALSE(row->draft.has_value());
}

// The row's one line shows the snippet around the query, not the message's
// whole text from its start.
TEST(FoundRow, ShowsTheSnippetAroundTheQuery) {
    ChatSummary chat;
    chat.id = f("!a");
    // Long enough that the text is cut. In the third case "meeting" starts at 135, after 130
    // letters and the five characters of " the ". The snippet starts 12 characters earlier, at
    // 123, which leaves seven letters after the ellipsis.
    const QString lead = QString(130, QLatin1Char('a'));
    const struct {
        const char* what;
        QString text;
        QString query;
        QString shown;
    } cases[] = {
        {"a short text whole", f("see you at noon"), f("noon"), f("see you at noon")},
        {"lines on one line", f("first\nsecond"), f("second"), f("first second")},
        {"a long text from before its match", lead + f(" the meeting moved"), f("meeting"),
         QString(QChar(0x2026)) + QString(7, QLatin1Char('a')) + f(" the meeting moved")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, since the shared message is const.
        ChatMessage m = *message("$1");
        m.text = c.text;
        EXPECT_EQ(foundRowOf(chat, m, c.query)->lastMessage->text, c.shown);
    }
}

} // namespace tolm::test::found_search
