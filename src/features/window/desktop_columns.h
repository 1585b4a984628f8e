#pragma once
// How the desktop home sizes its columns (list, chat, third), the scope that
// tells what sits inside the chat column how it is laid out, and the window
// operations that widen the window for the third column and narrow it again.
// All widths are app pixels; k turns app pixels into window pixels.

#include "widgets/desktop_column_scope.h"

#include <QCoroTask>

namespace tolm {

class DesktopWindow;

struct ThreeColumns {
    double chat = 0;
    double list = 0;
    double third = 0;
    bool operator==(const ThreeColumns&) const = default;
};

struct ThirdColumnGrowth {
    double extendedBy = -1;
    double listRatio = 0;
    double width = 0;
    bool operator==(const ThirdColumnGrowth&) const = default;
};

double thirdColumnWidthFor(double wanted);
double listWidthFor(double width, double listRatio);
ThreeColumns threeColumns(double width, double listRatio, double thirdWidth);
// The stored ratio after the list separator was dragged to listWidth; 0
// collapses the list.
double ratioAfterDrag(double listWidth, double width);

QCoro::Task<bool> canShowThirdColumn(DesktopWindow& window, double appWidth, double k);
QCoro::Task<ThirdColumnGrowth> growForThirdColumn(DesktopWindow& window, double appWidth, double listRatio,
                                                  double thirdWidth, double k);
// The list ratio after the window gave back what it was widened by.
QCoro::Task<double> shrinkAfterThirdColumn(DesktopWindow& window, double thirdWidth, double appWidth,
                                           double extendedBy, double listRatio, double k);

} // namespace tolm
