// The per-conversation queue of agent turns: ids, the limit, the failed
// head that stops it, putting back, and the panel's labels.

#include "data/agent_queue.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Drives AgentQueues and AgentQueuedTurn directly, with no server and no event loop. Each test
// builds its own queues, so ids start again at q1. Turns go in through add, leave from the head
// through takeNext, and may come back through putBack with or without a failure. The checks read
// the result through of and state, and compare ids to prove the order.
const QString kQueueChat = QStringLiteral("c1");
const QString kQueueOther = QStringLiteral("c2");

// Reduces a conversation's queue to its ids in order, so one comparison covers order, length and
// identity at once.
std::vector<QString> agentQueueIds(const AgentQueues& queues, const QString& chat) {
    std::vector<QString> ids;
    for (const auto& turn : queues.of(chat)) ids.push_back(turn.id);
    return ids;
}

AgentOutgoing agentQueueFile(const char* name) {
    AgentOutgoing out;
    out.file.name = QString::fromLatin1(name);
    return out;
}

TEST(AgentQueues, IdsCountAcrossConversationsAndTheSixthAddIsRefused) {
    // One counter numbers the turns of both conversations, while the limit is counted per
    // conversation. After the loop c1 holds q1, q3, q4, q5 and q6, which is five, and c2 holds
    // only q2.
    AgentQueues queues;
    EXPECT_EQ(queues.add(kQueueChat, QStringLiteral("a"))->id, QStringLiteral("q1"));
    EXPECT_EQ(queues.add(kQueueOther, QStringLiteral("b"))->id, QStringLiteral("q2"));
    EXPECT_EQ(queues.add(kQueueChat, QStringLiteral("c"))->id, QStringLiteral("q3"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(queues.add(kQueueChat, QStringLiteral("x")));
    const auto five = queues.of(kQueueChat);
    EXPECT_EQ(five.size(), 5u);
    // A refused add returns an empty optional and leaves the queue as it was. It uses up no id
    // either: the next accepted turn below is q7, not q8.
    EXPECT_FALSE(queues.add(kQueueChat, QStringLiteral("sixth")));
    EXPECT_EQ(queues.of(kQueueChat), five);
    ASSERT_TRUE(queues.takeNext(kQueueChat));
    EXPECT_EQ(queues.add(kQueueChat, QStringLiteral("again"))->id, QStringLiteral("q7"));
}

TEST(AgentQueues, TakesInOrderAndAFailedHeadStopsTheQueue) {
    AgentQueues queues;
    queues.add(kQueueChat, QStringLiteral("one"));
    queues.add(kQueueChat, QStringLiteral("two"));
    queues.add(kQueueChat, QStringLiteral("three"));
    const auto first = queues.takeNext(kQueueChat);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, QStringLiteral("one"));
    // With no afterId the turn returns to the head under its old id, so a failed send does not
    // lose its place.
    queues.putBack(kQueueChat, *first, std::nullopt, ChatError::network, true);
    EXPECT_EQ(agentQueueIds(queues, kQueueChat), (std::vector<QString>{"q1", "q2", "q3"}));
    EXPECT_TRUE(queues.of(kQueueChat).front().failed);
    EXPECT_EQ(queues.of(kQueueChat).front().error, ChatError::network);
    // Nothing is taken although q2 and q3 are sound: a failed head blocks the turns behind it,
    // which keeps the conversation in order.
    EXPECT_FALSE(queues.takeNext(kQueueChat));

    // Retry clears both the flag and the error, and the turn keeps its id and its place at the
    // head.
    queues.retry(kQueueChat, QStringLiteral("q1"));
    EXPECT_FALSE(queues.of(kQueueChat).front().failed);
    EXPECT_FALSE(queues.of(kQueueChat).front().error);
    EXPECT_EQ(queues.takeNext(kQueueChat)->id, QStringLiteral("q1"));

    // Prioritizing releases a stopped queue too.
    const auto second = queues.takeNext(kQueueChat);
    // Only q3 was left, so the queue becomes q2 (failed), q3. Moving q3 to the front gives q3, q2,
    // and the head can be taken again.
    queues.putBack(kQueueChat, *second, std::nullopt, ChatError::agentBusy, true);
    queues.prioritize(kQueueChat, QStringLiteral("q3"));
    EXPECT_EQ(agentQueueIds(queues, kQueueChat), (std::vector<QString>{"q3", "q2"}));
    EXPECT_EQ(queues.takeNext(kQueueChat)->id, QStringLiteral("q3"));
}

TEST(AgentQueues, PutBackGoesAfterTheNamedTurnOrToTheHead) {
    AgentQueues queues;
    for (const char* text : {"a", "b", "c"}) queues.add(kQueueChat, QString::fromLatin1(text));
    const auto taken = queues.takeNext(kQueueChat);  // q1
    // The queue goes from q2, q3 to q3, q2. Putting q1 back after q3 then gives q3, q1, q2.
    queues.prioritize(kQueueChat, QStringLiteral("q3"));
    // The prioritized turn runs at once; the stopped one waits right after it.
    queues.putBack(kQueueChat, *taken, QStringLiteral("q3"), std::nullopt, false);
    EXPECT_EQ(agentQueueIds(queues, kQueueChat), (std::vector<QString>{"q3", "q1", "q2"}));
    EXPECT_FALSE(queues.of(kQueueChat)[1].failed);
    // An afterId no longer queued: the head.
    const auto again = queues.takeNext(kQueueChat);  // q3
    queues.putBack(kQueueChat, *again, QStringLiteral("gone"), std::nullopt, false);
    EXPECT_EQ(agentQueueIds(queues, kQueueChat), (std::vector<QString>{"q3", "q1", "q2"}));
    // Putting back is not limited.
    for (int i = 0; i < 2; ++i) queues.add(kQueueChat, QStringLiteral("fill"));
    // The three queued turns and the two fills make five, so an ordinary add is refused here.
    EXPECT_FALSE(queues.add(kQueueChat, QStringLiteral("full")));
    AgentQueuedTurn extra = *queues.of(kQueueChat).begin();
    // The copy gets an id of its own, so that the queue does not hold q3 twice.
    extra.id = QStringLiteral("q99");
    queues.putBack(kQueueChat, extra, std::nullopt, std::nullopt, false);
    EXPECT_EQ(queues.of(kQueueChat).size(), 6u);
}

TEST(AgentQueues, EditRemoveAndUnknownIds) {
    AgentQueues queues;
    queues.add(kQueueChat, QStringLiteral("a"));
    const auto taken = queues.takeNext(kQueueChat);
    queues.putBack(kQueueChat, *taken, std::nullopt, ChatError::network, true);
    queues.edit(kQueueChat, QStringLiteral("q1"), QStringLiteral("changed"));
    EXPECT_EQ(queues.of(kQueueChat).front().text, QStringLiteral("changed"));
    // Editing changes the text only. The turn stays failed until it is retried or another is moved
    // ahead.
    EXPECT_TRUE(queues.of(kQueueChat).front().failed);
    // The three calls below must change nothing. The middle one names an id that does exist, but
    // in the other conversation, so ids are looked up within their own conversation.
    const auto before = queues.state();
    queues.edit(kQueueChat, QStringLiteral("q42"), QStringLiteral("x"));
    queues.remove(kQueueOther, QStringLiteral("q1"));
    queues.prioritize(kQueueChat, QStringLiteral("q42"));
    EXPECT_EQ(queues.state(), before);
    queues.remove(kQueueChat, QStringLiteral("q1"));
    // Removing the last turn drops the conversation's entry too, so state is empty rather than
    // holding an empty list.
    EXPECT_TRUE(queues.state().empty());
    EXPECT_FALSE(queues.takeNext(kQueueChat));
}

TEST(AgentQueuedTurn, CopyWithAndFirstLine) {
    AgentQueuedTurn turn;
    turn.failed = true;
    turn.error = ChatError::network;
    // An empty field in the change means keep the old value, so the network error survives a
    // change of text.
    EXPECT_EQ(turn.copyWith({.error = {}, .failed = {}, .text = QStringLiteral("t")}).error, ChatError::network);
    EXPECT_EQ(turn.copyWith({.error = ChatError::agentBusy, .failed = {}, .text = {}}).error, ChatError::agentBusy);
    // Setting failed to false clears the error even when the same change carries a new one, so a
    // turn that has not failed shows no error.
    EXPECT_FALSE(turn.copyWith({.error = ChatError::agentBusy, .failed = false, .text = {}}).error);

    struct LineCase {
        const char* text;
        std::vector<const char*> files;
        const char* label;
    };
    // The label is the first line that is not blank, trimmed. Files are named, joined by a comma,
    // only when the text has nothing but white space; with neither, the label is empty.
    for (const auto& c : std::vector<LineCase>{{"  \n\t ", {"a.png", "b.pdf"}, "a.png, b.pdf"},
                                               {"\n\n  first words \nsecond", {"a.png"}, "first words"},
                                               {"one", {}, "one"},
                                               {"", {}, ""}}) {
        AgentQueuedTurn labelled;
        labelled.text = QString::fromUtf8(c.text);
        for (const char* name : c.files) labelled.files->push_back(agentQueueFile(name));
        EXPECT_EQ(labelled.firstLine(), QString::fromLatin1(c.label)) << c.text;
    }
}

TEST(AgentQueues, FilesStaySharedWithTheScreen) {
    AgentQueues queues;
    // A turn with files needs no text. The returned turn and the queued one point to the same file
    // list, so an address written through one is seen through the other.
    auto turn = queues.add(kQueueChat, QString(), {agentQueueFile("a.png")});
    ASSERT_TRUE(turn);
    (*turn->files)[0].media = QStringLiteral("mxc://hs/a");
    EXPECT_EQ((*queues.of(kQueueChat)[0].files)[0].media, QStringLiteral("mxc://hs/a"));
}

} // namespace
} // namespace tolm::test
