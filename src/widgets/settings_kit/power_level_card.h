#pragma once
// The level card of the power usage page.

#include "widgets/settings_kit/power_ease.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

namespace tolm {

class SettingsSlider;

// The level card: title with the On/Off badge, the Off / state / On line,
// the slider.
class PowerLevelCard : public QWidget {
    Q_OBJECT
public:
    PowerLevelCard(int level, bool active, std::function<void(int)> onChanged, QWidget* parent = nullptr);
    SettingsSlider* slider() const { return slider_; }
    // The level shown, without moving the slider under the finger; the badge
    // fades and the end labels change colour with motion.
    void setLevel(int level, bool motion = true);
    // 0..1: how far the badge has faded in.
    double badgeOpacity() const { return badge_.value(); }
    // 0..1: how far the "Off" / "On" end labels are in the accent colour.
    double offEndAccent() const { return offEnd_.value(); }
    double onEndAccent() const { return onEnd_.value(); }
    QString stateText() const;
    bool badgeShown() const { return level_ >= 1 && level_ <= 99; }
    QString badgeText() const;
    bool batteryShown() const { return badgeShown(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int level_;
    bool active_;
    SettingsSlider* slider_;
    PowerEase badge_;
    PowerEase offEnd_;
    PowerEase onEnd_;
};

} // namespace tolm
