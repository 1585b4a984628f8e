#pragma once
// Measures of the agent's tab, chat, settings and queue, the same in every look.

namespace tolm {

struct AgentMetrics {
    // A message bubble.
    double bubbleRadius = 16;
    double bubbleMarginV = 3;
    double bubblePadH = 12;
    double bubblePadV = 8;
    double ownMaxShare = 0.80;
    double answerMaxShare = 0.92;
    double listSide = 8;         // between the list's edges and the bubbles
    double listBottom = 8;
    double failedBorder = 1;
    double attachGap = 6;        // under each attachment
    double pieceGap = 6;         // between the rendered pieces of an answer
    double stopIcon = 14;
    double stopGap = 4;
    double stopAbove = 4;
    double retryIcon = 18;
    double retryHeight = 32;
    double retryGap = 6;
    // Attachments.
    double fileCircle = 44;
    double fileGap = 10;
    double fileIcon = 24;
    int fileNameLines = 2;
    double fileRadius = 8;
    double ownCircleAlpha = 0.2;
    double pictureWidth = 260;   // decoded for this width
    double pictureMinWidth = 80;
    double pictureMinHeight = 80;
    double pictureMaxHeight = 338;
    double pictureRadius = 12;
    double brokenBox = 120;
    double placeholderBox = 160;
    double ring = 32;
    double ringStroke = 2.5;
    double ringSpinDegrees = 90;  // the arc of a ring without a fraction
    double ringTurnMs = 1000;
    // The transcribing strip.
    double stripSide = 16;
    double stripVertical = 4;
    double stripSpinner = 14;
    double stripSpinnerStroke = 2;
    double stripGap = 8;
    // A conversation row of the tab.
    double rowHeight = 72;
    double rowAvatarStart = 10;
    double rowAvatar = 54;
    double rowAvatarGap = 12;
    double rowEnd = 14;
    double rowPin = 16;
    double rowPinGap = 6;
    double rowTimeGap = 8;
    double rowLineGap = 4;
    double emptyIcon = 64;
    double emptyGap = 12;
    double emptySide = 32;
    // The queue panel.
    double queueHairline = 0.5;
    double queueTitleSize = 13;
    double queuePadH = 12;
    double queuePadV = 6;
    double queueRow = 40;
    double queueRowWithStatus = 46;
    double queueIcon = 18;
    double queueIconGap = 10;
    double queueClip = 15;
    double queueClipGap = 4;
    double queueStatusSize = 13;
    double queueButtonIcon = 20;
    double queueButton = 32;
    double queueNowIcon = 18;
    int queueEditMinLines = 1;
    int queueEditMaxLines = 6;
    // The chat screen.
    double olderWithin = 400;    // pixels from the oldest message that load a page
    int transcribeWaitMs = 1500;
    int transcribeAsks = 240;
    // Limits of the texts the user types.
    int chatNameMax = 120;
    int projectNameMax = 64;
    int agentNameMax = 64;
    int addressMax = 128;
    int interestsMax = 2000;
    int interestsMaxLines = 8;
    double menuMinWidth = 200;
};

inline constexpr AgentMetrics kAgentMetrics{};

} // namespace tolm
