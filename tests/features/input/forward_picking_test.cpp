// Choosing forward targets: a tap finishes at once (saved messages forward
// now, other chats leave a pending forward), a long press starts choosing,
// forums open only while nothing is chosen, the placeholder becomes the real
// saved chat, a second tap during a finish does nothing, and the comment bar.

#include "features/input/forward_picking.h"

#include "data/chat_exception.h"
#include "support/gate.h"


#include <gtest/gtest.h>

namespace tolm::test::forward_picking_cases {
namespace {

// Makes a new object on each call, so two rows with the same id are equal only by id, not by
// pointer. canSend is set for all of them, so a refusal in these tests never comes from missing
// send rights.
ChatSummaryPtr row(const QString& id, bool saved = false, bool forum = false) {
    auto s = std::make_shared<ChatSummary>();
    s->id = id;
    s->isSaved = saved;
    s->isForum = forum;
    s->canSend = true;
    return s;
}

// The co_return after the throw is never reached, but it makes the function a coroutine. The
// exception therefore travels inside the task and comes out where the task is awaited, not at the
// call.
QCoro::Task<QString> noSaved() { throw ChatException(ChatError::network); co_return QString(); }

TEST(ForwardPicking, ATapFinishesAndTellsHowToSend) {
    struct Case {
        const char* name;
        ChatSummaryPtr chat;
        bool sendNow;
    };
    // The saved chat here already has an id, so the tap finishes even though noSaved would fail
    // any lookup.
    const std::vector<Case> cases = {
        {"an ordinary chat leaves a pending forward", row(QStringLiteral("!a")), false},
        {"saved messages forward at once", row(QStringLiteral("!me"), true), true},
    };
    for (const auto& c : cases) {
        ForwardPicking picking(true, noSaved);
        std::optional<ForwardChoice> done;
        picking.onFinished = [&](ForwardChoice choice) { done = std::move(choice); };
        picking.tapped(c.chat);
        ASSERT_TRUE(done) << c.name;
        EXPECT_EQ(done->sendNow, c.sendNow) << c.name;
        EXPECT_EQ(done->chats.size(), 1u);
    }
}

TEST(ForwardPicking, AnEncryptedChatIsRefusedWithItsReason) {
    auto secret = std::make_shared<ChatSummary>(*row(QStringLiteral("!secret")));
    secret->isEncrypted = true;
    const auto a = row(QStringLiteral("!a"));
    ForwardPicking picking(true, noSaved);
    std::optional<ForwardChoice> done;
    std::vector<ChatError> told;
    picking.onFinished = [&](ForwardChoice choice) { done = std::move(choice); };
    // The handler gets only an exception_ptr, so it rethrows to read the error code. Any type
    // other than ChatException would escape from here and fail the test.
    picking.onError = [&](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ChatException& e) {
            told.push_back(e.error());
        }
    };
    picking.tapped(secret);
    EXPECT_FALSE(done) << "a tap does not take it";
    picking.toggle(secret);
    EXPECT_FALSE(picking.choosing()) << "nor does a long press";
    // An ordinary chat has to start the choosing, since the encrypted one cannot. Only then does
    // the next tap take the toggling path instead of the finishing one.
    picking.toggle(a);
    picking.tapped(secret);
    EXPECT_FALSE(picking.isChosen(*secret)) << "nor a tap while choosing";
    // One refusal for each attempt: the plain tap, the long press, and the tap while choosing.
    EXPECT_EQ(told, (std::vector<ChatError>{ChatError::encryptedChat, ChatError::encryptedChat, ChatError::encryptedChat}));
    picking.send({});
    ASSERT_TRUE(done);
    ASSERT_EQ(done->chats.size(), 1u);
    EXPECT_EQ(done->chats[0]->id, QStringLiteral("!a"));
}

TEST(ForwardPicking, ChoosingSeveralWithAComment) {
    ForwardPicking picking(true, noSaved);
    std::optional<ForwardChoice> done;
    picking.onFinished = [&](ForwardChoice choice) { done = std::move(choice); };
    const auto a = row(QStringLiteral("!a"));
    const auto b = row(QStringLiteral("!b"));
    const auto forum = row(QStringLiteral("!f"), false, true);
    picking.toggle(a);
    EXPECT_TRUE(picking.choosing());
    picking.tapped(b);
    picking.tapped(forum);
    EXPECT_FALSE(picking.forum) << "forums do not open while choosing";
    // A different object with the id of the first row, which shows that chosen chats are matched
    // by id.
    picking.tapped(row(QStringLiteral("!a")));
    EXPECT_FALSE(picking.isChosen(*a)) << "a tap while choosing toggles";
    // Choosing the first chat again puts it at the end. The choice goes from a, to a and b, to b,
    // and then to b and a, which is why "!b" comes first below.
    picking.toggle(a);
    picking.send(QStringLiteral("  see these  "));
    ASSERT_TRUE(done);
    // Neither chat is the saved one, yet a confirmed choice forwards at once. Only a single tap on
    // an ordinary chat leaves the forward pending.
    EXPECT_TRUE(done->sendNow);
    EXPECT_EQ(done->comment, QStringLiteral("see these"));
    ASSERT_EQ(done->chats.size(), 2u);
    EXPECT_EQ(done->chats[0]->id, QStringLiteral("!b"));

    ForwardPicking single(false, noSaved);
    single.toggle(a);
    EXPECT_FALSE(single.choosing()) << "without many a long press does nothing";
    single.tapped(forum);
    EXPECT_EQ(single.forum, forum);
    // search answers whether the text changed. The text starts out empty, so an empty search is no
    // change.
    EXPECT_FALSE(single.search(QString()));
    EXPECT_TRUE(single.search(QStringLiteral("x")));
    EXPECT_FALSE(single.search(QStringLiteral("x"))) << "the same text again does nothing";
}

TEST(ForwardPicking, ThePlaceholderBecomesTheSavedChatOnce) {
    Gate gate;
    int asked = 0;
    ForwardPicking picking(true, [&]() -> QCoro::Task<QString> {
        ++asked;
        // Holds the lookup open so that the second tap lands while the first is still finishing.
        // Without the wait, the first tap would be over before the second came.
        co_await gate;
        co_return QStringLiteral("!saved");
    });
    std::optional<ForwardChoice> done;
    picking.onFinished = [&](ForwardChoice choice) { done = std::move(choice); };
    // An empty id with the saved flag is what marks the placeholder and makes the picker ask for
    // the real id.
    auto placeholder = row(QString(), true);
    picking.tapped(placeholder);
    picking.tapped(placeholder);
    EXPECT_EQ(asked, 1) << "a second tap during the finish does nothing";
    gate.open();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->chats[0]->id, QStringLiteral("!saved"));
    EXPECT_TRUE(done->sendNow);

    ForwardPicking failing(true, noSaved);
    int errors = 0;
    failing.onError = [&](std::exception_ptr) { ++errors; };
    failing.tapped(placeholder);
    EXPECT_EQ(errors, 1);
    // A finishing flag left set after the failure would make later taps do nothing, as the second
    // tap above did.
    EXPECT_FALSE(failing.finishing) << "the picker stays open for another try";
}

} // namespace
} // namespace tolm::test::forward_picking_cases
