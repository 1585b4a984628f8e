#include "platform/first_frame.h"

#include "support/idle_loop.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tolm;

TEST(FirstFrameTest, FiresOnceAfterTheShownWindowPaints) {
    QWidget window;
    window.resize(200, 200);
    int frames = 0;
    whenFirstFrameDrawn(&window, [&] { ++frames; });

    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 0);  // hidden windows draw nothing

    window.show();
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_GT(frames, 0);
    window.update();
    window.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1);
}

TEST(FirstFrameTest, AWindowCoveredByItsContentCountsToo) {
    QWidget window;
    window.resize(200, 200);
    auto* content = new QWidget(&window);
    content->setAttribute(Qt::WA_OpaquePaintEvent);
    content->setGeometry(0, 0, 200, 200);
    QWidget other;
    other.resize(100, 100);
    int frames = 0;
    whenFirstFrameDrawn(&window, [&] { ++frames; });

    other.show();
    EXPECT_TRUE(test::runUntilIdle());
    ASSERT_NE(other.windowHandle(), nullptr);
    EXPECT_TRUE(other.windowHandle()->isExposed());
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 0);  // another window's paint is not ours

    window.show();
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_GT(frames, 0);
}

TEST(FirstFrameTest, NothingHappensWhenTheWindowGoesFirst) {
    int frames = 0;
    {
        QWidget window;
        whenFirstFrameDrawn(&window, [&] { ++frames; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 0);
    whenFirstFrameDrawn(nullptr, [&] { ++frames; });
}
