/*
 * Divides the window's width between list, chat and an optional third column, and resizes the
 * window when that third column opens or closes. Column widths are in app pixels and window bounds
 * in window units, with k window units to one app pixel. The list is remembered as a share of the
 * width, where 0 stands for collapsed. Opening returns a record of how much the window grew, which
 * closing needs in order to take the same amount off and restore the share.
 */
#include "features/window/desktop_columns.h"

#include "features/window/desktop_window.h"
#include "widgets/theme/desktop_metrics.h"

#include <algorithm>
#include <cmath>

namespace tolm {

// Layout and window growth both pass the wanted width through here, so they agree on the limits.
double thirdColumnWidthFor(double wanted) {
    return std::clamp(wanted, kDesktopMetrics.columns.thirdMinWidth, kDesktopMetrics.columns.thirdMaxWidth);
}

double listWidthFor(double width, double listRatio) {
    // Zero is tested before the clamp, which would otherwise turn a collapsed list into one of
    // minimum width. The inner std::max keeps the upper bound from falling below the lower one in
    // a narrow window, since std::clamp is undefined for crossed bounds.
    if (listRatio == 0) return kDesktopMetrics.columns.listCollapsedWidth;
    // std::round takes halves away from zero.
    return std::clamp(std::round(width * listRatio), kDesktopMetrics.columns.listMinWidth, std::max(kDesktopMetrics.columns.listMinWidth, width - kDesktopMetrics.columns.chatMinWidth));
}

// The chat takes whatever the other two leave, so the three widths always add up to the given
// width.
ThreeColumns threeColumns(double width, double listRatio, double thirdWidth) {
    double list = listRatio == 0 ? kDesktopMetrics.columns.listCollapsedWidth : std::max(kDesktopMetrics.columns.listMinWidth, std::round(listRatio * width));
    double third = thirdColumnWidthFor(thirdWidth);
    if (width < list + third + kDesktopMetrics.columns.chatMinWidth) {
        const double room = width - kDesktopMetrics.columns.chatMinWidth;
        if (listRatio == 0) {
            // A collapsed list keeps its fixed width, so only the third column gives way, down to
            // its minimum.
            third = std::max(kDesktopMetrics.columns.thirdMinWidth, room - list);
        } else {
            // Both columns shrink in proportion: with 600 of room, a list of 500 and a third
            // column of 300 become 375 and 225. Rounding down keeps their sum within the room, so
            // the chat keeps its minimum.
            const double sum = list + third;
            const double shrunkThird = std::floor(third * room / sum);
            const double shrunkList = std::floor(list * room / sum);
            third = shrunkThird;
            list = shrunkList;
            // A column that shrinks below its minimum is set to it, and the other gets the rest of
            // the room.
            if (third < kDesktopMetrics.columns.thirdMinWidth) {
                third = kDesktopMetrics.columns.thirdMinWidth;
                list = room - kDesktopMetrics.columns.thirdMinWidth;
            } else if (list < kDesktopMetrics.columns.listMinWidth) {
                list = kDesktopMetrics.columns.listMinWidth;
                third = room - kDesktopMetrics.columns.listMinWidth;
            }
        }
    }
    return {width - list - third, list, third};
}

// Turns a dragged width back into the share listWidthFor expects, clamped to the same limits. With
// 300 of 1000 inside them, the result is 0.3. A width of zero or less gives 0 instead of a
// division by it.
double ratioAfterDrag(double listWidth, double width) {
    if (listWidth < kDesktopMetrics.columns.listCollapseBelow || width <= 0) return 0;
    return std::clamp(listWidth, kDesktopMetrics.columns.listMinWidth, std::max(kDesktopMetrics.columns.listMinWidth, width - kDesktopMetrics.columns.chatMinWidth)) / width;
}

// Only sizes are compared, not the window's position, because widen can move the window left. If
// the app is 100 pixels short and k is 1.5, the work area must be 150 units wider than the window.
QCoro::Task<bool> canShowThirdColumn(DesktopWindow& window, double appWidth, double k) {
    if (appWidth >= kDesktopMetrics.columns.threeColumnsMinWidth) co_return true;
    const std::optional<QRectF> area = co_await window.workArea();
    if (!area) co_return false;
    const QRectF bounds = co_await window.bounds();
    const double room = std::max(0.0, area->width() - bounds.width());
    co_return room >= (kDesktopMetrics.columns.threeColumnsMinWidth - appWidth) * k;
}

namespace {

// Widens the window by up to x app pixels inside the work area, moving it
// left only as far as its right edge needs; answers the app pixels added.
QCoro::Task<double> widen(DesktopWindow& window, const std::optional<QRectF>& area, const QRectF& bounds, double x,
                          double k) {
    if (!area) co_return 0.0;
    const double room = std::max(0.0, area->width() - bounds.width());
    const double v = std::min(x * k, room);
    const double width = bounds.width() + v;
    // In a work area from 0 to 1000, a window at 300 that grows from 600 to 800 units moves to
    // 200, so its right edge ends at 1000.
    const double left = std::min(bounds.left(), area->right() - width);
    if (left != bounds.left() || width != bounds.width())
        co_await window.setBounds(QRectF(left, bounds.top(), width, bounds.height()));
    co_return k > 0 ? v / k : 0.0;
}

} // namespace

// Tries in turn the wanted width to the right of the window, the minimum width there, no growth if
// the app is already wide enough, and last the minimum width with a move to the left. The window
// is held by reference across suspensions, so it must outlive the task.
QCoro::Task<ThirdColumnGrowth> growForThirdColumn(DesktopWindow& window, double appWidth, double listRatio,
                                                  double thirdWidth, double k) {
    double g = thirdColumnWidthFor(thirdWidth);
    const std::optional<QRectF> area = co_await window.workArea();
    const QRectF bounds = co_await window.bounds();
    double added = 0;
    if (area && bounds.right() + k * g <= area->right()) {
        added = co_await widen(window, area, bounds, g, k);
    } else if (area && bounds.right() + k * kDesktopMetrics.columns.thirdMinWidth <= area->right()) {
        g = kDesktopMetrics.columns.thirdMinWidth;
        added = co_await widen(window, area, bounds, g, k);
    } else if (appWidth >= kDesktopMetrics.columns.threeColumnsMinWidth) {
        added = 0;
    } else {
        added = co_await widen(window, area, bounds, kDesktopMetrics.columns.thirdMinWidth, k);
    }
    ThirdColumnGrowth growth;
    growth.width = added != 0 ? g : thirdWidth;
    // The value -1 says the window grew by exactly the column's width, so closing removes whatever
    // width the column has by then.
    growth.extendedBy = added == g ? -1 : added;
    // Keeps the list's width in pixels: 0.4 of 1000 becomes 0.32 of 1250 after adding 250.
    growth.listRatio = added != 0 ? listRatio * appWidth / (appWidth + added) : listRatio;
    co_return growth;
}

// Here thirdWidth comes before appWidth, the reverse of growForThirdColumn, and swapped doubles
// would still compile. appWidth is the width before shrinking.
QCoro::Task<double> shrinkAfterThirdColumn(DesktopWindow& window, double thirdWidth, double appWidth,
                                           double extendedBy, double listRatio, double k) {
    // A maximized window keeps its size, and the share stays as it is.
    if (co_await window.isMaximized()) co_return listRatio;
    const double v = extendedBy == -1 ? thirdWidth : extendedBy;
    if (v <= 0) co_return listRatio;
    const QRectF bounds = co_await window.bounds();
    co_await window.setBounds(QRectF(bounds.left(), bounds.top(), bounds.width() - v * k, bounds.height()));
    if (appWidth - v <= 0) co_return listRatio;
    // Reverses the scaling done on opening: 0.32 of 1250 is 0.4 of the remaining 1000.
    co_return listRatio * appWidth / (appWidth - v);
}

} // namespace tolm
