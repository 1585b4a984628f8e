#pragma once
// Telegram calls reach the app under their own ids, which the own network's
// call service never sees.

#include <QString>

namespace tolm {

// The prefix of a Telegram call's id, before the bridge's call id.
inline QString telegramCallIdPrefix() { return QStringLiteral("tg:"); }

inline bool isTelegramCallId(const QString& callId) { return callId.startsWith(telegramCallIdPrefix()); }

} // namespace tolm
