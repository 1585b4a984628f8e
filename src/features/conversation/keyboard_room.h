#pragma once
// The bottom of the conversation: how much of it the soft keyboard, the
// composer panel and a bot's reply keyboard take, when the keyboard has come
// to rest, and which keyboard height to remember. A desktop has no soft
// keyboard and reports an inset of 0; a platform with one feeds its inset in.

#include "base/feed.h"
#include "base/row_changes.h"
#include "data/models.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace tolm {

class AnimationTicker;
struct ComposerMemory;
class AppLocalizations;

// Pads the screen by roomOf(inset) and tells onInset every new inset and
// onRest an inset that held through a whole frame.
class KeyboardRoom {
public:
    struct Handlers {
        std::function<double(double inset)> roomOf;
        std::function<void(double inset)> onInset;
        std::function<void(double inset)> onRest;
    };

    KeyboardRoom(AnimationTicker& ticker, Handlers handlers);
    ~KeyboardRoom();
    KeyboardRoom(const KeyboardRoom&) = delete;
    KeyboardRoom& operator=(const KeyboardRoom&) = delete;

    // One layout pass with the current inset; answers the bottom padding.
    double build(double inset);
    std::optional<double> reportedRest() const { return reportedRest_; }
    bool watching() const { return frame_.active(); }

private:
    void watchRest();

    AnimationTicker& ticker_;
    Handlers handlers_;
    std::optional<double> lastInset_;
    std::optional<double> reportedRest_;
    std::optional<double> candidate_;
    Subscription frame_;
};

// What occupies the bottom besides the keyboard inset.
struct BottomState {
    bool panelOpen = false;
    bool panelSearching = false;
    bool waitingForKeyboard = false;
    double kbHeight = 0;        // the remembered keyboard height (keyboardHeightFor)
    double safeBottom = 0;      // the bottom safe-area inset
    double botKeyboard = 0;     // the shown bot keyboard's height, 0 when none shows
};

// How much of the bottom is taken by the keyboard or the panel.
double insetOver(const BottomState& state, double inset);
// The padding under the screen's layers: the occupied bottom raised to the
// bot keyboard, less the safe area, never below 0. With the resting inset it
// is the room below the bar that snacks keep clear of.
double roomOver(const BottomState& state, double inset);

// The remembered keyboard height of the orientation, else the safe area + 200.
double keyboardHeightFor(const ComposerMemory& memory, bool landscape, double safeBottom);
// A bot keyboard of rows rows: 44 a row, 4 between rows, 16 of padding, cut
// to the keyboard's height (never below 60). 0 without rows.
double botKeyboardHeight(int rows, double kbHeight, double safeBottom);

// The keyboard's highest inset while it is up, remembered when it goes.
class KeyboardPeak {
public:
    // A new inset; true when the keyboard just went away (the screen then
    // remembers the height and takes the focus from the field).
    bool watch(double inset, bool panelOpen);
    // Takes the peak and resets it; a height above 50 is worth remembering.
    std::optional<double> take();
    double peak() const { return peak_; }

private:
    double peak_ = 0;
};

// A reply keyboard: the message that carries it and its buttons.
struct ReplyKeyboard {
    QString eventId;
    TelegramMarkup markup;
    bool operator==(const ReplyKeyboard&) const = default;
};

// The reply keyboard of the newest message of someone else that carries a
// keyboard under the field; none when that one takes the keyboard away or is
// a one-time keyboard already used.
std::optional<ReplyKeyboard> replyKeyboardOf(const MessageList& messages, const std::optional<QString>& used);

// replyKeyboardOf kept from one list to the next: a change reads the changed
// messages, and the rest of the list only when the message that carried the
// keyboard changed or went.
class ReplyKeyboardWatch {
public:
    // The messages, newest first, with what changed since the last ones.
    void apply(const MessageList& messages, const RowChanges& changes);
    std::optional<ReplyKeyboard> keyboard(const std::optional<QString>& used) const;
    // The messages the last apply read.
    std::size_t rowsRead() const { return read_; }

private:
    bool carries(const ChatMessagePtr& m);
    void scanFrom(const MessageList& messages, std::size_t from);

    std::optional<std::size_t> at_;  // the newest message that carries one
    ChatMessagePtr carrier_;
    std::size_t read_ = 0;
};

// Whether the bot keyboard shows: a newly arrived keyboard shows itself, the
// user may hide it and bring it back.
class BotKeyboardShow {
public:
    // The current reply keyboard (none without).
    void update(const std::optional<ReplyKeyboard>& keyboard);
    bool wanted() const { return shown_; }
    void setWanted(bool shown) { shown_ = shown; }

private:
    std::optional<QString> seen_;
    bool shown_ = false;
};

// The banner of a network login that ended, by the login's state.
QString endedBannerText(const AppLocalizations& l10n, ChatNetwork network, bool phoneOffline, bool confirm);

// The top veil's height: the safe area, the phone header and the veil's reach
// below it, rounded to device pixels; the rows are covered fully until a
// little above its foot.
struct VeilGeometry {
    double height = 0;
    std::vector<double> opacities;
    std::vector<double> stops;
};
VeilGeometry topVeilOf(double safeTop, double devicePixelRatio);
// The bottom veil reaches above the bottom bar and fades over its top.
VeilGeometry bottomVeilOf(double barHeight, double safeBottom);

} // namespace tolm
