#pragma once
// The option rows of the power usage page: a row with its switch, a part
// of a group with its round check, and the area the parts open in.

#include "widgets/settings_kit/power_ease.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tolm {

class VantorSwitch;

// An option row with its switch; with a count it has an arrow that expands
// its parts and a switch area of its own.
class PowerOptionRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        bool value = false;
        bool restricted = false;
        std::function<void()> onToggle;
        std::function<void()> onRestricted;
        std::optional<QString> count;
        bool expanded = false;
        std::function<void()> onExpand;
        std::optional<double> dividerInset;
        // What the row showed before this build, to move from; none: as now.
        std::optional<bool> wasValue;
        std::optional<bool> wasRestricted;
        std::optional<bool> wasExpanded;
        bool motion = true;
    };
    PowerOptionRow(char16_t glyph, Options options, QWidget* parent = nullptr);
    const Options& options() const { return options_; }
    VantorSwitch* switchWidget() const { return switch_; }
    QWidget* switchArea() const { return switchArea_; }
    QSize sizeHint() const override;
    // 1 or 0.5 (restricted), on its way.
    double opacity() const { return fade_.value(); }
    // 0 pointing down .. 1 turned half round (expanded).
    double arrowTurn() const { return turn_.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    char16_t glyph_;
    Options options_;
    VantorSwitch* switch_ = nullptr;
    QWidget* switchArea_ = nullptr;
    PowerEase fade_;
    PowerEase turn_;
};

// A part of a group: a round check and the title.
class PowerPartRow : public QWidget {
    Q_OBJECT
public:
    PowerPartRow(QString title, bool value, bool restricted, std::function<void()> onToggle,
                 std::function<void()> onRestricted, QWidget* parent = nullptr);
    bool value() const { return value_; }
    // Moves the check and the opacity from what the row showed before.
    void moveFrom(std::optional<bool> wasValue, std::optional<bool> wasRestricted, bool motion);
    double checked() const { return check_.value(); }
    double opacity() const { return fade_.value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
    bool value_;
    bool restricted_;
    std::function<void()> onToggle_;
    std::function<void()> onRestricted_;
    PowerEase check_;
    PowerEase fade_;
};

// The parts under "Animations in Chats": its height eases open and shut;
// shut, it is empty.
class PowerPartsArea : public QWidget {
    Q_OBJECT
public:
    PowerPartsArea(bool wasOpen, bool open, bool motion, QWidget* parent = nullptr);
    QVBoxLayout* rows() const { return rows_; }
    double openness() const { return open_.value(); }

private:
    void place(double openness);
    QVBoxLayout* rows_;
    PowerEase open_;
};

} // namespace tolm
