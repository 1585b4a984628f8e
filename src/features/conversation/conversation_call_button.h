#pragma once
// The call button of an open chat's header: whether the chat offers a call
// (a direct chat that can be called, with a call service bound) and placing
// the call when it is pressed. The conversation screen owns it.

#include "base/task_scope.h"
#include "data/models.h"
#include "features/calls/call_entry.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace tolm {

class ConversationCallButton {
public:
    struct Uses {
        CallEntry entry;  // no call service: the button stays hidden
        // Whether the chat is a known Telegram bot chat.
        std::function<bool(const QString& chatId)> isBotChat;
    };

    explicit ConversationCallButton(Uses uses);

    bool offered(const ChatSummary* summary) const;
    // Places the call from context (the screen, for its questions).
    void call(QWidget* context, const ChatSummary& summary, const QString& name, bool video);

private:
    Uses uses_;
    TaskScope tasks_;
};

} // namespace tolm
