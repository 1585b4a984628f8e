#pragma once
// The mute menu at a control (the chat's more button, the chat info's
// notification row): the remembered periods while the chat is not muted,
// "Mute for..." (the wheel of periods), "Customize" where the caller gives
// it, and the toggle. The wheel picker is a bottom sheet of 21 periods with
// a "Confirm" button. Both answer a MuteChoice or nothing; the caller
// applies it.
// Element keys: "mute-menu", "mute-menu-back", "mute-menu-again-<i>",
// "mute-menu-for", "mute-menu-customize", "mute-menu-toggle";
// "mute-picker", "mute-wheel", "mute-picker-confirm".

#include "data/mute_choice.h"
#include "widgets/popup_menu.h"
#include "widgets/wheel_picker.h"

#include <QCoroTask>
#include <QDialog>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tolm {

// The menu's items, in their order.
enum class MuteMenuAction { back, again0, again1, wheel, customize, toggle };

class MuteMenu : public PopupMenuFrame {
    Q_OBJECT
public:
    static constexpr int kMinWidth = PopupMenuRow::kMinWidth;
    static constexpr int kItemHeight = PopupMenuRow::kHeight;

    MuteMenu(bool muted, bool customize, bool back, std::vector<std::chrono::milliseconds> periods,
             QWidget* parent = nullptr);

    std::vector<MuteMenuAction> actions() const { return actions_; }
    std::optional<MuteMenuAction> chosen() const { return chosen_; }
    void choose(MuteMenuAction action);

private:
    std::vector<MuteMenuAction> actions_;
    std::optional<MuteMenuAction> chosen_;
};

// The wheel of periods.
class MuteWheel : public WheelPicker {
public:
    explicit MuteWheel(std::vector<std::chrono::milliseconds> periods, QWidget* parent = nullptr);
};

class MutePickerSheet : public QDialog {
    Q_OBJECT
public:
    explicit MutePickerSheet(QWidget* parent = nullptr);
    MuteWheel* wheel() const { return wheel_; }
    std::optional<std::chrono::milliseconds> chosen() const { return chosen_; }
    void confirm();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MuteWheel* wheel_ = nullptr;
    std::optional<std::chrono::milliseconds> chosen_;
};

struct MuteMenuInputs {
    bool muted = false;
    std::vector<std::chrono::milliseconds> periods;  // remembered, newest first
    std::function<void()> customize;                 // none: no item
    std::function<void()> onBack;                    // none: no item
};

// The menu's answer for an action (the wheel's period when it was asked).
std::optional<MuteChoice> muteChoiceFor(MuteMenuAction action, const MuteMenuInputs& inputs,
                                        std::optional<std::chrono::milliseconds> wheel);

// Opens the menu beside at, the control's rectangle in global coordinates,
// wholly inside the window of anchor.
QCoro::Task<std::optional<MuteChoice>> showMuteMenu(QWidget* anchor, QRect at, MuteMenuInputs inputs);
QCoro::Task<std::optional<std::chrono::milliseconds>> showMutePicker(QWidget* parent);

} // namespace tolm
