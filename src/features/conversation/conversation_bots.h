#pragma once
// What bots add to an open chat besides the reply keyboard: the presses of
// the inline keyboards under bot messages, and the reply keyboard's keys
// that are not plain text. The conversation screen owns it and hands its
// keys() to the message list.

#include "features/conversation/chat_bots.h"

#include <functional>
#include <memory>

namespace tolm {

class ConversationBots {
public:
    struct Uses {
        ChatBots::Uses keys;
    };

    // context: the conversation screen.
    ConversationBots(Uses uses, QWidget* context);

    // What the message list asks about the keys under bot messages.
    BotKeyPresses* keys() { return &keys_; }
    ChatBots& chatBots() { return keys_; }
    // A reply-keyboard key of a kind other than plain text.
    void pressBotKey(const TelegramButton& key, std::function<void()> onPoll = {}) {
        keys_.pressBotKey(key, std::move(onPoll));
    }
    void summaryChanged() { keys_.summaryChanged(); }

private:
    ChatBots keys_;
};

} // namespace tolm
