#pragma once
// The "Power Usage" page: the battery level under which the low power mode
// starts (a slider 0..100 with its state line and badge), and the switches
// of the animations and autoplay that the mode turns off. While the mode is
// on, the switches show off and a tap explains why instead of changing.
// Element keys: "power-screen", "power-level-card", "power-slider",
// "power-state", "power-badge", "power-note", "power-stickers", "power-emoji",
// "power-chat" (its "power-chat-switch", "power-chat-count"), "power-spoiler",
// "power-blur" (their "-check"), "power-video", "power-gif".

#include "base/feed.h"
#include "data/settings.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QVBoxLayout;

namespace tolm {

class AppLocalizations;
class GroupedScaffold;
class GroupedList;
class ProviderContainer;
class SectionNote;
class SettingsSlider;
class VantorSwitch;

// How long the page's motions take, in ms; all ease out (quint).
inline constexpr double kPowerBadgeFadeMs = 220;
inline constexpr double kPowerEndColourMs = 320;
inline constexpr double kPowerExpandMs = 350;
inline constexpr double kPowerArrowMs = 240;
inline constexpr double kPowerRestrictMs = 220;
inline constexpr double kPowerCheckMs = 200;

// A value that eases to its target on the shared ticker of its widget, or
// jumps there without motion (while power saving is on).
class PowerEase {
public:
    PowerEase(QWidget* owner, double value) : owner_(owner), from_(value), to_(value), value_(value) {}
    void moveTo(double target, double durationMs, bool motion);
    double value() const { return value_; }
    double target() const { return to_; }
    bool moving() const { return frames_.active(); }
    // Told after each step (the widget repaints by itself).
    std::function<void(double)> onStep;

private:
    void step(double ms);
    QWidget* owner_;
    double from_;
    double to_;
    double value_;
    double elapsed_ = 0;
    double duration_ = 0;
    Subscription frames_;
};

// The state line of level L: "Always Disabled", "When below L%", "Always Enabled".
QString powerStateText(const AppLocalizations& l10n, int level);
// The note under the level card.
QString powerLevelNote(const AppLocalizations& l10n, int level);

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
    QSize sizeHint() const override { return {360, 112}; }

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
    QSize sizeHint() const override { return {360, 50}; }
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
    QSize sizeHint() const override { return {360, 50}; }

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
    static constexpr double kOpenHeight = 100;  // two rows
    PowerPartsArea(bool wasOpen, bool open, bool motion, QWidget* parent = nullptr);
    QVBoxLayout* rows() const { return rows_; }
    double openness() const { return open_.value(); }

private:
    void place(double openness);
    QVBoxLayout* rows_;
    PowerEase open_;
};

class PowerSavingScreen : public QWidget {
    Q_OBJECT
public:
    explicit PowerSavingScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~PowerSavingScreen() override;

    bool expanded() const { return expanded_; }
    bool savingActive() const;
    // How many times the restriction was explained.
    int explained() const { return explained_; }

private:
    void rebuild();
    void scheduleRebuild();
    void setLevel(int value);
    void follow(const AppSettings& settings);
    void sayWhy();

    ProviderContainer& container_;
    GroupedScaffold* scaffold_ = nullptr;
    QPointer<GroupedList> list_;
    bool expanded_ = false;
    bool pending_ = false;
    bool lastActive_ = false;
    int explained_ = 0;
    QPointer<PowerLevelCard> card_;
    QPointer<SectionNote> note_;
    std::optional<AppSettings> shown_;
    // What the last build showed, for the next one to move from.
    struct Shown {
        bool active = false;
        bool expanded = false;
        std::map<QString, bool> values;
    };
    std::optional<Shown> built_;
    Subscription settingsWatch_;
    Subscription policyWatch_;
};

} // namespace tolm
