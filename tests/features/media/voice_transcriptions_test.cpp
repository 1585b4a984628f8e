// Transcripts on demand: the first answer at once, further answers 1.5 s
// apart on the fake clock while the text is not final, closing and opening
// without a new request, and the end of a loop that never finishes.

#include "features/media/voice_transcriptions.h"

#include "data/chat_exception.h"
#include "support/fake_clock.h"
#include "support/posted_events.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

namespace tolm {
namespace {

using namespace std::chrono_literals;

// Drives Transcriptions with a scripted service and a clock that moves only when told. The request
// function captures this, so a rig has to stay where it was built.
struct TranscriptRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::deque<Transcription> answers;  // what the service answers, in order; empty: "still working"
    std::optional<ChatError> failWith;
    int asked = 0;
    // Members are built in order of declaration, so clock has to stand above notes, which takes it
    // here.
    Transcriptions notes{[this](QString, QString) { return answer(); }, clock};
    // asked goes up before anything can fail, so a failed request counts too. failWith wins over
    // queued answers, and an empty queue gives an unfinished answer each time.
    QCoro::Task<Transcription> answer() {
        ++asked;
        if (failWith) throw ChatException(*failWith);
        if (answers.empty()) co_return Transcription{QStringLiteral("so far"), false};
        Transcription next = answers.front();
        answers.pop_front();
        co_return next;
    }
    // A toggle that runs while the test moves time.
    struct Outcome {
        bool ended = false;
        std::optional<ChatError> error;
        QString message;
    };
    // Taps the message and lets posted events run, so the first answer is already in when it
    // returns. The task is kept in holder because a loop that polls outlives this call.
    std::shared_ptr<Outcome> start(const QString& id) {
        auto out = std::make_shared<Outcome>();
        holder.push_back(watch(notes.toggle(QStringLiteral("!room"), id), out));
        test::deliverPosted();
        return out;
    }
    // Both arguments are taken by value: the coroutine owns the task and shares the outcome,
    // however long it waits. ended is set after success and after a ChatException alike.
    static QCoro::Task<void> watch(QCoro::Task<void> task, std::shared_ptr<Outcome> out) {
        try {
            co_await std::move(task);
        } catch (const ChatException& e) {
            out->error = e.error();
            out->message = e.message().value_or(QString());
        }
        out->ended = true;
    }
    // Moves in steps of at most 100 ms and runs posted events after each, since the next wait is
    // set up only once the loop has resumed. One big jump could not play out several waits. 250 ms
    // goes as 100, 100, 50.
    void pass(std::chrono::milliseconds by) {
        for (auto left = by; left > 0ms; left -= 100ms) {
            clock->advance(std::min<std::chrono::milliseconds>(100ms, left));
            test::deliverPosted();
        }
    }
    // Declared last, so the kept tasks are destroyed before notes and clock.
    std::vector<QCoro::Task<void>> holder;
};

TEST(TranscriptionsTest, AFinalFirstAnswerShowsAtOnce) {
    TranscriptRig rig;
    rig.answers.push_back({QStringLiteral("hello there"), true});
    auto out = rig.start(QStringLiteral("$a"));
    EXPECT_TRUE(out->ended);
    EXPECT_EQ(rig.asked, 1);
    const auto e = rig.notes.entry(QStringLiteral("$a"));
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, (TranscriptState{true, false, QStringLiteral("hello there"), true}));
    EXPECT_TRUE(e->shown());
}

TEST(TranscriptionsTest, PartialAnswersArePolledApartUntilTheFinalOne) {
    TranscriptRig rig;
    rig.answers = {{QStringLiteral("hel"), false}, {QStringLiteral("hello"), false}, {QStringLiteral("hello you"), true}};
    auto out = rig.start(QStringLiteral("$a"));
    EXPECT_EQ(rig.asked, 1);
    EXPECT_EQ(rig.notes.entry(QStringLiteral("$a"))->text, QStringLiteral("hel"));
    EXPECT_TRUE(rig.notes.entry(QStringLiteral("$a"))->shown());  // partial text shows
    // 1400 ms is still short of the 1.5 s gap; the next 100 ms complete it and bring the second
    // request.
    rig.pass(1400ms);
    EXPECT_EQ(rig.asked, 1);
    rig.pass(100ms);
    EXPECT_EQ(rig.asked, 2);
    rig.pass(1500ms);
    EXPECT_EQ(rig.asked, 3);
    EXPECT_TRUE(out->ended);
    EXPECT_EQ(*rig.notes.entry(QStringLiteral("$a")), (TranscriptState{true, false, QStringLiteral("hello you"), true}));
}

TEST(TranscriptionsTest, ClosingWhileLoadingKeepsItClosedAndTheNextTapOpensWithoutARequest) {
    TranscriptRig rig;
    rig.answers = {{QString(), false}, {QString(), true}};
    auto out = rig.start(QStringLiteral("$a"));
    // An open entry counts as shown only once it has some text or a final answer.
    EXPECT_FALSE(rig.notes.entry(QStringLiteral("$a"))->shown());  // no text yet
    test::run(rig.notes.toggle(QStringLiteral("!room"), QStringLiteral("$a")));  // closes
    test::run(rig.notes.toggle(QStringLiteral("!room"), QStringLiteral("$a")));  // closed and loading: ignored
    EXPECT_FALSE(rig.notes.entry(QStringLiteral("$a"))->open);
    rig.pass(1500ms);
    EXPECT_TRUE(out->ended);
    EXPECT_EQ(*rig.notes.entry(QStringLiteral("$a")), (TranscriptState{false, false, QString(), true}));
    test::run(rig.notes.toggle(QStringLiteral("!room"), QStringLiteral("$a")));
    // The two requests are the first one and one poll; opening the finished entry again adds none.
    EXPECT_EQ(rig.asked, 2);
    EXPECT_TRUE(rig.notes.entry(QStringLiteral("$a"))->shown());  // a final empty text counts as shown
}

TEST(TranscriptionsTest, TwoHundredFortyUnfinishedAnswersEndTheLoop) {
    TranscriptRig rig;
    auto out = rig.start(QStringLiteral("$a"));
    // The first answer comes at once, so 240 answers have only 239 waits between them: 239 * 1.5 s
    // = 358.5 s.
    rig.pass(239 * 1500ms);
    EXPECT_EQ(rig.asked, 240);
    EXPECT_TRUE(out->ended);
    EXPECT_EQ(out->error, ChatError::transcriptionFailed);
    EXPECT_EQ(out->message, QStringLiteral("transcribe: no end"));
    EXPECT_FALSE(rig.notes.entry(QStringLiteral("$a")));
    EXPECT_EQ(rig.clock->pendingTimers(), 0u);  // no wait after the last answer
}

TEST(TranscriptionsTest, AFailureRemovesTheEntrySoTheNextTapStartsOver) {
    TranscriptRig rig;
    rig.failWith = ChatError::transcriptionTooLong;
    auto out = rig.start(QStringLiteral("$a"));
    EXPECT_EQ(out->error, ChatError::transcriptionTooLong);
    EXPECT_FALSE(rig.notes.entry(QStringLiteral("$a")));
    // With the failure lifted the same id is asked again from the start; asked ends at 2 because
    // the failed request was counted.
    rig.failWith.reset();
    rig.answers.push_back({QStringLiteral("ok"), true});
    auto again = rig.start(QStringLiteral("$a"));
    EXPECT_TRUE(again->ended);
    EXPECT_EQ(rig.asked, 2);
}

} // namespace
} // namespace tolm
