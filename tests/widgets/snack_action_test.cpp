// A snack with an action: it waits for the user, its button runs the action
// once and ends it, a click beside the button puts it away, and the plain
// snacks after it go by themselves again.

#include "widgets/snack_bar.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// A window with its snack host and a counter of action runs. The window counts as shown to Qt
// without appearing on the screen, so visibility checks work. The English locale keeps texts
// independent of the machine.
struct SnackActionWindow {
    QWidget window;
    SnackHost* host = nullptr;
    int runs = 0;
    SnackActionWindow() {
        window.setLocale(QLocale(QLocale::English));
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(400, 600);
        window.show();
        host = SnackHost::of(&window);
    }
    SnackAction action() {
        // The callback holds a pointer to this object, so it may run only while the object lives.
        return SnackAction{QStringLiteral("View in chat"), [this] { ++runs; }};
    }
    QPushButton* button() const { return host->findChild<QPushButton*>(QStringLiteral("snack-action")); }
    // Takes the first timer found under the host and reads it without a null check, so the host
    // must own one by now.
    bool timing() const { return host->findChild<QTimer*>()->isActive(); }
};

TEST(SnackActionTest, WaitsForThePressThenRunsOnceAndTheNextSnackGoesByItself) {
    SnackActionWindow w;
    w.host->replace(QStringLiteral("Message sent."), QStringLiteral("story-sent"), w.action());
    // A plain show queues behind the waiting snack, while replace takes its place at once. The key
    // therefore still belongs to the first snack.
    w.host->show(QStringLiteral("later"));
    EXPECT_EQ(w.host->currentKey(), QStringLiteral("story-sent"));
    EXPECT_EQ(w.host->currentAction(), QStringLiteral("View in chat"));
    ASSERT_TRUE(w.button()->isVisibleTo(&w.window));
    EXPECT_EQ(w.button()->text(), QStringLiteral("View in chat"));
    EXPECT_FALSE(w.timing());  // stays until the user acts
    // The host must accept the mouse while an action is offered. For a plain snack the flag is set
    // again, so clicks go through to what lies below.
    EXPECT_FALSE(w.host->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(w.host->rect().contains(w.button()->geometry()));

    // One press does three things: it runs the callback, ends the waiting snack and brings up the
    // queued one with its timer running.
    QTest::mouseClick(w.button(), Qt::LeftButton);
    EXPECT_EQ(w.runs, 1);
    EXPECT_EQ(w.host->current(), QStringLiteral("later"));
    EXPECT_EQ(w.host->currentAction(), QString());
    // The button is hidden rather than deleted, as it is still found here after its snack has
    // ended.
    EXPECT_FALSE(w.button()->isVisibleTo(&w.window));
    EXPECT_TRUE(w.timing());
    EXPECT_TRUE(w.host->testAttribute(Qt::WA_TransparentForMouseEvents));
    w.host->press();  // nothing to press on a plain snack
    EXPECT_EQ(w.runs, 1);
}

TEST(SnackActionTest, AClickBesideTheActionPutsItAwayWithoutRunningIt) {
    SnackActionWindow w;
    w.host->replace(QStringLiteral("Message sent."), QStringLiteral("story-sent"), w.action());
    // The event is sent to the host itself, at a point 10 pixels from its left edge, so the button
    // never receives it.
    QTest::mouseClick(w.host, Qt::LeftButton, {}, QPoint(10, w.host->height() / 2));
    EXPECT_EQ(w.runs, 0);
    // Nothing was queued, so the host has no current snack and hides.
    EXPECT_EQ(w.host->current(), std::nullopt);
    EXPECT_FALSE(w.host->isVisible());
}

TEST(SnackActionTest, AnotherSnackReplacesAWaitingOneAndAnActionWithoutADeedIsLeftOut) {
    SnackActionWindow w;
    w.host->replace(QStringLiteral("Message sent."), QStringLiteral("story-sent"), w.action());
    // The key is the same as before, yet the new text wins. With an empty callback the label is
    // dropped too, and the snack is timed like a plain one.
    w.host->replace(QStringLiteral("Reaction sent."), QStringLiteral("story-sent"), SnackAction{QStringLiteral("View in chat"), {}});
    EXPECT_EQ(w.host->current(), QStringLiteral("Reaction sent."));
    EXPECT_EQ(w.host->currentAction(), QString());
    EXPECT_TRUE(w.timing());
    EXPECT_EQ(w.runs, 0);
}

} // namespace
