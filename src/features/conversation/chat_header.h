#pragma once
// The top of an open chat: the header with its title and commands, and the
// pinned bar under it.
// Element keys: "chat-header", "chat-back", "chat-title", "chat-subtitle",
// "chat-calendar", "chat-menu", "pinned-bar".

#include "data/chat_service_types.h"
#include "data/models.h"

#include <QPushButton>
#include <QWidget>

#include <optional>

class QLabel;

namespace tolm {

// The chat's title (in the run's language), its member count for a group,
// the way back while the chat column stands alone, the day picker and the
// chat menu, which shows once the chat is known.
class ChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChatHeader(QWidget* parent = nullptr);

    // The chat as the list knows it; until then the title the opener knew.
    void showChat(const ChatSummary* chat, const std::optional<QString>& knownTitle);
    void setBackShown(bool shown);
    void restyle();

    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }

Q_SIGNALS:
    void backClicked();
    void calendarClicked();
    // at: the screen point under the menu button.
    void menuClicked(QPoint at);

private:
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QPushButton* calendar_ = nullptr;
    QPushButton* menu_ = nullptr;
};

// The chat's pinned messages, newest first: the bar shows the count and one
// pin's text; each tap goes to the shown pin and moves on to the next older
// one, round again after the oldest. Hidden without pins or while hidden by
// the owner (messages chosen).
class PinnedBar : public QPushButton {
    Q_OBJECT
public:
    explicit PinnedBar(QWidget* parent = nullptr);

    void setPins(const PinnedMessages& pins);
    const PinnedMessages& pins() const { return pins_; }
    void setSuppressed(bool suppressed);
    // The event id of the pin shown; none without pins.
    std::optional<QString> shownPin() const;
    void restyle();

Q_SIGNALS:
    // A tap on the bar: the pin to show in the list.
    void pinTapped(const QString& eventId);

private:
    void tap();
    void refresh();

    PinnedMessages pins_;
    std::size_t index_ = 0;
    bool suppressed_ = false;
};

} // namespace tolm
