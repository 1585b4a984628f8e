// The desktop box: a fixed-size rounded page over a dimmed window that a
// click outside closes, with pages of its own.
#include "widgets/desktop_box.h"

#include "widgets/provider_scope.h"
#include "widgets/theme/desktop_metrics.h"
#include "widgets/theme/theme.h"

#include "support/settle.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPointer>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace tolm::desktop_box_cases {
namespace {

using test::settle;

// A page painted in one colour, so a picture shows where it reaches.
class SolidPage final : public QWidget {
public:
    explicit SolidPage(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("solid-page")); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// Gives the dimming a known colour to blend with, so the expected grey can be worked out.
class WhiteWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// The opening widget sits inside the window and not at its top, so the tests also show that the
// box covers everything from a nested starting point.
struct Rig {
    ProviderScope scope{{}};
    WhiteWindow* window = new WhiteWindow;
    QWidget* from = new QWidget(window);
    explicit Rig(QSize size = QSize(1200, 700)) {
        scope.setChild(window);
        scope.resize(size);
        scope.show();
        // Lets layout and show events finish before a test measures geometry or sends input.
        settle();
    }
    DesktopBox* show() {
        return showDesktopBox(from, [](QWidget* parent) -> QWidget* { return new SolidPage(parent); });
    }
};

// The metrics are cut to whole pixels here, as widget sizes are integers.
QSize boxSize() { return QSize(int(kDesktopMetrics.box.width), int(kDesktopMetrics.box.height)); }

TEST(DesktopBox, HasItsFixedSizeCentredOverTheWholeWindowWhateverTheWindowSize) {
    for (const QSize window : {QSize(1200, 700), QSize(900, 600), QSize(380, 480)}) {
        SCOPED_TRACE(window.width());
        Rig rig(window);
        DesktopBox* box = rig.show();
        ASSERT_NE(box, nullptr);
        settle();
        EXPECT_EQ(box->objectName(), QStringLiteral("desktop-box-barrier"));
        // The barrier is measured against the scope, although it was opened from a small child
        // widget: it has to climb to the whole window.
        EXPECT_EQ(box->geometry(), rig.scope.rect()) << "the barrier covers the window";
        EXPECT_EQ(box->frame()->objectName(), QStringLiteral("desktop-box"));
        EXPECT_EQ(box->frame()->size(), boxSize());
        EXPECT_EQ(box->frame()->geometry().center(), box->rect().center());
        ASSERT_NE(box->page(), nullptr);
        EXPECT_EQ(box->page()->objectName(), QStringLiteral("solid-page"));
        EXPECT_EQ(box->page()->size(), boxSize()) << "the page fills the box";
        EXPECT_EQ(DesktopBox::openOver(rig.scope.window()), box);
    }
}

TEST(DesktopBox, DimsTheWindowWithHalfBlackAndRoundsItsCornersSmoothly) {
    Rig rig;
    DesktopBox* box = rig.show();
    ASSERT_NE(box, nullptr);
    settle();
    const QImage picture = rig.scope.grab().toImage();
    const QRect frame = box->frame()->geometry();
    // Black at 0x7F over white.
    const QColor dim = picture.pixelColor(10, 10);
    EXPECT_NEAR(dim.red(), 128, 2);
    EXPECT_NEAR(dim.green(), 128, 2);
    EXPECT_NEAR(dim.blue(), 128, 2);
    EXPECT_EQ(picture.pixelColor(frame.center()), QColor(Qt::red)) << "the page inside";
    // The corner itself shows the barrier; a point on the curve is a blend.
    EXPECT_EQ(picture.pixelColor(frame.topLeft()), dim) << "the corner is cut off";
    EXPECT_EQ(picture.pixelColor(frame.bottomRight()), dim);
    const int r = int(kDesktopMetrics.box.radius);
    const QColor edge = picture.pixelColor(frame.topLeft() + QPoint(1, r / 3));
    // The page is pure red and the barrier mid grey, so a blend of the two has more red than 128
    // and less green. A hard edge showing only the barrier would fail both checks.
    EXPECT_GT(edge.red(), dim.red());
    EXPECT_LT(edge.green(), dim.green()) << "smooth, not a hard step";
    // One radius in from both sides lies past the curve, so the page's colour must be pure again.
    EXPECT_EQ(picture.pixelColor(frame.topLeft() + QPoint(r, r)), QColor(Qt::red));
}

TEST(DesktopBox, AClickOnTheBarrierOrEscapeClosesItAClickInsideDoesNot) {
    Rig rig;
    // QPointer turns null when the box is destroyed, which is how these tests see that it closed.
    // A raw pointer would be left dangling.
    QPointer<DesktopBox> box = rig.show();
    ASSERT_TRUE(box);
    // Sent to the barrier itself at a point within the frame, so the barrier has to judge by
    // position and not rely on the page to catch the click.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->frame()->geometry().center());
    settle();
    EXPECT_TRUE(box) << "a click inside the box";
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_TRUE(box.isNull()) << "a click on the barrier";
    EXPECT_EQ(DesktopBox::openOver(rig.scope.window()), nullptr);

    box = rig.show();
    ASSERT_TRUE(box);
    // The key goes to the page, not to the barrier, so Escape has to work from wherever the focus
    // is inside the box.
    QTest::keyClick(box->page(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(box.isNull()) << "Escape";
}

// Modal for the keyboard too: Tab goes round the box's fields and never
// reaches the window's field behind it.
TEST(DesktopBox, TabGoesRoundTheBoxsFieldsOnly) {
    Rig rig;
    // Gives Tab a wrong place to go. Without a focusable field behind the box, the test would pass
    // even if the focus could leave.
    auto* behind = new QLineEdit(rig.window);
    behind->setObjectName(QStringLiteral("behind"));
    behind->show();
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    // The builder runs before showDesktopBox returns, so both field pointers are set by the time
    // the lines below use them.
    DesktopBox* box = showDesktopBox(rig.from, [&](QWidget* parent) -> QWidget* {
        auto* page = new QWidget(parent);
        auto* column = new QVBoxLayout(page);
        first = new QLineEdit(page);
        second = new QLineEdit(page);
        column->addWidget(first);
        column->addWidget(second);
        return page;
    });
    ASSERT_NE(box, nullptr);
    // Keyboard focus needs an active window. Without it focusWidget() could be null, and the key
    // clicks below would have no target.
    rig.scope.activateWindow();
    settle();
    first->setFocus();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(QApplication::focusWidget() == first || QApplication::focusWidget() == second)
            << "Tab " << i << " left the box";
    }
    // Four Tabs over two fields go second, first, second, first, so the focus ends where it began.
    EXPECT_EQ(QApplication::focusWidget(), first) << "round the two fields";
    // Going backwards from the first field has to wrap as well, to the second and not out to the
    // field behind.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST(DesktopBox, StepsStayInsideAndLeavingTheLastPageClosesIt) {
    Rig rig;
    QPointer<DesktopBox> box = rig.show();
    ASSERT_TRUE(box);
    QWidget* first = box->page();
    // A section opened from inside stays in the box, not in a pane or window.
    ProviderScope other{{}};
    openSection(first, other.container(), [](QWidget* parent) -> QWidget* { return new QWidget(parent); });
    // Three pages though only two were opened: the box's stack keeps one beneath the first step. A
    // stack never pops its bottom page, so this is what allows the first step itself to be left.
    ASSERT_EQ(box->pages()->count(), 3);
    EXPECT_TRUE(PageStack::popPageOf(box->page()));
    settle();
    ASSERT_TRUE(box) << "back to the first step";
    EXPECT_EQ(box->page(), first);
    // Uncovers only the bottom page, which has nothing to show, and the box takes that as its end.
    EXPECT_TRUE(PageStack::popPageOf(first));
    settle();
    EXPECT_TRUE(box.isNull()) << "back from the first step ends the box";

    // A close to the first page ends it too.
    box = rig.show();
    ASSERT_TRUE(box);
    // Drops the first step in one go without popping it by name, and the box has to notice this
    // route too.
    box->pages()->popToFirst();
    settle();
    EXPECT_TRUE(box.isNull());
}

TEST(DesktopBox, AChatOpenedFromInsideClosesItAndOpensInThePane) {
    ProviderScope scope{{}};
    auto* column = new ChatPaneColumn(chatPaneColumnUsesOf(scope.container()));
    scope.setChild(column);
    scope.resize(1200, 700);
    scope.show();
    // With an active pane the chat goes to the pane's state, which is checked below, even though
    // the opening widget lives in the box.
    scope.container().notifier(chatPaneActiveProvider)->set(true, column);
    QPointer<DesktopBox> box =
        showDesktopBox(column, [](QWidget* parent) -> QWidget* { return new SolidPage(parent); });
    ASSERT_TRUE(box);
    openChat(box->page(), scope.container(), QStringLiteral("!a:x"), QStringLiteral("Ann"));
    settle();
    EXPECT_TRUE(box.isNull());
    ASSERT_TRUE(scope.container().read(chatPaneProvider));
    EXPECT_EQ(scope.container().read(chatPaneProvider)->roomId, QStringLiteral("!a:x"));
}

TEST(DesktopBox, WithoutAPaneAChatFromInsideGoesOverTheOpenersPageNotIntoTheBox) {
    ProviderScope scope{{}};
    auto* stack = new PageStack;
    scope.setChild(stack);
    scope.resize(1200, 700);
    scope.show();
    auto* from = new QWidget;
    stack->push(from, QStringLiteral("home"));
    QPointer<DesktopBox> box = showDesktopBox(from, [](QWidget* parent) -> QWidget* { return new SolidPage(parent); });
    ASSERT_TRUE(box);
    // The nearest stack around this page is the box's own. The chat must skip it and land on the
    // stack of the widget the box was opened from, or it would vanish with the box.
    openChat(box->page(), scope.container(), QStringLiteral("!a:x"), QStringLiteral("Ann"));
    settle();
    EXPECT_TRUE(box.isNull());
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->nameAt(1), QStringLiteral("chat"));
    EXPECT_EQ(stack->argumentAt(1), QStringLiteral("!a:x"));
}

TEST(DesktopBox, ASectionOpensInABoxAndNothingStaysWhenNothingOpens) {
    // Declared before the scope because the opener inside the scope keeps a reference to it.
    std::vector<QWidget*> froms;
    // Built from a Ref and not given as a value, because the opener needs the container, which
    // does not exist until the scope is made. It keeps a reference, so it must not be called after
    // the scope is gone.
    ProviderScope scope{{sectionOpenersProvider.overrideWith([&froms](Ref& ref) {
        ProviderContainer& c = ref.container();
        return SectionOpeners{{SectionKind::contacts, [&froms, &c](QWidget* from, const Section&) {
                                   froms.push_back(from);
                                   // Passes on the widget it was given, which lies inside the new
                                   // box, so the page lands on the box's stack and not in the
                                   // active pane.
                                   openSection(from, c, [](QWidget* parent) -> QWidget* {
                                       auto* page = new SolidPage(parent);
                                       page->setObjectName(QStringLiteral("contacts-page"));
                                       return page;
                                   });
                               }}};
    })}};
    auto* column = new ChatPaneColumn(chatPaneColumnUsesOf(scope.container()));
    scope.setChild(column);
    scope.resize(1200, 700);
    scope.show();
    scope.container().notifier(chatPaneActiveProvider)->set(true, column);

    // If the container offers no box opener this yields false, and the expectation fails instead
    // of the test passing by another route.
    EXPECT_TRUE(paneOpenersOf(scope.container()).box ? openSectionInBox(column, scope.container(),
                                                                         Section{SectionKind::contacts})
                                                     : false);
    settle();
    DesktopBox* box = DesktopBox::openOver(scope.window());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->page(), nullptr);
    EXPECT_EQ(box->page()->objectName(), QStringLiteral("contacts-page"));
    // Only the placeholder is in the pane, although it is marked active.
    EXPECT_EQ(column->pages()->count(), 1) << "not in the pane";
    // Has to come before the box is rejected, since the recorded widget lives inside it.
    EXPECT_EQ(DesktopBox::of(froms.at(0)), box);
    box->reject();
    settle();

    // The box has to exist before an opener can be given a place inside it. When nothing is bound,
    // it must be taken down again and false returned, or an empty box would go on blocking the
    // window.
    EXPECT_FALSE(openSectionInBox(column, scope.container(), Section{SectionKind::newGroup})) << "nothing bound";
    settle();
    EXPECT_EQ(DesktopBox::openOver(scope.window()), nullptr) << "no empty box stays";
}

} // namespace
} // namespace tolm::desktop_box_cases
