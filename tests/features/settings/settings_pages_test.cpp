/*
 * Drives the settings pages as a user would, by finding controls by object name, clicking or
 * moving them, and then comparing the stored record with what the page shows. Most tests go
 * through a rig that puts one page on a stack over a store in a temporary folder, so a page can be
 * reopened over the same saved data. After an action the tests let the event loop settle before
 * they look at the widgets. Others work without a folder: a record kept in memory, a lone preview
 * widget or a bare provider container.
 */
#include "features/settings/appearance_screen.h"
#include "features/settings/language_screens.h"
#include "features/settings/message_preview.h"
#include "features/settings/power_saving_screen.h"
#include "features/settings/data_storage_screen.h"
#include "features/settings/settings_pages.h"
#include "features/settings/settings_screen.h"
#include "widgets/settings_slider.h"
#include "features/settings/wallpaper_pages.h"

#include "data/preference_stores.h"
#include "data/preferences.h"
#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "support/settle.h"
#include "support/temp_home.h"
#include "widgets/chat_pane.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/power_level_card.h"
#include "widgets/settings_kit/power_rows.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/settings_screens_metrics.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace tolm::settings_pages_test {

using test::settle;

// A settings page in a page stack over settings kept in a preference folder.
struct Rig {
    // Declared before the scope because members are destroyed in reverse order: the folder must
    // outlive the store and widgets that use it.
    test::TempDir dir;
    std::unique_ptr<ProviderScope> scope;
    // Points at the stack of the latest open(), which makes a new one each time, so a copy of this
    // pointer must not be kept across open() or restart().
    PageStack* stack = nullptr;
    // The guarded pointer turns null when the page is deleted, so find() then returns null instead
    // of searching a dead widget.
    QPointer<QWidget> page;

    explicit Rig(SettingsPage which, bool desktop = true) { open(which, desktop); }
    // Called again on a live rig, this builds the new scope and store first and drops the old
    // scope only on assignment. restart() avoids that overlap by resetting the scope beforehand.
    void open(SettingsPage which, bool desktop = true) {
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            settingsStoreProvider.overrideWithValue(
                std::shared_ptr<SettingsStore>(SharedPrefsSettingsStore::openNow(preferencesIn(dir.path())))),
            desktopProvider.overrideWithValue(desktop)});
        stack = new PageStack;
        scope->setChild(stack);
        // The page gets the container it reads settings from and the stack on which it can open
        // further pages, so both must exist by now.
        page = settingsPageMaker(which)(scope->container(), stack);
        stack->push(page, settingsPageName(which));
        scope->resize(600, 1800);
        scope->show();
        settle(4);
    }
    // The app again over the same folder.
    void restart(SettingsPage which) {
        // The old scope goes before the new one is built, so the reopened page can only show what
        // had reached the folder, not state left in memory.
        scope.reset();
        settle(4);
        open(which);
    }
    // Returns a copy of the record as it is at the call, so it has to be read again after each
    // action.
    AppSettings settings() const { return scope->container().read(settingsProvider); }
    template <class W = QWidget>
    W* find(const QString& key) const {
        // Searches only below the page the rig opened. Widgets of a page pushed on top of it must
        // be looked up through stack->top(). A name that exists on a widget of another type also
        // gives null.
        return page ? page->findChild<W*>(key) : nullptr;
    }
    void tap(const QString& key) {
        QWidget* w = find(key);
        // A fatal assertion leaves only this helper, not the test that called it; a missing
        // control therefore fails here and the test still runs on to its own checks.
        ASSERT_NE(w, nullptr) << key.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        settle(4);
    }
    // Needs both the selected state and the check mark. The mark is looked up inside this one
    // tile, so a mark left on another tile does not count.
    bool checked(const QString& key, const QString& checkKey) const {
        auto* tile = find<ChoiceTile>(key);
        return tile && tile->selected() && tile->findChild<QWidget*>(checkKey);
    }
};

// Each control on its page: what it stores, what shows the change on screen,
// and that the change is there after a restart.
TEST(SettingsPagesTest, EachControlReachesTheRecordTheScreenAndSurvivesARestart) {
    // The action runs once, but stored and shown run both before and after the restart. They must
    // find their widgets through the Rig they are given, since pointers from the first run would
    // belong to the old page.
    struct Case {
        const char* name;
        SettingsPage page;
        std::function<void(Rig&)> act;
        std::function<bool(const AppSettings&)> stored;
        std::function<bool(Rig&)> shown;
    };
    // Part of the tile's object name as well as the stored value. The lambdas below capture it by
    // copy.
    const QString fire = QStringLiteral("\U0001F525");
    // A case proves something only when its action moves the setting away from its default. Taps
    // on switches flip them, so the "off" cases rely on a switch that starts on, and "send by
    // enter on" on one that starts off.
    const Case cases[] = {
        {"text size slider", SettingsPage::appearance,
         [](Rig& r) { r.find<SettingsSlider>(QStringLiteral("text-size"))->setValue(24); },
         [](const AppSettings& s) { return s.messageTextSize == 24; },
         [](Rig& r) {
             auto* preview = r.find<MessagePreview>(QStringLiteral("text-size-preview"));
             // Checks the font the sample really uses as well as the number beside the slider,
             // since either could lag behind the other.
             return preview && preview->bubbleFont().pixelSize() == 24 &&
                    r.find<QLabel>(QStringLiteral("text-size-value"))->text() == QStringLiteral("24");
         }},
        {"bubble corners slider", SettingsPage::appearance,
         [](Rig& r) { r.find<SettingsSlider>(QStringLiteral("bubble-radius"))->setValue(0); },
         [](const AppSettings& s) { return s.bubbleRadius == 0; },
         [](Rig& r) {
             // The same sample shows text size and corner radius, which is why the corners case
             // looks it up under the text size name.
             auto* preview = r.find<MessagePreview>(QStringLiteral("text-size-preview"));
             return preview && preview->drawnRadius() == 0 &&
                    r.find<QLabel>(QStringLiteral("bubble-radius-value"))->text() == QStringLiteral("0");
         }},
        {"light theme", SettingsPage::appearance, [](Rig& r) { r.tap(QStringLiteral("theme-light")); },
         [](const AppSettings& s) { return s.themeMode == AppThemeMode::light; },
         [](Rig& r) {
             // The tile of the previous theme must also lose its selection, otherwise two themes
             // could look chosen at once.
             return r.checked(QStringLiteral("theme-light"), QStringLiteral("chosen")) &&
                    !r.find<ChoiceTile>(QStringLiteral("theme-dark"))->selected();
         }},
        {"scheduled theme", SettingsPage::appearance, [](Rig& r) { r.tap(QStringLiteral("theme-scheduled")); },
         [](const AppSettings& s) { return s.themeMode == AppThemeMode::scheduled; },
         [](Rig& r) {
             // These rows exist only in scheduled mode, so finding them already shows that the
             // mode took effect. Their untouched times are 22:00 and 08:00, stored as 1320 and 480
             // minutes.
             auto* from = r.find<SettingsRow>(QStringLiteral("night-from"));
             auto* to = r.find<SettingsRow>(QStringLiteral("night-to"));
             return from && to && from->value() == QStringLiteral("22:00") && to->value() == QStringLiteral("08:00");
         }},
        {"three lines", SettingsPage::appearance, [](Rig& r) { r.tap(QStringLiteral("chat-list-three")); },
         [](const AppSettings& s) { return s.chatListThreeLines; },
         [](Rig& r) { return r.checked(QStringLiteral("chat-list-three"), QStringLiteral("chat-list-chosen")); }},
        {"swipe mutes", SettingsPage::appearance, [](Rig& r) { r.tap(QStringLiteral("swipe-mute")); },
         [](const AppSettings& s) { return s.chatSwipe == ChatSwipe::mute; },
         [](Rig& r) {
             return r.checked(QStringLiteral("swipe-mute"), QStringLiteral("swipe-chosen")) &&
                    !r.find<ChoiceTile>(QStringLiteral("swipe-archive"))->selected();
         }},
        {"large emoji off", SettingsPage::appearance, [](Rig& r) { r.tap(QStringLiteral("large-emoji")); },
         [](const AppSettings& s) { return !s.largeEmoji; },
         [](Rig& r) { return !r.find<SwitchRow>(QStringLiteral("large-emoji"))->value(); }},
        {"send by enter on", SettingsPage::appearance, [](Rig& r) { r.tap(QStringLiteral("send-by-enter")); },
         [](const AppSettings& s) { return s.sendByEnter; },
         [](Rig& r) { return r.find<SwitchRow>(QStringLiteral("send-by-enter"))->value(); }},
        {"Russian interface", SettingsPage::language, [](Rig& r) { r.tap(QStringLiteral("language-ru")); },
         [](const AppSettings& s) { return s.language == AppLanguage::ru; },
         [](Rig& r) { return r.checked(QStringLiteral("language-ru"), QStringLiteral("chosen")); }},
        {"translate to German", SettingsPage::language, [](Rig& r) { r.tap(QStringLiteral("translate-to-de")); },
         [](const AppSettings& s) { return s.translateTo == QStringLiteral("de"); },
         [](Rig& r) { return r.checked(QStringLiteral("translate-to-de"), QStringLiteral("translate-to-chosen")); }},
        {"quick reaction", SettingsPage::quickReaction,
         [fire](Rig& r) { r.tap(QStringLiteral("quick-reaction-") + fire); },
         [fire](const AppSettings& s) { return s.quickReaction == fire; },
         [fire](Rig& r) { return r.checked(QStringLiteral("quick-reaction-") + fire, QStringLiteral("quick-reaction-chosen")); }},
        {"animated stickers off", SettingsPage::power, [](Rig& r) { r.tap(QStringLiteral("power-stickers")); },
         [](const AppSettings& s) { return !s.animateStickers; },
         [](Rig& r) { return !r.find<PowerOptionRow>(QStringLiteral("power-stickers"))->switchWidget()->value(); }},
        {"chat animations off", SettingsPage::power, [](Rig& r) { r.tap(QStringLiteral("power-chat-switch")); },
         [](const AppSettings& s) { return !s.animateSpoilers && !s.chatBlur; },
         [](Rig& r) { return r.find<PowerOptionRow>(QStringLiteral("power-chat"))->options().count == QStringLiteral("0/2"); }},
        {"power level", SettingsPage::power,
         [](Rig& r) { r.find<SettingsSlider>(QStringLiteral("power-slider"))->setValue(35); },
         [](const AppSettings& s) { return s.powerSaverLevel == 35; },
         [](Rig& r) {
             // The level appears in two texts, the card's state and the note under it, and both
             // have to follow the slider.
             return r.find<PowerLevelCard>(QStringLiteral("power-level-card"))->stateText() == QStringLiteral("When below 35%") &&
                    r.find<SectionNote>(QStringLiteral("power-note"))->text().endsWith(QStringLiteral("below 35%."));
         }},
        {"GIF autoplay off", SettingsPage::dataStorage, [](Rig& r) { r.tap(QStringLiteral("autoplay-gif")); },
         [](const AppSettings& s) { return !s.autoplayGif; },
         [](Rig& r) { return !r.find<SwitchRow>(QStringLiteral("autoplay-gif"))->value(); }},
        {"mobile download off", SettingsPage::dataStorage, [](Rig& r) { r.tap(QStringLiteral("auto-mobile-switch")); },
         [](const AppSettings& s) { return !s.autoDownload.mobile.enabled && s.autoDownload.wifi.enabled; },
         [](Rig& r) {
             // Switching mobile off must change the summary on its own row, while the stored check
             // makes sure that Wi-Fi stays enabled.
             return r.find<SettingsRowFrame>(QStringLiteral("auto-mobile"))->subtitle() == QStringLiteral("No media");
         }},
        {"Wi-Fi videos off", SettingsPage::autoDownloadWifi, [](Rig& r) { r.tap(QStringLiteral("auto-videos")); },
         [](const AppSettings& s) { return !s.autoDownload.wifi.videos && s.autoDownload.wifi.photos; },
         [](Rig& r) { return !r.find<SwitchRow>(QStringLiteral("auto-videos"))->value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own rig and folder, so a setting changed by one case is not carried
        // into the next.
        Rig rig(c.page);
        ASSERT_NE(rig.page, nullptr);
        c.act(rig);
        // tap() settles by itself, but the slider cases call setValue directly and need this
        // before the page is read.
        settle(4);
        EXPECT_TRUE(c.stored(rig.settings())) << "in the record";
        EXPECT_TRUE(c.shown(rig)) << "on the page";
        // Nothing is acted on after this point, so the two checks below can pass only with values
        // read back from the folder.
        rig.restart(c.page);
        EXPECT_TRUE(c.stored(rig.settings())) << "after a restart";
        EXPECT_TRUE(c.shown(rig)) << "on the page after a restart";
    }
}

// The screens that read a setting follow a change made on its page.
TEST(SettingsPagesTest, OtherScreensFollowTheChange) {
    Rig rig(SettingsPage::appearance);
    auto* reaction = rig.find<SettingsRow>(QStringLiteral("quick-reaction"));
    ASSERT_NE(reaction, nullptr);
    EXPECT_EQ(reaction->value(), QStringLiteral("\U0001F44D"));
    rig.tap(QStringLiteral("quick-reaction"));
    // The tap pushed a second page. rig.page still means the appearance page beneath it, so the
    // reaction tiles are searched from the top of the stack.
    ASSERT_NE(qobject_cast<QuickReactionScreen*>(rig.stack->top()), nullptr);
    QWidget* heart = rig.stack->top()->findChild<QWidget*>(QStringLiteral("quick-reaction-\u2764\uFE0F"));
    ASSERT_NE(heart, nullptr);
    QTest::mouseClick(heart, Qt::LeftButton);
    settle(4);
    EXPECT_NE(qobject_cast<QuickReactionScreen*>(rig.stack->top()), nullptr) << "the page stays open";
    // This reaction begins with the same two code points as the plain heart, U+2764 and U+FE0F,
    // and then adds a joiner and the flame. Selection has to compare the whole string, as a prefix
    // match would mark both tiles.
    auto* withFire = rig.stack->top()->findChild<ChoiceTile*>(QStringLiteral("quick-reaction-\u2764\uFE0F\u200D\U0001F525"));
    ASSERT_NE(withFire, nullptr);
    EXPECT_FALSE(withFire->selected()) << "the two hearts differ";
    rig.stack->pop();
    settle(4);
    // Looked up again because the row found at the start may have been replaced when the setting
    // changed.
    reaction = rig.find<SettingsRow>(QStringLiteral("quick-reaction"));
    ASSERT_NE(reaction, nullptr);
    EXPECT_EQ(reaction->value(), QStringLiteral("\u2764\uFE0F"));

    // The tab's language row names the language chosen on the language page.
    auto* tab = new SettingsScreen(settingsScreenUses(rig.scope->container()), rig.stack);
    rig.stack->push(tab, QStringLiteral("tab"));
    settle(4);
    // The language is set through the controller while the tab is already open, so the row has to
    // react to the provider and not only read it when it is built.
    rig.scope->container().notifier(settingsProvider)->setLanguage(AppLanguage::en);
    settle(4);
    auto* language = tab->findChild<SettingsRow*>(QStringLiteral("settings-language"));
    ASSERT_NE(language, nullptr);
    // The subtitle is optional; falling back to an empty string makes a missing one a plain
    // mismatch instead of a read of an empty optional.
    EXPECT_EQ(language->subtitle().value_or(QString()), QStringLiteral("English"));
}

// Guards dragging: a rebuild on each step would replace the slider in the middle of the gesture.
// The page's build count and the slider's own address must both stay the same while the stored
// size and the sample change.
TEST(SettingsPagesTest, SlidersChangeTheSampleWithoutBuildingThePageAgain) {
    Rig rig(SettingsPage::appearance);
    auto* screen = qobject_cast<AppearanceScreen*>(rig.page.data());
    ASSERT_NE(screen, nullptr);
    // Taken after the page has opened, so only builds caused by the slider would make a
    // difference.
    const int builds = screen->builds();
    auto* slider = rig.find<SettingsSlider>(QStringLiteral("text-size"));
    auto* preview = rig.find<MessagePreview>(QStringLiteral("text-size-preview"));
    const double before = preview->partRect(QStringLiteral("bubble-text-in")).width();
    // Three steps without settling in between, much like a quick drag; the last one, 30, is what
    // the record and the sample must end on.
    for (int v : {17, 20, 30}) slider->setValue(v);
    settle(4);
    EXPECT_EQ(screen->builds(), builds);
    EXPECT_EQ(rig.find<SettingsSlider>(QStringLiteral("text-size")), slider) << "the same slider under the finger";
    EXPECT_EQ(rig.settings().messageTextSize, 30);
    EXPECT_EQ(preview->bubbleFont().pixelSize(), 30);
    EXPECT_GT(preview->partRect(QStringLiteral("bubble-text-in")).width(), before) << "the sample's text grew";
    // The slider's end stores its end.
    slider->setValue(slider->maximum());
    EXPECT_EQ(rig.settings().messageTextSize, 30);
}

// Follows the two time rows through a change of mode, an accepted edit and a dismissed one.
// Leaving scheduled mode removes the rows but must not reset the times.
TEST(SettingsPagesTest, TheScheduleRowsFollowTheModeAndKeepTheirTimes) {
    Rig rig(SettingsPage::appearance);
    EXPECT_EQ(rig.find(QStringLiteral("night-from")), nullptr);
    rig.tap(QStringLiteral("theme-scheduled"));
    ASSERT_NE(rig.find(QStringLiteral("night-from")), nullptr);
    auto* screen = qobject_cast<AppearanceScreen*>(rig.page.data());
    // The argument picks the end of the night to edit: true opens the picker for nightFrom, false
    // for nightTo, as the checks below rely on.
    screen->pickNightTime(true);
    settle(4);
    auto* picker = screen->findChild<NightTimePicker*>(QStringLiteral("night-time-picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->edit()->time(), QTime(22, 0));
    picker->edit()->setTime(QTime(23, 0));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    settle(4);
    // Times are stored as minutes after midnight: 23 * 60 = 1380.
    EXPECT_EQ(rig.settings().nightFrom, 1380);
    EXPECT_EQ(rig.find<SettingsRow>(QStringLiteral("night-from"))->value(), QStringLiteral("23:00"));
    // Dismissing the picker changes nothing.
    screen->pickNightTime(false);
    settle(4);
    picker = screen->findChild<NightTimePicker*>(QStringLiteral("night-time-picker"));
    ASSERT_NE(picker, nullptr);
    picker->edit()->setTime(QTime(7, 0));
    // The picker now holds 07:00, which would be stored as 420. Rejecting it must leave nightTo at
    // 480, that is 08:00.
    picker->reject();
    settle(4);
    EXPECT_EQ(rig.settings().nightTo, 480);
    rig.tap(QStringLiteral("theme-dark"));
    EXPECT_EQ(rig.find(QStringLiteral("night-from")), nullptr);
    // Kept in the record although the rows are gone, so a return to scheduled mode can start from
    // the edited time.
    EXPECT_EQ(rig.settings().nightFrom, 1380) << "the times are kept";
}

TEST(SettingsPagesTest, TheLayoutChoosesTheDesktopRowsOrRaiseToListen) {
    for (bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        Rig rig(SettingsPage::appearance, desktop);
        // The flag is compared with whether the row exists, so each layout is checked both for the
        // row it must have and for the one it must not have.
        EXPECT_EQ(rig.find(QStringLiteral("desktop-send-enter")) != nullptr, desktop);
        EXPECT_EQ(rig.find(QStringLiteral("raise-to-listen")) != nullptr, !desktop);
    }
}

TEST(SettingsPagesTest, NightTimesReadAsTwentyFourHourClock) {
    // Covers both edges of the day, 0 and 1439, and zero padding of both parts: 65 minutes is one
    // hour and five minutes, so "01:05".
    const std::pair<int, const char*> cases[] = {{1380, "23:00"}, {420, "07:00"}, {0, "00:00"}, {1439, "23:59"}, {65, "01:05"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(nightTimeText(minutes), QString::fromLatin1(text)) << minutes;
}

TEST(SettingsPagesTest, AStoredChoiceOutsideTheListsSelectsNoTile) {
    Rig rig(SettingsPage::language);
    // The values go in through the controller because the pages are expected to have no tile for
    // them.
    auto controller = rig.scope->container().notifier(settingsProvider);
    controller->setTranslateTo(QStringLiteral("la"));
    controller->setQuickReaction(QStringLiteral("\U0001F600"));
    settle(4);
    int selected = 0;
    // The page also holds the tiles for the interface language, one of which may rightly be
    // selected, so only tiles of the translation list are counted.
    for (auto* tile : rig.page->findChildren<ChoiceTile*>())
        if (tile->objectName().startsWith(QStringLiteral("translate-to-")) && tile->selected()) ++selected;
    EXPECT_EQ(selected, 0);
    // Exact sizes, so adding or removing an entry in either list means changing the number here as
    // well.
    EXPECT_EQ(translationTargets().size(), 34u);
    EXPECT_EQ(quickReactions().size(), 73u);
    // Opens over the same folder, so the reaction page starts from the reaction saved above. All
    // of its tiles are counted, without a filter by name.
    rig.open(SettingsPage::quickReaction);
    selected = 0;
    for (auto* tile : rig.page->findChildren<ChoiceTile*>()) selected += tile->selected() ? 1 : 0;
    EXPECT_EQ(selected, 0);
}

// Lays the sample out alone at 200 pixels wide. Both bubbles must respect the width limit, and
// each must stay fixed to its own side.
TEST(SettingsPagesTest, ThePreviewKeepsItsBubblesInsideANarrowPage) {
    MessagePreview preview({});
    preview.resize(200, 220);
    preview.show();
    settle(4);
    const auto& pm = kSettingsScreensMetrics.messagePreview;
    // The limit is the widget's width less the room kept free beside a bubble, with the tail
    // allowed on top of it.
    EXPECT_LE(preview.partRect(QStringLiteral("bubble-in")).width(), 200 - pm.bubbleRoom + pm.tail);
    EXPECT_LE(preview.partRect(QStringLiteral("bubble-out")).width(), 200 - pm.bubbleRoom + pm.tail);
    EXPECT_GE(preview.heightForWidth(200), pm.minHeight);
    // The incoming bubble is measured from the left edge and the outgoing one from the right. The
    // small tolerance allows for floating-point rounding.
    EXPECT_NEAR(preview.partRect(QStringLiteral("bubble-in")).left(), pm.incomingStart, 0.01);
    EXPECT_NEAR(preview.partRect(QStringLiteral("bubble-out")).right(), 200 - pm.outgoingEnd, 0.01);
}

} // namespace tolm::settings_pages_test

namespace tolm::settings_pages_test {

// A record of wrong types and values out of range opens every page with the
// values the tolerant reader gives, never a broken control.
TEST(SettingsPagesTest, ADamagedRecordOpensThePagesWithSafeValues) {
    // The adjacent literals join into one well-formed JSON object; the damage lies in the fields.
    // Some have the wrong type, such as text for messageTextSize, and others a number outside the
    // usable range, such as -5 for powerSaverLevel.
    const QString damaged = QStringLiteral(
        R"({"messageTextSize":"huge","bubbleRadius":99,"themeMode":7,"powerSaverLevel":-5,)"
        R"("keepMedia":"decade","cacheLimit":5,"quickReaction":42,"nightFrom":"x","language":["ru"],)"
        R"("autoDownload":{"mobile":{"enabled":"yes"}},"translateTo":"not a code!"})");
    const AppSettings read = AppSettings::decode(damaged);
    // The store is given the record after decoding, so the pages see just what the reader made of
    // the damage, with no folder involved.
    ProviderScope scope{{settingsStoreProvider.overrideWithValue(
        std::shared_ptr<SettingsStore>(std::make_shared<MemorySettingsStore>(read)))}};
    auto* stack = new PageStack;
    scope.setChild(stack);
    scope.resize(600, 1800);
    scope.show();
    // Pushes each page on top of the earlier ones and returns it, so the checks search that page
    // directly and do not depend on what is visible.
    auto open = [&](SettingsPage page) {
        QWidget* made = settingsPageMaker(page)(scope.container(), stack);
        stack->push(made, settingsPageName(page));
        settle(4);
        return made;
    };
    QWidget* appearance = open(SettingsPage::appearance);
    // "huge" is not a number, so the size falls back to the default of 16.
    EXPECT_EQ(appearance->findChild<SettingsSlider*>(QStringLiteral("text-size"))->value(), 16);
    // The stored 99 must not reach the slider, which shows 17 instead.
    EXPECT_EQ(appearance->findChild<SettingsSlider*>(QStringLiteral("bubble-radius"))->value(), 17);
    EXPECT_TRUE(appearance->findChild<ChoiceTile*>(QStringLiteral("theme-dark"))->selected());
    EXPECT_EQ(appearance->findChild<SettingsRow*>(QStringLiteral("quick-reaction"))->value(), QStringLiteral("\U0001F44D"));
    QWidget* power = open(SettingsPage::power);
    // A negative level is not shown as it is; -5 ends up as 10.
    EXPECT_EQ(power->findChild<SettingsSlider*>(QStringLiteral("power-slider"))->value(), 10);
    QWidget* data = open(SettingsPage::dataStorage);
    EXPECT_EQ(data->findChild<SettingsRow*>(QStringLiteral("keep-media"))->value(), QStringLiteral("Forever"));
    EXPECT_EQ(data->findChild<SettingsRow*>(QStringLiteral("cache-limit"))->value(), QStringLiteral("No limit"));
    // "yes" is text and not a boolean, so it must not count as off: the row lists media here
    // instead of "No media".
    EXPECT_EQ(data->findChild<SettingsRowFrame*>(QStringLiteral("auto-mobile"))->subtitle(), QStringLiteral("Photos, Videos"));
    QWidget* language = open(SettingsPage::language);
    EXPECT_TRUE(language->findChild<ChoiceTile*>(QStringLiteral("language-system"))->selected());
    // A malformed code falls back to English. A well-formed code that is not in the list, like
    // "la" in the earlier test, selects no tile at all.
    EXPECT_TRUE(language->findChild<ChoiceTile*>(QStringLiteral("translate-to-en"))->selected());
}

} // namespace tolm::settings_pages_test

namespace tolm::settings_pages_test {

// Opens each wallpaper list from its row and goes back, with a new rig per row so that both start
// from a stack of one page.
TEST(SettingsPagesTest, TheBackgroundRowsOpenTheWallpaperListsAndComeBack) {
    for (const char* key : {"wallpaper-change", "app-background-change"}) {
        SCOPED_TRACE(key);
        Rig rig(SettingsPage::appearance);
        rig.tap(QString::fromLatin1(key));
        // Fatal, because with only one page on the stack top() would be the appearance page and
        // the scaffold found below would be the wrong one.
        ASSERT_EQ(rig.stack->count(), 2);
        auto* scaffold = rig.stack->top()->findChild<GroupedScaffold*>();
        ASSERT_NE(scaffold, nullptr);
        EXPECT_FALSE(scaffold->title().isEmpty());
        // Raises the scaffold's back signal directly, which tests that the page listens to it
        // without depending on how the back button is drawn.
        Q_EMIT scaffold->backRequested();
        settle(4);
        EXPECT_EQ(rig.stack->count(), 1);
    }
}

// The wallpaper screens hand a whole record; only its wallpaper fields are
// written, each through its setter.
TEST(SettingsPagesTest, WallpaperRecordsAreWrittenFieldByField) {
    // No widgets are needed here: a bare container gives the controller whose state the cases
    // build on.
    ProviderContainer container;
    auto controller = container.notifier(settingsProvider);
    Wallpaper blue;
    // Two different colours, so a wallpaper written to the wrong field cannot pass for the right
    // one.
    blue.colors = {0xFF2040A0u};
    Wallpaper green;
    green.colors = {0xFF20A040u};
    struct Case {
        const char* name;
        // change edits the record handed over, while holds looks at what the controller has
        // afterwards. Both capture the wallpapers by reference, so blue and green must outlive the
        // table.
        std::function<void(AppSettings&)> change;
        std::function<bool(const AppSettings&)> holds;
    };
    // The order matters because the controller is shared: the third case expects the light
    // background turned on by the second, and the fourth turns it off while the dark one from the
    // third must stay.
    const Case cases[] = {
        {"chat wallpaper, night", [&](AppSettings& s) { s.wallpaperDark = blue; },
         [&](const AppSettings& s) { return s.wallpaperDark == blue && s.wallpaperLight == Wallpaper{}; }},
        {"app background on", [&](AppSettings& s) {
             s.appBackgroundLight = green;
             s.appBackgroundLightOn = true;
         },
         [&](const AppSettings& s) { return s.appBackgroundLightOn && s.appBackgroundLight == green && !s.appBackgroundDarkOn; }},
        {"the other on too", [&](AppSettings& s) {
             s.appBackgroundDark = blue;
             s.appBackgroundDarkOn = true;
         },
         [&](const AppSettings& s) { return s.appBackgroundLightOn && s.appBackgroundDarkOn; }},
        {"one off, the other kept", [&](AppSettings& s) { s.appBackgroundLightOn = false; },
         [&](const AppSettings& s) { return !s.appBackgroundLightOn && s.appBackgroundDarkOn && s.appBackgroundDark == blue; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the current state, as the record also carries the fields that this case
        // leaves alone, including what earlier cases stored.
        AppSettings next = controller->state();
        next.messageTextSize = 29;  // not a wallpaper field: never written here
        c.change(next);
        storeWallpapers(*controller, next);
        EXPECT_TRUE(c.holds(controller->state()));
        // Still the default. Had the whole record been copied into the controller, this would read
        // 29.
        EXPECT_EQ(controller->state().messageTextSize, 16);
    }
}

} // namespace tolm::settings_pages_test
