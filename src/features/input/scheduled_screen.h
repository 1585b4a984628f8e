#pragma once
// The screen of one chat's scheduled messages (in saved messages: the
// reminders): own bubbles under date headers on the chat's wallpaper, one
// painted list, and four actions on each message (send now, reschedule, edit
// the text, delete), each a chat-service call after which the list reloads.
// Element keys: "scheduled-screen", "scheduled-back", "scheduled-title",
// "scheduled-list"; the action sheet "scheduled-actions" with its rows
// "scheduled-sendNow", "scheduled-reschedule", "scheduled-edit",
// "scheduled-delete"; the edit dialog's "scheduled-edit-field" and
// "scheduled-edit-save"; the clock button "scheduled-button".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/scheduled.h"
#include "features/chat/bubble_list_view.h"

#include <QCoroTask>
#include <QDateTime>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace tolm {

class AppLocalizations;
class ChatService;
class Clock;
class ScheduledList;

enum class ScheduledAction { sendNow, reschedule, edit, delete_ };
inline constexpr ScheduledAction kScheduledActions[] = {ScheduledAction::sendNow, ScheduledAction::reschedule,
                                                        ScheduledAction::edit, ScheduledAction::delete_};
// "scheduled-" + the action's name: "scheduled-sendNow", "scheduled-delete"...
QString scheduledActionKey(ScheduledAction action);

// What a scheduled message carries besides its text, read from either the
// home server's event content or the Telegram bridge's record.
struct ScheduledMedia {
    std::optional<QString> kind;  // photo, video, gif, sticker, voice, round, audio, file
    std::optional<QString> fileName;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::chrono::milliseconds> duration;
    bool operator==(const ScheduledMedia&) const = default;
};
ScheduledMedia scheduledMediaOf(const nlohmann::json& record);

// The own bubble that stands for a scheduled message; with media it is a
// file row named after the file (or its kind).
ChatMessage scheduledBubble(const ScheduledMessage& message, const QString& ownUserId, const QDateTime& now);

// The painted list of the screen: date rows and bubbles, or, without rows,
// a spinner while loading and the empty pill after.
class ScheduledBubbles : public bubble::BubbleListView {
    Q_OBJECT
public:
    explicit ScheduledBubbles(QWidget* parent = nullptr);

    void setRows(const AppLocalizations& l10n, const std::vector<ScheduledMessage>& messages, const QString& ownUserId,
                 const QDateTime& now);
    void setEmpty(bool loading, QString text);
    // The scheduled id of a row; empty for a date row.
    QString idAt(std::size_t row) const { return row < ids_.size() ? ids_[row] : QString(); }
    std::optional<std::size_t> rowOf(const QString& id) const;
    // The bubble of a message in viewport coordinates (after a paint or a measure).
    std::optional<QRectF> bubbleRect(const QString& id);
    bool loadingShown() const { return loading_ && ids_.empty(); }
    const QString& emptyText() const { return emptyText_; }

Q_SIGNALS:
    void messageMenu(QString id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<QString> ids_;
    bool loading_ = true;
    QString emptyText_;
    bool menuSincePress_ = false;
};

class ScheduledScreen : public QWidget {
    Q_OBJECT
public:
    // What the screen asks the user; tests answer instead of the sheets.
    struct Questions {
        std::function<QCoro::Task<std::optional<ScheduledAction>>(ScheduledMessage message)> action;
        std::function<QCoro::Task<std::optional<ScheduleAt>>(QDateTime now, bool reminders,
                                                             std::optional<QDateTime> initial)>
            time;
        std::function<QCoro::Task<std::optional<QString>>(QString text)> text;
    };

    // service is borrowed for the screen's life.
    ScheduledScreen(ChatService& service, std::shared_ptr<Clock> clock, QString chatId, bool reminders,
                    QWidget* parent = nullptr);
    ScheduledScreen(GroupRef<ScheduledOps> scheduled, std::shared_ptr<Clock> clock, QString chatId, bool reminders,
                    QWidget* parent = nullptr);
    ~ScheduledScreen() override;

    const QString& chatId() const { return chatId_; }
    ScheduledList& list() const { return *list_; }
    ScheduledBubbles* bubbles() const { return bubbles_; }
    void setQuestions(Questions questions);
    // The action sheet of a message, then its action.
    void openMenu(const QString& id);

Q_SIGNALS:
    // The back button: the owner closes the screen.
    void closeRequested();

private:
    void showMessages(const std::optional<std::vector<ScheduledMessage>>& messages);
    QCoro::Task<> menu(ScheduledMessage message);

    QString chatId_;
    bool reminders_;
    GroupRef<ScheduledOps> scheduled_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<ScheduledList> list_;
    ScheduledBubbles* bubbles_ = nullptr;
    std::vector<ScheduledMessage> shown_;
    Questions questions_;
    Subscription messagesSub_;
    TaskScope tasks_;
};

// The clock in the empty composer field that leads to the screen: 44 × 44,
// a clock of 24 in a muted colour, the label as its hover text.
class ScheduledFieldButton : public QToolButton {
    Q_OBJECT
public:
    ScheduledFieldButton(const QString& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The clock button of the composer: shown while the field is empty and the
// chat has scheduled messages (reminders in saved messages); it opens the
// screen and looks again when the screen closes.
class ScheduledEntry : public ScheduledFieldButton {
    Q_OBJECT
public:
    // chatList tells saved messages, whose entries are reminders.
    ScheduledEntry(GroupRef<ScheduledOps> scheduled, GroupRef<ChatListOps> chatList, QString chatId,
                   QWidget* parent = nullptr);
    void setFieldEmpty(bool empty);
    // Asks the chat service again whether the chat has scheduled messages.
    void recheck();
    bool hasScheduled() const { return has_; }
    bool reminders() const { return reminders_; }

private:
    QCoro::Task<> checking();
    QCoro::Task<> opening();
    void place();

    GroupRef<ScheduledOps> scheduled_;
    GroupRef<ChatListOps> chatList_;
    QString chatId_;
    bool reminders_ = false;
    bool has_ = false;
    bool empty_ = true;
    TaskScope tasks_;
};

// Shows the screen over the page that holds parent (a page of its stack, else
// a layer over the window) and completes when it is closed.
QCoro::Task<void> openScheduled(QWidget* parent, GroupRef<ScheduledOps> scheduled, std::shared_ptr<Clock> clock,
                                QString chatId, bool reminders);

// Completes on the event loop after object is destroyed (a queued signal
// to the object itself would never arrive).
QCoro::Task<void> whenDestroyed(QObject* object);

// The schedule picker as a sheet: the chosen time, none when dismissed.
QCoro::Task<std::optional<ScheduleAt>> pickScheduleTime(QWidget* parent, QDateTime now, bool reminder,
                                                        std::optional<QDateTime> initial, bool whenOnline);

} // namespace tolm
