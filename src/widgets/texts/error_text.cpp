/*
 * Words a chat failure for the user. chatErrorText first looks at the kinds that can name a wait
 * and has chatErrorWait word it; in the other cases keyOf maps the kind to a row of the message
 * table. keyOf returns string literals, so its pointers stay valid for the whole run and nobody
 * has to free them.
 */
#include "widgets/texts/error_text.h"

#include "l10n/app_localizations.h"

#include <algorithm>

namespace tolm {
namespace {

// Several kinds share one text; the table keeps one row per text.
const char* keyOf(ChatError error) {
    // There is no default label, so a compiler that checks enum switches can warn when a new
    // ChatError has no case here.
    switch (error) {
    case ChatError::signInRejected: return "errorSignInRejected";
    // Refusals from the own service and from the bridged networks read the same to the user, so a
    // new kind of this sort can join the group without a new table row.
    case ChatError::notAllowed:
    case ChatError::telegramNotAllowed:
    case ChatError::whatsappNotAllowed:
    case ChatError::instagramNotAllowed:
    case ChatError::commentsJoin:
    case ChatError::telegramNoRight:
    case ChatError::reactionNotAllowed: return "errorNotAllowed";
    case ChatError::fileTooLarge: return "errorFileTooLarge";
    case ChatError::userNotFound: return "errorUserNotFound";
    // This text carries no time. chatErrorText tests the same two kinds when a wait is known, so a
    // kind added here needs adding there too if it should show its wait.
    case ChatError::rateLimited:
    case ChatError::telegramFlood: return "errorRateLimited";
    case ChatError::network: return "errorNetwork";
    // A cancelled action has no wording of its own; a caller that wants to stay silent about it
    // has to test for it before asking for a text.
    case ChatError::unknown:
    case ChatError::cancelled: return "errorUnknown";
    case ChatError::usernameInvalid: return "errorUsernameInvalid";
    case ChatError::usernameTaken: return "errorUsernameTaken";
    case ChatError::usernameChangeLimit: return "errorUsernameChangeLimit";
    case ChatError::chatGone: return "errorChatGone";
    case ChatError::telegramLoginsOff: return "errorTelegramLoginsOff";
    case ChatError::telegramAlreadyConnected: return "errorTelegramAlreadyConnected";
    case ChatError::telegramConnectedElsewhere: return "errorTelegramConnectedElsewhere";
    // The row is named after Telegram but serves WhatsApp numbers too, so its wording has to fit
    // both.
    case ChatError::telegramInvalidPhone:
    case ChatError::whatsappInvalidPhone: return "errorTelegramInvalidPhone";
    case ChatError::telegramCodeExpired: return "errorTelegramCodeExpired";
    case ChatError::telegramNoAccount: return "errorTelegramNoAccount";
    case ChatError::telegramExportBusy: return "errorTelegramExportBusy";
    case ChatError::telegramExportNoSpace: return "errorTelegramExportNoSpace";
    // Expired sign-ins of all three networks share this row, so a change to its words shows up in
    // each of them.
    case ChatError::telegramLoginExpired:
    case ChatError::whatsappLoginExpired:
    case ChatError::instagramLoginExpired: return "errorTelegramLoginExpired";
    case ChatError::telegramEmailRequired: return "errorTelegramEmailRequired";
    case ChatError::telegramUnavailable:
    case ChatError::telegramNoRoute: return "errorTelegramUnavailable";
    case ChatError::whatsappLoginsOff: return "errorWhatsappLoginsOff";
    case ChatError::whatsappAlreadyConnected: return "errorWhatsappAlreadyConnected";
    case ChatError::whatsappConnectedElsewhere: return "errorWhatsappConnectedElsewhere";
    case ChatError::whatsappCodeExpired: return "errorWhatsappCodeExpired";
    case ChatError::whatsappPairFailed: return "errorWhatsappPairFailed";
    case ChatError::whatsappOutdated: return "errorWhatsappOutdated";
    case ChatError::whatsappUnavailable: return "errorWhatsappUnavailable";
    case ChatError::instagramLoginsOff: return "errorInstagramLoginsOff";
    case ChatError::instagramAlreadyConnected: return "errorInstagramAlreadyConnected";
    case ChatError::instagramConnectedElsewhere: return "errorInstagramConnectedElsewhere";
    case ChatError::instagramConfirm: return "errorInstagramConfirm";
    case ChatError::instagramSignInFailed: return "errorInstagramSignInFailed";
    case ChatError::instagramSuspended: return "errorInstagramSuspended";
    case ChatError::instagramUnavailable: return "errorInstagramUnavailable";
    case ChatError::stickerPackUnavailable: return "errorStickerPackUnavailable";
    case ChatError::translationFailed: return "errorTranslationFailed";
    case ChatError::transcriptionFailed: return "errorTranscriptionFailed";
    case ChatError::transcriptionTooLong: return "errorTranscriptionTooLong";
    case ChatError::storyGone: return "errorStoryGone";
    case ChatError::storyRepliesLocked: return "errorStoryRepliesLocked";
    case ChatError::storiesLimit: return "errorStoriesLimit";
    case ChatError::commentsGone: return "errorCommentsGone";
    case ChatError::commentsForbidden: return "errorCommentsForbidden";
    // Used when the slow mode comes without a wait; with one, chatErrorText picks another row.
    case ChatError::commentsSlowMode: return "errorCommentsSlowMode";
    case ChatError::commentTooLong: return "errorCommentTooLong";
    case ChatError::telegramMembersHidden: return "errorTelegramMembersHidden";
    case ChatError::pollClosed: return "errorPollClosed";
    case ChatError::pollOptions: return "errorPollOptions";
    case ChatError::pollAnonymous: return "errorPollAnonymous";
    // Bot and inline failures end here together with a plain refusal, so the user can't tell them
    // apart by the text; the kind itself still can.
    case ChatError::telegramRefused:
    case ChatError::telegramNotAMember:
    case ChatError::botTimeout:
    case ChatError::botButtonGone:
    case ChatError::botNotInline:
    case ChatError::inlineGone: return "errorTelegramRefused";
    case ChatError::telegramUsernameTaken: return "errorTelegramUsernameTaken";
    case ChatError::telegramUsernameInvalid: return "errorTelegramUsernameInvalid";
    case ChatError::telegramLinkGone:
    case ChatError::telegramNotABot: return "errorTelegramLinkGone";
    case ChatError::telegramTooManyChats: return "errorTelegramTooManyChats";
    case ChatError::telegramCallTaken: return "errorTelegramCallTaken";
    case ChatError::telegramCallPeerOutdated: return "errorTelegramCallPeerOutdated";
    case ChatError::telegramCallPrivacy: return "errorTelegramCallPrivacy";
    case ChatError::telegramCallFailed: return "errorTelegramCallFailed";
    case ChatError::scheduledGone: return "errorScheduledGone";
    case ChatError::agentNoAccount: return "errorAgentNoAccount";
    case ChatError::agentUnavailable: return "errorAgentUnavailable";
    case ChatError::agentBusy: return "errorAgentBusy";
    case ChatError::encryptedChat: return "errorEncryptedChat";
    }
    // Reached only by a value that matches no case, such as a number cast to ChatError; it still
    // gives a valid key.
    return "errorUnknown";
}

// Far beyond any wait a server names; keeps the arithmetic in range.
constexpr std::int64_t kMaxWaitSeconds = std::int64_t{1} << 40;

} // namespace

QString chatErrorWait(const AppLocalizations& l10n, std::chrono::milliseconds retryAfter) {
    const std::int64_t ms = std::max<std::int64_t>(0, retryAfter.count());
    // Rounds up to whole seconds: 1500 ms gives 1 + 1 = 2. Zero and negative waits become 1, so
    // the text never speaks of 0 seconds. Testing the remainder instead of adding 999 first keeps
    // a value near the top of the 64-bit range from overflowing.
    const std::int64_t seconds = std::clamp<std::int64_t>(ms / 1000 + (ms % 1000 != 0 ? 1 : 0), 1, kMaxWaitSeconds);
    // The choice is made after rounding, so 59,001 ms counts as 60 seconds and is worded as 1
    // minute.
    if (seconds < 60) return l10n.plural("errorWaitSeconds", seconds);
    // Whole minutes only: 150 seconds give 150 / 60 = 2. plural gets the number so that it can
    // pick the form that goes with it.
    return l10n.plural("errorWaitMinutes", seconds / 60);
}

QString chatErrorText(const AppLocalizations& l10n, ChatError error,
                      std::optional<std::chrono::milliseconds> retryAfter) {
    // A wait given with any other kind is ignored, so callers can pass on whatever they have
    // without checking the kind.
    if (retryAfter) {
        if (error == ChatError::rateLimited || error == ChatError::telegramFlood)
            return l10n.textWith("errorRateLimitedWait", {{"wait", chatErrorWait(l10n, *retryAfter)}});
        if (error == ChatError::commentsSlowMode)
            return l10n.textWith("errorCommentsSlowModeWait", {{"wait", chatErrorWait(l10n, *retryAfter)}});
    }
    // Also the way out for rate limits and slow mode without a wait, which then get their plain
    // text from keyOf.
    return l10n.text(keyOf(error));
}

} // namespace tolm
