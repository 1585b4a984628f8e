#pragma once
// One chat's scheduled messages: loaded from the chat service, reloaded 3 s
// after the earliest send time has passed and after every action, with the
// date headers the screen shows and its four actions, one at a time.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/scheduled.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;
class ChatException;
class ScheduledOps;

inline constexpr std::chrono::milliseconds kScheduledReloadAfter{3000};

// "sch:" + id: the bubble of a scheduled message.
QString scheduledBubbleId(const QString& id);
bool isScheduledId(const QString& id);

// The header above a message: until online, today, or the date.
QString scheduledHeader(const AppLocalizations& l10n, const std::optional<QDateTime>& time, const QDateTime& now);

// Whether an edit goes to the server: a changed text, and not an empty one for a text message.
bool scheduledEditCounts(const ScheduledMessage& message, const QString& newText);

// A refusal of scheduling in the user's words: Telegram's scheduling codes
// have their own texts, everything else the app's error text.
QString scheduleErrorText(const AppLocalizations& l10n, const ChatException& error);

// Rows of the list: a header before every change of header text.
struct ScheduledRow {
    std::optional<QString> header;
    const ScheduledMessage* message = nullptr;
};
std::vector<ScheduledRow> scheduledRows(const AppLocalizations& l10n, const std::vector<ScheduledMessage>& messages,
                                        const QDateTime& now);

class ScheduledList {
public:
    // ops and clock are borrowed / shared for the list's life.
    ScheduledList(ScheduledOps& ops, QString chatId, std::shared_ptr<Clock> clock = SystemClock::shared());
    ~ScheduledList();

    // None: not loaded yet, or the chat cannot hold scheduled messages.
    Feed<std::optional<std::vector<ScheduledMessage>>>& messages() { return messages_; }
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }

    void reload();
    // Each runs when nothing else runs (else it is dropped); errors go to onError.
    void sendNow(const QString& id);
    void reschedule(const QString& id, const QDateTime& time);
    void edit(const ScheduledMessage& message, const QString& text);
    void remove(const QString& id);

    std::function<void(std::exception_ptr)> onError;

private:
    QCoro::Task<> load();
    void run(std::function<QCoro::Task<void>()> action);
    void armReload(const std::vector<ScheduledMessage>& list);

    ScheduledOps& ops_;
    QString chatId_;
    std::shared_ptr<Clock> clock_;
    Feed<std::optional<std::vector<ScheduledMessage>>> messages_;
    std::unique_ptr<TimerHandle> reloadTimer_;
    std::unique_ptr<TimerHandle> firedTimer_;
    bool loading_ = false;
    bool busy_ = false;
    TaskScope tasks_;
};

} // namespace tolm
