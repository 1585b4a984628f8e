#pragma once
// Snack bars: a toast at the bottom of the window, one at a time; a new one
// queues behind the one showing. showChatError words a chat-service failure,
// shows it this way and notes it in the error log.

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
    // A screen with bars at its foot (the conversation's composer) keeps the
    // snacks within its bounds and over its bars while it shows: room gives
    // the height they keep clear at its bottom. The screen shown last wins.
    void liftOver(QWidget* area, std::function<int()> room);
    // Where snacks lie (window coordinates): their span across and, as its
    // bottom, the line they stand on.
    QRect bounds() const;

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
