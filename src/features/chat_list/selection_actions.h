#pragma once
// What the chat list does with chosen chats: the selection bar over the
// header with the commands the choice offers, running the chosen command
// (pin, mute, archive, folders, read marks, clear, delete) on them, and a
// row's swipe running its command on its one chat. A swipe that archives
// lets the row leave the page at once; it comes back only if the step fails.
// The commands themselves live in ChatCommands.
// Element keys: those of SelectionBar.

#include "base/task_scope.h"
#include "features/chat_list/chat_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <set>
#include <vector>

class QWidget;

namespace tolm {
class ChatCommands;
}

namespace tolm::chatlist {

class SelectionBar;

class SelectionActions {
public:
    struct Uses {
        ChatCommands* commands = nullptr;
        // The chosen chats in the order chosen, and what their offers depend on.
        std::function<std::vector<ChatSummaryPtr>()> chosen;
        std::function<SelectionInputs()> inputs;
        // A chat of the feed by id; none when it is not there.
        std::function<ChatSummaryPtr(const QString& id)> chat;
        // The rows leaving the page changed.
        std::function<void()> onLeaving;
        // The bar's close button.
        std::function<void()> onClose;
    };

    // Makes the selection bar (hidden) as a child of screen.
    SelectionActions(QWidget& screen, Uses uses);

    SelectionBar* bar() const { return bar_; }
    // The bar with the chosen chats' offers while chats are chosen, else hidden.
    void show(bool selecting);
    // A command of the selection bar ("menu-pin", "menu-mute", ...) on the
    // chosen chats.
    void run(const QString& key);
    // A row's swipe action on its chat.
    void swiped(const QString& id, RowSwipe swipe);
    // The rows that left the page ahead of the server.
    const std::set<QString>& leaving() const { return leaving_; }
    // The tab without the leaving rows; those the tab no longer holds are
    // forgotten.
    TabChats withoutLeaving(TabChats chats) { return chatlist::withoutLeaving(std::move(chats), leaving_); }

private:
    QCoro::Task<void> archiveSwiped(ChatSummaryPtr chat, bool archive);

    Uses uses_;
    SelectionBar* bar_ = nullptr;
    std::set<QString> leaving_;
    // The receiver of the bar's signals: none reaches a gone controller.
    QObject context_;
    TaskScope tasks_;
};

} // namespace tolm::chatlist
