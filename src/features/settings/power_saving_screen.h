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
#include <optional>

namespace tolm {

class AppLocalizations;
class GroupedScaffold;
class GroupedList;
class ProviderContainer;
class SectionNote;
class SettingsSlider;
class VantorSwitch;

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
    // The level shown, without moving the slider under the finger.
    void setLevel(int level);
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
    };
    PowerOptionRow(char16_t glyph, Options options, QWidget* parent = nullptr);
    const Options& options() const { return options_; }
    VantorSwitch* switchWidget() const { return switch_; }
    QWidget* switchArea() const { return switchArea_; }
    QSize sizeHint() const override { return {360, 50}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    char16_t glyph_;
    Options options_;
    VantorSwitch* switch_ = nullptr;
    QWidget* switchArea_ = nullptr;
};

// A part of a group: a round check and the title.
class PowerPartRow : public QWidget {
    Q_OBJECT
public:
    PowerPartRow(QString title, bool value, bool restricted, std::function<void()> onToggle,
                 std::function<void()> onRestricted, QWidget* parent = nullptr);
    bool value() const { return value_; }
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
    Subscription settingsWatch_;
    Subscription policyWatch_;
};

} // namespace tolm
