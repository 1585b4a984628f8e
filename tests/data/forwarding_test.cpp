// Forwarding at once: the comment first, the messages in order, targets side
// by side, a failing target stopping alone; and the pending forwards by chat.

#include "data/forwarding.h"

#include "data/chat_exception.h"
#include "support/not_built.h"
#include "support/gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Stands in for the timeline and logs what reaches each target chat, in order of arrival. It can
// refuse one message for one target, or hold the first forward at a gate so that a test can look
// at the state in between.
class RecordingTimeline final : public NotBuiltTimeline {
public:
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions) override {
        // The prefix keeps a comment apart from the event ids in the same log, so one list shows
        // that it came first.
        log[chatId].push_back(QStringLiteral("text:") + text);
        co_return;
    }
    // The gate comes before the refusal and the refusal before the log, so a held or refused
    // message is not in the log.
    QCoro::Task<void> forwardMessage(QString, QString eventId, QString toChatId) override {
        if (holdFirst && !held) {
            // Set before the wait, not after it: otherwise the second target's forward would find
            // held still false and stop at the gate too.
            held = true;
            co_await gate;
        }
        if (failing == std::pair{toChatId, eventId}) throw ChatException(ChatError::unknown, QStringLiteral("refused"));
        log[toChatId].push_back(eventId);
    }
    std::map<QString, std::vector<QString>> log;
    // By default both halves are null strings, which match none of the ids used here, so nothing
    // is refused until a test sets this.
    std::pair<QString, QString> failing;
    bool holdFirst = false;
    bool held = false;
    Gate gate;
};

const QString kA = QStringLiteral("!a:hs");
const QString kB = QStringLiteral("!b:hs");
const std::vector<QString> kThree = {QStringLiteral("$1"), QStringLiteral("$2"), QStringLiteral("$3")};

TEST(ForwardNow, CommentFirstThenTheMessagesInOrderInEveryTarget) {
    struct Case {
        const char* name;
        QString comment;
        std::vector<QString> expected;
    };
    // The comment is trimmed before it is sent, "  look  " going out as "look". If nothing is left
    // after trimming, no text is sent and the log holds the three messages alone.
    const std::vector<Case> cases = {
        {"with a comment", QStringLiteral("  look  "), {QStringLiteral("text:look"), kThree[0], kThree[1], kThree[2]}},
        {"spaces only", QStringLiteral("   "), kThree},
        {"none", QString(), kThree},
    };
    for (const auto& c : cases) {
        RecordingTimeline ops;
        run(forwardNow(ops, QStringLiteral("!src:hs"), kThree, {kA, kB}, c.comment));
        EXPECT_EQ(ops.log[kA], c.expected) << c.name;
        EXPECT_EQ(ops.log[kB], c.expected) << c.name;
    }
}

TEST(ForwardNow, AFailingTargetStopsAloneAndTheWholeFailsAfterwards) {
    RecordingTimeline ops;
    // Target kA refuses the second message. Its log then ends at the first, as the third is not
    // tried, while kB gets all three and the exception still reaches the caller.
    ops.failing = {kA, kThree[1]};
    EXPECT_THROW(run(forwardNow(ops, QStringLiteral("!src:hs"), kThree, {kA, kB})), ChatException);
    EXPECT_EQ(ops.log[kA], std::vector<QString>{kThree[0]});
    EXPECT_EQ(ops.log[kB], kThree);
}

TEST(ForwardNow, TargetsRunSideBySide) {
    RecordingTimeline ops;
    ops.holdFirst = true;
    // The task starts on the call, before run is reached: kA stops at the gate with its first
    // message while kB goes through all of its own.
    auto task = forwardNow(ops, QStringLiteral("!src:hs"), kThree, {kA, kB});
    EXPECT_EQ(ops.log[kB], kThree) << "the second target does not wait for the first";
    EXPECT_TRUE(ops.log[kA].empty());
    // The gate has to open before run, which waits for the whole task: kA would otherwise never
    // finish.
    ops.gate.open();
    run(std::move(task));
    EXPECT_EQ(ops.log[kA], kThree);
}

TEST(ForwardDrafts, PutTakeAndDrop) {
    ForwardDrafts drafts;
    int published = 0;
    // The checks compare the count before and after a step, so it does not matter whether
    // listening itself already publishes once.
    auto sub = drafts.drafts().listen([&](const auto&) { ++published; });
    EXPECT_FALSE(drafts.take(kA)) << "nothing pending";
    const int before = published;
    EXPECT_EQ(published, before);

    drafts.put(kA, {QStringLiteral("!src:hs"), {}});
    drafts.put(kA, {QStringLiteral("!other:hs"), {}});
    EXPECT_EQ(drafts.current().at(kA).fromChatId, QStringLiteral("!other:hs")) << "a second put replaces";

    // Taking hands the forward over and removes it in one step, so the same forward cannot be
    // picked up twice.
    auto taken = drafts.take(kA);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->fromChatId, QStringLiteral("!other:hs"));
    EXPECT_FALSE(drafts.take(kA)) << "a second take finds nothing";

    drafts.put(kB, {QStringLiteral("!src:hs"), {}});
    const int count = published;
    drafts.drop(kA);
    EXPECT_EQ(published, count) << "dropping nothing publishes nothing";
    drafts.drop(kB);
    EXPECT_TRUE(drafts.current().empty());
    drafts.put(kB, {QStringLiteral("!src:hs"), {}});
    // Reset clears the pending forwards of every chat, where drop clears those of one.
    drafts.reset();
    EXPECT_TRUE(drafts.current().empty());
}

} // namespace
} // namespace tolm::test
