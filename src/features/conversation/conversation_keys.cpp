/*
 * Turns key presses into named steps without acting on them: fieldKeyOf() maps the field's Ctrl
 * keys, and escapeStep() walks a fixed table of rules. Neither keeps state, so the result depends
 * on the arguments alone.
 */
#include "features/conversation/conversation_keys.h"

#include <array>

namespace tolm {

namespace {

// Plain function pointers keep the table constexpr, so its lambdas must not capture; what they
// need comes through the state.
struct EscapeRule {
    bool (*applies)(const EscapeState& s);
    EscapeStep (*step)(const EscapeState& s);
};

// The first rule that applies is the press's; the order is the rule.
constexpr std::array<EscapeRule, 7> kRules{{
    {[](const EscapeState& s) { return s.desktop && s.searchOpen; },
     [](const EscapeState&) { return EscapeStep::closeSearch; }},
    {[](const EscapeState& s) { return s.chosen; }, [](const EscapeState&) { return EscapeStep::endSelection; }},
    {[](const EscapeState& s) { return s.textSelected; },
     [](const EscapeState&) { return EscapeStep::clearTextSelection; }},
    {[](const EscapeState& s) { return s.editing; },
     [](const EscapeState& s) { return s.desktop && s.editChanged ? EscapeStep::askCancelEdit : EscapeStep::endEdit; }},
    {[](const EscapeState& s) { return s.replyTarget && s.fieldEmpty; },
     [](const EscapeState&) { return EscapeStep::clearReply; }},
    {[](const EscapeState& s) { return s.forwardWaiting && s.fieldEmpty; },
     [](const EscapeState&) { return EscapeStep::dropForward; }},
    {[](const EscapeState& s) { return s.paneActive; }, [](const EscapeState&) { return EscapeStep::closePane; }},
}};

} // namespace

// Shift turns the keys off, but other modifiers are ignored: Ctrl+Up carrying the keypad flag
// still gives replyOlder.
FieldKey fieldKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    if (!modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::ShiftModifier)) return FieldKey::none;
    switch (key) {
    case Qt::Key_Up: return FieldKey::replyOlder;
    case Qt::Key_Down: return FieldKey::replyNewer;
    case Qt::Key_O: return FieldKey::attach;
    default: return FieldKey::none;
    }
}

// An unchanged edit with a reply target and an empty field gives endEdit; clearReply needs another
// press, with editing false by then.
EscapeStep escapeStep(const EscapeState& state) {
    for (const EscapeRule& rule : kRules)
        if (rule.applies(state)) return rule.step(state);
    return EscapeStep::none;
}

} // namespace tolm
