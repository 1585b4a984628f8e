#pragma once
// The forward box over the demo chat list: one chat chosen, so the comment
// bar and Send show.

#include "chat_list_samples.h"
#include "features/conversation/message_menu.h"
#include "features/input/forward_box.h"

#include <QVBoxLayout>

namespace tolm::screens {

inline QWidget* forwardBoxSample(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto* box = new ForwardBox(chatListContainer(), true, page);
    // Laid into the page instead of a window of its own, for the picture.
    box->setWindowFlags(Qt::Widget);
    column->addWidget(box, 0, Qt::AlignHCenter | Qt::AlignTop);
    const auto rows = box->rows();
    if (rows.size() > 2) box->toggle(rows[2]);
    return page;
}

// The message menu of a delivered file message: the quick reactions over
// the actions, with the desktop's file and copy items.
inline QWidget* messageMenuSample(QWidget* parent, bool desktopLook) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    ChatMessage file;
    file.kind = MessageKind::file;
    file.status = MessageStatus::sent;
    file.attachment = Attachment{};
    file.attachment->name = QStringLiteral("plan.pdf");
    MessageMenuInputs in;
    in.desktop = desktopLook;
    in.canPin = true;
    auto* menu = new MessageMenu(page, offeredActions(file, in), quickReactions({}), desktopLook, &file);
    // Laid into the page instead of a pop-up of its own, for the picture.
    menu->setWindowFlags(Qt::Widget);
    column->addWidget(menu, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    return page;
}

} // namespace tolm::screens
