#pragma once
// How the desktop home sizes its columns (list, chat, third), the scope that
// tells what sits inside the chat column how it is laid out, and the window
// operations that widen the window for the third column and narrow it again.
// All widths are app pixels; k turns app pixels into window pixels.

#include <QCoroTask>
#include <QWidget>

namespace tolm {

class DesktopWindow;

inline constexpr double kListMinWidth = 260;
inline constexpr double kListCollapsedWidth = 66;
inline constexpr double kListCollapseBelow = 130;
inline constexpr double kChatMinWidth = 380;
inline constexpr double kThirdMinWidth = 292;
inline constexpr double kThirdMaxWidth = 392;
inline constexpr double kThreeColumnsMinWidth = 932;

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

// Put around the chat column by the desktop home; screens inside read it to
// lay out for the column. changed() fires when a field differs.
class DesktopColumnScope : public QWidget {
    Q_OBJECT
public:
    explicit DesktopColumnScope(QWidget* parent = nullptr);

    bool oneColumn() const { return oneColumn_; }
    double width() const { return width_; }
    bool thirdShown() const { return thirdShown_; }
    void setLayout(bool oneColumn, double width, bool thirdShown);

    // The nearest scope above widget, or none outside the desktop home.
    static DesktopColumnScope* maybeOf(const QWidget* widget);
    // Without a scope a screen lays out like one column (the phone layout).
    static bool oneColumnOf(const QWidget* widget);

Q_SIGNALS:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool oneColumn_ = true;
    double width_ = 0;
    bool thirdShown_ = false;
};

} // namespace tolm
