#pragma once
// Measures of the settings screens' own parts, the same in every brightness.

namespace tolm {

// The sample conversation of the chat settings.
struct MessagePreviewMetrics {
    double minHeight = 200;
    double padTop = 12;
    double padBottom = 12;
    double dateGap = 8;
    double bubbleGap = 7;
    double tailSide = 17;
    double otherSide = 11;
    double textTop = 8;
    double textBottom = 5.5;
    double metaGap = 8;
    double checkGap = 4;
    double checkSize = 12;
    // The bubbles' most width is the preview's less the room, and the tail
    // beyond it; the incoming one starts in from the left, the outgoing
    // one ends in from the right.
    double bubbleRoom = 80;
    double tail = 6;
    double incomingStart = 5;
    double outgoingEnd = 2;
    double datePadX = 16;  // both sides together
    double datePadY = 8;
};

// Pull to refresh on the account pages.
struct PullRefreshMetrics {
    double trigger = 64;     // pulled px that arm a refresh
    double mostPull = 96;    // the ring goes no lower
    double notch = 32;       // px pulled by one wheel notch
    double dragShare = 0.5;  // of the mouse's way down
    int ringSide = 28;
    double restTop = 16;     // the ring's top while refreshing
};

// The passcode's dots shaking at a wrong code.
struct PasscodeShakeMetrics {
    double reach = 16;  // the farthest swing to either side
    int durationMs = 300;
};

// The passcode entry: the four dots of a PIN, each centred in its slot, and
// the button that submits a password.
struct PasscodeEntryMetrics {
    double dotSlot = 16;
    double dotGap = 20;  // between two slots
    double dotsHeight = 24;
    double dot = 14;
    double submit = 40;
};

struct SettingsScreensMetrics {
    MessagePreviewMetrics messagePreview;
    PullRefreshMetrics pullRefresh;
    PasscodeShakeMetrics passcodeShake;
    PasscodeEntryMetrics passcodeEntry;
};

inline constexpr SettingsScreensMetrics kSettingsScreensMetrics{};

} // namespace tolm
