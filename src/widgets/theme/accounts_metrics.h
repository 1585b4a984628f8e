#pragma once
// Measures of the account screens (the bridges' sign-in and account pages),
// the same in every brightness.

namespace tolm {

// The WhatsApp pairing code's boxes.
struct CodeBoxesMetrics {
    double gap = 4;
    double dashCell = 20;
    double minBox = 24;
    double maxBox = 38;
    double boxRadius = 8;
    double rowPadding = 4;
    double glyphScale = 0.58;   // of a box's width
    double heightScale = 1.25;  // of a box's width
};

// The Instagram web login's frame.
struct WebLoginFrameMetrics {
    // The failure panel's measures.
    int panelSidePadding = 32;
    int panelGap = 16;
    int progressHeight = 2;
    // The close button's side: the icon with room for its press overlay.
    double closeButtonSide = 48.0 / 24.0;
};

// The extended action button of the WhatsApp account pages.
struct AccountFabMetrics {
    int height = 56;
    double sidePadding = 20;
    double icon = 24;
    double iconGap = 8;
    int spinner = 24;
    double spinnerStroke = 2.5;
};

// The WhatsApp sign-in screen's column.
struct WhatsappLoginMetrics {
    int side = 24;
    int top = 8;
    int bottom = 96;
    int fabMargin = 16;
};

// The WhatsApp account page's header.
struct WhatsappAccountMetrics {
    double badge = 96;
    double avatar = 90;
    int stateSpinner = 20;
    double stateSpinnerStroke = 2;
};

// The sign-in screen: the app icon over the column and the button.
struct SignInMetrics {
    int icon = 88;
    double iconCorner = 0.225;  // of the icon's side
    int buttonHeight = 48;
    int buttonRadius = 10;
    int buttonPadX = 16;
    int spinner = 20;  // the ring in place of the button's label
    double spinnerStroke = 2;
};

struct AccountsMetrics {
    int stepNumberWidth = 20;  // the numbers of the pairing steps
    int countryRowHeight = 50;

    CodeBoxesMetrics codeBoxes;
    WebLoginFrameMetrics webLogin;
    AccountFabMetrics fab;
    WhatsappLoginMetrics whatsappLogin;
    WhatsappAccountMetrics whatsappAccount;
    SignInMetrics signIn;
};

inline constexpr AccountsMetrics kAccountsMetrics{};

} // namespace tolm
