#pragma once
// A stand-in for the chat screen a pane or a flow opens: an empty page named
// "chat-screen" that carries the room it was opened on in its "roomId"
// property, so a test can tell which chat was opened without a service.

#include "widgets/chat_pane.h"

#include <QWidget>

namespace tolm::test {

inline ChatScreenFactory namedChatPage() {
    return [](const QString& roomId, const std::optional<QString>&, QWidget* parent) -> QWidget* {
        auto* page = new QWidget(parent);
        page->setObjectName(QStringLiteral("chat-screen"));
        page->setProperty("roomId", roomId);
        return page;
    };
}

} // namespace tolm::test
