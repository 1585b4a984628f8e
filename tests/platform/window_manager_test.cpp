/*
 * Runs QtWindowManager against a real QWidget and checks both sides: what the manager reports and
 * what the widget shows. Window events arrive through a subscription that appends them to a
 * vector, which tests clear before the step they want to observe. Some steps need the Qt event
 * queue run by hand before their effect can be seen. The last tests cover the display list, the
 * visible area of a display and the launcher badge properties, without the fixture.
 */
#include "platform/qt_window_manager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tolm;

namespace {

struct QtWindowManagerTest : ::testing::Test {
    // The fixture owns the widget and deletes it in its destructor. A test in which the manager
    // destroys the widget must set this to null, which makes that delete do nothing.
    QWidget* window = new QWidget;
    std::shared_ptr<NoDockBadge> badge = std::make_shared<NoDockBadge>();
    QtWindowManager wm{window, badge};
    std::vector<WindowEvent> events;
    // Declared after events, so it is destroyed first and the listener has no chance to write into
    // a dead vector.
    Subscription sub = wm.events().listen([this](WindowEvent e) { events.push_back(e); });

    ~QtWindowManagerTest() override { delete window; }
    bool saw(WindowEvent e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

} // namespace

TEST_F(QtWindowManagerTest, WindowIsHiddenUntilShown) {
    EXPECT_FALSE(wm.isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    wm.show();
    EXPECT_TRUE(wm.isVisible());
    wm.hide();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(QtWindowManagerTest, PreventCloseTurnsTheCloseButtonIntoAnEvent) {
    wm.show();
    wm.setPreventClose(true);
    // QWidget::close() returns false when the close event was ignored, so the window stays open
    // and the manager reports the attempt instead.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(saw(WindowEvent::close));

    // Without this the close event recorded above would make the last check fail.
    events.clear();
    wm.setPreventClose(false);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(saw(WindowEvent::close));
}

TEST_F(QtWindowManagerTest, ShowRestoresAMinimizedWindow) {
    wm.show();
    wm.minimize();
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    wm.show();
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(QtWindowManagerTest, BoundsRoundTripAndCentre) {
    wm.setMinimumSize(QSizeF(380, 480));
    EXPECT_EQ(window->minimumSize(), QSize(380, 480));
    wm.setBounds(QRectF(10, 20, 400, 500));
    EXPECT_EQ(wm.bounds(), QRectF(10, 20, 400, 500));
    wm.setSize(QSizeF(300, 300));  // the minimum size wins
    EXPECT_EQ(wm.bounds().size(), QSizeF(380, 480));

    // The minimum has to be lifted first, or 200 x 100 would be raised to 380 x 480 as in the step
    // above.
    wm.setMinimumSize(QSizeF(0, 0));
    wm.setSize(QSizeF(200, 100));
    wm.center();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(wm.bounds().toRect().center(), available.center());
}

TEST_F(QtWindowManagerTest, ReportsMovesResizesAndMaximizing) {
    wm.show();
    // Showing the window may already have reported a move or a resize, which would let the checks
    // below pass without setBounds().
    events.clear();
    wm.setBounds(QRectF(30, 40, 420, 520));
    QCoreApplication::processEvents();
    EXPECT_TRUE(saw(WindowEvent::moved));
    EXPECT_TRUE(saw(WindowEvent::resized));
    wm.maximize();
    QCoreApplication::processEvents();
    EXPECT_TRUE(wm.isMaximized());
    EXPECT_TRUE(saw(WindowEvent::maximize));
}

TEST_F(QtWindowManagerTest, TitleBadgeAndBrightness) {
    wm.setTitle("Tolm by Vantor (3)");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tolm by Vantor (3)"));
    wm.setBadgeLabel("3");
    EXPECT_EQ(badge->label(), QStringLiteral("3"));
    wm.setBrightness(WindowBrightness::dark);
    EXPECT_EQ(wm.brightness(), WindowBrightness::dark);
}

TEST_F(QtWindowManagerTest, DestroyDeletesTheWindowEvenWhenClosingWasPrevented) {
    wm.show();
    wm.setPreventClose(true);
    // QPointer turns null when its object is destroyed, so it can be asked about the widget
    // afterwards, which a raw pointer cannot.
    QPointer<QWidget> watched = window;
    wm.destroy();
    EXPECT_FALSE(wm.isPreventClose());
    // processEvents() does not deliver deferred deletes, so they are sent explicitly; the null
    // receiver means for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    window = nullptr;
    EXPECT_FALSE(wm.isVisible());
    EXPECT_THROW(wm.bounds(), std::runtime_error);
    wm.show();  // harmless once gone
}

TEST(QtDisplaysTest, ListsTheScreensWithTheirVisibleAreas) {
    const auto displays = QtDisplays().list();
    // An assertion that stops the test, since displays[0] is read below.
    ASSERT_EQ(displays.size(), static_cast<size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(displays.empty());
    const QScreen* screen = QGuiApplication::screens().first();
    EXPECT_EQ(displays[0].frame, QRectF(screen->geometry()));
    EXPECT_EQ(displays[0].visibleRect(), QRectF(screen->availableGeometry()));
}

TEST(DisplayTest, VisibleRectFallsBackToOriginAndFullSize) {
    DisplayInfo d{QRectF(100, 100, 800, 600), std::nullopt, std::nullopt};
    // With neither visible value set, the result starts at 0,0 and not at the frame's own 100,100;
    // just the size 800 x 600 is taken from the frame.
    EXPECT_EQ(d.visibleRect(), QRectF(0, 0, 800, 600));
    d.visiblePosition = QPointF(100, 125);
    d.visibleSize = QSizeF(800, 575);
    EXPECT_EQ(d.visibleRect(), QRectF(100, 125, 800, 575));
}

TEST(DockBadgeTest, LauncherEntryShowsOnlyPositiveCounts) {
    struct Case {
        const char* label;
        qint64 count;
        bool visible;
    };
    const Case cases[] = {{"5", 5, true}, {"", 0, false}, {"0", 0, false}, {"1500", 1500, true}, {"x", 0, false}};
    for (const auto& c : cases) {
        const QVariantMap p = launcherEntryProperties(QString::fromLatin1(c.label));
        EXPECT_EQ(p.value("count").toLongLong(), c.count) << c.label;
        // toLongLong() would convert a plain int as well, so the stored type is checked on its
        // own.
        EXPECT_EQ(p.value("count").metaType().id(), QMetaType::LongLong) << c.label;
        EXPECT_EQ(p.value("count-visible").toBool(), c.visible) << c.label;
    }
}
