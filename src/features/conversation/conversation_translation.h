#pragma once
// Translating an open chat's messages as they come.
// Nothing yet: the conversation screen owns it, and its controls stay
// hidden until it does something.

namespace tolm {

class ConversationTranslation {
public:
    struct Uses {};

    explicit ConversationTranslation(Uses uses);

private:
    Uses uses_;
};

} // namespace tolm
