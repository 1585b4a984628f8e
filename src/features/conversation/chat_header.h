#pragma once
// The top of an open chat: the header with its title and commands.
// Element keys: "chat-header", "chat-back", "chat-title", "chat-subtitle",
// "chat-calendar", "chat-menu".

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

} // namespace tolm
