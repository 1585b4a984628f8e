#pragma once
// Measures of a channel post's comments: the button under its bubble, the
// faces of the latest commenters, the side counter beside a bubble-less
// post, and the comments page's bars and menu.

namespace tolm {

struct CommentsButtonMetrics {
    double height = 43;
    double hairlineInset = 11;  // from both sides
    float hairlineAlpha = 0.35f;  // of the meta colour
    double padStart = 11;
    double padTop = 1;
    double padEnd = 6;
    double glyph = 22;          // the comment glyph without faces
    double gapAfterLead = 11;
    double labelSize = 14;
    double labelLineHeight = 1.2;
    int labelWeight = 500;
    double gapBeforeChevron = 12;
    double chevron = 24;
    double inkMs = 200;
};

struct CommentFacesMetrics {
    double height = 26;
    double step = 17;    // from one face's left edge to the next
    double face = 24;    // the avatar inside its ring
    double ring = 1;
    double firstLeft = -1;
};

struct CommentsSideMetrics {
    double width = 32;
    double shortHeight = 32;  // no count
    double tallHeight = 50;   // with a count
    double glyph = 18;
    double countGap = 2;
    double sideGap = 8;  // from the content, and above another side control
};

struct CommentsPageMetrics {
    double barSide = 6;        // the top bar from the sides and the top
    double backSide = 46;      // the back button's glass square
    double barGap = 6;
    double titleHeight = 46;
    double titlePad = 16;
    double titleText = 16;
    double spinner = 28;
    double spinnerStroke = 2.5;
    double whyNotRadius = 22;
    double whyNotSide = 7;
    double whyNotBottom = 9;
    double whyNotJoinHeight = 44;
    double whyNotReasonHeight = 52;
    double whyNotPad = 16;
    double whyNotText = 14;
    double whyNotLine = 18;
    double joiningSpinner = 20;
    double joiningStroke = 2;
    double inputHeight = 44;
    double menuMinWidth = 196;
    double reactionsRow = 48;
    double reactionsEnds = 6;
    double reactionEmoji = 22;
    double reactionSpace = 5;
};

inline constexpr CommentsButtonMetrics kCommentsButton{};
inline constexpr CommentFacesMetrics kCommentFaces{};
inline constexpr CommentsSideMetrics kCommentsSide{};
inline constexpr CommentsPageMetrics kCommentsPage{};

} // namespace tolm
