/*
 * Computes text edits as pure functions on a text-and-selection value, and keeps the state that
 * swaps the emoji panel with the keyboard. The controller reaches the field only through the
 * callbacks in field_: an edit reads the current value, works out the result, replaces just the
 * affected span and then passes the whole new text to onChanged. Panel changes are announced
 * through changed(), after the state is updated.
 */
#include "features/input/composer_controller.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tolm {

namespace {

// The selection clamped to the text; none counts as the caret at the end.
std::pair<int, int> composerSpan(const ComposerValue& value) {
    // Offsets are UTF-16 units. A backward or overlong selection is put in order and cut to the
    // text: start 5, end 2 in a 4-unit text gives {2, 4}.
    const int length = int(value.text.size());
    if (value.start < 0 || value.end < 0) return {length, length};
    const int a = std::clamp(std::min(value.start, value.end), 0, length);
    const int b = std::clamp(std::max(value.start, value.end), 0, length);
    return {a, b};
}

} // namespace

ComposerValue insertedInto(const ComposerValue& value, const QString& text) {
    const auto [start, end] = composerSpan(value);
    ComposerValue out;
    out.text = value.text.left(start) + text + value.text.mid(end);
    out.start = out.end = start + int(text.size());
    return out;
}

std::optional<ComposerValue> backspacedIn(const ComposerValue& value) {
    const auto [start, end] = composerSpan(value);
    ComposerValue out;
    if (start != end) {
        out.text = value.text.left(start) + value.text.mid(end);
        out.start = out.end = start;
        return out;
    }
    // With the caret at the start there is nothing to delete; none lets the caller skip both the
    // edit and onChanged.
    if (start == 0) return std::nullopt;
    const QString before = value.text.left(start);
    // Steps back one whole grapheme, so a surrogate pair or joined emoji is never split: in "a😀b"
    // with the caret at 3 the cut is 1, leaving "ab".
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, before);
    graphemes.toEnd();
    const qsizetype cut = std::max<qsizetype>(0, graphemes.toPreviousBoundary());
    out.text = before.left(cut) + value.text.mid(start);
    out.start = out.end = int(cut);
    return out;
}

EmojiButtonState emojiButtonFaceFor(bool panelOpen, bool hasText, ComposerTab remembered, bool stickers, bool gifs) {
    // Order matters: an open panel wins over text, and text wins over the remembered tab, which
    // counts only while its kind is available.
    if (panelOpen) return EmojiButtonState::keyboard;
    if (hasText) return EmojiButtonState::smile;
    if (remembered == ComposerTab::stickers && stickers) return EmojiButtonState::sticker;
    if (remembered == ComposerTab::gif && gifs) return EmojiButtonState::gif;
    return EmojiButtonState::smile;
}

ComposerController::ComposerController(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

ComposerController::~ComposerController() = default;

void ComposerController::stopWaiting() {
    waitingForKeyboard_ = false;
    keyboardWait_.reset();
}

void ComposerController::openPanel() {
    if (panelOpen_) return;
    panelOpen_ = true;
    stopWaiting();
    if (field_.focus) field_.focus();
    Q_EMIT changed();
}

void ComposerController::closePanel(bool keyboard) {
    if (!panelOpen_) return;
    panelOpen_ = false;
    searching_ = false;
    if (keyboard) {
        // The wait is set before focusing, so a keyboardArrived() call made during focus already
        // finds it. The timer ends the wait if no such call comes.
        waitingForKeyboard_ = true;
        keyboardWait_ = clock_->startTimer(std::chrono::milliseconds(kKeyboardWaitMs), [this] { keyboardArrived(); });
        if (field_.focus) field_.focus();
    } else if (field_.unfocus) {
        field_.unfocus();
    }
    Q_EMIT changed();
}

void ComposerController::keyboardArrived() {
    // Either the timer or an outside call may come first; the later one stops here, so changed()
    // is emitted once per wait.
    if (!waitingForKeyboard_) return;
    stopWaiting();
    Q_EMIT changed();
}

void ComposerController::setSearching(bool value) {
    // Searching can only be turned on while the panel is open, and closePanel() clears it.
    if (value == searching_ || (value && !panelOpen_)) return;
    searching_ = value;
    Q_EMIT changed();
}

void ComposerController::toggle() {
    if (panelOpen_) closePanel(true);
    else openPanel();
}

ComposerValue ComposerController::current() const { return field_.value ? field_.value() : ComposerValue{}; }

void ComposerController::insert(const QString& text) {
    // Read before the replacement, because the text given to onChanged is computed from this
    // value, not read back from the field.
    const ComposerValue before = current();
    const auto [start, end] = composerSpan(before);
    if (field_.replace) field_.replace(start, end, text);
    if (onChanged) onChanged(insertedInto(before, text).text);
}

void ComposerController::backspace() {
    const ComposerValue before = current();
    const auto after = backspacedIn(before);
    if (!after) return;
    // The removed span only, so the field's styles follow the edit.
    const int removed = int(before.text.size() - after->text.size());
    if (field_.replace) field_.replace(after->start, after->start + removed, QString());
    if (onChanged) onChanged(after->text);
}

} // namespace tolm
