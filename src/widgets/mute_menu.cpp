/*
 * Lets the user pick how to mute or unmute, and turns the pick into a MuteChoice. showMuteMenu()
 * opens the menu and waits for an action; only the wheel action opens a second popup, the sheet
 * with the period wheel. muteChoiceFor() then maps the action to a choice, or runs the matching
 * callback and returns none. Both popups store their pick before they accept, and the waiting
 * coroutine reads it from them afterwards.
 */
#include "widgets/mute_menu.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "data/mute_labels.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/texts/mute_text.h"
#include "widgets/theme/theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {
MuteMenu::MuteMenu(bool muted, bool customize, bool back, std::vector<std::chrono::milliseconds> periods,
                   QWidget* parent)
    : PopupMenuFrame(parent) {
    setObjectName(QStringLiteral("mute-menu"));
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    // Adds a row and records its action, so actions_ follows the order in which the rows are added
    // here.
    auto add = [&](MuteMenuAction action, const QString& key, Glyph glyph, const QString& text,
                   std::optional<QColor> color = std::nullopt) {
        PopupMenuRow* item = addRow(key, glyph, text, color);
        connect(item, &QPushButton::clicked, this, [this, action] { choose(action); });
        actions_.push_back(action);
    };
    if (back) add(MuteMenuAction::back, QStringLiteral("mute-menu-back"), Glyph::arrow_back, l10n.text("muteMenuBack"));
    if (!muted) {
        // Only two actions exist for repeated periods, so a third period gets no row, and an empty
        // list adds none.
        for (std::size_t i = 0; i < std::min<std::size_t>(2, periods.size()); ++i)
            add(i == 0 ? MuteMenuAction::again0 : MuteMenuAction::again1, QStringLiteral("mute-menu-again-%1").arg(i),
                Glyph::timer, muteAgainText(l10n, periods[i]));
    }
    add(MuteMenuAction::wheel, QStringLiteral("mute-menu-for"), Glyph::notifications_paused, l10n.text("muteMenuFor"));
    if (customize)
        add(MuteMenuAction::customize, QStringLiteral("mute-menu-customize"), Glyph::tune,
            l10n.text("muteMenuCustomize"));
    // Both rows carry the same toggle action; muteChoiceFor() tells mute from unmute by the
    // inputs' muted flag, which must therefore match the one given to this menu.
    if (muted)
        add(MuteMenuAction::toggle, QStringLiteral("mute-menu-toggle"), Glyph::notifications,
            l10n.text("muteMenuUnmute"), theme.colors.success);
    else
        add(MuteMenuAction::toggle, QStringLiteral("mute-menu-toggle"), Glyph::notifications_off,
            l10n.text("muteMenuMute"), theme.colors.danger);
}

void MuteMenu::choose(MuteMenuAction action) {
    chosen_ = action;
    accept();
}

MuteWheel::MuteWheel(std::vector<std::chrono::milliseconds> periods, QWidget* parent)
    : WheelPicker(
          int(periods.size()),
          [this, periods](int i) { return mutePickerText(AppLocalizations::of(this), periods[std::size_t(i)]); },
          &WheelPicker::plainLook, parent) {
    setObjectName(QStringLiteral("mute-wheel"));
}

MutePickerSheet::MutePickerSheet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("mute-picker"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    setScaledMargins(this, column, QMarginsF(16, 20, 16, 16));
    setScaledSpacing(this, column, 12);
    column->addWidget(makeSheetTitle(l10n.text("mutePickerTitle"), theme, this));
    wheel_ = new MuteWheel(muteWheelPeriods(), this);
    // A screen wider than high, such as 1920 x 1080, gets 3 rows to save height; a portrait or
    // square one gets 5. With no screen known, the wheel keeps the row count it came with.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        wheel_->setRows(screen->size().width() > screen->size().height() ? 3 : 5);
    column->addWidget(wheel_);
    auto* confirm = makeSheetButton(l10n.text("mutePickerConfirm"), theme, this);
    confirm->setObjectName(QStringLiteral("mute-picker-confirm"));
    connect(confirm, &QPushButton::clicked, this, &MutePickerSheet::confirm);
    column->addWidget(confirm);
    setScaledMinimumWidth(this, 320);
}

void MutePickerSheet::confirm() {
    // The wheel's index counts in the list it was built from, so muteWheelPeriods() must give the
    // same periods in the same order here as in the constructor.
    chosen_ = muteWheelPeriods()[std::size_t(wheel_->index())];
    accept();
}

void MutePickerSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

// The wheel argument matters only for the wheel action. An empty result means there is no mute
// change to apply: a callback took over, the period is missing or the wheel was left without a
// pick.
std::optional<MuteChoice> muteChoiceFor(MuteMenuAction action, const MuteMenuInputs& inputs,
                                        std::optional<std::chrono::milliseconds> wheel) {
    switch (action) {
    case MuteMenuAction::back:
        if (inputs.onBack) inputs.onBack();
        return std::nullopt;
    case MuteMenuAction::customize:
        if (inputs.customize) inputs.customize();
        return std::nullopt;
    case MuteMenuAction::again0:
    case MuteMenuAction::again1: {
        const std::size_t i = action == MuteMenuAction::again0 ? 0 : 1;
        // Guards the lookup: again1 with a single period gives none.
        if (i >= inputs.periods.size()) return std::nullopt;
        return MuteChoice{MuteChoice::Kind::forPeriod, inputs.periods[i], false};
    }
    case MuteMenuAction::toggle:
        // Muting through the toggle has no end, so the period stays empty; limited mutes come from
        // the other actions.
        return MuteChoice{inputs.muted ? MuteChoice::Kind::unmute : MuteChoice::Kind::forever, {}, false};
    case MuteMenuAction::wheel:
        if (!wheel) return std::nullopt;
        // The last field is true only for a period picked on the wheel; the repeated periods above
        // pass false.
        return MuteChoice{MuteChoice::Kind::forPeriod, *wheel, true};
    }
    return std::nullopt;
}

// The inputs are taken by value, so the coroutine owns the periods and callbacks while it is
// suspended. The anchor is a bare pointer and can die meanwhile, hence the guard.
QCoro::Task<std::optional<MuteChoice>> showMuteMenu(QWidget* anchor, QRect at, MuteMenuInputs inputs) {
    QPointer<QWidget> guard = anchor;
    // The back and customize rows appear only when their callbacks are set.
    auto* menu = new MuteMenu(inputs.muted, bool(inputs.customize), bool(inputs.onBack), inputs.periods, anchor);
    // Beside the control, wholly inside the window.
    menu->placeAt(at);
    auto choosing = openAndWait(menu, [](MuteMenu& m) { return m.chosen(); });
    const std::optional<MuteMenuAction> action = co_await std::move(choosing);
    if (!action) co_return std::nullopt;
    std::optional<std::chrono::milliseconds> wheel;
    if (*action == MuteMenuAction::wheel) {
        // The control went while the menu was open: nothing.
        if (!guard) co_return std::nullopt;
        auto picking = showMutePicker(guard);
        wheel = co_await std::move(picking);
    }
    // For back and customize the callback runs inside this call, after the wait for the menu has
    // ended.
    co_return muteChoiceFor(*action, inputs, wheel);
}

// The sheet stores a period only in confirm(), so closing it any other way yields none.
QCoro::Task<std::optional<std::chrono::milliseconds>> showMutePicker(QWidget* parent) {
    auto picking = openAndWait(new MutePickerSheet(parent), [](MutePickerSheet& s) { return s.chosen(); });
    std::optional<std::chrono::milliseconds> period = co_await std::move(picking);
    co_return period;
}

} // namespace tolm
