/*
 * Builds the sheet for choosing a moment and keeps three things in step: the wheels on screen, the
 * stored wheel state and the text of the confirm button. A turned wheel goes through wheelMoved,
 * which reads all three indexes and hands them to setWheels, the one place that changes the state
 * after construction. The picked signal carries either a time or the choice to wait until online.
 * Times are worked out from the now given at construction, which does not advance while the sheet
 * is open.
 */
#include "features/input/schedule_picker.h"

#include "l10n/app_localizations.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/wheel_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

namespace {

WheelPicker* wheel(QWidget* parent, const char* key, int count, WheelPicker::Label label, int rows) {
    auto* made = new WheelPicker(count, std::move(label), &WheelPicker::plainLook, parent);
    made->setObjectName(QLatin1String(key));
    made->setRows(rows);
    return made;
}

// Pads to two places with a zero: 7 gives "07", 23 stays "23".
QString twoDigits(int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); }

} // namespace

// now_ is declared before wheels_ in the class, so it already holds the moved-in value when
// scheduleWheelsAt reads it. Swapping the two members would break that.
SchedulePickerSheet::SchedulePickerSheet(QDateTime now, bool reminder, bool whenOnline,
                                         std::optional<QDateTime> initial, QWidget* parent)
    : QWidget(parent), now_(std::move(now)), reminder_(reminder), wheels_(scheduleWheelsAt(now_, initial)) {
    setObjectName(QStringLiteral("schedule-picker"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new QHBoxLayout;
    setScaledMargins(this, title, kComposerMetrics.schedule.titlePadding);
    // The row's own insets in place of the title's usual ones.
    QLabel* label = makeSheetTitle(l10n.text(reminder ? "scheduleReminderTitle" : "scheduleTitle"), theme, this);
    label->setContentsMargins(0, 0, 0, 0);
    title->addWidget(label, 1);
    if (whenOnline) {
        auto* more = new GlyphButton(Glyph::more_vert, [](const Theme& t) { return t.colors.menuIcon; }, this);
        more->setObjectName(QStringLiteral("schedule-more"));
        setScaledFixedSize(more, QSizeF(48, 48));
        more->setAutoRaise(true);
        more->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(more);
        QAction* online = menu->addAction(l10n.text("scheduleWhenOnline"));
        online->setObjectName(QStringLiteral("schedule-when-online"));
        // Waiting until online has no moment, so the time stays empty and the wheels are not
        // consulted.
        connect(online, &QAction::triggered, this, [this] { Q_EMIT picked(ScheduleAt{true, std::nullopt}); });
        more->setMenu(menu);
        title->addWidget(more);
    } else {
        // The row keeps its height without the menu.
        auto* room = new QWidget(this);
        setScaledFixedHeight(room, 48);
        title->addWidget(room);
    }
    column->addLayout(title);

    const int rows = wheelRowsFor(parent ? parent : this);
    const QDate today = now_.date();
    // Day indexes run from 0 to kScheduleDays inclusive, hence one entry more than the constant.
    days_ = wheel(this, "schedule-day", kScheduleDays + 1,
                  [this, today](int i) { return scheduleDayText(AppLocalizations::of(this), today, i); }, rows);
    hours_ = wheel(this, "schedule-hour", 24, twoDigits, rows);
    minutes_ = wheel(this, "schedule-minute", 60, twoDigits, rows);
    hours_->setLooping(true);
    minutes_->setLooping(true);
    // The wheels touch, so their accent lines run across the whole row.
    auto* wheels = new QHBoxLayout;
    const double around = kComposerMetrics.schedule.wheelsPadding;
    setScaledMargins(this, wheels, QMarginsF(around, around, around, around));
    wheels->setSpacing(0);
    // The stretch factors share the width 5:2:2, so 270 units become 150, 60 and 60 where the
    // wheels' size limits allow it.
    wheels->addWidget(days_, 5);
    wheels->addWidget(hours_, 2);
    wheels->addWidget(minutes_, 2);
    column->addLayout(wheels);

    confirm_ = makeSheetButton(QString(), theme, this, 14);
    confirm_->setObjectName(QStringLiteral("schedule-confirm"));
    auto* button = new QVBoxLayout;
    setScaledMargins(this, button, QMarginsF(16, 15, 16, 16));
    button->addWidget(confirm_);
    column->addLayout(button);
    connect(confirm_, &QPushButton::clicked, this, [this] { Q_EMIT picked(ScheduleAt{false, chosen()}); });
    for (auto* w : {days_, hours_, minutes_}) connect(w, &WheelPicker::turned, this, [this] { wheelMoved(); });
    // The button was made without text. This call fills it in and turns the new wheels to their
    // starting indexes.
    setWheels(wheels_);
}

QDateTime SchedulePickerSheet::chosen() const { return scheduleChosen(now_, wheels_); }

QString SchedulePickerSheet::buttonText() const {
    return scheduleButtonText(AppLocalizations::of(this), chosen(), now_, reminder_);
}

// The day is clamped because its range has ends, while hour and minute wrap around. Adding the
// modulus before the second remainder handles negatives: hour -1 becomes 23, hour 24 becomes 0 and
// minute 75 becomes 15. A wrapped hour does not carry into the day.
void SchedulePickerSheet::setWheels(ScheduleWheels wheels) {
    wheels_ = {std::clamp(wheels.day, 0, kScheduleDays), ((wheels.hour % 24) + 24) % 24, ((wheels.minute % 60) + 60) % 60};
    days_->setIndex(wheels_.day);
    hours_->setIndex(wheels_.hour);
    minutes_->setIndex(wheels_.minute);
    confirm_->setText(buttonText());
}

void SchedulePickerSheet::wheelMoved() { setWheels({days_->index(), hours_->index(), minutes_->index()}); }

} // namespace tolm
