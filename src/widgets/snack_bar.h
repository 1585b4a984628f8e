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
#include <utility>

class QTimer;

namespace tolm {

class SnackHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMs = 4000;

    // The host of widget's window, made on first use.
    static SnackHost* of(QWidget* widget);

    void show(const QString& text);
    // Hides the snack showing (the next queued one takes its place) and
    // queues text with its element key.
    void replace(const QString& text, const QString& key);
    // The text showing, or none.
    std::optional<QString> current() const { return current_; }
    // The element key of the snack showing ("" when it has none).
    const QString& currentKey() const { return currentKey_; }
    std::size_t queued() const { return queue_.size(); }
    // Ends the snack showing and brings the next (its timer calls it).
    void next();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackHost(QWidget* window);
    void place();
    void showKeyed(const QString& text, const QString& key);
    std::optional<QString> current_;
    QString currentKey_;
    std::deque<std::pair<QString, QString>> queue_;  // text, key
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
