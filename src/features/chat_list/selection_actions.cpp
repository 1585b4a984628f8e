/*
 * Builds a selection bar on the screen and turns its key presses, and the swipes on single rows,
 * into ChatCommands tasks. Chats and offers are fetched through uses_ whenever they are needed, so
 * no copy of the selection is held here. The one state kept is leaving_, the ids of rows archived
 * or unarchived by swipe, which filters the tab until the step ends; onLeaving follows each change
 * the swipe path makes to it.
 */
#include "features/chat_list/selection_actions.h"

#include "features/chat_list/chat_commands.h"
#include "features/chat_list/selection_bar.h"

#include <QWidget>

namespace tolm::chatlist {

SelectionActions::SelectionActions(QWidget& screen, Uses uses) : uses_(std::move(uses)) {
    bar_ = new SelectionBar(&screen);
    bar_->hide();
    QObject::connect(bar_, &SelectionBar::closeRequested, &context_, [this] {
        if (uses_.onClose) uses_.onClose();
    });
    QObject::connect(bar_, &SelectionBar::commandChosen, &context_, [this](const QString& key) { run(key); });
}

void SelectionActions::show(bool selecting) {
    if (selecting) {
        const auto chats = uses_.chosen();
        bar_->show(chats.size(), selectionOffers(chats, uses_.inputs()));
    }
    // The two-argument show above hides QWidget::show and only fills the bar, so visibility is set
    // here.
    bar_->setVisible(selecting);
}

void SelectionActions::run(const QString& key) {
    const auto chats = uses_.chosen();
    if (chats.empty()) return;
    // The offers are worked out anew, since the chats may have changed after the bar was last
    // filled.
    const SelectionOffers offers = selectionOffers(chats, uses_.inputs());
    tasks_.spawn(uses_.commands->run(key, chats, offers.allOnMain));
}

void SelectionActions::swiped(const QString& id, RowSwipe swipe) {
    const ChatSummaryPtr chat = uses_.chat(id);
    if (!chat) return;
    ChatCommands& c = *uses_.commands;
    switch (swipe) {
    case RowSwipe::archive:
    case RowSwipe::unarchive:
        // The row leaves at once and comes back only when the step fails.
        leaving_.insert(id);
        // Called after the insert, so a screen that filters in this callback already finds the id
        // in leaving().
        uses_.onLeaving();
        tasks_.spawn(archiveSwiped(chat, swipe == RowSwipe::archive));
        return;
    case RowSwipe::pin:
    case RowSwipe::unpin: tasks_.spawn(c.pinChats({chat})); return;
    case RowSwipe::read: tasks_.spawn(c.readChats({chat})); return;
    case RowSwipe::unread: tasks_.spawn(c.unreadChats({chat})); return;
    case RowSwipe::mute:
    case RowSwipe::unmute: tasks_.spawn(c.muteChats({chat}, false)); return;
    case RowSwipe::delete_: tasks_.spawn(c.deleteChats({chat})); return;
    case RowSwipe::none: return;
    }
}

QCoro::Task<void> SelectionActions::archiveSwiped(ChatSummaryPtr chat, bool archive) {
    auto step = tasks_.run(uses_.commands->setArchived({chat}, archive));
    if (co_await std::move(step)) co_return;
    leaving_.erase(chat->id);
    uses_.onLeaving();
}

} // namespace tolm::chatlist
