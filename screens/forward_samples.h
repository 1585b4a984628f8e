#pragma once
// The forward box over the demo chat list: two chats chosen, so their chips
// stand in the search field and the comment bar and Send show.

#include "chat_list_samples.h"
#include "features/input/forward_box.h"

#include <QVBoxLayout>

namespace tolm::screens {

inline QWidget* forwardBoxSample(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto* box = new ForwardBox(forwardBoxUsesOf(chatListContainer()), true, page);
    // Laid into the page instead of a window of its own, for the picture.
    box->setWindowFlags(Qt::Widget);
    column->addWidget(box, 0, Qt::AlignHCenter | Qt::AlignTop);
    const auto rows = box->rows();
    if (rows.size() > 2) box->toggle(rows[2]);
    if (rows.size() > 3) box->toggle(rows[3]);
    return page;
}

} // namespace tolm::screens
