#pragma once
// The snack of a change that waits to be sent: its text (and a second line),
// an "Undo" button, 5 seconds. It closes by its button (undone), by its time
// running out, by another undo snack taking its place, or when its window
// goes; only the button counts as undone. One per window; it outlives the
// screen that showed it, so what its closing starts must not need that screen.
// Element keys: "undo-snack", "undo-snack-text", "undo-snack-detail",
// "snack-undo".

#include "base/task_scope.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tolm {

class Clock;
class TimerHandle;

class UndoSnack : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShown{5000};
    // What the closing starts; the snack stays (hidden) until it has ended.
    using Closed = std::function<QCoro::Task<void>(bool undone)>;

    // Shows the snack over widget's window; the one showing there closes
    // first (not undone), as does the plain snack showing.
    static UndoSnack* show(QWidget* widget, const std::shared_ptr<Clock>& clock, const QString& text,
                           const std::optional<QString>& detail, Closed closed);
    // The snack showing over widget's window, or none.
    static UndoSnack* of(QWidget* widget);

    QString text() const;
    std::optional<QString> detail() const;
    void undo();
    // Closes as its time running out does.
    void expire();

    ~UndoSnack() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UndoSnack(QWidget* window, const std::shared_ptr<Clock>& clock, const QString& text,
              const std::optional<QString>& detail, Closed closed);
    void finish(bool undone);
    QCoro::Task<void> close(bool undone);
    void place();

    QLabel* text_ = nullptr;
    QLabel* detail_ = nullptr;
    QPushButton* undo_ = nullptr;
    Closed closed_;
    std::unique_ptr<TimerHandle> timer_;
    bool done_ = false;
    TaskScope tasks_;  // last: the closing's work ends before the rest goes
};

} // namespace tolm
