/*
 * Clicks and drags its way through the desktop settings page and the interface scale card, then
 * checks what the widgets show and what the settings hold. Rig hosts the page and CardRig the
 * card, both inside a ProviderScope that also holds the settings a test reads back. A test acts on
 * a widget, calls settle() so that posted events and deferred deletes are done, and then looks
 * again. The scale arithmetic is checked beside this with plain tables.
 */
#include "features/settings/desktop_settings_screen.h"
#include "features/window/interface_scale.h"
#include "widgets/settings_slider.h"
#include "widgets/theme/theme_scale.h"

#include "data/settings.h"
#include "data/settings_controller.h"
#include "l10n/app_localizations.h"
#include "platform/autostart.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/desktop_metrics.h"

#include <QApplication>
#include <cmath>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tolm::desktop_settings_test {

// Handling one event can post others, so the queue is drained three times. Deferred deletes are
// sent by hand, because processEvents() outside a running event loop does not deliver them.
// Without that, a row released with deleteLater() would still be found by findChild() and the
// checks for an absent row would fail.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class FakeAutostart final : public Autostart {
public:
    bool isOn() override {
        ++reads;
        return on;
    }
    void setOn(bool v) override {
        ++writes;
        // Turning off succeeds even with fails set. The throw comes after the write is counted and
        // before the assignment, so a failed call is recorded and leaves the old state for the
        // next isOn().
        if (v && fails) throw AutostartException(QStringLiteral("no program path"));
        on = v;
    }
    bool on = false;
    bool fails = false;
    int reads = 0;
    int writes = 0;
};

// The members are built in order: the fake has to exist before the scope's override takes it, and
// the scope before the page that reads from its container. A test can change the fake through
// autostart while the page is up.
struct Rig {
    std::shared_ptr<FakeAutostart> autostart = std::make_shared<FakeAutostart>();
    ProviderScope scope{{autostartProvider.overrideWithValue(std::shared_ptr<Autostart>(autostart))}};
    DesktopSettingsScreen* screen = nullptr;
    explicit Rig(std::optional<QLocale> locale = std::nullopt) {
        // Built inside the scope, a page takes the scope's language.
        if (locale) scope.setLocale(*locale);
        screen = new DesktopSettingsScreen(desktopSettingsUses(scope.container()), locale ? &scope : nullptr);
        scope.setChild(screen);
        scope.resize(600, 1600);
        scope.show();
        settle();
    }
    ProviderContainer& container() { return scope.container(); }
    const AppSettings settings() { return container().read(settingsProvider); }
    // Null when the page has no switch of that name, which is how the tests check for an absent
    // row. Look a row up again after a tap, since the page may have replaced it.
    SwitchRow* switchOf(const char* key) { return screen->findChild<SwitchRow*>(QString::fromLatin1(key)); }
    // Clicks the middle of the widget, for a row of 600 x 40 the point (300, 20), and returns with
    // the page settled. The assertion ends this helper alone; the calling test carries on with the
    // failure recorded.
    void tap(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        settle();
    }
    std::vector<QString> rowKeysUnder(const QString& prefix) {
        std::vector<QString> keys;
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (w->objectName().startsWith(prefix)) keys.push_back(w->objectName());
        return keys;
    }
};

TEST(DesktopSettingsTest, SwitchesReadAndWriteTheirSettings) {
    Rig rig;
    struct Case {
        const char* key;
        bool AppSettings::*field;
        bool byDefault;
    };
    const Case cases[] = {
        {"desktop-tray", &AppSettings::trayIcon, true},
        {"desktop-ip-warning", &AppSettings::ipRevealWarning, true},
        {"desktop-notifications", &AppSettings::desktopNotifications, true},
        {"desktop-flash", &AppSettings::flashTaskbar, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NE(rig.switchOf(c.key), nullptr);
        EXPECT_EQ(rig.switchOf(c.key)->value(), c.byDefault);
        rig.tap(rig.switchOf(c.key));
        EXPECT_EQ(rig.settings().*c.field, !c.byDefault);
        ASSERT_NE(rig.switchOf(c.key), nullptr) << "the page was built again";
        EXPECT_EQ(rig.switchOf(c.key)->value(), !c.byDefault);
    }
    // Windows notifications are Windows' own: no switch for them here.
    EXPECT_EQ(rig.switchOf("desktop-windows-notifications"), nullptr);
}

// The rows that name a system's own facility say what this desktop shows:
// the tray, the taskbar and Ctrl, not the menu bar, the Dock and Cmd.
TEST(DesktopSettingsTest, TheRowsNameWhatThisDesktopShows) {
    struct Case {
        const char* key;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {"desktop-tray", "Show tray icon", "Показывать иконку в трее"},
        {"desktop-flash", "Flash the taskbar icon", "Анимация иконки на панели задач"},
        {"desktop-send-ctrl-enter", "Send with Ctrl+Enter", "Отправка по Ctrl+Enter"},
    };
    for (bool russian : {false, true}) {
        SCOPED_TRACE(russian ? "ru" : "en");
        // A new rig per language, because the locale has to be set before the page is built.
        Rig rig(QLocale(russian ? QLocale::Russian : QLocale::English));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            // A switch row or a choice tile, each with its own title.
            const QString key = QString::fromLatin1(c.key);
            auto* tile = rig.screen->findChild<SettingsRowFrame*>(key);
            auto* row = rig.switchOf(c.key);
            ASSERT_TRUE(tile || row);
            EXPECT_EQ(tile ? tile->title() : row->title(), QString::fromUtf8(russian ? c.russian : c.english));
        }
    }
    // The Mac keeps its own words.
    const auto en = AppLocalizations::forLanguageTag(u"en");
    EXPECT_EQ(facilityRowTitle(en, FacilityRow::tray, PlatformKind::mac), QStringLiteral("Show menu bar icon"));
    EXPECT_EQ(facilityRowTitle(en, FacilityRow::flash, PlatformKind::mac), QStringLiteral("Bounce the Dock icon"));
    EXPECT_EQ(facilityRowTitle(en, FacilityRow::sendCtrlEnter, PlatformKind::mac), QStringLiteral("Send with Cmd+Enter"));
    EXPECT_TRUE(offersWindowsNotifications(PlatformKind::windows));
    EXPECT_FALSE(offersWindowsNotifications(PlatformKind::linuxDesktop));
}

TEST(DesktopSettingsTest, LaunchAtLoginShowsLaunchMinimizedOnceItIsOn) {
    Rig rig;
    // The optional holds false rather than being empty, so the first read of the state is done by
    // the time the rig is ready.
    EXPECT_EQ(rig.screen->autostartOn(), std::optional<bool>(false));
    EXPECT_EQ(rig.switchOf("desktop-start-minimized"), nullptr) << "two system rows while off";
    rig.tap(rig.switchOf("desktop-autostart"));
    EXPECT_TRUE(rig.autostart->on);
    EXPECT_TRUE(rig.switchOf("desktop-autostart")->value());
    ASSERT_NE(rig.switchOf("desktop-start-minimized"), nullptr);
    rig.tap(rig.switchOf("desktop-start-minimized"));
    EXPECT_TRUE(rig.settings().startMinimized);
    rig.tap(rig.switchOf("desktop-autostart"));
    EXPECT_FALSE(rig.autostart->on);
    EXPECT_EQ(rig.switchOf("desktop-start-minimized"), nullptr);
}

TEST(DesktopSettingsTest, AFailedLaunchAtLoginReadsBackOffWithoutAMessage) {
    Rig rig;
    rig.autostart->fails = true;
    // The page has already read the state while it was built, so the count is compared with this
    // snapshot instead of zero.
    const int reads = rig.autostart->reads;
    rig.tap(rig.switchOf("desktop-autostart"));
    EXPECT_EQ(rig.autostart->writes, 1);
    EXPECT_GT(rig.autostart->reads, reads) << "the state is read again";
    // The fake threw before changing its state, so reading it again yields false and the switch
    // goes back.
    EXPECT_FALSE(rig.switchOf("desktop-autostart")->value());
    EXPECT_EQ(rig.switchOf("desktop-start-minimized"), nullptr);
}

TEST(DesktopSettingsTest, AllowedExtensionsAreListedSortedAndForbiddenAgain) {
    Rig rig;
    // The whole page is searched for notes. That works because no other section shows one here, as
    // the empty list after the two additions confirms.
    EXPECT_FALSE(rig.screen->findChildren<SectionNote*>().isEmpty()) << "the note while none is allowed";
    // Added in reverse order, exe before doc, so that a list kept in order of insertion would fail
    // the position check.
    rig.container().notifier(settingsProvider)->allowExtension(QStringLiteral("exe"));
    rig.container().notifier(settingsProvider)->allowExtension(QStringLiteral("doc"));
    settle();
    EXPECT_TRUE(rig.screen->findChildren<SectionNote*>().isEmpty());
    auto rows = rig.rowKeysUnder(QStringLiteral("desktop-allowed-"));
    ASSERT_EQ(rows.size(), 2u);
    // In the card's order: doc above exe.
    auto* doc = rig.screen->findChild<QWidget*>(QStringLiteral("desktop-allowed-doc"));
    auto* exe = rig.screen->findChild<QWidget*>(QStringLiteral("desktop-allowed-exe"));
    // A widget's own y counts from its parent, so both positions are mapped to the page before
    // they are compared.
    EXPECT_LT(doc->mapTo(rig.screen, QPoint()).y(), exe->mapTo(rig.screen, QPoint()).y());
    rig.tap(rig.screen->findChild<QToolButton*>(QStringLiteral("desktop-forbid-doc")));
    EXPECT_EQ(rig.settings().noWarningExtensions, (std::set<QString>{QStringLiteral("exe")}));
    rig.tap(rig.screen->findChild<QToolButton*>(QStringLiteral("desktop-forbid-exe")));
    EXPECT_TRUE(rig.settings().noWarningExtensions.empty());
    EXPECT_FALSE(rig.screen->findChildren<SectionNote*>().isEmpty()) << "removing the last one shows the note";
}

TEST(DesktopSettingsTest, MessageChoicesSelectOneOfTwo) {
    Rig rig;
    // Finds the tile anew on each call, so the answer comes from the tile now on the page, not
    // from one replaced after a tap.
    auto chosen = [&](const char* key) { return rig.screen->findChild<ChoiceTile*>(QString::fromLatin1(key))->selected(); };
    EXPECT_TRUE(chosen("desktop-send-enter"));
    EXPECT_FALSE(chosen("desktop-send-ctrl-enter"));
    rig.tap(rig.screen->findChild<ChoiceTile*>(QStringLiteral("desktop-send-ctrl-enter")));
    EXPECT_TRUE(rig.settings().sendByCtrlEnter);
    EXPECT_TRUE(chosen("desktop-send-ctrl-enter"));
    EXPECT_FALSE(chosen("desktop-send-enter"));
    rig.tap(rig.screen->findChild<ChoiceTile*>(QStringLiteral("desktop-double-react")));
    EXPECT_TRUE(rig.settings().doubleClickReaction);
    rig.tap(rig.screen->findChild<ChoiceTile*>(QStringLiteral("desktop-double-reply")));
    EXPECT_FALSE(rig.settings().doubleClickReaction);
}

// ---- interface scale

TEST(InterfaceScaleTest, SystemPercentRoundsToFiveAndClamps) {
    struct Case { double ratio; int percent; };
    // The ratio times 100 goes to the nearest 5 and is held between 50 and 300. 1.33 gives 133,
    // nearer to 135 than to 130; 1.12 gives 112 and falls to 110; 0.3 and 4.0 land on the two
    // limits.
    const Case cases[] = {{1.0, 100}, {1.25, 125}, {1.33, 135}, {2.0, 200}, {0.3, 50}, {4.0, 300}, {1.12, 110}};
    for (const Case& c : cases) EXPECT_EQ(systemScalePercent(c.ratio), c.percent) << c.ratio;
}

TEST(InterfaceScaleTest, WindowPixelsPerAppPixel) {
    struct Case { int setting; double real; double k; };
    // The factor is the chosen percent over the real ratio: 150 on a ratio of 2.0 is 1.5 / 2.0 =
    // 0.75. Setting 0 follows the system, so the factor is 1 although the ratio is 2.0. 400 is
    // above the limit and counts as 300.
    const Case cases[] = {{0, 2.0, 1.0}, {150, 2.0, 0.75}, {100, 1.0, 1.0}, {125, 1.0, 1.25}, {150, 1.0, 1.5},
                          {200, 2.0, 1.0}, {400, 1.0, 3.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(windowPixelsPerAppPixel(c.setting, c.real), c.k) << c.setting;
}

TEST(InterfaceScaleTest, TheScaleIsAppliedToTheTheme) {
    const Theme& base = Theme::light(true);
    ASSERT_TRUE(base.text.headerTitle.size.has_value());
    struct Case { int percent; double k; };
    for (const Case& c : {Case{100, 1.0}, Case{125, 1.25}, Case{150, 1.5}}) {
        SCOPED_TRACE(c.percent);
        const Theme t = scaledAppTheme(base, c.percent, 1.0);
        EXPECT_DOUBLE_EQ(*t.text.headerTitle.size, *base.text.headerTitle.size * c.k);
        EXPECT_DOUBLE_EQ(*t.text.rowValue.size, *base.text.rowValue.size * c.k);
        EXPECT_DOUBLE_EQ(t.text.headerTitle.letterSpacing, base.text.headerTitle.letterSpacing * c.k);
        EXPECT_DOUBLE_EQ(t.metrics.toolbarHeight, base.metrics.toolbarHeight * c.k);
        EXPECT_DOUBLE_EQ(t.metrics.dialogRadius, base.metrics.dialogRadius * c.k);
        EXPECT_EQ(t.colors, base.colors) << "colours stay";
        // A pixel size is a whole number, so the font rounds where the theme keeps the fraction:
        // 15 at 1.25 is 18.75 in the theme and 19 in the font.
        EXPECT_EQ(t.text.headerTitle.font().pixelSize(), int(std::lround(*base.text.headerTitle.size * c.k)));
        const QSizeF min = scaledMinimumWindowSize(c.percent, 1.0);
        EXPECT_DOUBLE_EQ(min.width(), kDesktopMetrics.windowMinimum.width() * c.k);
        EXPECT_DOUBLE_EQ(min.height(), kDesktopMetrics.windowMinimum.height() * c.k);
    }
    EXPECT_EQ(scaledAppTheme(base, 0, 1.5), base) << "the system ratio leaves the theme as it is";
}

// Holds the scale card by itself, on a pretended screen ratio of 2.0, which makes the system
// percent 200. The stored setting starts at 0, meaning that the system's scale is followed.
struct CardRig {
    ProviderScope scope{{}};
    InterfaceScaleCard* card = nullptr;
    double ratio = 2.0;
    CardRig() {
        card = new InterfaceScaleCard(interfaceScaleUsesOf(scope.container()));
        // The card gets a function, not a number, so a test can change ratio after the card is
        // built. The function captures this, so the rig has to stay where it was constructed.
        card->setRealRatio([this] { return ratio; });
        scope.setChild(card);
        scope.resize(500, 200);
        scope.show();
        settle();
    }
    int stored() { return scope.container().read(settingsProvider).interfaceScale; }
};

TEST(InterfaceScaleTest, TheCardShowsTheSystemPercentInDefaultMode) {
    CardRig rig;
    EXPECT_TRUE(rig.card->autoSwitch()->value());
    EXPECT_EQ(rig.card->valueLabel()->text(), QStringLiteral("200%"));
    EXPECT_EQ(rig.card->slider()->value(), 200);
}

TEST(InterfaceScaleTest, TurningDefaultOffStoresTheSystemPercent) {
    CardRig rig;
    // Changed after construction: storing 125 instead of 200 shows that the card asks for the
    // ratio again when the switch is turned.
    rig.ratio = 1.25;
    QTest::mouseClick(rig.card->autoSwitch(), Qt::LeftButton);
    settle();
    EXPECT_EQ(rig.stored(), 125);
    EXPECT_FALSE(rig.card->autoSwitch()->value());
    QTest::mouseClick(rig.card->autoSwitch(), Qt::LeftButton);
    settle();
    EXPECT_EQ(rig.stored(), 0);
}

TEST(InterfaceScaleTest, DraggingStoresOnlyOnRelease) {
    CardRig rig;
    QSlider* slider = rig.card->slider();
    // Marks the slider as held, so the value set next counts as part of a drag: the label follows
    // it while the store waits for the release.
    slider->setSliderDown(true);
    slider->setValue(250);
    EXPECT_EQ(rig.card->valueLabel()->text(), QStringLiteral("250%"));
    EXPECT_EQ(rig.stored(), 0) << "nothing stored while dragging";
    slider->setSliderDown(false);  // emits sliderReleased
    settle();
    EXPECT_EQ(rig.stored(), 250);
    EXPECT_FALSE(rig.card->autoSwitch()->value());
    // A key press on the slider stores at once.
    slider->setFocus();
    // One step of the slider is 5, so Left takes 250 to 245. No sliderReleased follows a key
    // press, so this value is stored by another path than the drag's.
    QTest::keyClick(slider, Qt::Key_Left);
    settle();
    EXPECT_EQ(rig.stored(), 245);
    EXPECT_EQ(rig.card->valueLabel()->text(), QStringLiteral("245%"));
}

// The card's slider is the settings pages' slider: its box, track and thumb
// grow with the scale, a pointer drag stores only on release, and the value
// box keeps its text whole.
TEST(InterfaceScaleTest, TheCardsSliderFollowsTheInterfaceScale) {
    // The application theme is shared across tests, so the old one is kept here and put back at
    // the end.
    const Theme before = ThemeScope::appTheme();
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        ThemeScope::setAppTheme(scaledTheme(Theme::light(true), k));
        {
            // The rig sits in its own block, so its widgets are gone before the theme changes for
            // the next factor or is put back.
            CardRig rig;
            auto* slider = qobject_cast<SettingsSlider*>(rig.card->slider());
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->height(), int(std::lround(36 * k)));
            EXPECT_DOUBLE_EQ(slider->thumbCentre().y(), slider->height() / 2.0);
            const double start = 18 * k;
            const double span = slider->width() - 2 * start;
            // The thumb's centre travels from 18 * k to the same distance from the other end, and
            // the values run from 50 to 300, so 250 lies at 200 / 250 = 0.8 of the way. On a
            // slider 436 wide at factor 1 the span is 400 and the press lands at 18 + 320 = 338.
            const int at = int(std::lround(start + span * (250 - 50) / 250.0));
            QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(at, slider->height() / 2));
            EXPECT_EQ(rig.stored(), 0) << "nothing stored while the pointer is down";
            EXPECT_EQ(rig.card->valueLabel()->text(), QStringLiteral("250%"));
            QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(at, slider->height() / 2));
            settle();
            EXPECT_EQ(rig.stored(), 250);
            QLabel* value = rig.card->valueLabel();
            EXPECT_GE(value->width(), value->fontMetrics().horizontalAdvance(value->text()));
        }
    }
    ThemeScope::setAppTheme(before);
}

// A wheel turned over the slider while the page scrolls past it goes on to
// the page: the scale does not change on the way.
TEST(InterfaceScaleTest, TheWheelOverTheSliderLeavesTheScale) {
    CardRig rig;
    QSlider* slider = rig.card->slider();
    const int before = slider->value();
    const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
    QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() delivers at once and leaves the event with the test, so its accepted flag can be
    // read afterwards.
    QApplication::sendEvent(slider, &wheel);
    settle();
    EXPECT_FALSE(wheel.isAccepted()) << "left to the page";
    EXPECT_EQ(slider->value(), before);
    EXPECT_EQ(rig.stored(), 0);
}

// The settings tab holds the card on this desktop; the page does not repeat it.
TEST(InterfaceScaleTest, TheAdvancedPageLeavesTheCardToTheSettingsTab) {
    Rig rig;
    EXPECT_EQ(rig.screen->findChild<InterfaceScaleCard*>(), nullptr);
}

} // namespace tolm::desktop_settings_test
