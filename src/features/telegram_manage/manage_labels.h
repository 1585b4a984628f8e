#pragma once
// The fixed wording of the management screens: chat kinds, member and admin
// rights, slow-mode delays and restriction periods, in the active language;
// the member rights a chat offers, and when a restriction ends. All pure.

#include "data/own_levels.h"
#include "data/telegram/telegram_chat_info.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;

// The restriction periods the restrict screen offers, in its order.
enum class RestrictFor { forever, day, week, month };
inline constexpr std::array kRestrictPeriods{RestrictFor::forever, RestrictFor::day, RestrictFor::week,
                                             RestrictFor::month};

// "Public Channel", "Private Group", ...
QString chatKindLabel(const AppLocalizations& l10n, bool channel, bool isPublic);
QString memberRightLabel(const AppLocalizations& l10n, TelegramMemberRight right);
// Own groups: send, invite, pin, changeInfo; else all nine, topics only in a forum.
std::vector<TelegramMemberRight> memberRightsOf(TelegramChatKind kind, bool own = false);
QString adminRightLabel(const AppLocalizations& l10n, TelegramAdminRight right, bool channel);

// The value beside the slow-mode choice: "Off", "10s", "5m", "1h" (whole
// units, fractions dropped).
QString slowModeShort(const AppLocalizations& l10n, std::chrono::milliseconds delay);
// The note under it.
QString slowModeInfo(const AppLocalizations& l10n, std::chrono::milliseconds delay);

// The counted words of the delays and periods ("1 second", "22 секунды").
QString tgmSecondsLong(const AppLocalizations& l10n, std::int64_t count);
QString tgmMinutesLong(const AppLocalizations& l10n, std::int64_t count);
QString tgmHoursLong(const AppLocalizations& l10n, std::int64_t count);
QString tgmDays(const AppLocalizations& l10n, std::int64_t count);

QString restrictForLabel(const AppLocalizations& l10n, RestrictFor period);
// now plus the period as an exact duration (a month is 30 days); forever: none.
std::optional<QDateTime> restrictUntil(RestrictFor period, const QDateTime& now);

} // namespace tolm
