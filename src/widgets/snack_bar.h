#pragma once
// Snack bars: a toast at the bottom of the window, one at a time; a new one
// queues behind the one showing. showChatError words a chat-service failure,
// shows it this way and notes it in the error log.

#include "data/chat_exception.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <deque>
#include <optional>

class QTimer;

namespace tolm {

class SnackHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMs = 4000;

    // The host of widget's window, made on first use.
    static SnackHost* of(QWidget* widget);

    void show(const QString& text);
    // The text showing, or none.
    std::optional<QString> current() const { return current_; }
    std::size_t queued() const { return queue_.size(); }
    // Ends the snack showing and brings the next (its timer calls it).
    void next();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackHost(QWidget* window);
    void place();
    std::optional<QString> current_;
    std::deque<QString> queue_;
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
