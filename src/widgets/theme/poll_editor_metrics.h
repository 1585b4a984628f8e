#pragma once
// Measures of the new poll page that are the same in every look.

namespace tolm {

struct PollEditorMetrics {
    double correctToggle = 22;  // the quiz's round mark before an option
    double removeGlyph = 20;
    double removeGap = 21;      // in place of the remove button with one option
    double rowSideQuiz = 6;     // the option rows' start in quiz mode
    double rowSide = 21;
    double addRowHeight = 50;
    double fieldPad = 14;       // above and below a field's text
    double counterWidth = 32;
    double counterRoom = 0.3;   // the counter shows from this share of the limit left
    double createGap = 5;       // after the Create action
    double halfOpacity = 0.5;   // Create while the poll is not ready
    int questionLines = 6;
    int optionLines = 4;
    int solutionLines = 6;
};

inline constexpr PollEditorMetrics kPollEditorMetrics{};

} // namespace tolm
