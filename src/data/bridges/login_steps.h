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

// The longest wait pattern taken from a bridge; a longer one counts as absent.
inline constexpr int kMaxWaitPattern = 512;
// Whether the pattern is one the web login can match: not longer than
// kMaxWaitPattern and a valid regular expression.
bool usableWaitPattern(const QString& pattern);
// Whether the address matches the step's wait pattern anywhere in it. The
// pattern comes from the bridge: it is matched under a match and depth
// limit, and a match that hits the limit counts as no match. A step without
// a pattern matches nothing.
bool waitPatternMatches(const InstagramStep& step, const QString& url);

} // namespace tolm
