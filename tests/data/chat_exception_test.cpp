/*
 * Pins the set of chat error kinds and the exception that carries them. The first test walks one
 * literal list of names and checks position, name and reverse lookup of each kind against it, so a
 * kind that is added, moved or renamed fails until the list and its count of 83 follow. The other
 * two build exceptions directly and check the printed text, then the retry delay and message after
 * a throw caught through the standard base class.
 */
#include "data/chat_exception.h"

#include <gtest/gtest.h>

#include <set>

using namespace tolm;

TEST(ChatErrorTest, HasEightyThreeKindsInTheirFixedOrder) {
    const char* expected[] = {
        "signInRejected", "notAllowed", "fileTooLarge", "userNotFound", "rateLimited", "network",
        "unknown", "translationFailed", "transcriptionFailed", "transcriptionTooLong",
        "usernameInvalid", "usernameTaken", "usernameChangeLimit", "chatGone",
        "telegramNotAllowed", "telegramLoginsOff", "telegramAlreadyConnected",
        "telegramConnectedElsewhere", "telegramInvalidPhone", "telegramCodeExpired",
        "telegramNoAccount", "telegramExportBusy", "telegramExportNoSpace", "telegramFlood",
        "telegramLoginExpired", "telegramEmailRequired", "telegramUnavailable",
        "whatsappNotAllowed", "whatsappLoginsOff", "whatsappAlreadyConnected",
        "whatsappConnectedElsewhere", "whatsappInvalidPhone", "whatsappCodeExpired",
        "whatsappLoginExpired", "whatsappPairFailed", "whatsappOutdated", "whatsappUnavailable",
        "instagramNotAllowed", "instagramLoginsOff", "instagramAlreadyConnected",
        "instagramConnectedElsewhere", "instagramLoginExpired", "instagramConfirm",
        "instagramSignInFailed", "instagramSuspended", "instagramUnavailable",
        "stickerPackUnavailable", "cancelled", "storyGone", "storyRepliesLocked", "storiesLimit",
        "commentsGone", "commentsJoin", "commentsForbidden", "commentsSlowMode", "commentTooLong",
        "telegramMembersHidden", "pollClosed", "pollOptions", "telegramNoRight", "telegramRefused",
        "telegramUsernameTaken", "telegramUsernameInvalid", "telegramLinkGone",
        "telegramTooManyChats", "telegramNoRoute", "telegramCallTaken",
        "telegramCallPeerOutdated", "telegramCallPrivacy", "telegramCallFailed", "pollAnonymous",
        "scheduledGone", "botTimeout", "botButtonGone", "reactionNotAllowed", "telegramNotABot",
        "botNotInline", "inlineGone", "telegramNotAMember", "agentNoAccount", "agentUnavailable",
        "agentBusy", "encryptedChat",
    };
    ASSERT_EQ(std::size(expected), 83u);
    // Asserted, not expected: the loop below indexes allChatErrors() up to the length of the
    // literal list, so a shorter result must stop the test here.
    ASSERT_EQ(allChatErrors().size(), 83u);
    std::set<QString> names;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ChatError kind = allChatErrors()[i];
        // The enum value itself must equal the position, so allChatErrors() has to follow the
        // declaration order with no gaps.
        EXPECT_EQ(std::size_t(kind), i);
        EXPECT_EQ(chatErrorName(kind), QLatin1String(expected[i])) << i;
        EXPECT_EQ(chatErrorByName(QLatin1String(expected[i])), kind);
        names.insert(chatErrorName(kind));
    }
    EXPECT_EQ(names.size(), 83u) << "names must be distinct";
    // Lookup is case-sensitive: "network" is a kind, "Network" gives no value.
    EXPECT_FALSE(chatErrorByName(QStringLiteral("Network")).has_value());
}

TEST(ChatExceptionTest, PrintsKindAndMessageOrNull) {
    struct Case {
        ChatException error;
        const char* printed;
    };
    // A message left out prints as null, while an explicitly passed QString() prints as nothing
    // after the comma. The 1500 ms delay of the last case does not show in the text.
    const Case cases[] = {
        {ChatException(ChatError::unknown, QStringLiteral("not scheduled here")),
         "ChatException(unknown, not scheduled here)"},
        {ChatException(ChatError::network), "ChatException(network, null)"},
        {ChatException(ChatError::stickerPackUnavailable, QStringLiteral("stickers: timeout")),
         "ChatException(stickerPackUnavailable, stickers: timeout)"},
        {ChatException(ChatError::rateLimited, QString(), std::chrono::milliseconds(1500)),
         "ChatException(rateLimited, )"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.toString(), QString::fromUtf8(c.printed));
        EXPECT_STREQ(c.error.what(), c.printed);
    }
}

TEST(ChatExceptionTest, CarriesRetryAfterAndCrossesAsAnException) {
    try {
        throw ChatException(ChatError::telegramFlood, QStringLiteral("FLOOD_WAIT"),
                            std::chrono::seconds(30));
    } catch (const std::exception& e) {
        // Caught by the base type on purpose: the cast works only if ChatException publicly
        // derives from std::exception and was not sliced on the way.
        const auto* chat = dynamic_cast<const ChatException*>(&e);
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->error(), ChatError::telegramFlood);
        // The delay was given as 30 seconds and compares equal to 30000 milliseconds.
        EXPECT_EQ(chat->retryAfter(), std::chrono::milliseconds(30000));
        EXPECT_EQ(chat->message(), QStringLiteral("FLOOD_WAIT"));
    }
}
