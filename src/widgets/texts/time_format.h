#pragma once
// Clock times and dates of the chat screens. The current time is always the
// caller's; nothing here reads the clock.

#include <QDateTime>
#include <QString>

#include <chrono>

namespace tolm {

class AppLocalizations;

// Midnight of the local day of t.
QDateTime dayOf(const QDateTime& t);
// From now to a second past the next local midnight, when the words of
// day ("Today", a row's time) change.
std::chrono::milliseconds untilNextDay(const QDateTime& now);
// Whole calendar days from t to now: 0 the same day, 1 yesterday, negative
// for a later day; a 23- or 25-hour day still counts as one.
int daysAgo(const QDateTime& t, const QDateTime& now);

// "HH:mm".
QString messageTime(const QDateTime& t);
// The chat-row time: "HH:mm" today (and for a time ahead of now), the short
// weekday within the week, else "dd.MM.yy". locale is "en" or "ru".
QString chatListTime(const QDateTime& t, const QDateTime& now, const QString& locale);
// "Today", "Yesterday", "5 March", "5 March 2025".
QString dayLabel(const QDateTime& t, const QDateTime& now, const AppLocalizations& l10n);
// "last seen at 14:05", "… yesterday at …", "last seen 05.03", "last seen 05.03.25".
QString lastSeenText(const QDateTime& t, const QDateTime& now, const AppLocalizations& l10n);

} // namespace tolm
