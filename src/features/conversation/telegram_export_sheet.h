#pragma once
// The export of a Telegram chat's history to a folder on the server: the
// sheet starts it (or finds the one running), shows how far it has come by
// asking the bridge every 3 seconds while it runs, and stops it. A failure
// shows its error under the figures, which stay; the next answer clears it.
// Requests go one at a time: one due while another runs is dropped. It is
// a bottom sheet with a drag handle on the window's bottom edge: it slides
// up when it opens and down before it closes.
// Element keys: "telegram-export-sheet", "telegram-export-state",
// "telegram-export-spinner", "telegram-export-folder",
// "telegram-export-messages", "telegram-export-files",
// "telegram-export-size", "telegram-export-skipped",
// "telegram-export-error", "telegram-export-stop".

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/telegram/sponsored.h"
#include "widgets/dialogs.h"

#include <QCoroTask>
#include <QDialog>
#include <QEasingCurve>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tolm {

class AppLocalizations;
class BusyRing;
class DialogButton;
class HistoryMarkOps;

// The sheet's state line for an export (none: nothing asked yet).
QString telegramExportStateText(const AppLocalizations& l10n, const std::optional<TelegramExport>& state);

// How far a sliding sheet has come: 0 below the window's edge, 1 in place,
// for the time since the slide began (the decelerating curve of sheets).
double sheetSlide(double elapsedMs, double durationMs);

class TelegramExportSheet : public QDialog {
    Q_OBJECT
public:
    // start: start an export when the sheet opens; else read the running one.
    TelegramExportSheet(HistoryMarkOps& marks, std::shared_ptr<Clock> clock, QString chatId, QString accountId,
                        bool start, QWidget* parent = nullptr);
    ~TelegramExportSheet() override;

    static constexpr std::chrono::seconds kPoll{3};

    const std::optional<TelegramExport>& current() const { return export_; }
    const std::optional<ChatError>& error() const { return error_; }
    bool busy() const { return busy_; }
    bool polling() const { return timer_ && timer_->isActive(); }
    void stop();
    // Where the sheet rests: on the bottom edge of its parent's window.
    QRect restGeometry() const;
    // 0 below the edge, 1 in place; the slide under way, if any.
    double shown() const { return shown_; }
    bool sliding() const { return frames_.active(); }
    // Closes after sliding down.
    void done(int code) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Dragged down by its handle (or its background) it follows the
    // pointer; let go past half its height it closes, else it rises back.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void slide(bool in);
    void place();
    QCoro::Task<void> ask(bool start, bool stop);
    void refresh();

    HistoryMarkOps& marks_;
    std::shared_ptr<Clock> clock_;
    QString chatId_;
    QString accountId_;
    std::optional<TelegramExport> export_;
    std::optional<ChatError> error_;
    std::unique_ptr<TimerHandle> timer_;
    std::unique_ptr<TimerHandle> spent_;
    bool busy_ = false;
    double shown_ = 0;
    bool closing_ = false;
    std::optional<double> dragFrom_;  // the global y where a drag began
    Subscription frames_;

    QLabel* state_ = nullptr;
    BusyRing* spinner_ = nullptr;
    QWidget* rows_ = nullptr;
    QLabel* folder_ = nullptr;
    QLabel* messages_ = nullptr;
    QLabel* files_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* skipped_ = nullptr;
    QLabel* errorLine_ = nullptr;
    DialogButton* stop_ = nullptr;
    TaskScope tasks_;
};

// Opens the sheet over parent and completes when it closes.
QCoro::Task<void> showTelegramExport(QWidget* parent, HistoryMarkOps& marks, std::shared_ptr<Clock> clock,
                                     QString accountId, QString chatId, bool start);

} // namespace tolm
