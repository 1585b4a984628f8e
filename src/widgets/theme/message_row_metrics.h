#pragma once
// Measures of the message rows that are the same in every look and brightness.

#include <QSizeF>

namespace tolm {

// The bodies of music, places, shared contacts, call notes and round videos.
struct MessageKindBodyMetrics {
    double disc = 44;  // the round icon of music and calls
    double gap = 10;   // between the disc and its texts
    double musicMaxWidth = 236;
    double cardMaxWidth = 236;
    double desktopMapWidth = 240;
    double desktopMapHeight = 130;
    double phoneMapHeight = 195;
    double mapRadius = 10;
    double contactDesktopWidth = 236;
    double contactButton = 36;
    double contactGap = 6;
    double callMaxWidth = 270;
    double callMinHeight = 49;
    double callArrow = 16;
    double callIcon = 26;
    double roundDesktopSide = 240;
    double stickerDesktopSide = 224;
};

// The body of a Telegram poll inside its bubble.
struct MessagePollBodyMetrics {
    double side = 11;         // the body's side space in the bubble
    double widthLess = 22;    // the body's width under the bubble's poll width
    double kindHeight = 1.3;  // the kind line's line height
    double rowTop = 9;        // above an answer row's content
    double rowBottom = 4;     // below it
    double lead = 35;         // the leading column: marks, spinners, percents
    double mark = 17;         // a choice mark's side
    double markBorder = 1.5;
    double markRadius = 4;    // a multiple-answer mark's corners
    double markCheck = 13;
    double spinStroke = 2;
    double textGap = 6;       // between an answer's text and its bar
    double bar = 11;          // a result bar's height, track and room under it
    double track = 5;
    double barRadius = 2;
    double barLeast = 5;      // the fill of an answer with no votes
    double divider = 0.5;     // under an answer while choosing
    double highlightRadius = 6;
    double badge = 14;        // the chosen or correct badge beside the percent
    double badgeLeft = 22;    // from the bar's start
    double badgeUp = 4.5;     // above the bar's top
    double badgeGlyph = 10;
    double solutionGap = 4;
    double solutionRadius = 6;
    double solutionStripe = 3;
    double solutionSide = 8;
    double solutionTop = 5;
    double solutionBottom = 6;
    double solutionTitleGap = 2;
    double solutionFill = 0.1;  // the accent's opacity behind the explanation
    double footer = 34;
    double glideMs = 180;       // bars and counters to a new value
};

// The pills and marks on a video and a round video.
struct MessageVideoBodyMetrics {
    double pillInset = 4;
    double pillRadius = 8;
    double pillButton = 24;
    double pillLeast = 32;       // the pill's least width and, with its button, height
    double pillTextPad = 6;      // the pill's text from its sides
    double pillTextAfterButton = 36;
    double playDisc = 44;
    double mutedIcon = 14;
    double roundPlayDisc = 48;
    double roundLoadingDisc = 44;
    double roundPillInset = 8;
};

// The seek line of a voice message.
struct MessageVoiceBodyMetrics {
    double seekMargin = 6;
    double knobRadius = 6;
    // The waveform: its bars, how many (fewer beside the transcription
    // button), a bar's width and step, the line's height and top.
    int bars = 32;
    int barsBeside = 26;
    double barWidth = 3;  // also the least bar's height
    double barStep = 5;
    double barGap = 2;    // the last bar's step less its width
    double waveHeight = 20;
    double waveTop = 2;
};

// The reaction chips under a bubble.
struct MessageReactionMetrics {
    double chipSpacing = 4;
    double bubblelessGap = 6;  // the chips under content without a bubble
    double glyphMaxWidth = 120;
};

// The rows between messages: the day's pill and the unread line.
struct MessageLineRowMetrics {
    double datePillTop = 4;      // the day's pill from its row's top, and the same below it
    double datePillHeight = 23;  // at a 14 px text
    double datePillPad = 16;
    double unreadHeight = 40;
    double unreadBandTop = 7;
    double unreadBand = 27;
    // A service line's pill (the widgets' service pill) centred with this
    // space above and below.
    double servicePillTop = 4;
    // The card of an empty saved messages chat: its text padded inside it,
    // the card with a margin round it.
    double savedCardPad = 16;
    double savedCardMargin = 16;
};

// Large emoji without a bubble: the time pill under them and the sender's pill.
struct MessageLargeEmojiMetrics {
    double timePadX = 12;  // both sides together
    double timePadY = 4;
    double timeInset = 6;  // from the column's end and from its row's bottom
    double timeRoom = 6;   // the column's width beyond the time pill
    double senderPadX = 16;
    double senderPadY = 4;
    double senderGap = 4;
};

struct MessageRowMetrics {
    // The space a message row keeps above and below its bubble, by where it
    // stands in its run of one sender's messages.
    double gapTopFirst = 3;     // the first of its run
    double gapTopJoined = 1;    // joined to the one above
    double gapBelowJoined = 1;  // the next of its run follows
    double gapBelowLone = 3;    // first and last of its run at once
    double gapBelowLast = 4;    // the last of a longer run

    // The left 6 px of a bubble box are the tail's column.
    double tailColumn = 6;
    double morphMs = 250;  // a bubble's change of outline and its status mark's fade
    // The box the status mark takes: the width of a 12 px double tick.
    double markBoxWidth = 16.714285714285715;

    double metaGap = 8;             // between the last text line and an inline meta
    double liveCardMaxWidth = 320;  // a live card in the bubble (the update offer)
    double cardInset = 11;          // its inset from the bubble's sides
    double metaEnd = 7;             // the meta's inset from the bubble's end
    double pictureInset = 3;
    double pictureRadiusMost = 14;  // a lone picture's corner, whatever the bubble's
    double albumTileRadius = 4;
    double avatarColumn = 42;
    double viaSide = 11;  // the via-bot line's room to the bubble's sides
    double avatarSize = 34;
    double avatarStart = 4;
    double avatarAboveRowEnd = 2;  // the run's avatar reaches into the gap below its last row all but this
    double discGap = 10;  // between a file's or a voice note's disc and what follows it
    double tailSpace = 5;
    double tailBleed = 12;  // how far past its parts a row's paint may reach sideways
    double disc = 44;
    double fileMaxWidth = 236;
    double transcribeGap = 8;
    QSizeF transcribe{30, 24};
    double mediaMark = 44;               // the play mark and the download ring
    double gifAsk = 48;
    double reelButton = 44;              // an Instagram reel's load button
    double reelPlay = 30;                // its play triangle
    double stillAsk = 48;                // a still that waits for a tap to load
    double stillArrow = 24;              // its download arrow
    double uploadRing = 48;              // a picture's ring while it is sent
    double ownBubblelessInset = 8;       // a bubbleless row's inset on the sender's side
    double otherBubblelessInset = 11;
    double stickerPillInset = 6;         // the time pill's inset from the sticker's corner
    double roundPillInset = 8;           // the duration and speed pills' inset from the circle's corner
    double roundSideGap = 8;             // between the circle and its transcribe button
    double roundTranscribe = 32;
    double roundTranscriptGap = 4;       // between the circle and its transcript
    double roundTranscriptBeyond = 40;   // the transcript's most width past the circle's
    double roundTranscriptPadX = 22;     // both sides together
    double roundTranscriptPadY = 13;
    double roundPillGap = 4;             // between the duration and speed pills
    double transcriptSide = 11;          // a voice note's transcript in its bubble
    double transcriptTop = 5;
    double quoteBar = 3;
    // A bubble's text from its sides (the phone's grows with a rounder bubble).
    double textSideDesktop = 11;
    double textSidePhone = 9;
    // The reply block in a bubble: from the bubble's sides, and the space under it.
    double replyInset = 7;
    double replyBelow = 5;
    // The reply quote of a message without a bubble, on a service pill.
    double serviceQuoteInset = 4;
    double serviceQuoteRadius = 8;
    double quoteBarRadius = 5;
    double quotePartRight = 18;          // a quote of part of a message: room for its sign
    double quoteSign = 12;
    double bubblelessQuoteDesktopMax = 220;  // beside a sticker, round video or single custom emoji
    double bubblelessQuoteTop = 6;
    double ownBubblelessQuoteStart = 17;  // from the left of the space before an own message's content
    double ownBubblelessQuoteGap = 8;
    double otherBubblelessQuoteGap = 12;
    double emojiQuoteMax = 260;           // above large emoji
    double emojiQuoteGap = 4;
    // A single emoji shown alone as a picture or its animation: its side on
    // the desktop, and on the phone a share of the sticker's side.
    double emojiSquareDesktopSide = 112;
    double emojiSquarePhoneShare = 0.625;
    double emojiLineHeight = 1.15;
    double emojiTimeRow = 32;
    // The origin's avatar in a forward header, by the header's text size.
    double forwardAvatarScale = 1.23;
    double forwardAvatarGap = 4;
    double previewSmall = 48;            // a link preview's small picture
    double previewSmallPad = 4;          // above and below it
    double previewGap = 10;
    double previewPictureTop = 6;
    double authorMaxWidth = 140;         // a channel post's signature

    MessageKindBodyMetrics kind;
    MessagePollBodyMetrics poll;
    MessageVideoBodyMetrics video;
    MessageVoiceBodyMetrics voice;
    MessageReactionMetrics reactions;
    MessageLineRowMetrics lines;
    MessageLargeEmojiMetrics largeEmoji;
};

inline constexpr MessageRowMetrics kMessageRowMetrics{};

} // namespace tolm
