#include "platform/tray_facility.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

namespace tolm {
namespace {

// Menus of an earlier test's tray go on a later turn of the loop: finish
// them first, so the search finds only this test's menu.
QMenu* trayMenu() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->objectName() == QLatin1String("tray-menu")) return menu;
    return nullptr;
}

QImage picture() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

TEST(QtTrayFacilityTest, MenuPicksReportTheirIds) {
    QtTrayFacility tray;
    std::vector<TrayEvent> events;
    auto sub = tray.events().listen([&](const TrayEvent& e) { events.push_back(e); });
    tray.setMenu({{"open", "Open"}, {"quit", "Quit"}});  // kept until the icon exists
    tray.setIcon(picture());
    QMenu* menu = trayMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Quit"));
    menu->actions()[1]->trigger();
    EXPECT_EQ(events, (std::vector<TrayEvent>{{TrayEvent::Kind::choice, "quit"}}));
}

// A pick whose answer replaces the menu (the window hid, the entry now reads
// "Open") must not delete the menu under its own signal.
TEST(QtTrayFacilityTest, APickThatReplacesTheMenuIsSafe) {
    QtTrayFacility tray;
    tray.setIcon(picture());
    tray.setMenu({{"hide", "Hide"}});
    QPointer<QMenu> first = trayMenu();
    ASSERT_TRUE(first);
    auto sub = tray.events().listen([&](const TrayEvent&) {
        tray.setMenu({{"open", "Open"}});
        tray.destroy();
    });
    first->actions()[0]->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old menu went afterwards";
}

TEST(NoTrayFacilityTest, HasNoTray) {
    NoTrayFacility tray;
    EXPECT_FALSE(tray.available());
    tray.setIcon(picture());
    tray.destroy();
}

} // namespace
} // namespace tolm
