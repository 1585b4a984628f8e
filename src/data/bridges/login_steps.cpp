#include "data/bridges/login_steps.h"

#include "base/json_read.h"
#include "base/wait_pattern.h"
#include "data/chat_exception.h"

#include <QUrl>

namespace tolm {

namespace {

QString textOf(const nlohmann::json& object, const char* key) {
    return json::text(object, key).value_or(QString());
}

QString completedLogin(const nlohmann::json& answer) {
    const auto* complete = json::member(answer, "complete");
    return complete && complete->is_object() ? textOf(*complete, "user_login_id") : QString();
}

[[noreturn]] void fail(const char* text) {
    throw ChatException(ChatError::unknown, QString::fromLatin1(text));
}

} // namespace

std::optional<TelegramStepKind> telegramStepKind(const QString& type, const QString& stepId) {
    using K = TelegramStepKind;
    if (type == QLatin1String("complete")) return K::done;
    if (type != QLatin1String("user_input")) return std::nullopt;
    static const std::pair<const char*, K> steps[] = {
        {"fi.mau.telegram.login.phone_number", K::phone},
        {"fi.mau.telegram.login.code", K::code},
        {"fi.mau.telegram.login.code.incorrect", K::codeWrong},
        {"fi.mau.telegram.login.password", K::password},
        {"fi.mau.telegram.login.password.incorrect", K::passwordWrong},
    };
    for (const auto& [id, kind] : steps)
        if (stepId == QLatin1String(id)) return kind;
    return std::nullopt;
}

QString telegramFieldId(TelegramStepKind kind) {
    switch (kind) {
    case TelegramStepKind::phone: return QStringLiteral("fi.mau.telegram.login.phone_number");
    case TelegramStepKind::code:
    case TelegramStepKind::codeWrong: return QStringLiteral("fi.mau.telegram.login.code");
    case TelegramStepKind::password:
    case TelegramStepKind::passwordWrong:
    case TelegramStepKind::done: return QStringLiteral("fi.mau.telegram.login.password");
    }
    return QStringLiteral("fi.mau.telegram.login.password");
}

TelegramStep telegramStepOf(const nlohmann::json& answer) {
    if (!answer.is_object()) fail("telegram: not an object");
    TelegramStep step;
    step.loginId = textOf(answer, "login_id");
    step.stepId = textOf(answer, "step_id");
    step.txnId = textOf(answer, "txn_id");
    const auto kind = telegramStepKind(textOf(answer, "type"), step.stepId);
    if (step.loginId.isEmpty() || !kind) fail("telegram: not a step");
    step.kind = *kind;
    step.userLoginId = completedLogin(answer);
    return step;
}

WhatsAppStep whatsappStepOf(const nlohmann::json& answer) {
    if (!answer.is_object()) fail("whatsapp: not a step");
    WhatsAppStep step;
    step.loginId = textOf(answer, "login_id");
    step.stepId = textOf(answer, "step_id");
    step.txnId = textOf(answer, "txn_id");
    const QString type = textOf(answer, "type");
    if (type == QLatin1String("complete")) {
        step.kind = WhatsAppStepKind::done;
        step.userLoginId = completedLogin(answer);
        return step;
    }
    // Every step but the last is answered at its login's address.
    if (step.loginId.isEmpty()) fail("whatsapp: not a step");
    if (type == QLatin1String("user_input") && step.stepId == QLatin1String("fi.mau.whatsapp.login.phone")) {
        step.kind = WhatsAppStepKind::phone;
        return step;
    }
    if (type == QLatin1String("display_and_wait") && step.stepId == QLatin1String("fi.mau.whatsapp.login.code")) {
        step.kind = WhatsAppStepKind::code;
        const auto* shown = json::member(answer, "display_and_wait");
        if (shown && shown->is_object() && textOf(*shown, "type") == QLatin1String("code"))
            step.code = textOf(*shown, "data");
        if (step.code.isEmpty()) fail("whatsapp: no code");
        return step;
    }
    fail("whatsapp: not a step");
}

InstagramStep instagramStepOf(const nlohmann::json& answer) {
    if (!answer.is_object()) fail("instagram: not a step");
    InstagramStep step;
    step.loginId = textOf(answer, "login_id");
    step.stepId = textOf(answer, "step_id");
    step.txnId = textOf(answer, "txn_id");
    const QString type = textOf(answer, "type");
    if (type == QLatin1String("complete")) {
        step.kind = InstagramStepKind::done;
        step.userLoginId = completedLogin(answer);
        return step;
    }
    if (type != QLatin1String("cookies") || step.stepId != QLatin1String("fi.mau.meta.cookies") ||
        step.loginId.isEmpty())
        fail("instagram: not a step");
    step.kind = InstagramStepKind::cookies;
    const auto* cookies = json::member(answer, "cookies");
    if (cookies && cookies->is_object()) {
        step.url = textOf(*cookies, "url");
        if (auto pattern = json::text(*cookies, "wait_for_url_pattern"); pattern && usableWaitPattern(*pattern))
            step.waitPattern = *pattern;
        if (const auto* fields = json::member(*cookies, "fields"); fields && fields->is_array())
            for (const auto& field : *fields)
                if (field.is_object())
                    if (auto id = json::text(field, "id"); id && !id->isEmpty()) step.fieldIds.push_back(*id);
    }
    const QUrl url(step.url, QUrl::StrictMode);
    const bool instagramHost = url.isValid() && url.scheme() == QLatin1String("https") &&
                               url.host() == QLatin1String("www.instagram.com") && url.userInfo().isEmpty();
    if (!instagramHost || !step.waitPattern || step.fieldIds.isEmpty()) fail("instagram: odd step");
    return step;
}

bool usableWaitPattern(const QString& pattern) {
    return WaitPattern(pattern).usable();
}

bool waitPatternMatches(const InstagramStep& step, const QString& url) {
    return step.waitPattern && WaitPattern(*step.waitPattern).matches(url);
}

} // namespace tolm
