/*
 * Checks what a chat service answers when no back end stands behind a group. NotBuiltChatService
 * fills its groups with defaults: operations that need a server throw NotBuiltYet, local ones
 * complete, and feeds start with a resting value. A derived service fills an Answers with pointers
 * to its own parts and passes it to answerWith in its constructor, which replaces just those
 * groups. A service derived straight from ChatService has no such defaults, so its unanswered
 * groups are absent.
 */
#include "support/not_built.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tolm;

// The service of a build without a back end: every group answers with its
// not-built default.
TEST(NotBuiltTest, ServerOperationsFailAsNotBuiltAndLocalOnesComplete) {
    NotBuiltChatService service;
    try {
        // The exception has to come out of test::run; reaching FAIL means that the send completed.
        test::run(service.timeline().sendText(QStringLiteral("!r:s"), QStringLiteral("hi")));
        FAIL() << "sending has no part to answer it";
    } catch (const NotBuiltYet& e) {
        EXPECT_EQ(e.operation(), QStringLiteral("sendText"));
        EXPECT_NE(e.error(), ChatError::signInRejected) << "a missing part never claims the user is signed out";
        EXPECT_EQ(e.error(), ChatError::unknown);
    }
    EXPECT_THROW(test::run(service.chatList().openSavedMessages()), NotBuiltYet);
    EXPECT_THROW(test::run(service.mutes().setMuted(QStringLiteral("!r:s"), true)), NotBuiltYet);
    EXPECT_THROW(test::run(service.session().loginWithToken(QStringLiteral("t"))), NotBuiltYet);
    // The outcome depends on the operation and not on its group: loginWithToken throws while
    // logout of the same session completes, and sendText throws while markReadUpTo of the same
    // timeline completes.
    EXPECT_NO_THROW(test::run(service.session().logout()));
    EXPECT_NO_THROW(test::run(service.timeline().markReadUpTo(QStringLiteral("!r:s"), QStringLiteral("$e"))));
    EXPECT_NO_THROW(test::run(service.profile().setPresenceSharing(false)));
    EXPECT_FALSE(test::run(service.timeline().unreadStart(QStringLiteral("!r:s"))).has_value());
    EXPECT_EQ(test::run(service.media().mediaCacheSize()), 0);
    EXPECT_EQ(service.groups().memory(), ServiceMemory{});
    EXPECT_EQ(service.session().loggedIn().value(), false);
    EXPECT_EQ(service.session().connectionStatus().value(), ConnectionStatus::connecting);
    EXPECT_EQ(service.session().storeDamage().value(), std::exception_ptr()) << "no damage is claimed";
}

TEST(NotBuiltTest, FeedsOfOptionalValuesStartWithNone) {
    NotBuiltChatService service;
    auto details = service.groups().watchChatDetails(QStringLiteral("!r:s"));
    // Two optionals are nested here. The outer one says that the feed holds a value, the inner one
    // that this value is "no details". The chat list below leaves the outer one empty, so it
    // cannot be mistaken for a known but empty list.
    ASSERT_TRUE(details->value().has_value());
    EXPECT_FALSE(details->value()->has_value());
    auto chats = service.chatList().watchChats();
    EXPECT_FALSE(chats->value().has_value()) << "the chat list is never known";
}

// Two services in one process (two accounts) never share a session's feeds.
TEST(NotBuiltTest, EachServiceHasItsOwnSessionFeeds) {
    NotBuiltChatService first;
    NotBuiltChatService second;
    EXPECT_NE(&first.session(), &second.session());
    std::vector<bool> heard;
    auto watch = second.session().loggedIn().listen([&](const bool& in) { heard.push_back(in); });
    first.session().loggedIn().emit(true);
    first.session().connectionStatus().emit(ConnectionStatus::connected);
    // Subscribing delivers the value held at that moment, hence the single false although the
    // second service emitted nothing. A shared feed would give {false, true}.
    EXPECT_EQ(heard, std::vector<bool>{false}) << "the other service's sign-in reached this one";
    EXPECT_EQ(second.session().loggedIn().value(), false);
    EXPECT_EQ(second.session().connectionStatus().value(), ConnectionStatus::connecting);
}

// A derived service answers the groups it names; the others keep their defaults.
TEST(NotBuiltTest, AnswerWithReplacesOnlyTheNamedGroups) {
    struct Mutes final : NotBuiltMute {
        // Overrides setMuted alone, so muteFor of the same group still throws its default further
        // down.
        QCoro::Task<void> setMuted(QString chatId, bool muted) override {
            calls.push_back(chatId + (muted ? QStringLiteral(":on") : QStringLiteral(":off")));
            co_return;
        }
        std::vector<QString> calls;
    };
    struct Service final : NotBuiltChatService {
        // Members are constructed before the constructor body runs, so the pointer to muting
        // refers to a finished object. As a member it also lives as long as the service that hands
        // it out.
        Service() {
            Answers answers;
            answers.mutes = &muting;
            answerWith(answers);
        }
        Mutes muting;
    } service;
    test::run(service.mutes().setMuted(QStringLiteral("!r:s"), true));
    EXPECT_EQ(service.muting.calls, std::vector<QString>{QStringLiteral("!r:s:on")});
    // Only addresses are compared. A second, temporary service hands out the same timeline object,
    // in contrast to sessions, which each service has for itself.
    EXPECT_EQ(&service.timeline(), &NotBuiltChatService().timeline()) << "the others keep the shared default";
    EXPECT_THROW(test::run(service.session().loginWithToken(QStringLiteral("t"))), NotBuiltYet)
        << "the session keeps its not-built default, the service's own";
    EXPECT_THROW(test::run(service.mutes().muteFor(QStringLiteral("!r:s"), std::chrono::minutes(1))), NotBuiltYet);
}

// A group no part answers is absent: the service says so before anyone asks
// for it, and asking for it anyway fails as not built, naming the group.
TEST(NotBuiltTest, AGroupNoPartAnswersIsAbsent) {
    // The base is ChatService and not NotBuiltChatService; with the latter, offers would be true
    // for the other groups too.
    struct Service final : ChatService {
        Service() {
            Answers answers;
            answers.mutes = &muting;
            answerWith(answers);
        }
        NotBuiltMute muting;
    } service;
    EXPECT_TRUE(service.offers(ChatGroup::mutes));
    EXPECT_FALSE(service.offers(ChatGroup::translation));
    EXPECT_FALSE(service.offers(ChatGroup::session));
    try {
        (void)service.translation();
        FAIL() << "an absent group is handed out";
    } catch (const NotBuiltYet& e) {
        // For an absent group the operation carries the name of the group, since no method of it
        // was reached.
        EXPECT_EQ(e.operation(), QStringLiteral("translation"));
        EXPECT_NE(e.error(), ChatError::signInRejected);
    }
    EXPECT_TRUE(NotBuiltChatService().offers(ChatGroup::translation)) << "the stand-ins answer every group";
}

TEST(ChatServiceValuesTest, ContactNamesAndPinnedMessages) {
    EXPECT_EQ((ContactName{QStringLiteral("Ann"), QString()}).full(), QStringLiteral("Ann"));
    EXPECT_EQ((ContactName{QStringLiteral("Ann"), QStringLiteral("Lee")}).full(), QStringLiteral("Ann Lee"));
    auto message = std::make_shared<ChatMessage>();
    message->id = QStringLiteral("$1");
    // A message counts as pinned by its id, so "$2" is not found and an empty set finds nothing.
    PinnedMessages pins{{message}, true};
    EXPECT_TRUE(pins.isPinned(QStringLiteral("$1")));
    EXPECT_FALSE(pins.isPinned(QStringLiteral("$2")));
    EXPECT_FALSE(PinnedMessages{}.isPinned(QStringLiteral("$1")));
}
