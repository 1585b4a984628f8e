#pragma once
// The sheet in which the user picks when a message goes: day, hour and
// minute wheels, a confirm button that spells out the moment, and, where the
// chat allows it, "Send When Online". In saved messages it sets a reminder.

#include "data/schedule_rules.h"
#include "data/scheduled.h"

#include <QDateTime>
#include <QMetaType>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace tolm {

class WheelPicker;

class SchedulePickerSheet : public QWidget {
    Q_OBJECT
public:
    SchedulePickerSheet(QDateTime now, bool reminder, bool whenOnline, std::optional<QDateTime> initial,
                        QWidget* parent = nullptr);

    // The time the wheels give, never before the first that can be chosen.
    QDateTime chosen() const;
    const ScheduleWheels& wheels() const { return wheels_; }
    void setWheels(ScheduleWheels wheels);
    QString buttonText() const;

Q_SIGNALS:
    void picked(tolm::ScheduleAt at);

private:
    void wheelMoved();

    QDateTime now_;
    bool reminder_;
    ScheduleWheels wheels_;
    WheelPicker* days_ = nullptr;
    WheelPicker* hours_ = nullptr;
    WheelPicker* minutes_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

} // namespace tolm

Q_DECLARE_METATYPE(tolm::ScheduleAt)
