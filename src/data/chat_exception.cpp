/*
 * Gives each failure kind its text name and builds the exception's printable text. The names sit
 * in a table indexed by the enumerator's value, which serves the lookup in both directions. The
 * exception makes its text once, in the constructor, so that what() has nothing left to compute.
 */
#include "data/chat_exception.h"

namespace tolm {

namespace {

// The position is the link: entry 5 is "network" because ChatError::network has the value 5. A new
// kind must therefore go at the same place here and in the enumeration.
constexpr std::array<const char*, kChatErrorCount> kNames{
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
    "telegramTooManyChats", "telegramNoRoute", "telegramCallTaken", "telegramCallPeerOutdated",
    "telegramCallPrivacy", "telegramCallFailed", "pollAnonymous", "scheduledGone", "botTimeout",
    "botButtonGone", "reactionNotAllowed", "telegramNotABot", "botNotInline", "inlineGone",
    "telegramNotAMember", "agentNoAccount", "agentUnavailable", "agentBusy",
    "encryptedChat",
};

// Ties the last enumerator to the count: encryptedChat is 82, and 82 + 1 = 83. It compares no
// names, and it must name the new last kind when one is appended.
static_assert(std::size_t(ChatError::encryptedChat) + 1 == kChatErrorCount,
              "the name table and the enumeration must stay in step");

} // namespace

const std::array<ChatError, kChatErrorCount>& allChatErrors() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const auto all = [] {
        std::array<ChatError, kChatErrorCount> out{};
        for (std::size_t i = 0; i < kChatErrorCount; ++i) out[i] = ChatError(i);
        return out;
    }();
    return all;
}

QString chatErrorName(ChatError error) {
    const auto i = std::size_t(error);
    // A value outside the enumeration gives "unknown", which chatErrorByName reads back as
    // ChatError::unknown. A negative value becomes a huge unsigned one and fails the same test.
    return i < kChatErrorCount ? QString::fromLatin1(kNames[i]) : QStringLiteral("unknown");
}

std::optional<ChatError> chatErrorByName(const QString& name) {
    for (std::size_t i = 0; i < kChatErrorCount; ++i)
        if (name == QLatin1String(kNames[i])) return ChatError(i);
    return std::nullopt;
}

// toString() reads error_ and message_, so both must be set before what_ is initialised.
ChatException::ChatException(ChatError error, std::optional<QString> message,
                             std::optional<std::chrono::milliseconds> retryAfter)
    : error_(error), message_(std::move(message)), retryAfter_(retryAfter),
      what_(toString().toStdString()) {}

QString ChatException::toString() const {
    // A missing message prints as null, as in "ChatException(network, null)"; the retry delay is
    // not part of the text.
    return QStringLiteral("ChatException(") + chatErrorName(error_) + QStringLiteral(", ")
        + (message_ ? *message_ : QStringLiteral("null")) + QLatin1Char(')');
}

} // namespace tolm
