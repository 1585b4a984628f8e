#pragma once
// Measures of the bot keys: the inline keyboard under a bot message, the
// rates bot's buttons under its messages and a bot's reply keyboard under
// the field. The same in every brightness.

namespace tolm {

// The inline keyboard under a bubble.
struct InlineKeyMetrics {
    double height = 44;
    double radius = 6;
    double rowGap = 4;     // above every line
    double keyGap = 5;     // between neighbours of a line
    double labelSide = 10; // the label's room to the key's sides
    double labelSize = 15;
    int labelWeight = 700;
    double copySign = 14;  // before a copy key's label
    double copyGap = 4;
    double cornerSign = 10;
    double progress = 8;
    double cornerInset = 4;
    double progressStroke = 1.5;
    double spinMs = 1000;  // one turn of the busy ring
    int spinFrameMs = 16;
    // Caps that keep bad input bounded: what a reader already cut stays.
    int mostRows = 100;
    int mostKeys = 8;      // a line
    int mostLabel = 256;   // code units measured of a label
};

// The rates bot's buttons under its messages.
struct MessageButtonMetrics {
    double height = 36;
    double radius = 8;
    double gap = 4;        // above every line and between neighbours
    double labelSide = 6;
    double linkSign = 10;
    double linkInset = 3;
    int mostRows = 8;
    int mostButtons = 4;   // a line
};

// A bot's reply keyboard under the field.
struct ReplyKeyMetrics {
    double height = 44;
    double radius = 8;
    double gap = 4;        // between lines and between neighbours
    double pad = 8;        // around the lines
    double labelSide = 4;
    double labelSize = 14;
    double lineHeight = 1.15;
    int labelLines = 2;
    double least = 60;     // the least height it is given
    int mostRows = 100;
    int mostKeys = 12;
};

struct BotMetrics {
    InlineKeyMetrics inlineKeys;
    MessageButtonMetrics messageButtons;
    ReplyKeyMetrics replyKeys;
};

inline constexpr BotMetrics kBotMetrics{};

} // namespace tolm
