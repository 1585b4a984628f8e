#include "widgets/texts/time_format.h"

#include "l10n/app_localizations.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tolm {

QDateTime dayOf(const QDateTime& t) {
    const QDateTime local = t.toLocalTime();
    return QDateTime(local.date(), QTime(0, 0));
}

std::chrono::milliseconds untilNextDay(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDateTime midnight(local.date().addDays(1), QTime(0, 0));
    return std::chrono::milliseconds(std::max<qint64>(local.msecsTo(midnight), 0) + 1000);
}

int daysAgo(const QDateTime& t, const QDateTime& now) {
    const qint64 hours = dayOf(t).secsTo(dayOf(now)) / 3600;  // truncated toward zero
    return static_cast<int>(std::round(static_cast<double>(hours) / 24.0));
}

QString messageTime(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("HH:mm")); }

QString chatListTime(const QDateTime& t, const QDateTime& now, const QString& locale) {
    const int d = daysAgo(t, now);
    const QDateTime local = t.toLocalTime();
    if (d <= 0) return local.toString(QStringLiteral("HH:mm"));
    if (d <= 6) return QLocale(locale).toString(local.date(), QStringLiteral("ddd"));
    return local.toString(QStringLiteral("dd.MM.yy"));
}

QString dayLabel(const QDateTime& t, const QDateTime& now, const AppLocalizations& l10n) {
    const int d = daysAgo(t, now);
    if (d < 1) return l10n.text("dayToday");
    if (d == 1) return l10n.text("dayYesterday");
    const QDate date = t.toLocalTime().date();
    const QLocale locale(l10n.localeName());
    if (date.year() == now.toLocalTime().date().year()) return locale.toString(date, QStringLiteral("d MMMM"));
    return locale.toString(date, QStringLiteral("d MMMM yyyy"));
}

QString lastSeenText(const QDateTime& t, const QDateTime& now, const AppLocalizations& l10n) {
    const int d = daysAgo(t, now);
    if (d < 1) return l10n.textWith("lastSeenToday", {{"time", messageTime(t)}});
    if (d == 1) return l10n.textWith("lastSeenYesterday", {{"time", messageTime(t)}});
    const QDateTime local = t.toLocalTime();
    const bool sameYear = local.date().year() == now.toLocalTime().date().year();
    const QString date = local.toString(sameYear ? QStringLiteral("dd.MM") : QStringLiteral("dd.MM.yy"));
    return l10n.textWith("lastSeenDate", {{"date", date}});
}

} // namespace tolm
