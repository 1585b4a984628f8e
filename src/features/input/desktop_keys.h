#pragma once
// What a key does in the desktop input bar before the field sees it: Enter
// sends or breaks the line by the send-by-Ctrl+Enter setting, Up edits the
// last message from an empty field, Escape leaves the current mode, and
// Ctrl+V pastes files and pictures as attachments.

#include <QString>
#include <Qt>

namespace tolm {

enum class InputKeyAction {
    ignored,   // the field gets the key
    send,
    newLine,
    swallowed, // handled, nothing done (Enter while recording)
    editLast,
    escape,
    paste,
};

struct InputKeyState {
    bool sendByCtrlEnter = false;
    bool fieldEmpty = true;  // no character at all: a space counts
    bool replying = false;
    bool editing = false;
    bool forwarding = false;
    bool recording = false;
    bool canEditLast = true;
    bool canEscape = true;
    bool canPasteFiles = true;
};

// key and modifiers as Qt reports them; Ctrl is the shortcut modifier here.
InputKeyAction desktopKeyAction(int key, Qt::KeyboardModifiers modifiers, const InputKeyState& state);

} // namespace tolm
