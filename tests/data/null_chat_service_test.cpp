/*
 * Checks the service that stands in while nobody is signed in. Sending and opening saved messages
 * throw a ChatException, while logout, read marks and cache queries complete with neutral results.
 * Feeds can be read at once and hold their resting values.
 */
#include "data/null_chat_service.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace tolm;

TEST(NullChatServiceTest, ServerOperationsFailAsSignedOutAndLocalOnesComplete) {
    NullChatService service;
    try {
        test::run(service.sendText(QStringLiteral("!r:s"), QStringLiteral("hi")));
        FAIL() << "sending needs a signed-in user";
    } catch (const ChatException& e) {
        // The error is signInRejected, so a caller can tell a missing sign-in from other failures.
        // Reaching FAIL above would mean that the send had completed.
        EXPECT_EQ(e.error(), ChatError::signInRejected);
    }
    EXPECT_THROW(test::run(service.openSavedMessages()), ChatException);
    EXPECT_NO_THROW(test::run(service.logout()));
    EXPECT_NO_THROW(test::run(service.markReadUpTo(QStringLiteral("!r:s"), QStringLiteral("$e"))));
    // No unread start is an empty optional and not an exception, so a timeline can be opened
    // without a signed-in user.
    EXPECT_FALSE(test::run(service.unreadStart(QStringLiteral("!r:s"))).has_value());
    EXPECT_EQ(test::run(service.mediaCacheSize()), 0);
    EXPECT_EQ(service.memory(), ServiceMemory{});
    EXPECT_EQ(service.loggedIn().value(), false);
    EXPECT_EQ(service.connectionStatus().value(), ConnectionStatus::connecting);
}

TEST(NullChatServiceTest, FeedsOfOptionalValuesStartWithNone) {
    NullChatService service;
    auto details = service.watchChatDetails(QStringLiteral("!r:s"));
    // The ASSERT guards the dereference in the next check: the feed must hold a value before its
    // inner optional can be looked at, and that inner one is empty.
    ASSERT_TRUE(details->value().has_value());
    EXPECT_FALSE(details->value()->has_value());
    auto chats = service.watchChats();
    EXPECT_FALSE(chats->value().has_value()) << "the chat list is never known";
}

TEST(ChatServiceValuesTest, ContactNamesAndPinnedMessages) {
    // An empty last name adds no trailing space.
    EXPECT_EQ((ContactName{QStringLiteral("Ann"), QString()}).full(), QStringLiteral("Ann"));
    EXPECT_EQ((ContactName{QStringLiteral("Ann"), QStringLiteral("Lee")}).full(), QStringLiteral("Ann Lee"));
    auto message = std::make_shared<ChatMessage>();
    message->id = QStringLiteral("$1");
    PinnedMessages pins{{message}, true};
    EXPECT_TRUE(pins.isPinned(QStringLiteral("$1")));
    EXPECT_FALSE(pins.isPinned(QStringLiteral("$2")));
    EXPECT_FALSE(PinnedMessages{}.isPinned(QStringLiteral("$1")));
}
