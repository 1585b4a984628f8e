#include "data/bridges/login_steps.h"

#include "base/json_read.h"
#include "base/wait_pattern.h"
#include "data/chat_exception.h"

#include <QUrl>

#include <cstddef>
#include <optional>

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

// One step of a flow: its type and step id (none: any) and its kind.
template <class Kind>
struct StepRow {
    const char* type;
    const char* stepId;
    Kind kind;
};

// What sets one network's steps apart: the failure texts, whether its last
// step also comes with the login id, and the steps it takes.
template <class Kind, std::size_t N>
struct Flow {
    const char* notObject;
    const char* notStep;
    bool lastHasLoginId;
    Kind done;
    StepRow<Kind> steps[N];
};

template <class Kind, std::size_t N>
std::optional<Kind> kindOf(const Flow<Kind, N>& flow, const QString& type, const QString& stepId) {
    for (const auto& row : flow.steps)
        if (type == QLatin1String(row.type) && (!row.stepId || stepId == QLatin1String(row.stepId))) return row.kind;
    return std::nullopt;
}

// The fields every step has; the last one's login made. Every step but the
// last is answered at its login's address, so it needs the login id.
template <class Step, class Kind, std::size_t N>
Step stepOf(const nlohmann::json& answer, const Flow<Kind, N>& flow) {
    if (!answer.is_object()) fail(flow.notObject);
    Step step;
    step.loginId = textOf(answer, "login_id");
    step.stepId = textOf(answer, "step_id");
    step.txnId = textOf(answer, "txn_id");
    const auto kind = kindOf(flow, textOf(answer, "type"), step.stepId);
    if (!kind || (step.loginId.isEmpty() && (*kind != flow.done || flow.lastHasLoginId))) fail(flow.notStep);
    step.kind = *kind;
    if (*kind == flow.done) step.userLoginId = completedLogin(answer);
    return step;
}

constexpr Flow<TelegramStepKind, 6> kTelegram{
    "telegram: not an object",
    "telegram: not a step",
    true,
    TelegramStepKind::done,
    {
        {"complete", nullptr, TelegramStepKind::done},
        {"user_input", "fi.mau.telegram.login.phone_number", TelegramStepKind::phone},
        {"user_input", "fi.mau.telegram.login.code", TelegramStepKind::code},
        {"user_input", "fi.mau.telegram.login.code.incorrect", TelegramStepKind::codeWrong},
        {"user_input", "fi.mau.telegram.login.password", TelegramStepKind::password},
        {"user_input", "fi.mau.telegram.login.password.incorrect", TelegramStepKind::passwordWrong},
    },
};

constexpr Flow<WhatsAppStepKind, 3> kWhatsApp{
    "whatsapp: not a step",
    "whatsapp: not a step",
    false,
    WhatsAppStepKind::done,
    {
        {"complete", nullptr, WhatsAppStepKind::done},
        {"user_input", "fi.mau.whatsapp.login.phone", WhatsAppStepKind::phone},
        {"display_and_wait", "fi.mau.whatsapp.login.code", WhatsAppStepKind::code},
    },
};

constexpr Flow<InstagramStepKind, 2> kInstagram{
    "instagram: not a step",
    "instagram: not a step",
    false,
    InstagramStepKind::done,
    {
        {"complete", nullptr, InstagramStepKind::done},
        {"cookies", "fi.mau.meta.cookies", InstagramStepKind::cookies},
    },
};

} // namespace

std::optional<TelegramStepKind> telegramStepKind(const QString& type, const QString& stepId) {
    return kindOf(kTelegram, type, stepId);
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
    return stepOf<TelegramStep>(answer, kTelegram);
}

WhatsAppStep whatsappStepOf(const nlohmann::json& answer) {
    WhatsAppStep step = stepOf<WhatsAppStep>(answer, kWhatsApp);
    if (step.kind == WhatsAppStepKind::code) {
        const auto* shown = json::member(answer, "display_and_wait");
        if (shown && shown->is_object() && textOf(*shown, "type") == QLatin1String("code"))
            step.code = textOf(*shown, "data");
        if (step.code.isEmpty()) fail("whatsapp: no code");
    }
    return step;
}

InstagramStep instagramStepOf(const nlohmann::json& answer) {
    InstagramStep step = stepOf<InstagramStep>(answer, kInstagram);
    if (step.kind == InstagramStepKind::done) return step;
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
