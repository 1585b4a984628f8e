#pragma once
// The comments under a channel's posts in an open chat.
// Nothing yet: the conversation screen owns it, and its controls stay
// hidden until it does something.

namespace tolm {

class ConversationComments {
public:
    struct Uses {};

    explicit ConversationComments(Uses uses);

private:
    Uses uses_;
};

} // namespace tolm
