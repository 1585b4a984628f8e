/*
 * Builds a bottom sheet with one row per preset period and a last row for ever, and hands the
 * tapped choice to a waiting coroutine. Rows are numbered in the order of kMuteSheetPeriods, and
 * the length of that array is the number of the last row. choose() turns a row number into a
 * MuteChoice, stores it and accepts the dialog; showMuteSheet() then reads the stored value, which
 * is still empty when the sheet closes without a tap.
 */
#include "widgets/mute_sheet.h"

#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tolm {
namespace {

// Whole days are named in days, the rest in hours: 8 gives 8 hours, 48 gives 2 days, and 36 would
// stay 36 hours because it leaves a remainder.
QString periodLabel(const AppLocalizations& l10n, std::chrono::hours period) {
    const auto hours = period.count();
    return hours < 24 || hours % 24 ? l10n.callHours(hours) : l10n.durationDays(hours / 24);
}

} // namespace

MuteSheet::MuteSheet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("mute-sheet"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    const auto l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    setScaledMargins(this, column,
                     QMarginsF(0, kWidgetsMetrics.muteSheet.paddingTop, 0, kWidgetsMetrics.muteSheet.paddingBottom));
    column->setSpacing(0);
    auto* title = makeSheetTitle(l10n.text("muteSheetTitle"), theme, this);
    title->setObjectName(QStringLiteral("mute-sheet-title"));
    column->addWidget(title);
    // One line each, inset 16, elided when too long.
    const SheetRowLook look{.inset = 16, .fixedHeight = true, .elide = true};
    int index = 0;
    for (const auto period : kMuteSheetPeriods) {
        const QString text = l10n.textWith("muteSheetFor", {{"period", periodLabel(l10n, period)}});
        auto* row = new SheetRowButton(text, look, this);
        row->setObjectName(QStringLiteral("mute-sheet-%1").arg(index));
        // index is captured by value, so the row keeps its own number although the loop counts on.
        connect(row, &QPushButton::clicked, this, [this, index] { choose(index); });
        column->addWidget(row);
        ++index;
    }
    auto* forever = new SheetRowButton(l10n.text("muteSheetForever"), look, this);
    forever->setObjectName(QStringLiteral("mute-sheet-forever"));
    connect(forever, &QPushButton::clicked, this,
            [this] { choose(static_cast<int>(std::size(kMuteSheetPeriods))); });
    column->addWidget(forever);
    setScaledMinimumWidth(this, kWidgetsMetrics.muteSheet.minWidth);
}

// A number outside the array, negative ones included, means for ever. The array's length therefore
// works as the last row's number, and a period added to the array moves it along.
void MuteSheet::choose(int row) {
    if (row >= 0 && row < static_cast<int>(std::size(kMuteSheetPeriods)))
        chosen_ = MuteChoice{MuteChoice::Kind::forPeriod, kMuteSheetPeriods[row]};
    else
        chosen_ = MuteChoice{MuteChoice::Kind::forever, {}};
    // The choice is stored first, because accepting ends the dialog and the waiting side reads
    // chosen() afterwards.
    accept();
}

void MuteSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<std::optional<MuteChoice>> showMuteSheet(QWidget* parent) {
    auto choosing = openAndWait(new MuteSheet(parent), [](MuteSheet& sheet) { return sheet.chosen(); });
    std::optional<MuteChoice> choice = co_await std::move(choosing);
    co_return choice;
}

} // namespace tolm
