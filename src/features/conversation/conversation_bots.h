#pragma once
// What bots add to an open chat besides the reply keyboard: inline
// keyboards and the command panel.
// Nothing yet: the conversation screen owns it, and its controls stay
// hidden until it does something.

namespace tolm {

class ConversationBots {
public:
    struct Uses {};

    explicit ConversationBots(Uses uses);

private:
    Uses uses_;
};

} // namespace tolm
