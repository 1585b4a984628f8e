// The bridges' refusal tables as (status, errcode, error, tg_error, body) ->
// kind, text and retry time: every rule of the general tables of the three
// bridges, the route-missing answers, and the layered lookup where a route's
// or a family's rule wins over the general table.

#include "data/bridges/bridge_errors.h"
#include "data/bridges/telegram_bridge_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tolm::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One answer of a bridge and what must become of it. An empty errcode or error means the answer
// lacks that key.
struct Row {
    int status;
    const char* errcode;
    const char* error;  // the answer's "error"
    // Written as {} it is a JSON null and not an empty object; refusalOf turns it into an object.
    json extra;         // more keys of the answer
    ChatError kind;
    // Leaving it out is an expectation too: the row then requires that no wait is reported.
    std::optional<std::chrono::milliseconds> retry = std::nullopt;
};

// Builds the refusal as a client would hold it, with the errcode and the error both as fields of
// their own and inside the body. The row's kind and retry are not used here.
BridgeRefused refusalOf(const Row& row) {
    BridgeRefused r;
    r.status = row.status;
    r.errcode = QString::fromLatin1(row.errcode);
    r.error = QString::fromLatin1(row.error);
    // Starts from an object in every case, so that the keys added below and the lookups of the
    // tables work on the same type.
    r.body = row.extra.is_object() ? row.extra : json::object();
    // An empty text adds no key, so the tables meet an absent errcode and not one that is present
    // but empty.
    if (*row.errcode) r.body["errcode"] = row.errcode;
    if (*row.error) r.body["error"] = row.error;
    return r;
}

// Every row through the table: the kind, the text naming status and errcode, the wait.
void checkTable(const RefusalTable& table, const char* bridge, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const BridgeRefused refused = refusalOf(row);
        // Names the row in a failure message, since all rows of a table pass through the same few
        // lines.
        const std::string name =
            std::to_string(row.status) + " " + row.errcode + " " + row.error + " " + row.extra.dump();
        try {
            throwRefusal(refused, table, QString::fromLatin1(bridge));
        } catch (const ChatException& e) {
            // Compared by name so that a failure prints readable kinds instead of numbers.
            EXPECT_EQ(chatErrorName(e.error()), chatErrorName(row.kind)) << table.name << ": " << name;
            // The message ends in the errcode even when that is empty: a bare 401 from Telegram
            // gives "telegram: HTTP 401 " with the space kept. The retry time is not part of the
            // text.
            EXPECT_EQ(e.message(), std::optional<QString>(QStringLiteral("%1: HTTP %2 %3")
                                                              .arg(QLatin1String(bridge))
                                                              .arg(row.status)
                                                              .arg(QLatin1String(row.errcode))))
                << table.name << ": " << name;
            EXPECT_EQ(e.retryAfter(), row.retry) << table.name << ": " << name;
        }
        // Asks for the kind without throwing. Both ways have to agree, because a caller may look
        // up the kind first and throw only later.
        EXPECT_EQ(refusalKind(refused, table), row.kind) << table.name << ": " << name;
    }
}

// The inner braces make a key and its value, so this is an object. In the rows that use it 2500
// has to come back as 2500ms.
const json kWait = {{"retry_after_ms", 2500}};

// The rows follow the layers of one table: fixed statuses, then a status narrowed by error or
// errcode, then endings of the errcode, then the server errors. Neighbouring rows differ in one
// field, which shows the field that decides. A new rule needs a row for what it catches and one
// for the nearest answer it must leave alone.
TEST(BridgeErrorsTest, TelegramsGeneralTable) {
    using C = ChatError;
    // A 403 is first told apart by "logins_off" or the errcode and otherwise means not allowed,
    // while a 409 without its errcode stays unknown. Phone errors go by the ending:
    // PHONE_NUMBER_NOT_PROVIDED counts without any prefix, but EMAIL_UNCONFIRMED does not.
    // FLOOD_WAIT_30 is a flood with no retry time, since the wait is read from the body alone and
    // not from the 30 in the code. With 502 the same phone errcode means unavailable, so a failing
    // server is not blamed on the number typed.
    checkTable(refusals::telegram, "telegram",
               {
                   {401, "", "", {}, C::signInRejected},
                   {401, "M_UNKNOWN_TOKEN", "", {}, C::signInRejected},
                   {403, "", "logins_off", {}, C::telegramLoginsOff},
                   {403, "FI.MAU.BRIDGE.TOO_MANY_LOGINS", "", {}, C::telegramAlreadyConnected},
                   {403, "M_FORBIDDEN", "", {}, C::telegramNotAllowed},
                   {403, "", "other text", {}, C::telegramNotAllowed},
                   {409, "VANTOR.TELEGRAM_CONNECTED_ELSEWHERE", "", {}, C::telegramConnectedElsewhere},
                   {409, "", "", {}, C::unknown},
                   {429, "", "", kWait, C::telegramFlood, 2500ms},
                   {429, "M_LIMIT_EXCEEDED", "", {}, C::telegramFlood},
                   {404, "", "", {}, C::telegramLoginExpired},
                   {410, "M_NOT_FOUND", "", {}, C::telegramLoginExpired},
                   {400, "FI.MAU.TELEGRAM.PHONE_NUMBER_INVALID", "", {}, C::telegramInvalidPhone},
                   {400, "PHONE_NUMBER_NOT_PROVIDED", "", {}, C::telegramInvalidPhone},
                   {400, "FI.MAU.TELEGRAM.PHONE_CODE_EXPIRED", "", {}, C::telegramCodeExpired},
                   {400, "FI.MAU.TELEGRAM.SIGN_UP_NOT_SUPPORTED", "", {}, C::telegramNoAccount},
                   {400, "FI.MAU.TELEGRAM.PHONE_NUMBER_FLOOD", "", kWait, C::telegramFlood, 2500ms},
                   {420, "FLOOD_WAIT_30", "", {}, C::telegramFlood},
                   {400, "FI.MAU.TELEGRAM.EMAIL_UNCONFIRMED", "", {}, C::telegramEmailRequired},
                   // The email rule asks for the bridge's own namespace.
                   {400, "EMAIL_UNCONFIRMED", "", {}, C::unknown},
                   {400, "M_BAD_JSON", "", {}, C::unknown},
                   // The endings count below 500 only.
                   {502, "FI.MAU.TELEGRAM.PHONE_NUMBER_INVALID", "", {}, C::telegramUnavailable},
                   {500, "", "", {}, C::telegramUnavailable},
                   {599, "", "", {}, C::telegramUnavailable},
                   // A wait that is not a positive whole number is none.
                   {429, "", "", {{"retry_after_ms", -5}}, C::telegramFlood},
                   {429, "", "", {{"retry_after_ms", "9"}}, C::telegramFlood},
                   {429, "", "", {{"retry_after_ms", 1.5}}, C::telegramFlood},
               });
}

// Much is shaped like Telegram's table, but the order of the rules differs, so a row can't be
// carried over without checking it.
TEST(BridgeErrorsTest, WhatsAppsTable) {
    using C = ChatError;
    // Here an errcode can win over a server error: 500 with PAIR_ERROR is a failed pairing, while
    // 504 with M_UNKNOWN, which no ending matches, is an unavailable bridge. Telegram's table
    // decides the other way round. Being asked to slow down is the shared kind rateLimited,
    // reached by status 429 or by the RATE_LIMITED ending of a 400, and both take the wait from
    // the body. A 403 with an errcode that no rule knows still means not allowed, but a 400 or 418
    // without a match is unknown.
    checkTable(refusals::whatsapp, "whatsapp",
               {
                   {401, "", "", {}, C::signInRejected},
                   {403, "", "logins_off", {}, C::whatsappLoginsOff},
                   {403, "FI.MAU.BRIDGE.TOO_MANY_LOGINS", "", {}, C::whatsappAlreadyConnected},
                   {403, "X", "", {}, C::whatsappNotAllowed},
                   {409, "VANTOR.WHATSAPP_CONNECTED_ELSEWHERE", "", {}, C::whatsappConnectedElsewhere},
                   {404, "", "", {}, C::whatsappLoginExpired},
                   {410, "", "", {}, C::whatsappLoginExpired},
                   {429, "", "", kWait, C::rateLimited, 2500ms},
                   {400, "FI.MAU.WHATSAPP.RATE_LIMITED", "", kWait, C::rateLimited, 2500ms},
                   {400, "FI.MAU.WHATSAPP.PHONE_NUMBER_TOO_SHORT", "", {}, C::whatsappInvalidPhone},
                   {400, "FI.MAU.WHATSAPP.PHONE_NUMBER_NOT_INTERNATIONAL", "", {}, C::whatsappInvalidPhone},
                   {400, "FI.MAU.WHATSAPP.LOGIN_TIMEOUT", "", {}, C::whatsappCodeExpired},
                   {400, "FI.MAU.WHATSAPP.CLIENT_OUTDATED", "", {}, C::whatsappOutdated},
                   {500, "FI.MAU.WHATSAPP.PAIR_ERROR", "", {}, C::whatsappPairFailed},
                   {400, "FI.MAU.WHATSAPP.LOGIN_UNEXPECTED_EVENT", "", {}, C::whatsappPairFailed},
                   {400, "FI.MAU.WHATSAPP.MULTIDEVICE_NOT_ENABLED", "", {}, C::whatsappPairFailed},
                   {400, "COM.BEEPER.WEBAUTHN_UNSUPPORTED", "", {}, C::whatsappPairFailed},
                   {400, "M_UNKNOWN", "", {}, C::unknown},
                   {418, "", "", {}, C::unknown},
                   {503, "", "", {}, C::whatsappUnavailable},
                   {504, "M_UNKNOWN", "", {}, C::whatsappUnavailable},
               });
}

// Several errcodes lead to one kind here, because the user has the same thing to do: challenge,
// checkpoint and consent all ask for a confirmation with Instagram.
TEST(BridgeErrorsTest, InstagramsTable) {
    using C = ChatError;
    // The same errcode can mean two things. META_TOKEN_ERROR with 401 is a rejected sign-in,
    // because the status is looked at first; with 400 it is a failed Instagram sign-in. A
    // suspended account has to be recognised before the plain 403, which would otherwise turn it
    // into not allowed. META_RATE_LIMITED comes without a wait in its row, so the kind is set and
    // the retry time stays empty.
    checkTable(refusals::instagram, "instagram",
               {
                   {401, "", "", {}, C::signInRejected},
                   {403, "", "logins_off", {}, C::instagramLoginsOff},
                   {403, "FI.MAU.BRIDGE.TOO_MANY_LOGINS", "", {}, C::instagramAlreadyConnected},
                   {403, "FI.MAU.META_ACCOUNT_SUSPENDED", "", {}, C::instagramSuspended},
                   {403, "", "", {}, C::instagramNotAllowed},
                   {409, "VANTOR.INSTAGRAM_CONNECTED_ELSEWHERE", "", {}, C::instagramConnectedElsewhere},
                   {404, "", "", {}, C::instagramLoginExpired},
                   {410, "", "", {}, C::instagramLoginExpired},
                   {429, "", "", kWait, C::rateLimited, 2500ms},
                   {400, "FI.MAU.META_RATE_LIMITED", "", {}, C::rateLimited},
                   {400, "FI.MAU.META_CHALLENGE_ERROR", "", {}, C::instagramConfirm},
                   {400, "FI.MAU.META_CHECKPOINT_ERROR", "", {}, C::instagramConfirm},
                   {400, "FI.MAU.META_CONSENT_ERROR", "", {}, C::instagramConfirm},
                   {400, "FI.MAU.META_MISSING_COOKIES", "", {}, C::instagramSignInFailed},
                   {401, "FI.MAU.META_TOKEN_ERROR", "", {}, C::signInRejected},
                   {400, "FI.MAU.META_TOKEN_ERROR", "", {}, C::instagramSignInFailed},
                   {400, "", "", {}, C::unknown},
                   {500, "", "", {}, C::instagramUnavailable},
               });
}

// A family's rules come before the general table's: a management route's
// 404 is no expired login, its 403 no Telegram-wide refusal.
TEST(BridgeErrorsTest, FamiliesComeBeforeTheGeneralTable) {
    using C = ChatError;
    // A 404 is split by its errcode: none, M_UNRECOGNIZED, NOT_A_CHAT and NOT_A_POLL mean that the
    // route is missing, and any other VANTOR code, such as VANTOR.ELSE, that the account is. For
    // TG_REFUSED the kind comes from tg_error, so USERNAME_OCCUPIED and USERNAME_INVALID differ
    // although status and errcode are equal. Even "logins_off" is only notAllowed here, since the
    // family's 403 rule is met before the general one. An answer that no family rule takes, such
    // as 410, falls through to the general table, and 413 matches neither.
    checkTable(refusals::telegramManage, "telegram",
               {
                   {404, "", "", {}, C::telegramNoRoute},
                   {404, "M_UNRECOGNIZED", "", {}, C::telegramNoRoute},
                   {405, "", "", {}, C::telegramNoRoute},
                   {501, "", "", {}, C::telegramNoRoute},
                   {404, "VANTOR.NOT_A_CHAT", "", {}, C::telegramNoRoute},
                   {404, "VANTOR.NOT_A_POLL", "", {}, C::telegramNoRoute},
                   {404, "VANTOR.ELSE", "", {}, C::telegramNoAccount},
                   {400, "VANTOR.TG_REFUSED", "", {{"tg_error", "USERNAME_OCCUPIED"}}, C::telegramUsernameTaken},
                   {400, "VANTOR.TG_REFUSED", "", {{"tg_error", "USERNAME_PURCHASE_AVAILABLE"}},
                    C::telegramUsernameTaken},
                   {400, "VANTOR.TG_REFUSED", "", {{"tg_error", "USERNAME_INVALID"}}, C::telegramUsernameInvalid},
                   {403, "VANTOR.NO_RIGHT", "", {}, C::telegramNoRight},
                   {403, "", "logins_off", {}, C::notAllowed},
                   {401, "", "", {}, C::signInRejected},
                   {502, "", "", {}, C::telegramUnavailable},
                   // Down to the general table.
                   {429, "", "", kWait, C::telegramFlood, 2500ms},
                   {410, "", "", {}, C::telegramLoginExpired},
                   {409, "VANTOR.TELEGRAM_CONNECTED_ELSEWHERE", "", {}, C::telegramConnectedElsewhere},
                   {400, "FI.MAU.TELEGRAM.PHONE_NUMBER_INVALID", "", {}, C::telegramInvalidPhone},
                   {413, "", "", {}, C::unknown},
               });
    // Scheduled messages add two rules before the management table.
    checkTable(refusals::telegramScheduled, "telegram",
               {
                   {404, "VANTOR.NOT_SCHEDULED", "", {}, C::scheduledGone},
                   {413, "", "", {}, C::fileTooLarge},
                   {404, "", "", {}, C::telegramNoRoute},
                   {404, "VANTOR.OTHER", "", {}, C::telegramNoAccount},
                   {429, "", "", {}, C::telegramFlood},
               });
    // Who-am-I: a busy bridge is rateLimited rather than a Telegram flood.
    checkTable(refusals::telegramWhoami, "telegram",
               {
                   {429, "", "", kWait, C::rateLimited, 2500ms},
                   {403, "", "", {}, C::telegramNotAllowed},
                   {502, "", "", {}, C::telegramUnavailable},
               });
}

// A refusal by Telegram itself has its own exception type, so that a caller can read the code for
// which no kind exists.
TEST(BridgeErrorsTest, TelegramsOwnRefusalCarriesItsCode) {
    // The kind in this row only fills the field; the checks below state what is expected.
    BridgeRefused refused =
        refusalOf({400, "VANTOR.TG_REFUSED", "", {{"tg_error", "TOPIC_NOT_MODIFIED"}}, ChatError::telegramRefused});
    try {
        throwRefusal(refused, refusals::telegramManage, QStringLiteral("telegram"));
        // Without this line the test would pass if nothing were thrown, because all its checks are
        // inside the catch block.
        ADD_FAILURE() << "nothing thrown";
    } catch (const TelegramRefusal& e) {
        // The code comes from tg_error in the body, not from the errcode, which is the same for
        // all such refusals.
        EXPECT_EQ(e.code(), QStringLiteral("TOPIC_NOT_MODIFIED"));
        EXPECT_EQ(e.error(), ChatError::telegramRefused);
        // Unlike the messages in checkTable, this one has the code added at the end, so a log
        // shows which refusal it was.
        EXPECT_EQ(e.message(),
                  std::optional<QString>(QStringLiteral("telegram: HTTP 400 VANTOR.TG_REFUSED TOPIC_NOT_MODIFIED")));
    }
    // Without a code it is still Telegram's refusal.
    refused.body = json::object();
    // Emptying the body also removed its errcode key, yet the rule still matches: it goes by the
    // errcode field of the refusal, and only the code is taken from the body.
    EXPECT_THROW(throwRefusal(refused, refusals::telegramManage, QStringLiteral("telegram")), TelegramRefusal);
    // The general table has no such rule.
    EXPECT_EQ(refusalKind(refused, refusals::telegram), ChatError::unknown);
}

// Callers differ in how much they take for a missing route, so each answer is put to all three
// rules at once.
TEST(BridgeErrorsTest, TheThreeMissingRouteRules) {
    // The three flags are the expected results, in the order in which the rules are asked below.
    struct Case {
        int status;
        const char* errcode;
        bool anyNotFound, unrecognised, withBadRequest;
    };
    // No rule simply contains another. A 404 with VANTOR.NOT_A_CHAT is a missing route for
    // anyNotFound and withBadRequest but not for unrecognised, which wants the errcode empty or
    // M_UNRECOGNIZED. A 405 counts for the first two and not for withBadRequest, while a 400
    // counts for that one alone, whatever its errcode. A 501 counts for all three, and 410, 500
    // and 403 for none, so a withdrawn login or a failing server is not taken for an old bridge.
    const std::vector<Case> cases = {
        {404, "", true, true, true},
        {404, "M_UNRECOGNIZED", true, true, true},
        {404, "VANTOR.NOT_A_CHAT", true, false, true},
        {405, "", true, true, false},
        {501, "", true, true, true},
        {400, "", false, false, true},
        {400, "M_INVALID_PARAM", false, false, true},
        {410, "", false, false, false},
        {500, "", false, false, false},
        {403, "", false, false, false},
    };
    for (const auto& c : cases) {
        // Only status and errcode are filled in; the body is left as it is, because these rules
        // don't need it.
        BridgeRefused r;
        r.status = c.status;
        r.errcode = QString::fromLatin1(c.errcode);
        EXPECT_EQ(isMissingRoute(r, MissingRoute::anyNotFound), c.anyNotFound) << c.status << c.errcode;
        EXPECT_EQ(isMissingRoute(r, MissingRoute::unrecognised), c.unrecognised) << c.status << c.errcode;
        EXPECT_EQ(isMissingRoute(r, MissingRoute::withBadRequest), c.withBadRequest) << c.status << c.errcode;
        // Called without a rule it must act as unrecognised, so the answer to NOT_A_CHAT is false
        // unless the caller asks for a wider rule.
        EXPECT_EQ(isMissingRoute(r), c.unrecognised) << "the default rule";
    }
}

} // namespace
} // namespace tolm::test
