/*
 * Covers muting from its wording to its widgets: the texts for periods and states, the menu with
 * its items, the choice each item yields, and the wheel sheet for picking a period. A
 * MuteMenuAction is turned into a MuteChoice by muteChoiceFor, and muteBulletinText words that
 * choice for the user. The texts take the language, and where needed the current time, as
 * arguments, so they are checked without widgets. The widget tests need a ThemeScope around them,
 * which supplies colours, fonts and scale.
 */
#include "widgets/mute_menu.h"

#include "data/mute_labels.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/mute_text.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "widgets/theme/widgets_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QPushButton>

#include <optional>

namespace tolm::mute_menu_cases {
namespace {

using namespace std::chrono;
using std::chrono::milliseconds;

// A day is a flat 24 hours here, with no calendar or daylight saving involved.
milliseconds daysOf(int d) { return duration_cast<milliseconds>(hours(24 * d)); }

TEST(MuteTexts, TheWheelsLabelsInBothLanguages) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    // Listed in the order of the wheel's rows, since the loop below pairs labels and periods by
    // index.
    const QStringList english{"30 minutes", "1 hour",   "2 hours",  "3 hours",  "8 hours",  "1 day",    "2 days",
                              "3 days",     "4 days",   "5 days",   "6 days",   "1 week",   "2 weeks",  "3 weeks",
                              "1 month",    "2 months", "3 months", "4 months", "5 months", "6 months", "1 year"};
    const QStringList russian{"30 мин.",  "1 час",    "2 часа",   "3 часа",   "8 часов",   "1 день",    "2 дня",
                              "3 дня",    "4 дня",    "5 дней",   "6 дней",   "1 нед.",    "2 нед.",    "3 нед.",
                              "1 месяц",  "2 месяца", "3 месяца", "4 месяца", "5 месяцев", "6 месяцев", "1 год"};
    const auto periods = muteWheelPeriods();
    // Must stop the test on a mismatch, because a longer list of periods would index past the end
    // of the labels.
    ASSERT_EQ(periods.size(), 21u);
    for (std::size_t i = 0; i < periods.size(); ++i) {
        SCOPED_TRACE(int(i));
        EXPECT_EQ(mutePickerText(en, periods[i]), english[int(i)]);
        EXPECT_EQ(mutePickerText(ru, periods[i]), russian[int(i)]);
    }
}

TEST(MuteTexts, TheNoticeAfterAChange) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    // The last field says whether the period is to be remembered; it is false for everything but a
    // pick from the wheel.
    auto forPeriod = [](milliseconds p) { return MuteChoice{MuteChoice::Kind::forPeriod, p, false}; };
    struct Case {
        const char* name;
        MuteChoice choice;
        const AppLocalizations* l10n;
        QString text;
    };
    // 10 days splits into 1 week and 3 days, but 31 days reads as a plain month with the extra day
    // left out. 365 days counts as 12 months, although the wheel has a label for a year. In
    // Russian the sentence ends in a dot: "мин." already brings one and gets no second, while "2
    // дня" has it added.
    const Case cases[] = {
        {"for ever", MuteChoice{MuteChoice::Kind::forever}, &en, QStringLiteral("Notifications muted")},
        {"unmute", MuteChoice{MuteChoice::Kind::unmute}, &en, QStringLiteral("Notifications unmuted")},
        {"10 days: weeks and days", forPeriod(daysOf(10)), &en, QStringLiteral("Notifications muted for 1 week 3 days")},
        {"31 days: a month", forPeriod(daysOf(31)), &en, QStringLiteral("Notifications muted for 1 month")},
        {"365 days: months", forPeriod(daysOf(365)), &en, QStringLiteral("Notifications muted for 12 months")},
        {"8 hours", forPeriod(hours(8)), &en, QStringLiteral("Notifications muted for 8 hours")},
        {"no final dot in English", forPeriod(minutes(30)), &en, QStringLiteral("Notifications muted for 30 minutes")},
        {"one dot in Russian", forPeriod(minutes(30)), &ru, QStringLiteral("Уведомления выключены на 30 мин.")},
        {"Russian days", forPeriod(daysOf(2)), &ru, QStringLiteral("Уведомления выключены на 2 дня.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(muteBulletinText(*c.l10n, c.choice), c.text);
    }
}

TEST(MuteTexts, TheStateLineAndTheRememberedPeriods) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    // A fixed moment passed in as the present, so the results do not depend on when the test runs.
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
    EXPECT_EQ(muteStateText(en, false, now, std::nullopt), QStringLiteral("On"));
    EXPECT_EQ(muteStateText(en, true, now, std::nullopt), QStringLiteral("Off"));
    // A started minute is not counted but a started hour is: 30 seconds gives 0 minutes, while 61
    // minutes gives 2 hours.
    EXPECT_EQ(muteStateText(en, true, now, now.addSecs(30)), QStringLiteral("In 0 minutes"));
    EXPECT_EQ(muteStateText(en, true, now, now.addSecs(61 * 60)), QStringLiteral("In 2 hours"));
    // An end a whole year away reads the same as muting for ever.
    EXPECT_EQ(muteStateText(en, true, now, now.addDays(365)), QStringLiteral("Off"));
    EXPECT_EQ(muteStateText(en, true, now, now.addSecs(-5)), QStringLiteral("Off")) << "an end that passed";

    EXPECT_EQ(muteAgainText(en, minutes(30)), QStringLiteral("Mute for 30m"));
    EXPECT_EQ(muteAgainText(en, hours(8)), QStringLiteral("Mute for 8h"));
    EXPECT_EQ(muteAgainText(en, daysOf(1)), QStringLiteral("Mute for 1d"));
    // 30 hours and 15 minutes is split into 1 day, 6 hours and 15 minutes; parts that are zero are
    // left out, as in "8h" above.
    EXPECT_EQ(muteAgainText(en, hours(30) + minutes(15)), QStringLiteral("Mute for 1d 6h 15m"));
    EXPECT_EQ(muteAgainText(AppLocalizations::forLanguageTag(u"ru"), hours(30)), QStringLiteral("Выключить на 1д 6ч"));
}

// Holds the theme scope the menus are built under and lists a menu's buttons by object name, which
// is how the tests tell the items apart.
struct MenuFrame {
    ThemeScope scope{Theme::light(true)};
    std::vector<QString> keys(const MuteMenu& menu) {
        std::vector<QString> out;
        for (auto* b : menu.findChildren<QPushButton*>()) out.push_back(b->objectName());
        return out;
    }
};

TEST(MuteMenu, ItemsFollowTheStateAndTheRememberedPeriods) {
    MenuFrame f;
    const std::vector<milliseconds> three{hours(8), minutes(30), daysOf(2)};
    // The three flags are, in order: muted now, with a customize item, with a back item.
    MuteMenu unmuted(false, false, false, three, &f.scope);
    EXPECT_EQ(f.keys(unmuted), (std::vector<QString>{"mute-menu-again-0", "mute-menu-again-1", "mute-menu-for",
                                                     "mute-menu-toggle"}))
        << "no more than two remembered periods";
    MuteMenu one(false, true, true, {hours(8)}, &f.scope);
    // The back item comes first and the toggle last, with the remembered period ahead of the
    // wheel.
    EXPECT_EQ(one.actions(), (std::vector<MuteMenuAction>{MuteMenuAction::back, MuteMenuAction::again0,
                                                          MuteMenuAction::wheel, MuteMenuAction::customize,
                                                          MuteMenuAction::toggle}));
    // The same three periods are passed as before, but a muted chat offers none of them.
    MuteMenu muted(true, true, false, three, &f.scope);
    EXPECT_EQ(f.keys(muted), (std::vector<QString>{"mute-menu-for", "mute-menu-customize", "mute-menu-toggle"}));
    EXPECT_EQ(muted.findChild<QPushButton*>(QStringLiteral("mute-menu-toggle"))->text(),
              QStringLiteral("Unmute notifications"));
}

TEST(MuteMenu, WhatEachItemYields) {
    int customized = 0, backs = 0;
    // The fields are the muted state, the remembered periods, then the callbacks for customize and
    // back.
    MuteMenuInputs unmuted{false, {hours(8), minutes(30)}, [&] { ++customized; }, [&] { ++backs; }};
    EXPECT_EQ(muteChoiceFor(MuteMenuAction::toggle, unmuted, std::nullopt), (MuteChoice{MuteChoice::Kind::forever}));
    // again1 takes the second remembered period, 30 minutes. It is not marked for remembering,
    // being remembered already.
    EXPECT_EQ(muteChoiceFor(MuteMenuAction::again1, unmuted, std::nullopt),
              (MuteChoice{MuteChoice::Kind::forPeriod, minutes(30), false}));
    EXPECT_EQ(muteChoiceFor(MuteMenuAction::wheel, unmuted, hours(3)),
              (MuteChoice{MuteChoice::Kind::forPeriod, hours(3), true}))
        << "a period from the wheel is remembered";
    // No period means the wheel was left without a pick, so nothing changes.
    EXPECT_EQ(muteChoiceFor(MuteMenuAction::wheel, unmuted, std::nullopt), std::nullopt);
    // Customize and back yield no choice; they run their callback instead, which the two counters
    // confirm below.
    EXPECT_EQ(muteChoiceFor(MuteMenuAction::customize, unmuted, std::nullopt), std::nullopt);
    EXPECT_EQ(muteChoiceFor(MuteMenuAction::back, unmuted, std::nullopt), std::nullopt);
    EXPECT_EQ(customized, 1);
    EXPECT_EQ(backs, 1);
    MuteMenuInputs muted{true, {}, {}, {}};
    EXPECT_EQ(muteChoiceFor(MuteMenuAction::toggle, muted, std::nullopt), (MuteChoice{MuteChoice::Kind::unmute}));
}

TEST(MuteMenu, TheWheelOpensAtHalfAnHourAndConfirmsTheChosenRow) {
    ThemeScope scope{Theme::light(true)};
    MutePickerSheet sheet(&scope);
    // Confirming without touching the wheel takes its opening row.
    sheet.confirm();
    EXPECT_EQ(sheet.chosen(), milliseconds(minutes(30)));
    MutePickerSheet again(&scope);
    // Row 4, counted from zero, is 8 hours: 30 minutes, 1, 2, 3, then 8 hours.
    again.wheel()->setIndex(4);
    again.findChild<QPushButton*>(QStringLiteral("mute-picker-confirm"))->click();
    EXPECT_EQ(again.chosen(), milliseconds(hours(8)));
    again.wheel()->setRows(3);
    // The height is set by the number of visible rows, not by how many periods the wheel holds.
    EXPECT_EQ(again.wheel()->height(), 3 * kWidgetsMetrics.wheelRowHeight);
    again.wheel()->setRows(5);
    EXPECT_EQ(again.wheel()->height(), 5 * kWidgetsMetrics.wheelRowHeight);
}

// The wheel sheet's "Confirm" takes the theme's button label, so it grows
// with the interface scale as the button does.
TEST(MuteMenu, TheConfirmButtonsLabelFollowsTheInterfaceScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        ThemeScope scope{scaledTheme(Theme::light(true), k)};
        MutePickerSheet sheet(&scope);
        auto* confirm = sheet.findChild<QPushButton*>(QStringLiteral("mute-picker-confirm"));
        ASSERT_TRUE(confirm);
        // The expected size comes from the scope's own theme, so the test keeps holding if the
        // label size is changed there.
        EXPECT_EQ(confirm->font().pixelSize(), scope.theme().text.buttonLabel.font().pixelSize());
        // The button's base height of 48 becomes 60 at 1.25 and 72 at 1.5.
        EXPECT_EQ(confirm->height(), int(std::lround(48 * k)));
    }
}

TEST(MuteMenu, EachItemHasItsIconAndTheToggleItsColour) {
    MenuFrame f;
    const Theme& theme = Theme::of(&f.scope);
    auto glyphOf = [](const MuteMenu& m, const char* key) {
        auto* row = m.findChild<PopupMenuRow*>(QLatin1String(key));
        // A missing row gives nullopt, which fails the comparison instead of dereferencing null.
        return row ? std::optional<Glyph>(row->glyph()) : std::nullopt;
    };
    MuteMenu unmuted(false, true, true, {hours(8)}, &f.scope);
    EXPECT_EQ(glyphOf(unmuted, "mute-menu-back"), Glyph::arrow_back);
    EXPECT_EQ(glyphOf(unmuted, "mute-menu-again-0"), Glyph::timer);
    EXPECT_EQ(glyphOf(unmuted, "mute-menu-for"), Glyph::notifications_paused);
    EXPECT_EQ(glyphOf(unmuted, "mute-menu-customize"), Glyph::tune);
    EXPECT_EQ(glyphOf(unmuted, "mute-menu-toggle"), Glyph::notifications_off);
    EXPECT_EQ(unmuted.findChild<PopupMenuRow*>(QStringLiteral("mute-menu-toggle"))->color(), theme.colors.danger);
    // Other rows carry no colour of their own; here an empty optional is the expected result.
    EXPECT_FALSE(unmuted.findChild<PopupMenuRow*>(QStringLiteral("mute-menu-for"))->color());
    MuteMenu muted(true, false, false, {}, &f.scope);
    EXPECT_EQ(glyphOf(muted, "mute-menu-toggle"), Glyph::notifications);
    // The toggle's colour follows what it would do: danger for muting, success for unmuting.
    EXPECT_EQ(muted.findChild<PopupMenuRow*>(QStringLiteral("mute-menu-toggle"))->color(), theme.colors.success);
    for (auto* row : unmuted.findChildren<PopupMenuRow*>()) {
        EXPECT_EQ(row->height(), kWidgetsMetrics.popupMenu.rowHeight);
        EXPECT_GE(row->minimumWidth(), kWidgetsMetrics.popupMenu.rowMinWidth);
    }
}

// The menu opens beside the "More" button at the window's right edge and
// stays wholly inside the window, narrow or wide.
TEST(MuteMenu, OpensWhollyInsideANarrowAndAWideWindow) {
    for (const int width : {800, 1400}) {
        SCOPED_TRACE(width);
        ThemeScope window{Theme::light(true)};
        window.resize(width, 700);
        window.show();
        auto* more = new QPushButton(&window);
        // The button stops 4 pixels short of the window's edge, closer than the menu's margin of
        // 8, so the margin comes into play.
        more->setGeometry(width - 48, 0, 44, 54);
        more->show();
        MuteMenu menu(false, false, true, {hours(8), minutes(30)}, more);
        // The anchor is given in global coordinates, the same system the checks below use.
        menu.placeAt(QRect(more->mapToGlobal(QPoint(0, 0)), more->size()));
        const QRect area = popupArea(&window);
        EXPECT_TRUE(area.contains(menu.frameGeometry())) << "menu " << menu.x() << "," << menu.y() << " "
                                                         << menu.width() << "x" << menu.height();
        // Grown leftward from the button's right edge, under the button.
        // Its right edge at the button's, or 8 inside the window where that is nearer.
        const int buttonRight = more->mapToGlobal(QPoint(more->width() - 1, 0)).x();
        // QRect::right() is the last column inside the rectangle, hence the width() - 1 in
        // buttonRight.
        EXPECT_EQ(menu.geometry().right(), std::min(buttonRight, popupArea(&window).right() - kWidgetsMetrics.popupMenu.windowMargin));
        // height() with no minus one is the first row below the button, so the menu touches it
        // without covering it.
        EXPECT_EQ(menu.y(), more->mapToGlobal(QPoint(0, more->height())).y());
    }
}

} // namespace
} // namespace tolm::mute_menu_cases
