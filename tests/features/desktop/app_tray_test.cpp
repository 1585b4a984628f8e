/*
 * Checks the tray classes against a fake platform tray that records each call made to it.
 * Pictures, tooltips and menus go out through the facility, while clicks and menu picks come back
 * from it as events and are heard through the tray's own streams. The tray remembers what it last
 * sent, so the tests compare call counts as well as values to prove that equal input is held back.
 */
#include "features/desktop/app_tray.h"

#include "platform/tray_facility.h"
#include "widgets/theme/desktop_metrics.h"

#include <gtest/gtest.h>

#include "support/run_task.h"

namespace tolm::app_tray_test {

// Counters stand beside the last values because a value alone cannot show whether an equal one was
// sent twice. Tests may change hasTray at any moment, as available() reads it anew on each call.
class FakeFacility final : public TrayFacility {
public:
    bool hasTray = true;
    int icons = 0, tooltips = 0, menus = 0, destroys = 0;
    QImage icon;
    QString tooltip;
    std::vector<TrayMenuEntry> entries;

    bool available() const override { return hasTray; }
    void setIcon(const QImage& i) override {
        icon = i;
        ++icons;
    }
    void setToolTip(const QString& t) override {
        tooltip = t;
        ++tooltips;
    }
    void setMenu(const std::vector<TrayMenuEntry>& e) override {
        entries = e;
        ++menus;
    }
    void destroy() override { ++destroys; }
    void emitEvent(TrayEvent e) { events_.emit(e); }
};

TEST(MenuBarTitleTest, CountOnlyForUnmutedUnread) {
    EXPECT_EQ(menuBarTitle({5, false}), QStringLiteral("5"));
    EXPECT_EQ(menuBarTitle({5, true}), QString());
    EXPECT_EQ(menuBarTitle({0, false}), QString());
}

TEST(MacAppTrayTest, ShowSetsOnlyWhatChanged) {
    auto facility = std::make_shared<FakeFacility>();
    MacAppTray tray(facility);
    test::run(tray.show({5, false}, QStringLiteral("Tolm by Vantor (5)")));
    // The same badge and tooltip again must add no call, so both counters stay at 1.
    test::run(tray.show({5, false}, QStringLiteral("Tolm by Vantor (5)")));
    EXPECT_EQ(facility->icons, 1);
    EXPECT_EQ(facility->tooltips, 1);
    EXPECT_EQ(facility->tooltip, QStringLiteral("Tolm by Vantor (5)"));
    EXPECT_EQ(facility->icon.size(), QSize(kDesktopMetrics.trayIcon, kDesktopMetrics.trayIcon));
    // The count in the picture changes the picture.
    const QImage withFive = facility->icon;
    // Only the muted flag differs here: the picture is sent again, while the equal tooltip is not,
    // leaving its counter at 1.
    test::run(tray.show({5, true}, QStringLiteral("Tolm by Vantor (5)")));
    EXPECT_EQ(facility->icons, 2);
    EXPECT_NE(facility->icon, withFive);

    test::run(tray.remove());
    EXPECT_EQ(facility->destroys, 1);
    EXPECT_FALSE(tray.shown());
    // These are the values of the last show before remove(), so they pass only if remove() forgets
    // what was sent: icons go from 2 to 3 and tooltips from 1 to 2.
    test::run(tray.show({5, true}, QStringLiteral("Tolm by Vantor (5)")));
    EXPECT_EQ(facility->icons, 3) << "after remove the icon comes back";
    EXPECT_EQ(facility->tooltips, 2);
}

TEST(MacAppTrayTest, ClicksAndPicksOfTheCurrentMenu) {
    auto facility = std::make_shared<FakeFacility>();
    MacAppTray tray(facility);
    int clicks = 0;
    std::vector<QString> picks;
    auto c = tray.clicks().listen([&](const TrayClick&) { ++clicks; });
    auto p = tray.choices().listen([&](const QString& key) { picks.push_back(key); });
    test::run(tray.setMenu({{"hide", "Minimize to Tray"}, {"quit", "Quit Tolm by Vantor"}}));
    EXPECT_EQ(facility->entries, (std::vector<TrayMenuEntry>{{"hide", "Minimize to Tray"}, {"quit", "Quit Tolm by Vantor"}}));
    test::run(tray.setMenu({{"hide", "Minimize to Tray"}, {"quit", "Quit Tolm by Vantor"}}));
    EXPECT_EQ(facility->menus, 1) << "an unchanged menu is not rebuilt under an open one";

    facility->emitEvent({TrayEvent::Kind::click, {}});
    facility->emitEvent({TrayEvent::Kind::choice, "quit"});
    facility->emitEvent({TrayEvent::Kind::choice, "open"});  // of no current entry
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(picks, std::vector<QString>{"quit"});
    // The tray must ask the facility each time and not keep the answer it had when built.
    facility->hasTray = false;
    EXPECT_FALSE(tray.available());
}

TEST(MacAppTrayTest, NoIconWithoutATrayUntilOneAppears) {
    auto facility = std::make_shared<FakeFacility>();
    facility->hasTray = false;
    MacAppTray tray(facility);
    // A show without a tray must not be remembered as sent, or the equal call below would be
    // skipped as unchanged and no icon would appear.
    test::run(tray.show({2, false}, QStringLiteral("Tolm by Vantor (2)")));
    EXPECT_EQ(facility->icons, 0);
    EXPECT_FALSE(tray.shown());
    facility->hasTray = true;
    test::run(tray.show({2, false}, QStringLiteral("Tolm by Vantor (2)")));
    EXPECT_EQ(facility->icons, 1);
    EXPECT_EQ(facility->tooltip, QStringLiteral("Tolm by Vantor (2)"));
}

TEST(NoAppTrayTest, HasNoTray) {
    NoAppTray tray;
    EXPECT_FALSE(tray.available());
    test::run(tray.show({3, false}, {}));
    test::run(tray.remove());
}

} // namespace tolm::app_tray_test
