#pragma once
// All pins of a chat as a message list, newest at the bottom as in the chat,
// under a header with the way back and the count; a pin goes to itself
// in the chat (its tap on the phone, a right or double click on the desktop).
// The bar at the bottom unpins them all where the user may
// change the pins, else hides the pinned bar. The page answers once: the
// pin to go to, dropping all, or nothing when the user goes back (or the
// page goes).
// Element keys: "pinned-list-screen", "pinned-list-back", "pinned-list-title",
// "pinned-list-messages", "pinned-drop-all".

#include "base/feed.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/chat_service_types.h"
#include "features/conversation/conversation_pins.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tolm {

class ChatService;
class Clock;
class MessageListView;

class PinnedListScreen : public QWidget {
    Q_OBJECT
public:
    using Answer = std::function<void(std::optional<PinnedListResult>)>;

    PinnedListScreen(GroupRef<PinnedMessageOps> pins, std::shared_ptr<Clock> clock, QString chatId, bool group,
                     Answer answer, QWidget* parent = nullptr);
    ~PinnedListScreen() override;

    const PinnedMessages& pinned() const { return pinned_; }
    MessageListView* list() const { return list_; }
    // Lays the page over its parent, following its size.
    void cover();
    // Answers (once) and leaves the page.
    void finish(std::optional<PinnedListResult> result);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void show(const PinnedMessages& pinned);
    void restyle();

    GroupRef<PinnedMessageOps> pins_;
    std::shared_ptr<Clock> clock_;
    QString chatId_;
    Answer answer_;
    PinnedMessages pinned_;
    bool known_ = false;
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    MessageListView* list_ = nullptr;
    QPushButton* dropAll_ = nullptr;
    FeedPtr<PinnedMessages> feed_;
    Subscription sub_;
};

} // namespace tolm
