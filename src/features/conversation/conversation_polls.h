#pragma once
// The polls of an open chat: votes and their results.
// Nothing yet: the conversation screen owns it, and its controls stay
// hidden until it does something.

namespace tolm {

class ConversationPolls {
public:
    struct Uses {};

    explicit ConversationPolls(Uses uses);

private:
    Uses uses_;
};

} // namespace tolm
