/*
 * Turns a moment into the words the chat screens show. daysAgo compares local calendar dates, and
 * the chat row, the day label and the last-seen text choose their form from that count, not from
 * elapsed hours. Callers pass the current time in, and untilNextDay tells them how long to wait
 * before the words change.
 */
#include "widgets/texts/time_format.h"

#include "l10n/app_localizations.h"
#include "widgets/texts/local_time.h"

#include <QLocale>

#include <algorithm>

namespace tolm {

QDateTime dayOf(const QDateTime& t) { return QDateTime(localDate(t), QTime(0, 0)); }

std::chrono::milliseconds untilNextDay(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDateTime midnight(local.date().addDays(1), QTime(0, 0));
    // The clamp turns a negative difference into 0, and the extra 1000 ms lands inside the new
    // day: at 23:59:58 the result is 3000.
    return std::chrono::milliseconds(std::max<qint64>(local.msecsTo(midnight), 0) + 1000);
}

int daysAgo(const QDateTime& t, const QDateTime& now) {
    // Calendar days between the local dates: a 23- or 25-hour day is one.
    return static_cast<int>(localDate(t).daysTo(localDate(now)));
}

QString messageTime(const QDateTime& t) {
    // What toString("HH:mm") gives, without reading a format for every row.
    const QDateTime local = localTime(t);
    // An invalid time has an hour of -1, which the digit arithmetic below would turn into a stray
    // character.
    if (!local.isValid()) return {};
    const QTime time = local.time();
    const auto digit = [](int n) { return QChar(u'0' + n); };
    const QChar text[5] = {digit(time.hour() / 10), digit(time.hour() % 10), QChar(u':'), digit(time.minute() / 10),
                           digit(time.minute() % 10)};
    return QString(text, 5);
}

QString chatListTime(const QDateTime& t, const QDateTime& now, const QString& locale) {
    const int d = daysAgo(t, now);
    const QDateTime local = localTime(t);
    if (d <= 0) return local.toString(QStringLiteral("HH:mm"));
    // Six days is the limit because on the seventh the weekday's name would be today's again.
    if (d <= 6) return QLocale(locale).toString(local.date(), QStringLiteral("ddd"));
    return local.toString(QStringLiteral("dd.MM.yy"));
}

QString dayLabel(const QDateTime& t, const QDateTime& now, const AppLocalizations& l10n) {
    const int d = daysAgo(t, now);
    if (d < 1) return l10n.text("dayToday");
    if (d == 1) return l10n.text("dayYesterday");
    const QDate date = localDate(t);
    const QLocale locale(l10n.localeName());
    // Calendar years are compared, not age: on 2 January, 30 December already carries its year.
    if (date.year() == localDate(now).year()) return locale.toString(date, QStringLiteral("d MMMM"));
    return locale.toString(date, QStringLiteral("d MMMM yyyy"));
}

QString lastSeenText(const QDateTime& t, const QDateTime& now, const AppLocalizations& l10n) {
    const int d = daysAgo(t, now);
    if (d < 1) return l10n.textWith("lastSeenToday", {{"time", messageTime(t)}});
    if (d == 1) return l10n.textWith("lastSeenYesterday", {{"time", messageTime(t)}});
    const QDateTime local = localTime(t);
    const bool sameYear = local.date().year() == localDate(now).year();
    const QString date = local.toString(sameYear ? QStringLiteral("dd.MM") : QStringLiteral("dd.MM.yy"));
    return l10n.textWith("lastSeenDate", {{"date", date}});
}

} // namespace tolm
