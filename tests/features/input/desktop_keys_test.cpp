// The desktop input bar's keys as one table: Enter with Shift and Ctrl under
// both settings, Up, Escape and Ctrl+V.

#include "features/input/desktop_keys.h"

#include <gtest/gtest.h>

namespace tolm::test::desktop_keys_cases {
namespace {

using A = InputKeyAction;

// With the setting off, Enter sends when Ctrl and Shift are both held or both absent, and breaks
// the line when just one is. With it on, Ctrl alone decides. Meta and Alt change nothing: the Meta
// row matches the bare key, and Alt with Shift matches Shift.
TEST(DesktopKeys, EnterFollowsTheSendSetting) {
    const auto none = Qt::NoModifier;
    const auto shift = Qt::ShiftModifier;
    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        Qt::KeyboardModifiers mods;
        A byEnter;      // sendByCtrlEnter off
        A byCtrlEnter;  // sendByCtrlEnter on
    };
    const std::vector<Case> cases = {
        {none, A::send, A::newLine},
        {shift, A::newLine, A::newLine},
        {ctrl, A::newLine, A::send},
        {ctrlShift, A::send, A::send},
        {Qt::MetaModifier, A::send, A::newLine},
        {Qt::AltModifier | Qt::ShiftModifier, A::newLine, A::newLine},
    };
    for (const auto& c : cases) {
        // Qt reports the main key as Key_Return and the keypad one as Key_Enter, so both must act
        // alike. Six rows, two keys and two settings give 24 checks.
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            // Left at its defaults, so the byEnter column also relies on sendByCtrlEnter starting
            // as false.
            InputKeyState off;
            InputKeyState on;
            on.sendByCtrlEnter = true;
            EXPECT_EQ(desktopKeyAction(key, c.mods, off), c.byEnter) << int(c.mods);
            EXPECT_EQ(desktopKeyAction(key, c.mods, on), c.byCtrlEnter) << int(c.mods);
        }
    }
    // The same bare Return sends in the first row above, so this shows that recording takes
    // precedence over the modifier rules.
    InputKeyState recording;
    recording.recording = true;
    EXPECT_EQ(desktopKeyAction(Qt::Key_Return, Qt::NoModifier, recording), A::swallowed)
        << "handled, but neither sent nor a line break";
}

TEST(DesktopKeys, UpEscapeAndPaste) {
    // Builds a default state and applies one change, so each row that uses it differs from the
    // default in a single field and shows that this field alone blocks the action.
    auto state = [](auto change) {
        InputKeyState s;
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        InputKeyState state;
        A action;
    };
    // The plain Up and Escape rows pass only if the default state has an empty field and both
    // hooks available. Modifiers count too: adding Shift to Up or to Ctrl+V turns the action into
    // ignored.
    const std::vector<Case> cases = {
        {"up in an empty field", Qt::Key_Up, Qt::NoModifier, InputKeyState{}, A::editLast},
        {"up over a space", Qt::Key_Up, Qt::NoModifier, state([](auto& s) { s.fieldEmpty = false; }), A::ignored},
        {"up while replying", Qt::Key_Up, Qt::NoModifier, state([](auto& s) { s.replying = true; }), A::ignored},
        {"up while forwarding", Qt::Key_Up, Qt::NoModifier, state([](auto& s) { s.forwarding = true; }), A::ignored},
        {"up while editing", Qt::Key_Up, Qt::NoModifier, state([](auto& s) { s.editing = true; }), A::ignored},
        {"shift up selects", Qt::Key_Up, Qt::ShiftModifier, InputKeyState{}, A::ignored},
        {"up without a hook", Qt::Key_Up, Qt::NoModifier, state([](auto& s) { s.canEditLast = false; }), A::ignored},
        {"escape", Qt::Key_Escape, Qt::NoModifier, InputKeyState{}, A::escape},
        {"escape without a hook", Qt::Key_Escape, Qt::NoModifier, state([](auto& s) { s.canEscape = false; }), A::ignored},
        {"ctrl v", Qt::Key_V, Qt::ControlModifier, InputKeyState{}, A::paste},
        {"ctrl shift v is the field's", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, InputKeyState{}, A::ignored},
        {"a letter", Qt::Key_A, Qt::NoModifier, InputKeyState{}, A::ignored},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopKeyAction(c.key, c.mods, c.state), c.action) << c.name;
}

} // namespace
} // namespace tolm::test::desktop_keys_cases
