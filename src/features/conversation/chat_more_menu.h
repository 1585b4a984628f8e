#pragma once
// The chat header's "More" menu: one icon row per entry the conversation
// screen offers, keyed "chat-menu-" + what it does, the delete row in the
// danger colour; it opens under the "More" button, wholly inside the window.
// Element keys: "chat-menu-popup", "chat-menu-search", "chat-menu-info",
// "chat-menu-mute", "chat-menu-clear", "chat-menu-export", "chat-menu-delete".

#include "widgets/popup_menu.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tolm {

// How an entry of the screen (its text key, "chatMenuSearch", ...) looks.
struct ChatMenuLook {
    QString key;  // the row's element key
    Glyph glyph;
    bool danger = false;
    bool operator==(const ChatMenuLook&) const = default;
};
ChatMenuLook chatMenuLook(const QString& entry);

class ChatMoreMenu : public PopupMenuFrame {
    Q_OBJECT
public:
    ChatMoreMenu(const QStringList& entries, QWidget* parent);
    // The chosen entry's text key; none until one is chosen.
    const std::optional<QString>& chosen() const { return chosen_; }
    void choose(const QString& entry);

private:
    std::optional<QString> chosen_;
};

// Opens the menu at anchor (the button's rectangle, global) and waits for
// the answer: the chosen entry, none when dismissed.
std::optional<QString> popupChatMoreMenu(QWidget* parent, const QStringList& entries, QRect anchor);

} // namespace tolm
