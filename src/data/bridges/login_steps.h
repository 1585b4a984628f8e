#pragma once
// Reading the steps of a login from a bridge's answers
// ({login_id, type, step_id, txn_id, ...}); an answer that is not a step of
// the flow fails with a ChatException of kind unknown naming the bridge.

#include "data/bridge_logins.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolm {

// "complete": done; "user_input" with the step ids of the phone number, the
// code (again after a wrong one) and the cloud password (again after a
// wrong one); anything else none.
std::optional<TelegramStepKind> telegramStepKind(const QString& type, const QString& stepId);
// The field a step's value is sent under; done keeps the password's.
QString telegramFieldId(TelegramStepKind kind);
// Not an object: "telegram: not an object"; no login id or no kind:
// "telegram: not a step".
TelegramStep telegramStepOf(const nlohmann::json& answer);

// "complete": done; "user_input" fi.mau.whatsapp.login.phone: phone;
// "display_and_wait" fi.mau.whatsapp.login.code with a code: code.
// Anything else "whatsapp: not a step"; a code step without its code
// "whatsapp: no code".
WhatsAppStep whatsappStepOf(const nlohmann::json& answer);

// "complete": done; "cookies" fi.mau.meta.cookies: cookies, which needs an
// https address on Instagram's www host, a usable wait pattern and at least
// one cookie field ("instagram: odd step"). Anything else "instagram: not a step".
InstagramStep instagramStepOf(const nlohmann::json& answer);

// Whether the pattern is one the web login can match (base/wait_pattern.h);
// a step keeps no other.
bool usableWaitPattern(const QString& pattern);
// Whether the address matches the step's wait pattern (base/wait_pattern.h).
// A step without a pattern matches nothing.
bool waitPatternMatches(const InstagramStep& step, const QString& url);

} // namespace tolm
