#pragma once
// The call button of an open chat's header.
// Nothing yet: the conversation screen owns it, and its controls stay
// hidden until it does something.

namespace tolm {

class ConversationCallButton {
public:
    struct Uses {};

    explicit ConversationCallButton(Uses uses);

private:
    Uses uses_;
};

} // namespace tolm
