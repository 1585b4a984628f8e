#pragma once
// The three costly effects that power saving can switch off: blur, animated
// spoilers and motion in the chat. A PowerSavingScope carries the switches to
// the widgets under it; each flag reads as on where there is no scope.

#include <QWidget>

namespace tolm {

struct PowerSaving {
    bool blur = true;
    bool spoilers = true;
    bool chatMotion = true;

    bool operator==(const PowerSaving&) const = default;
};

class PowerSavingScope : public QWidget {
    Q_OBJECT
public:
    explicit PowerSavingScope(PowerSaving flags = {}, QWidget* parent = nullptr);

    const PowerSaving& flags() const { return flags_; }
    // Repaints the widgets under it when a flag differs; they read the flags
    // as they paint or start moving.
    void setFlags(PowerSaving flags);

    static PowerSaving of(const QWidget* widget);
    static bool blurOf(const QWidget* widget) { return of(widget).blur; }
    static bool spoilersOf(const QWidget* widget) { return of(widget).spoilers; }
    static bool chatMotionOf(const QWidget* widget) { return of(widget).chatMotion; }

private:
    PowerSaving flags_;
};

} // namespace tolm
