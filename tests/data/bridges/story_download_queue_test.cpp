// The line story downloads wait in: three busy slots (a fourth for the story
// on screen), the story shown last first, streams holding slots, one download
// per key shared by its callers, floods tried again after growing waits, and
// a waiting download dropped.

#include "wait.h"

#include "base/completion.h"
#include "data/bridges/story_download_queue.h"
#include "data/chat_exception.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace tolm::test {
namespace {

using mx::test::wait;
using namespace std::chrono_literals;

// Runs the event loop a bounded number of times without blocking. Several rounds are used because
// a task resumed in one round can post the event that resumes the next task.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class QueueTest : public ::testing::Test {
protected:
    // The queue gets a pause made by hand in place of a timer: the delay is noted, and the wait
    // ends when the test completes the matching entry in pauses. No real time passes, so the test
    // decides when a retry starts.
    QueueTest()
        : queue([this](std::chrono::milliseconds delay) -> QCoro::Task<void> {
              waits.push_back(delay);
              Completion<void> pause;
              pauses.push_back(pause);
              return pause.wait();
          }) {}

    // Each start of key: counted, answered when the test says.
    StoryDownloadQueue::Start starter(const QString& key) {
        // A plain lambda, not a coroutine: the count and the pending entry are made as soon as the
        // queue calls it, and the task it returns ends when the test answers the key.
        return [this, key]() -> QCoro::Task<QString> {
            ++starts[key];
            Completion<QString> done;
            pending[key] = done;
            return done.wait();
        };
    }
    // Asks for key and keeps the caller's outcome.
    void ask(const QString& key, bool shown) {
        // The task is kept in callers for the life of the fixture; nobody awaits it, so what came
        // out is read from results and failures.
        callers.push_back(outcome(queue.fetch(key, starter(key), shown), key));
    }
    // Both parameters are taken by value because the coroutine is still suspended after ask has
    // returned and its caller's key may be gone. A flood is noted by its kind and another failure
    // by its message, an absent message as an empty string.
    QCoro::Task<void> outcome(QCoro::Task<QString> task, QString key) {
        try {
            results[key].push_back(co_await std::move(task));
        } catch (const ChatException& e) {
            failures[key].push_back(e.error() == ChatError::telegramFlood ? QStringLiteral("flood")
                                                                         : e.message().value_or(QString()));
        }
    }
    // Answers a start that is under way; at() throws when key has none, so a test cannot finish a
    // download still in line. The entry is erased before the loop runs, so a new start of the same
    // key made while settling stays in pending.
    void finish(const QString& key) {
        pending.at(key).complete(QStringLiteral("/file/") + key);
        pending.erase(key);
        settle();
    }
    // Like finish, but the start ends with the one error the queue tries again.
    void flood(const QString& key) {
        pending.at(key).fail(std::make_exception_ptr(ChatException(ChatError::telegramFlood)));
        pending.erase(key);
        settle();
    }
    // True while a start waits for its answer. It turns false once the answer is given, unlike
    // starts, which counts over the whole test.
    bool started(const QString& key) const { return pending.count(key) > 0; }

    std::vector<std::chrono::milliseconds> waits;
    std::vector<Completion<void>> pauses;
    std::map<QString, int> starts;
    std::map<QString, Completion<QString>> pending;
    std::map<QString, std::vector<QString>> results;
    std::map<QString, std::vector<QString>> failures;
    std::vector<QCoro::Task<void>> callers;
    // Declared last, so it is built after the containers its callbacks write to and destroyed
    // before them.
    StoryDownloadQueue queue;
};

TEST_F(QueueTest, ThreeBusyAndAFourthForTheStoryOnScreen) {
    for (const char* key : {"a", "b", "c", "d"}) ask(QString::fromLatin1(key), false);
    settle();
    EXPECT_EQ(queue.running(), 3);
    EXPECT_FALSE(started(QStringLiteral("d")));
    ask(QStringLiteral("shown1"), true);
    settle();
    EXPECT_TRUE(started(QStringLiteral("shown1")));
    // The shown story takes the fourth slot while a, b and c hold the other three; d stays in
    // line.
    EXPECT_EQ(queue.running(), 4);
    ask(QStringLiteral("shown2"), true);
    settle();
    // Being on screen gives no fifth slot: all four are held.
    EXPECT_FALSE(started(QStringLiteral("shown2")));
    // One slot freed: the shown one goes before the older preload.
    finish(QStringLiteral("a"));
    EXPECT_TRUE(started(QStringLiteral("shown2")));
    EXPECT_FALSE(started(QStringLiteral("d")));
    finish(QStringLiteral("b"));
    EXPECT_FALSE(started(QStringLiteral("d")));  // three busy: none for a preload
    // This leaves shown1 and shown2, two busy, so d can have the third slot.
    finish(QStringLiteral("c"));
    EXPECT_TRUE(started(QStringLiteral("d")));
    EXPECT_EQ(results[QStringLiteral("a")], (std::vector<QString>{QStringLiteral("/file/a")}));
}

TEST_F(QueueTest, StreamsHoldSlots) {
    auto first = queue.reserve();
    auto second = queue.reserve();
    // Two reserved places and x make three, the limit for preloads.
    ask(QStringLiteral("x"), false);
    settle();
    EXPECT_TRUE(started(QStringLiteral("x")));
    ask(QStringLiteral("preload"), false);
    ask(QStringLiteral("shown"), true);
    settle();
    EXPECT_FALSE(started(QStringLiteral("preload")));  // two places and one download: no slot for a preload
    EXPECT_TRUE(started(QStringLiteral("shown")));     // but one for the story on screen
    // Now second, x and shown still fill three slots, so the preload has to wait for another end.
    first.release();
    first.release();  // the second call gives nothing back
    EXPECT_EQ(queue.reserved(), 1);
    finish(QStringLiteral("x"));
    finish(QStringLiteral("shown"));
    EXPECT_TRUE(started(QStringLiteral("preload")));
    {
        // Taken in a scope of its own so that its destructor, with no call to release, gives the
        // slot back.
        auto third = queue.reserve();
        EXPECT_EQ(queue.reserved(), 2);
    }
    EXPECT_EQ(queue.reserved(), 1);  // a place that goes gives its slot back
}

TEST_F(QueueTest, TheStoryShownLastGoesFirstTheRestInOrder) {
    for (const char* key : {"busy1", "busy2", "busy3"}) ask(QString::fromLatin1(key), false);
    ask(QStringLiteral("onScreen"), true);  // the fourth slot
    for (const char* key : {"p1", "p2", "s1", "s2"}) ask(QString::fromLatin1(key), false);
    settle();
    // Shown later means served sooner: s1 is shown after s2 and so goes ahead of it, and both go
    // ahead of p1 and p2, which were asked earlier.
    queue.show(QStringLiteral("s2"));
    queue.show(QStringLiteral("s1"));
    queue.show(QStringLiteral("unknown"));  // nothing
    EXPECT_FALSE(started(QStringLiteral("s1")));
    EXPECT_FALSE(started(QStringLiteral("s2")));
    // Busy2, busy3 and onScreen remain, so the free slot is the fourth and goes to a shown story.
    finish(QStringLiteral("busy1"));
    EXPECT_TRUE(started(QStringLiteral("s1")));
    EXPECT_FALSE(started(QStringLiteral("s2")));
    // S2 also gets the fourth slot, with three others busy: showing s1 afterwards did not turn it
    // back into a preload.
    finish(QStringLiteral("busy2"));
    EXPECT_TRUE(started(QStringLiteral("s2")));
    // Ending busy3 leaves onScreen, s1 and s2, still three; ending onScreen leaves two, which
    // makes room for p1 but not for p2.
    finish(QStringLiteral("busy3"));
    finish(QStringLiteral("onScreen"));
    EXPECT_TRUE(started(QStringLiteral("p1")));
    EXPECT_FALSE(started(QStringLiteral("p2")));
}

TEST_F(QueueTest, OneDownloadPerKeyForEveryCaller) {
    ask(QStringLiteral("k"), false);
    // A later ask for the same key joins the download even when its shown flag differs.
    ask(QStringLiteral("k"), true);
    ask(QStringLiteral("k"), false);
    settle();
    EXPECT_EQ(starts[QStringLiteral("k")], 1);
    EXPECT_TRUE(queue.isRunning(QStringLiteral("k")));
    finish(QStringLiteral("k"));
    EXPECT_EQ(results[QStringLiteral("k")].size(), 3u);
    EXPECT_FALSE(queue.isRunning(QStringLiteral("k")));
    // Once done the key is forgotten: a new ask downloads again.
    ask(QStringLiteral("k"), false);
    settle();
    EXPECT_EQ(starts[QStringLiteral("k")], 2);
}

TEST_F(QueueTest, FloodsAreTriedAgainAfterGrowingWaits) {
    ask(QStringLiteral("f"), true);
    settle();
    // Seven floods are followed by a retry. The loop follows kStarts, while the count of 8 and the
    // list of waits below are written out, so changing the constant means changing them too.
    for (int i = 0; i < StoryDownloadQueue::kStarts - 1; ++i) {
        ASSERT_TRUE(started(QStringLiteral("f"))) << i;
        flood(QStringLiteral("f"));
        EXPECT_EQ(queue.running(), 0) << "a waiting retry holds no slot";
        EXPECT_TRUE(queue.isRunning(QStringLiteral("f")));
        EXPECT_FALSE(queue.drop(QStringLiteral("f")));
        // One new pause for each flood, so back() is the one this retry waits on.
        ASSERT_EQ(pauses.size(), static_cast<std::size_t>(i + 1));
        pauses.back().complete();
        settle();
    }
    ASSERT_TRUE(started(QStringLiteral("f")));
    flood(QStringLiteral("f"));  // the eighth start's flood is passed on
    EXPECT_EQ(starts[QStringLiteral("f")], 8);
    // The wait is 800 ms times the number of floods so far, held at 4000 ms: the fifth gives 5 x
    // 800 = 4000, and the sixth and seventh stay there.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{800ms, 1600ms, 2400ms, 3200ms, 4000ms, 4000ms, 4000ms}));
    EXPECT_EQ(failures[QStringLiteral("f")], (std::vector<QString>{QStringLiteral("flood")}));
    EXPECT_FALSE(queue.isRunning(QStringLiteral("f")));

    // Any other failure reaches every caller at once.
    ask(QStringLiteral("g"), false);
    ask(QStringLiteral("g"), false);
    settle();
    // Failed by hand because flood() can only send the flood error.
    pending.at(QStringLiteral("g")).fail(std::make_exception_ptr(ChatException(ChatError::storyGone, QStringLiteral("gone"))));
    pending.erase(QStringLiteral("g"));
    settle();
    EXPECT_EQ(failures[QStringLiteral("g")].size(), 2u);
    EXPECT_EQ(starts[QStringLiteral("g")], 1);
}

TEST_F(QueueTest, OnlyAWaitingDownloadCanBeDropped) {
    for (const char* key : {"a", "b", "c", "w"}) ask(QString::fromLatin1(key), false);
    settle();
    // A download in line does not count as running, though the queue knows its key.
    EXPECT_FALSE(queue.isRunning(QStringLiteral("w")));
    EXPECT_FALSE(queue.drop(QStringLiteral("a")));  // running
    EXPECT_FALSE(queue.drop(QStringLiteral("none")));
    EXPECT_TRUE(queue.drop(QStringLiteral("w")));
    settle();
    // The caller of a dropped download is not left hanging: its task ends with this failure.
    EXPECT_EQ(failures[QStringLiteral("w")], (std::vector<QString>{QStringLiteral("story: no longer wanted")}));
    finish(QStringLiteral("a"));
    // The slot freed by a starts nothing, as w has left the line. The check uses count() because
    // starts[] would add the key.
    EXPECT_EQ(starts.count(QStringLiteral("w")), 0u);
    EXPECT_EQ(queue.waiting(), 0u);
}

} // namespace
} // namespace tolm::test
