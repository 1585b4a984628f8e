#pragma once
// Measures of a bot chat's own parts: the command panel, the help card and
// the bot start screen; the same in every brightness.

namespace tolm {

struct CommandPanelMetrics {
    int rowDesktop = 40;
    int rowPhone = 36;
    double rowsDesktop = 4.5;  // a cut row tells there is more
    double rowsPhone = 3.5;
    int avatarDesktop = 33;
    int avatarPhone = 28;
    int start = 8;
    int gap = 10;
    int end = 8;
    double cornerPhone = 12;  // the raised phone panel's top corners
    double shadowPhone = 8;   // and the blur of its shadow
};

struct BotMenuMetrics {
    int height = 36;
    int inset = 3;
    int padding = 10;
    int sign = 16;
    int gap = 6;
    int labelMax = 120;
    int fieldButton = 44;
};

struct BotHelpCardMetrics {
    double widthShare = 0.7;  // of the screen's smaller side
    int widthExtra = 22;
    double radius = 15;
    double photoTopRadius = 13;
    double photoBottomRadius = 4;
    int photoInset = 4;
    int textInset = 11;
    int textStartUnderPhoto = 14;
    int textTopUnderPhoto = 6;
    int outerSide = 8;
    int outerTopBottom = 4;
};

struct BotSearchRowMetrics {
    double avatar = 46;
};

struct BotStartScreenMetrics {
    int avatar = 42;
    int headerPad = 8;    // above and below the picture
    int headerStart = 16; // the picture's and the name's distance from the sides
    int headerGap = 12;   // between the picture and the name
    int barRoom = 60;
};

} // namespace tolm
