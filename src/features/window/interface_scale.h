#pragma once
// The interface scale: how many device pixels one app pixel covers, in
// percent (the setting interfaceScale; 0 = the system's own ratio). The app
// applies it to its theme (text sizes and component measures) and to the
// window's minimum size; the settings card edits it.
// Element keys: "settings-scale-card", "settings-scale-auto",
// "settings-scale", "settings-scale-value".

#include "base/feed.h"
#include "base/registry/watched.h"
#include "data/settings.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QSizeF>

#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace tolm {

class ProviderContainer;
class SettingsController;
class SwitchRow;

inline constexpr int kMinInterfaceScale = 50;
inline constexpr int kMaxInterfaceScale = 300;

// round(ratio × 100 / 5) × 5, clamped to 50..300.
int systemScalePercent(double ratio);
// The device pixel ratio the app draws at: setting / 100, or realRatio for 0.
double interfaceScaleRatio(int setting, double realRatio);
// Window (logical) pixels per app pixel: the chosen ratio over the real one.
double windowPixelsPerAppPixel(int setting, double realRatio);
// The app theme under the scale.
Theme scaledAppTheme(const Theme& theme, int setting, double realRatio);
// The window's minimum size: 380 × 480 app pixels.
QSizeF scaledMinimumWindowSize(int setting, double realRatio);
// The device pixel ratio of the screen widget is on (the primary screen's
// without one; 1 without any).
double realDeviceRatio(const QWidget* widget);

// The settings card: a switch "Default interface scale" (on while the setting
// is 0) and a slider of 50..300 % in steps of 5 with the value beside it.
// While the slider is dragged only the shown value changes; the release
// stores it.
class InterfaceScaleCard : public SectionCard {
    Q_OBJECT
public:
    // What the card is given by whoever makes it (interfaceScaleUsesOf).
    struct Uses {
        Watched<AppSettings> settings;
        std::shared_ptr<SettingsController> settingsChanges;
    };

    explicit InterfaceScaleCard(Uses uses, QWidget* parent = nullptr);
    ~InterfaceScaleCard() override;

    // The real ratio the card reads (the screen's, unless a test sets one).
    void setRealRatio(std::function<double()> ratio);

    SwitchRow* autoSwitch() const { return auto_; }
    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return value_; }
    int shownPercent() const;

private:
    void show();
    void store(int percent);
    double realRatio() const;

    Uses uses_;
    std::function<double()> realRatio_;
    SwitchRow* auto_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* value_ = nullptr;
    std::optional<int> dragged_;
    bool showing_ = false;
    Subscription watch_;
};

// The card as the app makes it: the app's settings.
InterfaceScaleCard::Uses interfaceScaleUsesOf(ProviderContainer& container);

} // namespace tolm
