/*
 * Maps one key press and a snapshot of the bar's state to an action, with no side effects; the
 * checks run from top to bottom and the first that returns decides.
 */
#include "features/input/desktop_keys.h"

namespace tolm {

InputKeyAction desktopKeyAction(int key, Qt::KeyboardModifiers modifiers, const InputKeyState& state) {
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (state.recording) return InputKeyAction::swallowed;
        bool send = false;
        // Ctrl+Shift+Enter sends under either setting. With sendByCtrlEnter off, Enter sends and
        // Ctrl+Enter breaks the line; with it on, the two trade places.
        if (command && shift) send = true;
        else if (command) send = state.sendByCtrlEnter;
        else if (shift) send = false;
        else send = !state.sendByCtrlEnter;
        return send ? InputKeyAction::send : InputKeyAction::newLine;
    }
    if (key == Qt::Key_Up && !command && !shift) {
        if (state.fieldEmpty && !state.replying && !state.editing && !state.forwarding && state.canEditLast)
            return InputKeyAction::editLast;
        return InputKeyAction::ignored;
    }
    if (key == Qt::Key_Escape && state.canEscape) return InputKeyAction::escape;
    if (key == Qt::Key_V && command && !shift && state.canPasteFiles) return InputKeyAction::paste;
    return InputKeyAction::ignored;
}

} // namespace tolm
