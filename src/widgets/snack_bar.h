#pragma once
// Snack bars: a toast at the bottom of the window, one at a time; a new one
// queues behind the one showing. A snack with an action ("snack-action")
// stays until the action is pressed or the snack is clicked away.
// showChatError words a chat-service failure, shows it this way and notes
// it in the error log.

#include "data/chat_exception.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPushButton;
class QTimer;

namespace tolm {

// A snack's button: its label and what a press does.
struct SnackAction {
    QString label;
    std::function<void()> run;
};

class SnackHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMs = 4000;

    // The host of widget's window, made on first use.
    static SnackHost* of(QWidget* widget);

    void show(const QString& text);
    // Hides the snack showing (the next queued one takes its place) and
    // queues text with its element key and, if given, its action.
    void replace(const QString& text, const QString& key, std::optional<SnackAction> action = std::nullopt);
    // The text showing, or none.
    std::optional<QString> current() const { return current_; }
    // The element key of the snack showing ("" when it has none).
    const QString& currentKey() const { return currentKey_; }
    // The label of the showing snack's action ("" when it has none).
    QString currentAction() const;
    std::size_t queued() const { return queue_.size(); }
    // Ends the snack showing and brings the next (its timer calls it).
    void next();
    // Presses the showing snack's action: the snack ends, then the action runs.
    void press();
    // A screen with bars at its foot (the conversation's composer) keeps the
    // snacks within its bounds and over its bars while it shows: room gives
    // the height they keep clear at its bottom. The screen shown last wins.
    void liftOver(QWidget* area, std::function<int()> room);
    // Where snacks lie (window coordinates): their span across and, as its
    // bottom, the line they stand on.
    QRect bounds() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString text;
        QString key;
        std::optional<SnackAction> action;
    };
    explicit SnackHost(QWidget* window);
    void place();
    void showKeyed(Entry entry);
    std::optional<QString> current_;
    QString currentKey_;
    std::optional<SnackAction> action_;
    QPushButton* actionButton_;
    std::deque<Entry> queue_;
    std::vector<std::pair<QPointer<QWidget>, std::function<int()>>> lifts_;  // oldest first
    QTimer* timer_;
};

void showSnack(QWidget* widget, const QString& text);
// A failure told in words of its own, noted in the error log with its
// detail (which never reaches the screen).
void showFailure(QWidget* widget, const QString& text, const QString& detail);
// Both also note the failure in the error log; the exception's detail goes
// there (its secrets masked), never on screen.
void showChatError(QWidget* widget, ChatError error,
                   std::optional<std::chrono::milliseconds> retryAfter = std::nullopt);
void showChatError(QWidget* widget, const ChatException& error);

} // namespace tolm
