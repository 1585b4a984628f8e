#pragma once
// The state one composer shares with its emoji, GIF and sticker panel: whether
// the panel stands in place of the keyboard, whether the keyboard is awaited
// after the panel closed, whether a panel page's search field has focus, and
// the programmatic edits the panel makes at the caret (insert, backspace).

#include "base/clock.h"
#include "data/composer_memory.h"
#include "features/input/emoji_button.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

// The field's text with its selection (start <= end, UTF-16 offsets); a
// selection of -1 is none (the caret counts as at the end).
struct ComposerValue {
    QString text;
    int start = -1;
    int end = -1;
    bool operator==(const ComposerValue&) const = default;
};

// text put in place of the selection (or at the end without one), caret
// after it.
ComposerValue insertedInto(const ComposerValue& value, const QString& text);
// The last grapheme cluster before a collapsed caret removed, or the
// selection removed; none when the caret stands at 0 (nothing to delete).
std::optional<ComposerValue> backspacedIn(const ComposerValue& value);

// What the emoji button shows: the keyboard while the panel is open, a smile
// over typed text, else the remembered tab's face when that tab is offered.
EmojiButtonState emojiButtonFaceFor(bool panelOpen, bool hasText, ComposerTab remembered, bool stickers, bool gifs);

class ComposerController : public QObject {
    Q_OBJECT
public:
    static constexpr int kKeyboardWaitMs = 400;

    // How the controller reaches the field it edits (the composer bar).
    struct Field {
        std::function<ComposerValue()> value;
        // Replaces [start, end) with text and leaves the caret after it.
        std::function<void(int start, int end, const QString& text)> replace;
        std::function<void()> focus;
        std::function<void()> unfocus;
    };

    explicit ComposerController(std::shared_ptr<Clock> clock = SystemClock::shared(), QObject* parent = nullptr);
    ~ComposerController() override;

    void setField(Field field) { field_ = std::move(field); }

    bool panelOpen() const { return panelOpen_; }
    bool waitingForKeyboard() const { return waitingForKeyboard_; }
    bool searching() const { return searching_; }

    void openPanel();
    // keyboard: the field takes focus and the keyboard is awaited for 400 ms;
    // else the field loses focus.
    void closePanel(bool keyboard);
    void keyboardArrived();
    // Only while the panel is open (false is always taken).
    void setSearching(bool value);
    // The emoji button: closes to the keyboard when open, else opens.
    void toggle();

    void insert(const QString& text);
    void backspace();

    // Called with the new text after each edit made here.
    std::function<void(const QString&)> onChanged;

Q_SIGNALS:
    void changed();

private:
    void stopWaiting();
    ComposerValue current() const;

    std::shared_ptr<Clock> clock_;
    Field field_;
    bool panelOpen_ = false;
    bool waitingForKeyboard_ = false;
    bool searching_ = false;
    std::unique_ptr<TimerHandle> keyboardWait_;
};

} // namespace tolm
