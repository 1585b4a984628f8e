#pragma once
// The bottom sheet of preset mute periods for one chat: an hour, eight
// hours, two days, or for ever. The chat list and the conversation screen
// open it and apply the choice themselves.

#include "data/mute_choice.h"

#include <QCoroTask>
#include <QDialog>

#include <chrono>
#include <optional>

namespace tolm {

// The sheet's rows in order: the three periods, then for ever.
inline constexpr std::chrono::hours kMuteSheetPeriods[] = {std::chrono::hours(1), std::chrono::hours(8),
                                                          std::chrono::hours(48)};

class MuteSheet : public QDialog {
    Q_OBJECT
public:
    explicit MuteSheet(QWidget* parent = nullptr);
    std::optional<MuteChoice> chosen() const { return chosen_; }
    // Row 0..2 a period, 3 for ever.
    void choose(int row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<MuteChoice> chosen_;
};

// Opens the sheet over parent; none when it is dismissed.
QCoro::Task<std::optional<MuteChoice>> showMuteSheet(QWidget* parent);

} // namespace tolm
