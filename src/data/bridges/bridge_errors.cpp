#include "data/bridges/bridge_errors.h"

#include "base/json_read.h"

namespace tolm {

TelegramRefusal::TelegramRefusal(QString code, QString message)
    : ChatException(ChatError::telegramRefused, std::move(message)), code_(std::move(code)) {}

bool isMissingRoute(const BridgeRefused& refused, MissingRoute rule) {
    const int s = refused.status;
    switch (rule) {
    case MissingRoute::anyNotFound: return s == 404 || s == 405 || s == 501;
    case MissingRoute::unrecognised:
        if (s == 405 || s == 501) return true;
        return s == 404 && (refused.errcode.isEmpty() || refused.errcode == QLatin1String("M_UNRECOGNIZED"));
    case MissingRoute::withBadRequest: return s == 400 || s == 404 || s == 501;
    }
    return false;
}

bool RefusalRule::matches(const BridgeRefused& refused) const {
    if (refused.status < from || refused.status > to) return false;
    const QString& c = refused.errcode;
    const QLatin1String t(text);
    switch (code) {
    case CodeTest::any: break;
    case CodeTest::none:
        if (!c.isEmpty()) return false;
        break;
    case CodeTest::is:
        if (c != t) return false;
        break;
    case CodeTest::endsWith:
        if (!c.endsWith(t)) return false;
        break;
    case CodeTest::contains:
        if (!c.contains(t)) return false;
        break;
    case CodeTest::namespaced:
        if (!c.startsWith(t) || !c.contains(QLatin1String(also))) return false;
        break;
    }
    if (error && refused.error != QLatin1String(error)) return false;
    if (tgError && json::text(refused.body, "tg_error").value_or(QString()) != QLatin1String(tgError)) return false;
    if (missing && !isMissingRoute(refused, *missing)) return false;
    return true;
}

namespace {

const RefusalRule* ruleFor(const BridgeRefused& refused, const RefusalTable& table) {
    for (const RefusalTable* t = &table; t; t = t->next)
        for (const RefusalRule& rule : t->rules)
            if (rule.matches(refused)) return &rule;
    return nullptr;
}

bool waits(ChatError kind) {
    return kind == ChatError::telegramFlood || kind == ChatError::rateLimited || kind == ChatError::commentsSlowMode;
}

} // namespace

std::optional<std::chrono::milliseconds> retryAfterOf(const BridgeRefused& refused) {
    constexpr std::int64_t week = std::int64_t(7) * 24 * 3600 * 1000;
    const auto ms = json::integer(refused.body, "retry_after_ms");
    if (!ms || *ms <= 0 || *ms > week) return std::nullopt;
    return std::chrono::milliseconds(*ms);
}

QString refusalText(const BridgeRefused& refused, const QString& bridge) {
    return QStringLiteral("%1: HTTP %2 %3").arg(bridge).arg(refused.status).arg(refused.errcode);
}

ChatError refusalKind(const BridgeRefused& refused, const RefusalTable& table) {
    const RefusalRule* rule = ruleFor(refused, table);
    return rule ? rule->kind : ChatError::unknown;
}

ChatException refusalException(const BridgeRefused& refused, const RefusalTable& table, const QString& bridge) {
    const ChatError kind = refusalKind(refused, table);
    return ChatException(kind, refusalText(refused, bridge), waits(kind) ? retryAfterOf(refused) : std::nullopt);
}

void throwRefusal(const BridgeRefused& refused, const RefusalTable& table, const QString& bridge) {
    const RefusalRule* rule = ruleFor(refused, table);
    if (rule && rule->telegramRefusal) {
        const QString tgError = json::text(refused.body, "tg_error").value_or(QString());
        throw TelegramRefusal(tgError, refusalText(refused, bridge) + QLatin1Char(' ') + tgError);
    }
    throw refusalException(refused, table, bridge);
}

namespace refusals {

namespace {
using C = ChatError;
using T = CodeTest;

RefusalRule status(int s, ChatError kind) {
    return {.from = s, .to = s, .kind = kind};
}
RefusalRule statuses(int from, int to, ChatError kind) {
    return {.from = from, .to = to, .kind = kind};
}
RefusalRule code(int s, const char* errcode, ChatError kind) {
    return {.from = s, .to = s, .code = T::is, .text = errcode, .kind = kind};
}
RefusalRule anyStatusCode(const char* errcode, ChatError kind) {
    return {.code = T::is, .text = errcode, .kind = kind};
}
RefusalRule errorText(int s, const char* error, ChatError kind) {
    return {.from = s, .to = s, .error = error, .kind = kind};
}
RefusalRule below500(CodeTest test, const char* text, ChatError kind, const char* also = "") {
    return {.to = 499, .code = test, .text = text, .also = also, .kind = kind};
}
RefusalRule missing(MissingRoute rule, ChatError kind) {
    return {.missing = rule, .kind = kind};
}
// Telegram's own refusal: the user-name faults by their tg_error, any other
// a TelegramRefusal carrying it.
RefusalRule tgRefused(const char* tgError, ChatError kind) {
    return {.code = T::is, .text = "VANTOR.TG_REFUSED", .tgError = tgError, .kind = kind};
}
RefusalRule tgRefusedOther() {
    return {.code = T::is, .text = "VANTOR.TG_REFUSED", .kind = C::telegramRefused, .telegramRefusal = true};
}

} // namespace

const RefusalTable telegram{
    "telegram",
    {
        status(401, C::signInRejected),
        errorText(403, "logins_off", C::telegramLoginsOff),
        code(403, "FI.MAU.BRIDGE.TOO_MANY_LOGINS", C::telegramAlreadyConnected),
        status(403, C::telegramNotAllowed),
        code(409, "VANTOR.TELEGRAM_CONNECTED_ELSEWHERE", C::telegramConnectedElsewhere),
        status(429, C::telegramFlood),
        status(404, C::telegramLoginExpired),
        status(410, C::telegramLoginExpired),
        below500(T::endsWith, "PHONE_NUMBER_INVALID", C::telegramInvalidPhone),
        below500(T::endsWith, "PHONE_NUMBER_NOT_PROVIDED", C::telegramInvalidPhone),
        below500(T::endsWith, "PHONE_CODE_EXPIRED", C::telegramCodeExpired),
        below500(T::endsWith, "SIGN_UP_NOT_SUPPORTED", C::telegramNoAccount),
        below500(T::endsWith, "_FLOOD", C::telegramFlood),
        below500(T::contains, "FLOOD_WAIT", C::telegramFlood),
        below500(T::namespaced, "FI.MAU.TELEGRAM.", C::telegramEmailRequired, "EMAIL"),
        statuses(0, 499, C::unknown),
        statuses(500, 999, C::telegramUnavailable),
    },
    nullptr,
};

const RefusalTable telegramWhoami{"telegram whoami", {status(429, C::rateLimited)}, &telegram};

// A missing route or a chat the bridge does not manage is telegramNoRoute;
// 404 otherwise means the login is not there (not an expired login: a
// management refusal never sends the user to log in again).
const RefusalTable telegramManage{
    "telegram management",
    {
        missing(MissingRoute::unrecognised, C::telegramNoRoute),
        code(404, "VANTOR.NOT_A_CHAT", C::telegramNoRoute),
        code(404, "VANTOR.NOT_A_POLL", C::telegramNoRoute),
        tgRefused("USERNAME_OCCUPIED", C::telegramUsernameTaken),
        tgRefused("USERNAME_PURCHASE_AVAILABLE", C::telegramUsernameTaken),
        tgRefused("USERNAME_INVALID", C::telegramUsernameInvalid),
        tgRefusedOther(),
        status(401, C::signInRejected),
        code(403, "VANTOR.NO_RIGHT", C::telegramNoRight),
        status(403, C::notAllowed),
        status(404, C::telegramNoAccount),
        statuses(500, 999, C::telegramUnavailable),
    },
    &telegram,
};

const RefusalTable telegramScheduled{
    "telegram scheduled",
    {
        code(404, "VANTOR.NOT_SCHEDULED", C::scheduledGone),
        status(413, C::fileTooLarge),
    },
    &telegramManage,
};

const RefusalTable whatsapp{
    "whatsapp",
    {
        status(401, C::signInRejected),
        errorText(403, "logins_off", C::whatsappLoginsOff),
        code(403, "FI.MAU.BRIDGE.TOO_MANY_LOGINS", C::whatsappAlreadyConnected),
        status(403, C::whatsappNotAllowed),
        code(409, "VANTOR.WHATSAPP_CONNECTED_ELSEWHERE", C::whatsappConnectedElsewhere),
        status(404, C::whatsappLoginExpired),
        status(410, C::whatsappLoginExpired),
        status(429, C::rateLimited),
        anyStatusCode("FI.MAU.WHATSAPP.RATE_LIMITED", C::rateLimited),
        anyStatusCode("FI.MAU.WHATSAPP.PHONE_NUMBER_TOO_SHORT", C::whatsappInvalidPhone),
        anyStatusCode("FI.MAU.WHATSAPP.PHONE_NUMBER_NOT_INTERNATIONAL", C::whatsappInvalidPhone),
        anyStatusCode("FI.MAU.WHATSAPP.LOGIN_TIMEOUT", C::whatsappCodeExpired),
        anyStatusCode("FI.MAU.WHATSAPP.CLIENT_OUTDATED", C::whatsappOutdated),
        anyStatusCode("FI.MAU.WHATSAPP.PAIR_ERROR", C::whatsappPairFailed),
        anyStatusCode("FI.MAU.WHATSAPP.LOGIN_UNEXPECTED_EVENT", C::whatsappPairFailed),
        anyStatusCode("FI.MAU.WHATSAPP.MULTIDEVICE_NOT_ENABLED", C::whatsappPairFailed),
        anyStatusCode("COM.BEEPER.WEBAUTHN_UNSUPPORTED", C::whatsappPairFailed),
        statuses(0, 499, C::unknown),
        statuses(500, 999, C::whatsappUnavailable),
    },
    nullptr,
};

const RefusalTable instagram{
    "instagram",
    {
        status(401, C::signInRejected),
        errorText(403, "logins_off", C::instagramLoginsOff),
        code(403, "FI.MAU.BRIDGE.TOO_MANY_LOGINS", C::instagramAlreadyConnected),
        code(403, "FI.MAU.META_ACCOUNT_SUSPENDED", C::instagramSuspended),
        status(403, C::instagramNotAllowed),
        code(409, "VANTOR.INSTAGRAM_CONNECTED_ELSEWHERE", C::instagramConnectedElsewhere),
        status(404, C::instagramLoginExpired),
        status(410, C::instagramLoginExpired),
        status(429, C::rateLimited),
        anyStatusCode("FI.MAU.META_RATE_LIMITED", C::rateLimited),
        anyStatusCode("FI.MAU.META_CHALLENGE_ERROR", C::instagramConfirm),
        anyStatusCode("FI.MAU.META_CHECKPOINT_ERROR", C::instagramConfirm),
        anyStatusCode("FI.MAU.META_CONSENT_ERROR", C::instagramConfirm),
        anyStatusCode("FI.MAU.META_MISSING_COOKIES", C::instagramSignInFailed),
        anyStatusCode("FI.MAU.META_TOKEN_ERROR", C::instagramSignInFailed),
        statuses(0, 499, C::unknown),
        statuses(500, 999, C::instagramUnavailable),
    },
    nullptr,
};

} // namespace refusals

} // namespace tolm
