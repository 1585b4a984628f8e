// A widget faded as its picture: the picture stands in the widget's place,
// takes no input and goes, with the widget back, at full opacity; a widget
// that goes meanwhile takes its picture along.

#include "widgets/widget_fade.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolm;

namespace {

struct PictureFadeWindow {
    QWidget window;
    QLineEdit* field = new QLineEdit(QStringLiteral("words"), &window);
    PictureFadeWindow() {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(300, 200);
        field->setGeometry(20, 150, 200, 30);
        window.show();
    }
};

TEST(PictureFadeTest, ThePictureStandsInUntilFullOpacity) {
    PictureFadeWindow w;
    PictureFade fade(w.field);
    fade.set(1);
    EXPECT_EQ(fade.picture(), nullptr) << "nothing at rest";
    fade.set(0.5);
    ASSERT_NE(fade.picture(), nullptr);
    EXPECT_FALSE(w.field->isVisible());
    EXPECT_TRUE(fade.picture()->isVisible());
    EXPECT_EQ(fade.picture()->geometry(), w.field->geometry());
    EXPECT_TRUE(fade.picture()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QWidget* picture = fade.picture();
    fade.set(0.2);
    EXPECT_EQ(fade.picture(), picture) << "one picture for the whole fade";
    fade.set(0);
    EXPECT_FALSE(fade.picture()->isVisible());
    EXPECT_FALSE(w.field->isVisible());
    fade.set(1);
    EXPECT_EQ(fade.picture(), nullptr);
    EXPECT_TRUE(w.field->isVisible());
}

TEST(PictureFadeTest, AWidgetThatGoesTakesItsPictureAlong) {
    PictureFadeWindow w;
    PictureFade fade(w.field);
    fade.set(0.5);
    ASSERT_NE(fade.picture(), nullptr);
    delete w.field;
    fade.set(0.4);
    EXPECT_EQ(fade.picture(), nullptr);
    EXPECT_TRUE(w.window.findChildren<QWidget*>(QStringLiteral("picture-fade")).isEmpty());
}

} // namespace
