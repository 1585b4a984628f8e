/*
 * Declares the failure kinds, their names in both directions and the exception that carries a kind
 * with an optional detail and an optional retry delay. Code can branch on error(), while what()
 * and toString() give the same text for logs.
 */
#pragma once
// The one failure type of the chat service and of the app's own HTTP clients.

#include <QString>

#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <string>

namespace tolm {

// Failure kinds, in their fixed declaration order.
enum class ChatError {
    // The values count up from 0 without gaps, and both the name table and allChatErrors() rely on
    // that. An explicit value or a changed order here would pair kinds with the wrong names.
    signInRejected, notAllowed, fileTooLarge, userNotFound, rateLimited, network, unknown,
    translationFailed, transcriptionFailed, transcriptionTooLong, usernameInvalid, usernameTaken,
    usernameChangeLimit, chatGone,
    telegramNotAllowed, telegramLoginsOff, telegramAlreadyConnected, telegramConnectedElsewhere,
    telegramInvalidPhone, telegramCodeExpired, telegramNoAccount, telegramExportBusy,
    telegramExportNoSpace, telegramFlood, telegramLoginExpired, telegramEmailRequired,
    telegramUnavailable,
    whatsappNotAllowed, whatsappLoginsOff, whatsappAlreadyConnected, whatsappConnectedElsewhere,
    whatsappInvalidPhone, whatsappCodeExpired, whatsappLoginExpired, whatsappPairFailed,
    whatsappOutdated, whatsappUnavailable,
    instagramNotAllowed, instagramLoginsOff, instagramAlreadyConnected,
    instagramConnectedElsewhere, instagramLoginExpired, instagramConfirm, instagramSignInFailed,
    instagramSuspended, instagramUnavailable,
    stickerPackUnavailable, cancelled, storyGone, storyRepliesLocked, storiesLimit, commentsGone,
    commentsJoin, commentsForbidden, commentsSlowMode, commentTooLong, telegramMembersHidden,
    pollClosed, pollOptions, telegramNoRight, telegramRefused, telegramUsernameTaken,
    telegramUsernameInvalid, telegramLinkGone, telegramTooManyChats, telegramNoRoute,
    telegramCallTaken, telegramCallPeerOutdated, telegramCallPrivacy, telegramCallFailed,
    pollAnonymous, scheduledGone, botTimeout, botButtonGone, reactionNotAllowed, telegramNotABot,
    botNotInline, inlineGone, telegramNotAMember, agentNoAccount, agentUnavailable, agentBusy,
    encryptedChat,
};

// Must grow with the enumeration: it sizes the name table and bounds the loops and the range
// check.
inline constexpr std::size_t kChatErrorCount = 83;

// Every kind in declaration order.
const std::array<ChatError, kChatErrorCount>& allChatErrors();
// The kind's name as declared ("network", "telegramFlood", ...).
QString chatErrorName(ChatError error);
// Matches the whole name, case included; a name not in the table gives nothing.
std::optional<ChatError> chatErrorByName(const QString& name);

class ChatException : public std::exception {
public:
    // Explicit, so a bare ChatError does not turn into an exception by itself.
    explicit ChatException(ChatError error, std::optional<QString> message = std::nullopt,
                           std::optional<std::chrono::milliseconds> retryAfter = std::nullopt);

    ChatError error() const { return error_; }
    // Detail for logs: a server's error text, or "<area>: <detail>".
    const std::optional<QString>& message() const { return message_; }
    // Empty when the thrower gave no delay, which differs from a delay of zero.
    const std::optional<std::chrono::milliseconds>& retryAfter() const { return retryAfter_; }

    // "ChatException(<kind>, <message or null>)"
    QString toString() const;
    // The pointer leads into what_ and is valid only as long as this exception object lives.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    ChatError error_;
    std::optional<QString> message_;
    std::optional<std::chrono::milliseconds> retryAfter_;
    // Has to stay the last member: members are initialised in declaration order, and this one is
    // made from error_ and message_.
    std::string what_;
};

} // namespace tolm
