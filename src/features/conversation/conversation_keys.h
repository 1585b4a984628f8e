#pragma once
// The keys of an open chat's field and Escape.
//
// Escape in an open chat leaves one thing per press, always in the same
// order: the search (desktop), the chosen messages, the text selected across
// messages, the edit (asking first on the desktop when its text changed),
// the reply of an empty field, the forward waiting in an empty field, and
// last the chat pane, even with text in the field.

#include <Qt>

namespace tolm {

// Ctrl with Up or Down moves the reply target to an older or newer message;
// Ctrl+O attaches files. None: the field's other keys go on.
enum class FieldKey { none, replyOlder, replyNewer, attach };
FieldKey fieldKeyOf(int key, Qt::KeyboardModifiers modifiers);

enum class EscapeStep {
    none,
    closeSearch,
    endSelection,
    clearTextSelection,
    askCancelEdit,
    endEdit,
    clearReply,
    dropForward,
    closePane,
};

struct EscapeState {
    bool desktop = false;
    bool searchOpen = false;
    bool chosen = false;        // messages are chosen
    bool textSelected = false;  // the list's text selection holds text
    bool editing = false;
    bool editChanged = false;   // the field and the edited text differ, both trimmed
    bool replyTarget = false;
    bool fieldEmpty = true;
    bool forwardWaiting = false;  // a forward waits for this chat
    bool paneActive = false;
    bool operator==(const EscapeState&) const = default;
};

// What one press of Escape does in this state.
EscapeStep escapeStep(const EscapeState& state);

} // namespace tolm
