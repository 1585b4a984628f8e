/*
 * Checks how the theme reaches plain Qt widgets and how popups are placed. The AppLook tests go
 * from palettes through ThemeScope to AppStyle, asking the style for its metrics and rectangles
 * and, for check boxes, counting pixels in a grabbed picture. The PopupPlacement tests first check
 * the bare geometry and then real dialogs dressed with dressPopup. The applied look belongs to the
 * whole application, so the test that sets it ends by setting the light one.
 */
#include "widgets/panels.h"
#include "widgets/theme/app_style.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "widgets/theme/widgets_metrics.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tolm {
namespace {

TEST(AppLook, PlainControlsReadTheThemeColours) {
    for (const Theme* theme : {&Theme::light(true), &Theme::dark(true), &Theme::light(false), &Theme::dark(false)}) {
        const QPalette p = themePalette(*theme);
        EXPECT_EQ(p.color(QPalette::Window), theme->colors.background);
        EXPECT_EQ(p.color(QPalette::WindowText), theme->colors.text);
        EXPECT_EQ(p.color(QPalette::Text), theme->colors.text);
        EXPECT_EQ(p.color(QPalette::ButtonText), theme->colors.text);
        EXPECT_EQ(p.color(QPalette::PlaceholderText), theme->colors.hint);
        EXPECT_EQ(p.color(QPalette::Highlight), theme->colors.accent);
        const QPalette menu = menuPalette(*theme);
        EXPECT_EQ(menu.color(QPalette::Window), theme->colors.menuBackground);
        EXPECT_EQ(menu.color(QPalette::WindowText), theme->colors.menuText);
        // The row under the pointer stays readable: its text is the menu text.
        EXPECT_EQ(menu.color(QPalette::HighlightedText), theme->colors.menuText);
        // The row under the pointer must still stand out from the rest of the menu.
        EXPECT_NE(menu.color(QPalette::Highlight), theme->colors.menuBackground);
    }
}

TEST(AppLook, NightTextIsLightAndDayTextDark) {
    // Lightness runs from 0 to 255, so the two bounds leave a wide gap between night and day text.
    EXPECT_GT(themePalette(Theme::dark(true)).color(QPalette::WindowText).lightness(), 200);
    EXPECT_LT(themePalette(Theme::light(true)).color(QPalette::WindowText).lightness(), 100);
}

TEST(AppLook, ScopePassesItsColoursToPlainLabels) {
    ThemeScope scope(Theme::dark(true));
    auto* label = new QLabel(QStringLiteral("Log out"), &scope);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Theme::dark(true).colors.text);
    // The label already exists when the theme changes, so the new colours must reach children that
    // have taken the old ones.
    scope.setTheme(Theme::light(true));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Theme::light(true).colors.text);
}

TEST(AppLook, AppliedLookStylesMenusOfTheThemeInForce) {
    // What the system gave, whether or not an earlier look is in force.
    const QPalette before = systemPalette();
    applyAppLook(Theme::dark(true));
    ASSERT_NE(qobject_cast<AppStyle*>(QApplication::style()), nullptr);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::dark(true).colors.background);
    // The system's palette is kept apart for telling whether it runs dark.
    EXPECT_EQ(systemPalette().color(QPalette::Window), before.color(QPalette::Window));

    // The scope is light while the application is dark, so a menu that read the application's look
    // instead of its parent's scope would fail the colour checks below.
    ThemeScope scope(Theme::light(true));
    QMenu menu(&scope);
    menu.addAction(QStringLiteral("Pin"));
    // Has the style prepare the menu now, as it is never shown in this test.
    menu.ensurePolished();
    EXPECT_EQ(menu.palette().color(QPalette::Window), Theme::light(true).colors.menuBackground);
    EXPECT_EQ(menu.palette().color(QPalette::WindowText), Theme::light(true).colors.menuText);
    // Cut to its rounded shape rather than see-through, so it reads without a compositing manager.
    QStyleOption option;
    // The rectangle is set by hand after initFrom, since the unshown menu has no useful size; the
    // mask is worked out for 200 by 100.
    option.initFrom(&menu);
    option.rect = QRect(0, 0, 200, 100);
    QStyleHintReturnMask mask;
    EXPECT_TRUE(QApplication::style()->styleHint(QStyle::SH_Menu_Mask, &option, &menu, &mask));
    EXPECT_FALSE(mask.region.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.region.contains(QPoint(100, 50)));
    // The middle of the top edge belongs to the shape, so only the corners are cut and not a whole
    // border.
    EXPECT_TRUE(mask.region.contains(QPoint(100, 0)));
    EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, &menu), 4);
    // The style and palette outlive this test, so it leaves the light look in force rather than
    // the dark one.
    applyAppLook(Theme::light(true));
}

TEST(AppLook, ScrollBarsAreSlimThumbsWithoutArrows) {
    // Made before the bar and so destroyed after it: setStyle does not take ownership.
    AppStyle style;
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.resize(10, 400);
    // The option is filled by hand, so the geometry can be asked for at any range and position
    // without moving or painting the bar.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 300;
    option.pageStep = 100;
    option.rect = QRect(0, 0, 10, 400);
    auto rect = [&](QStyle::SubControl sub) { return style.subControlRect(QStyle::CC_ScrollBar, &option, sub, &bar); };
    EXPECT_TRUE(rect(QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(rect(QStyle::SC_ScrollBarSubLine).isEmpty());
    // The whole is the range plus one page, 300 + 100 = 400, of which a page of 100 is a quarter;
    // on a track of 400 pixels the thumb is 100 long. With no arrows the track takes the full
    // height.
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider), QRect(0, 0, 10, 100)) << "a quarter of the whole is in view";
    // At the end of the range the thumb's top is 400 - 100 = 300, so it touches the bottom and the
    // page area above it fills the rest.
    option.sliderPosition = 300;
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider), QRect(0, 300, 10, 100));
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSubPage), QRect(0, 0, 10, 300));
    // Hit testing must agree with the rectangles: 350 lies within the thumb's 300 to 399, and 10
    // in the page area above.
    EXPECT_EQ(style.hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(5, 350), &bar), QStyle::SC_ScrollBarSlider);
    EXPECT_EQ(style.hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(5, 10), &bar), QStyle::SC_ScrollBarSubPage);
    // A long list keeps a thumb that can be caught.
    option.maximum = 1000000;
    // In proportion the thumb would be 400 * 100 / 1000100 pixels, far less than one, so the least
    // length decides.
    option.sliderPosition = 0;
    EXPECT_GE(rect(QStyle::SC_ScrollBarSlider).height(), kWidgetsMetrics.scrollThumbLeast);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ScrollBarExtent), kWidgetsMetrics.scrollBarExtent);
}

// The widest run of pixels of colour along the row at y.
int runOf(const QImage& image, int y, const QColor& colour) {
    // A pixel of another colour sets the run back to zero, so scattered matches do not add up. The
    // match is exact: a blended edge pixel ends the run too.
    int best = 0, run = 0;
    for (int x = 0; x < image.width(); ++x) {
        run = image.pixelColor(x, y) == colour ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// Check boxes take the interface scale: the square and its gap to the label
// grow with it, the square is drawn at that size in the theme's accent, and
// a change of scale is followed at once.
TEST(AppLook, CheckBoxesAreDrawnAtTheInterfaceScale) {
    AppStyle style;
    // The unscaled sizes come from a Fusion style of its own rather than from fixed numbers, so
    // the expectations follow whatever Fusion gives on this machine.
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    const int square = plain->pixelMetric(QStyle::PM_IndicatorWidth);
    const int gap = plain->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    ThemeScope scope(Theme::light(true));
    // Lets show() lay out and polish the widgets without a window appearing.
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    auto* check = new QCheckBox(QStringLiteral("Group items"), &scope);
    check->setStyle(&style);
    // Partly on: the dash keeps clear of the row measured.
    check->setTristate(true);
    check->setCheckState(Qt::PartiallyChecked);
    scope.resize(300, 100);
    scope.show();
    int previousWidth = 0;
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        // The same check box is kept through all three scales, so a size remembered from an
        // earlier scale would show up here.
        scope.setTheme(scaledTheme(Theme::light(true), k));
        // Rounded to the nearest pixel: a square of 14 at 1.25 would be 17.5 and so 18.
        const int side = int(std::lround(square * k));
        EXPECT_EQ(style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check), side);
        EXPECT_EQ(style.pixelMetric(QStyle::PM_IndicatorHeight, nullptr, check), side);
        EXPECT_EQ(style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check), int(std::lround(gap * k)));
        EXPECT_GE(check->sizeHint().height(), side);
        // Starts from 0, so the first scale only needs some width; each later one must be wider
        // than the one before.
        EXPECT_GT(check->sizeHint().width(), previousWidth) << "the square and gap widen the box";
        previousWidth = check->sizeHint().width();
        // Nothing lays the check box out again here, so it is given its new size before its
        // indicator is measured and grabbed.
        check->resize(check->sizeHint());
        QStyleOptionButton option;
        option.initFrom(check);
        const QRect box = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        EXPECT_EQ(box.width(), side);
        const QImage on = check->grab().toImage();
        // A quarter of the way down is inside the square but above the dash, which would otherwise
        // break the run of accent.
        const int filled = runOf(on, box.top() + side / 4, scope.theme().colors.accent);
        // One pixel is allowed for a blended edge; the upper bound shows that the fill does not
        // spill past the square.
        EXPECT_GE(filled, side - 1) << "the square is filled in the accent across its width";
        EXPECT_LE(filled, side);
    }
    // Measured again after the loop, whose last scale of 1.5 is still in force.
    const QRect box = [&] {
        QStyleOptionButton option;
        option.initFrom(check);
        return style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    }();
    check->setCheckState(Qt::Checked);
    const QImage on = check->grab().toImage();
    int marks = 0;
    // The mark's exact shape is left open: each pixel of its colour inside the square adds one,
    // and a single one is enough.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) marks += on.pixelColor(x, y) == scope.theme().colors.onAccent;
    EXPECT_GT(marks, 0) << "a check mark on the accent";
    check->setCheckState(Qt::Unchecked);
    const QImage off = check->grab().toImage();
    // The row runs on through the label, so not one pixel of accent may lie on it, in the square
    // or beside it.
    EXPECT_EQ(runOf(off, box.center().y(), scope.theme().colors.accent), 0) << "an empty square while off";
}

TEST(PopupPlacement, DialogsCentreAndSheetsSitOnTheBottomEdge) {
    struct Case {
        PopupPlace place;
        QRect host;
        QSize hint;
        QRect expected;
    };
    // Host and expected rectangles share one coordinate system, so the host's corner counts. In
    // the first case x is 100 + (1200 - 300) / 2 = 550 and y is 50 + (800 - 200) / 2 = 350. A
    // sheet ignores the width asked for: a hint of 300 gives 640, at x = 100 + (1200 - 640) / 2 =
    // 380 and y = 50 + 800 - 200 = 650. A hint taller than the host is cut to the host's height in
    // both places.
    const Case cases[] = {
        {PopupPlace::centred, {100, 50, 1200, 800}, {300, 200}, {550, 350, 300, 200}},
        {PopupPlace::centred, {0, 0, 390, 844}, {500, 200}, {0, 322, 390, 200}},   // never wider than the window
        {PopupPlace::centred, {0, 0, 400, 300}, {200, 900}, {100, 0, 200, 300}},   // nor taller
        {PopupPlace::bottom, {100, 50, 1200, 800}, {300, 200}, {380, 650, 640, 200}},  // at most 640 wide
        {PopupPlace::bottom, {0, 0, 390, 844}, {300, 400}, {0, 444, 390, 400}},       // the phone's full width
        {PopupPlace::bottom, {0, 0, 390, 600}, {300, 900}, {0, 0, 390, 600}},
    };
    for (const Case& c : cases) EXPECT_EQ(popupGeometry(c.host, c.hint, c.place), c.expected);
}

TEST(PopupPlacement, ADressedDialogOpensOverItsWindowAndIsCutToItsShape) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.setGeometry(200, 100, 1000, 700);
    // The dialog's parent is a pane along the right side, centred well away from the window's
    // middle, so centring on the parent instead of its window would be caught.
    auto* pane = new QWidget(&window);
    pane->setGeometry(600, 0, 400, 700);
    window.show();
    QDialog dialog(pane);
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    // Called before the dialog has a layout or content, so its place has to follow from the size
    // it has when shown.
    dressPopup(&dialog, PopupPlace::centred, 20);
    auto* column = new QVBoxLayout(&dialog);
    auto* body = new QWidget;
    body->setFixedSize(300, 160);
    column->addWidget(body);
    dialog.show();
    EXPECT_EQ(dialog.geometry().center(), window.geometry().center());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    // The barrier is found by its object name and covers the whole window, not just the pane that
    // opened the dialog.
    auto* barrier = window.findChild<QWidget*>(QStringLiteral("popup-barrier"));
    ASSERT_NE(barrier, nullptr);
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_EQ(barrier->geometry(), window.rect());
    // The cut corners are looked for only where the dialog has no translucent background.
    if (!dialog.testAttribute(Qt::WA_TranslucentBackground)) {
        EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(dialog.mask().contains(dialog.rect().center()));
    }
    dialog.hide();
    // The event loop gets a turn before the search, so the barrier may go then rather than within
    // hide().
    QCoreApplication::processEvents();
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("popup-barrier")), nullptr) << "the veil goes with the dialog";
}

// A box of a fixed size larger than its content asks for (the forward box's
// fixed height) is centred at that size, inside its window.
TEST(PopupPlacement, AFixedSizeLargerThanTheHintIsCentredAtThatSize) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.setGeometry(200, 100, 1000, 700);
    window.show();
    QDialog dialog(&window);
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dressPopup(&dialog, PopupPlace::centred, 20);
    auto* column = new QVBoxLayout(&dialog);
    auto* body = new QWidget;
    body->setMinimumSize(300, 100);
    column->addWidget(body);
    // The content asks for little more than 100, yet the dialog is 640 high. Placed by a height of
    // 100 its top would be at 100 + (700 - 100) / 2 = 400 and its bottom at 1040, past the
    // window's end at 800; placed by its real height it starts near 130 and fits.
    dialog.setFixedHeight(640);
    dialog.show();
    EXPECT_EQ(dialog.height(), 640);
    EXPECT_EQ(dialog.geometry().center().y(), window.geometry().center().y());
    EXPECT_TRUE(window.geometry().contains(dialog.geometry()));
}

} // namespace
} // namespace tolm
