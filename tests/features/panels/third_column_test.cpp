// The emoji button of a chat open in the desktop home moves the tabs into a
// third column, widening the window as far as it may, and takes them out
// again, giving the window back what it was widened by.

#include "features/conversation/conversation_page.h"
#include "features/desktop/app_tray.h"
#include "features/window/desktop_columns.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/desktop_pages.h"
#include "features/window/desktop_window.h"
#include "features/panels/compose_target.h"
#include "features/panels/tabbed_panel.h"
#include "features/panels/tabbed_section.h"
#include "features/panels/tabbed_selector.h"
#include "widgets/chat_pane.h"

#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "features/desktop/home_fakes.h"
#include "support/settle.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::third_column_rig {

using namespace tolm::panels;
using test::HomeService;

// A window on a work area of 2000 × 1000.
std::shared_ptr<test::FrameWindow> workAreaWindow() {
    auto window = std::make_shared<test::FrameWindow>();
    window->area = QRectF(0, 0, 2000, 1000);
    return window;
}

using test::settle;

struct Rig {
    std::shared_ptr<HomeService> service = std::make_shared<HomeService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<test::FrameWindow> window = workAreaWindow();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         desktopWindowProvider.overrideWithValue(std::shared_ptr<DesktopWindow>(window)),
                         chatListFactoryProvider.overrideWithValue(plainChatListFactory()),
                         conversationScreenOverride()}};
    DesktopHome* home = nullptr;
    // At a scale other than 1 the home sits under the scaled theme, with the
    // setting that the emoji button reads for its window measures.
    explicit Rig(QRectF frame, double scale = 1) {
        window->frame = frame;
        service->folders->emit(ChatFolders{});  // no folders: no rail
        home = new DesktopHome(desktopHomeUsesOf(scope.container(), service));
        if (scale != 1) {
            scope.container().notifier(settingsProvider)->setInterfaceScale(int(std::lround(scale * 100)));
            auto* themed = new ThemeScope(scaledTheme(Theme::light(true), scale));
            auto* column = new QVBoxLayout(themed);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(home);
            scope.setChild(themed);
        } else {
            scope.setChild(home);
        }
        follow();
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        settle();
        openChat(home, scope.container(), QStringLiteral("!a:x"));
        settle();
    }
    // The home follows the window (one window pixel per app pixel).
    void follow() {
        scope.resize(int(window->frame.width()), int(window->frame.height()));
        settle();
    }
    ProviderContainer& container() { return scope.container(); }
    AppSettings settings() { return container().read(settingsProvider); }
    QAbstractButton* emojiButton() {
        return home->chatPane()->pages()->top()->findChild<QAbstractButton*>(QStringLiteral("message-emoji"));
    }
    TabbedPanel* popup() { return home->chatPane()->pages()->top()->findChild<TabbedPanel*>(); }
    // The pointer comes onto the emoji button and clicks it.
    void hoverAndClick() {
        QAbstractButton* button = emojiButton();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button, &enter);
        button->click();
        settle();
        follow();
    }
};

TEST(ThirdColumnTest, OpenedAndClosedAtTheWindowWidths) {
    struct Case {
        const char* name;
        QRectF frame;
        double wanted;          // the stored third-column width
        bool maximized;
        QRectF opened;          // the window with the third column
        double extendedBy;
        bool three;             // the home shows three columns
        double third;           // the third column's width then
        QRectF closed;          // the window after the column closed
    };
    const Case cases[] = {
        {"800 with room on the right", QRectF(100, 0, 800, 600), 0, false, QRectF(100, 0, 1092, 600), -1, true, 292,
         QRectF(100, 0, 800, 600)},
        {"800 at the right edge moves left", QRectF(1200, 0, 800, 600), 0, false, QRectF(908, 0, 1092, 600), -1, true,
         292, QRectF(908, 0, 800, 600)},
        {"800 wanting 320 near the edge: 292 added", QRectF(1100, 0, 800, 600), 320, false,
         QRectF(908, 0, 1092, 600), 292, true, 320, QRectF(908, 0, 800, 600)},
        {"1000 with room takes 320", QRectF(0, 0, 1000, 600), 320, false, QRectF(0, 0, 1320, 600), -1, true, 320,
         QRectF(0, 0, 1000, 600)},
        {"932 at the edge opens inside", QRectF(1068, 0, 932, 600), 320, false, QRectF(1068, 0, 932, 600), 0, true,
         292, QRectF(1068, 0, 932, 600)},
        {"maximised is never narrowed", QRectF(0, 0, 2000, 1000), 320, true, QRectF(0, 0, 2000, 1000), 0, true, 320,
         QRectF(0, 0, 2000, 1000)},
    };
    for (const Case& c : cases) {
        Rig rig(c.frame);
        rig.window->maximized = c.maximized;
        rig.container().notifier(settingsProvider)->setThirdColumn(false, c.wanted, -1.0, std::nullopt);
        ASSERT_TRUE(rig.emojiButton()) << c.name;
        const double ratio = rig.settings().desktopListRatio;

        rig.hoverAndClick();
        EXPECT_EQ(rig.window->frame, c.opened) << c.name;
        EXPECT_TRUE(rig.settings().tabbedSection) << c.name;
        EXPECT_EQ(rig.settings().thirdExtendedBy, c.extendedBy) << c.name;
        EXPECT_EQ(rig.home->currentLayout().columns == DesktopHomeColumns::three, c.three) << c.name;
        EXPECT_EQ(rig.home->currentLayout().third, c.third) << c.name;
        QWidget* column = rig.home->findChild<QWidget*>(QStringLiteral("third-column"));
        ASSERT_TRUE(column) << c.name;
        EXPECT_TRUE(column->isVisible()) << c.name;
        EXPECT_TRUE(column->findChild<TabbedSelector*>(QStringLiteral("tabbed-section"))) << c.name;
        EXPECT_FALSE(rig.popup()->shown()) << c.name << ": the pop-up goes at once";

        rig.hoverAndClick();
        EXPECT_EQ(rig.window->frame, c.closed) << c.name;
        EXPECT_FALSE(rig.settings().tabbedSection) << c.name;
        EXPECT_EQ(rig.home->currentLayout().columns, DesktopHomeColumns::two) << c.name;
        // The list keeps its share once the window is back to its width.
        if (c.closed.width() == c.frame.width()) {
            EXPECT_NEAR(rig.settings().desktopListRatio, ratio, 1e-9) << c.name;
        }
    }
}

// Under the interface scale the columns' rules run in app pixels: a window of
// 1200 window pixels at 150 % is 800 app pixels wide, too narrow for three
// columns, and the window grows by the column's app pixels times the scale.
TEST(ThirdColumnTest, TheWindowGrowsByTheColumnsAppPixelsAtTheScale) {
    struct Case {
        double scale;
        QRectF frame;
        double areaWidth;
        QRectF opened;
        double third;    // window pixels; 0: no third column
        QRectF closed;
    };
    const Case cases[] = {
        {1.0, QRectF(100, 0, 1200, 600), 2000, QRectF(100, 0, 1492, 600), 292, QRectF(100, 0, 1200, 600)},
        {1.25, QRectF(100, 0, 1200, 600), 2000, QRectF(100, 0, 1200 + 292 * 1.25, 600), 292 * 1.25,
         QRectF(100, 0, 1200, 600)},
        {1.5, QRectF(100, 0, 1200, 600), 2000, QRectF(100, 0, 1200 + 292 * 1.5, 600), 292 * 1.5,
         QRectF(100, 0, 1200, 600)},
        // At the work area's right edge: the window moves left to grow, as
        // 800 app pixels cannot hold three columns.
        {1.5, QRectF(800, 0, 1200, 600), 2000, QRectF(800 - 292 * 1.5, 0, 1200 + 292 * 1.5, 600), 292 * 1.5,
         QRectF(800 - 292 * 1.5, 0, 1200, 600)},
        // 50 window pixels of room are not the 132 app pixels that 800 lack:
        // no column, the pop-up answers instead.
        {1.5, QRectF(0, 0, 1200, 600), 1250, QRectF(0, 0, 1200, 600), 0, QRectF(0, 0, 1200, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Rig rig(c.frame, c.scale);
        rig.window->area = QRectF(0, 0, c.areaWidth, 1000);
        rig.container().notifier(settingsProvider)->setThirdColumn(false, 292.0, -1.0, std::nullopt);
        ASSERT_TRUE(rig.emojiButton());
        auto* scope = DesktopColumnScope::maybeOf(rig.home->chatPane());
        ASSERT_NE(scope, nullptr);
        EXPECT_NEAR(scope->width(), c.frame.width() / c.scale, 0.01) << "the scope speaks app pixels";
        const double ratio = rig.settings().desktopListRatio;

        rig.hoverAndClick();
        EXPECT_EQ(rig.window->frame, c.opened) << c.frame.left();
        if (c.third > 0) {
            EXPECT_TRUE(rig.settings().tabbedSection);
            EXPECT_EQ(rig.home->currentLayout().columns, DesktopHomeColumns::three);
            EXPECT_NEAR(rig.home->currentLayout().third, c.third, 0.01);
            QWidget* column = rig.home->findChild<QWidget*>(QStringLiteral("third-column"));
            ASSERT_TRUE(column);
            EXPECT_TRUE(column->isVisible());
            EXPECT_NEAR(column->width(), c.third, 1);
            rig.hoverAndClick();
            EXPECT_EQ(rig.window->frame, c.closed) << "closing gives the same window pixels back";
            EXPECT_NEAR(rig.settings().desktopListRatio, ratio, 1e-9) << "the list keeps its share";
        } else {
            EXPECT_FALSE(rig.settings().tabbedSection) << "no column the window cannot hold";
            EXPECT_NE(rig.home->currentLayout().columns, DesktopHomeColumns::three);
            EXPECT_FALSE(rig.popup()->controller().isOpen()) << "the click toggled the pop-up the hover showed";
        }
    }
}

TEST(ThirdColumnTest, WithoutRoomTheButtonTogglesThePopUp) {
    Rig rig(QRectF(0, 0, 800, 600));
    rig.window->area.reset();  // no work area known
    rig.emojiButton()->click();
    settle();
    EXPECT_TRUE(rig.popup()->shown()) << "a closed pop-up opens on a click";
    rig.emojiButton()->click();
    settle();
    EXPECT_FALSE(rig.settings().tabbedSection);
    EXPECT_EQ(rig.window->frame, QRectF(0, 0, 800, 600));
    EXPECT_FALSE(rig.popup()->controller().isOpen());
}

TEST(ThirdColumnTest, TheColumnShowsOnlyTheTargetsChat) {
    Rig rig(QRectF(0, 0, 1200, 700));
    auto targets = rig.container().notifier(composeTargetProvider);
    ASSERT_TRUE(targets->state()) << "the open chat published its target";
    EXPECT_EQ(targets->state()->roomId, QStringLiteral("!a:x"));
    rig.container().notifier(settingsProvider)->setThirdColumn(true, 320.0, 0.0, std::nullopt);
    settle();
    EXPECT_EQ(rig.home->currentLayout().columns, DesktopHomeColumns::three);
    // The chat closes: no target, no third column.
    rig.container().notifier(chatPaneProvider)->close();
    settle();
    EXPECT_FALSE(targets->state());
    EXPECT_EQ(rig.home->currentLayout().columns, DesktopHomeColumns::two);
}

} // namespace tolm::third_column_rig
