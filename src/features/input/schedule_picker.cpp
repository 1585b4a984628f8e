#include "features/input/schedule_picker.h"
#include "widgets/glyphs.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

namespace {

QListWidget* wheel(QWidget* parent, const char* key, const QStringList& rows) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(key));
    list->addItems(rows);
    for (int i = 0; i < list->count(); ++i) list->item(i)->setTextAlignment(Qt::AlignCenter);
    return list;
}

QStringList twoDigits(int count) {
    QStringList rows;
    for (int i = 0; i < count; ++i) rows << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return rows;
}

} // namespace

SchedulePickerSheet::SchedulePickerSheet(QDateTime now, bool reminder, bool whenOnline,
                                         std::optional<QDateTime> initial, QWidget* parent)
    : QWidget(parent), now_(std::move(now)), reminder_(reminder), wheels_(scheduleWheelsAt(now_, initial)) {
    setObjectName(QStringLiteral("schedule-picker"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(l10n.text(reminder ? "scheduleReminderTitle" : "scheduleTitle"), this), 1);
    if (whenOnline) {
        auto* more = new QToolButton(this);
        more->setObjectName(QStringLiteral("schedule-more"));
        setButtonGlyph(more, Glyph::more_vert);
        more->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(more);
        QAction* online = menu->addAction(l10n.text("scheduleWhenOnline"));
        online->setObjectName(QStringLiteral("schedule-when-online"));
        connect(online, &QAction::triggered, this, [this] { Q_EMIT picked(ScheduleAt{true, std::nullopt}); });
        more->setMenu(menu);
        title->addWidget(more);
    }
    column->addLayout(title);

    QStringList dayRows;
    for (int i = 0; i <= kScheduleDays; ++i) dayRows << scheduleDayText(l10n, now_.date(), i);
    auto* wheels = new QHBoxLayout;
    days_ = wheel(this, "schedule-day", dayRows);
    hours_ = wheel(this, "schedule-hour", twoDigits(24));
    minutes_ = wheel(this, "schedule-minute", twoDigits(60));
    wheels->addWidget(days_, 5);
    wheels->addWidget(hours_, 2);
    wheels->addWidget(minutes_, 2);
    column->addLayout(wheels);

    confirm_ = new QPushButton(this);
    confirm_->setObjectName(QStringLiteral("schedule-confirm"));
    column->addWidget(confirm_);
    connect(confirm_, &QPushButton::clicked, this, [this] { Q_EMIT picked(ScheduleAt{false, chosen()}); });
    for (auto* list : {days_, hours_, minutes_})
        connect(list, &QListWidget::currentRowChanged, this, [this] { wheelMoved(); });
    setWheels(wheels_);
}

QDateTime SchedulePickerSheet::chosen() const { return scheduleChosen(now_, wheels_); }

QString SchedulePickerSheet::buttonText() const {
    return scheduleButtonText(AppLocalizations::of(this), chosen(), now_, reminder_);
}

void SchedulePickerSheet::setWheels(ScheduleWheels wheels) {
    wheels_ = {std::clamp(wheels.day, 0, kScheduleDays), ((wheels.hour % 24) + 24) % 24, ((wheels.minute % 60) + 60) % 60};
    syncing_ = true;
    days_->setCurrentRow(wheels_.day);
    hours_->setCurrentRow(wheels_.hour);
    minutes_->setCurrentRow(wheels_.minute);
    syncing_ = false;
    confirm_->setText(buttonText());
}

void SchedulePickerSheet::wheelMoved() {
    if (syncing_) return;
    setWheels({days_->currentRow(), hours_->currentRow(), minutes_->currentRow()});
}

} // namespace tolm
