/*
 * Keeps one chat's scheduled messages current and turns them into header and message rows. Loads
 * and actions both run as coroutines in tasks_. A load publishes its result through the messages_
 * feed and sets a timer for the next send time, and an action ends by starting another load, so
 * the feed follows what the service reports. busy_ lets one action through at a time, but it does
 * not hold back loads.
 */
#include "features/input/scheduled_list.h"

#include "data/chat_exception.h"
#include "data/ops/scheduled_ops.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/error_text.h"

#include <QLocale>

namespace tolm {

QString scheduledBubbleId(const QString& id) { return QStringLiteral("sch:") + id; }
bool isScheduledId(const QString& id) { return id.startsWith(QStringLiteral("sch:")); }

// Only the calendar day is compared, so an earlier time today also reads as today. The year is
// added when it differs from the current one: in December, a message for 2 January shows its year.
QString scheduledHeader(const AppLocalizations& l10n, const std::optional<QDateTime>& time, const QDateTime& now) {
    if (!time) return l10n.text("scheduledUntilOnline");
    if (time->date() == now.date()) return l10n.text("scheduledToday");
    const QLocale locale(l10n.localeName());
    const QString date = locale.toString(time->date(), time->date().year() == now.date().year()
                                                           ? QStringLiteral("d MMMM")
                                                           : QStringLiteral("d MMMM yyyy"));
    return l10n.textWith("scheduledFor", {{"date", date}});
}

// With media the text is a caption and may be emptied; without media an empty text would leave
// nothing to send.
bool scheduledEditCounts(const ScheduledMessage& message, const QString& newText) {
    if (newText == message.text) return false;
    return !newText.isEmpty() || message.media.has_value();
}

// The codes are searched for inside the message, so text around them does no harm. A refusal
// without a message, or with another code, falls through to the general text.
QString scheduleErrorText(const AppLocalizations& l10n, const ChatException& error) {
    if (error.error() == ChatError::telegramRefused && error.message()) {
        const QString& code = *error.message();
        if (code.contains(QStringLiteral("SCHEDULE_TOO_MUCH"))) return l10n.text("scheduleTooMuch");
        if (code.contains(QStringLiteral("SCHEDULE_STATUS_PRIVATE"))) return l10n.text("scheduleStatusPrivate");
        if (code.contains(QStringLiteral("SCHEDULE_DATE_TOO_LATE")) || code.contains(QStringLiteral("SCHEDULE_DATE_INVALID")))
            return l10n.text("scheduleDateRange");
    }
    return chatErrorText(l10n, error.error(), error.retryAfter());
}

// The rows point into messages, so that vector must outlive them unchanged. Headers are compared
// only with the one just before: two messages for today and one until online give five rows, while
// unsorted input would repeat headers.
std::vector<ScheduledRow> scheduledRows(const AppLocalizations& l10n, const std::vector<ScheduledMessage>& messages,
                                        const QDateTime& now) {
    std::vector<ScheduledRow> rows;
    std::optional<QString> last;
    for (const auto& m : messages) {
        const QString header = scheduledHeader(l10n, m.time, now);
        if (header != last) rows.push_back({header, nullptr});
        last = header;
        rows.push_back({std::nullopt, &m});
    }
    return rows;
}

ScheduledList::ScheduledList(ScheduledOps& ops, QString chatId, std::shared_ptr<Clock> clock)
    : ops_(ops), chatId_(std::move(chatId)), clock_(std::move(clock)) {
    reload();
}

// tasks_ is the last member and so is destroyed first, while the feed, timers and flags its
// coroutines use still exist.
ScheduledList::~ScheduledList() = default;

void ScheduledList::reload() { tasks_.spawn(load()); }

QCoro::Task<> ScheduledList::load() {
    loading_ = true;
    std::optional<std::vector<ScheduledMessage>> list;
    try {
        list = co_await tasks_.run(ops_.scheduledMessages(chatId_));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        list.reset();  // shown as no list
    }
    // Cleared before the emit, because listeners ask loading() while they handle the new list.
    loading_ = false;
    reloadTimer_.reset();
    if (list) armReload(*list);
    messages_.emit(list);
}

// Looks only at times still ahead; messages that wait until online have none. With the earliest 10
// s away the timer runs 13000 ms, which gives the service time to send before the list is asked
// for again.
void ScheduledList::armReload(const std::vector<ScheduledMessage>& list) {
    const QDateTime now = clock_->now();
    std::optional<QDateTime> earliest;
    for (const auto& m : list)
        if (m.time && *m.time > now && (!earliest || *m.time < *earliest)) earliest = m.time;
    if (!earliest) return;
    const auto wait = std::chrono::milliseconds(now.msecsTo(*earliest)) + kScheduledReloadAfter;
    // The firing timer is kept aside, not destroyed inside its own call.
    reloadTimer_ = clock_->startTimer(wait, [this] {
        firedTimer_ = std::move(reloadTimer_);
        reload();
    });
}

void ScheduledList::run(std::function<QCoro::Task<void>()> action) {
    if (busy_) return;
    busy_ = true;
    // The lambda captures nothing and takes its values as parameters, which the coroutine frame
    // keeps. Captures would end with the temporary lambda while the coroutine is still suspended.
    tasks_.spawn([](ScheduledList* self, std::function<QCoro::Task<void>()> act) -> QCoro::Task<> {
        std::exception_ptr other;
        try {
            co_await self->tasks_.run(act());
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException&) {
            // busy_ is still set here, so an action started from within onError is dropped.
            if (self->onError) self->onError(std::current_exception());
        } catch (...) {
            // Held back until the flag is cleared and the reload has started, then thrown on.
            other = std::current_exception();
        }
        self->busy_ = false;
        self->reload();
        if (other) std::rethrow_exception(other);
    }(this, std::move(action)));
}

void ScheduledList::sendNow(const QString& id) {
    run([this, id] { return ops_.sendScheduledNow(chatId_, {id}); });
}

void ScheduledList::reschedule(const QString& id, const QDateTime& time) {
    run([this, id, time] { return ops_.rescheduleMessage(chatId_, id, time); });
}

void ScheduledList::edit(const ScheduledMessage& message, const QString& text) {
    if (!scheduledEditCounts(message, text)) return;
    run([this, id = message.id, text] { return ops_.editScheduledText(chatId_, id, text); });
}

void ScheduledList::remove(const QString& id) {
    run([this, id] { return ops_.deleteScheduled(chatId_, {id}); });
}

} // namespace tolm
