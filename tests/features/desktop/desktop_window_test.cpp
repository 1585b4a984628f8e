/*
 * Runs the desktop window against fakes that record calls and can be told to fail, and once
 * against real Qt objects. The fixture owns a fake window manager, displays, channel and clock;
 * platform() bundles them, and start() runs the factory's task to its end with that bundle. A test
 * then runs the window's tasks and reads the recorded calls, whose order often matters. Events
 * travel the other way: emitEvent() on the fake manager reaches the window, which turns them into
 * its own streams.
 */
#include "features/window/desktop_window.h"

#include "base/pause.h"
#include "platform/qt_window_manager.h"
#include "platform/window_channel.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/run_task.h"
#include "widgets/theme/desktop_metrics.h"

using namespace tolm;
using namespace std::chrono_literals;

namespace {

// Records every call; the window is "visible" between show and hide.
class FakeWindowManager final : public WindowManager {
public:
    // Calls as text in the order they came, so a test can check the sequence as well as the
    // effect. start() adds its own entries, which is why later checks cut the list with mid() or
    // clear it.
    QStringList calls;
    bool visible = false, maximized = false, preventClose = false, destroyed = false, boundsFail = false;
    QRectF frame{0, 0, 640, 480};
    QSizeF minimum;
    QString badge;

    void ensureInitialized() override { calls << "init"; }
    void setPreventClose(bool on) override { preventClose = on; calls << QStringLiteral("preventClose %1").arg(on); }
    bool isPreventClose() const override { return preventClose; }
    void show() override { visible = true; calls << "show"; }
    void hide() override { visible = false; calls << "hide"; }
    void minimize() override { calls << "minimize"; }
    void maximize() override { maximized = true; calls << "maximize"; }
    bool isVisible() const override { return visible; }
    bool isMaximized() const override { return maximized; }
    QRectF bounds() const override {
        if (boundsFail) throw std::runtime_error("no frame");
        return frame;
    }
    void setBounds(const QRectF& r) override { frame = r; calls << "setBounds"; }
    void setSize(const QSizeF& s) override { frame.setSize(s); calls << "setSize"; }
    void center() override { calls << "center"; }
    void setMinimumSize(const QSizeF& s) override { minimum = s; calls << "minimumSize"; }
    void setTitle(const QString& t) override { calls << "title " + t; }
    void setBrightness(WindowBrightness b) override { calls << (b == WindowBrightness::dark ? "dark" : "light"); }
    void setBadgeLabel(const QString& l) override { badge = l; calls << "badge " + l; }
    void destroy() override { destroyed = true; calls << "destroy"; }
    void emitEvent(WindowEvent e) { events_.emit(e); }
};

class FakeDisplays final : public Displays {
public:
    std::vector<DisplayInfo> displays;
    bool fail = false;
    std::vector<DisplayInfo> list() const override {
        if (fail) throw std::runtime_error("no displays");
        return displays;
    }
};

// A window channel whose answer per method the test sets.
class FakeChannel final : public MethodChannel {
public:
    struct Call {
        QString method;
        QVariant arguments;
    };
    std::vector<Call> calls;
    std::map<QString, ChannelReply> replies;
    QStringList throwing;

    QString name() const override { return "com.vantor.chat/window"; }
    ChannelReply invoke(const QString& method, const QVariant& arguments) override {
        // Recorded before anything can fail, so a call that throws or finds no handler is in the
        // list too.
        calls.push_back({method, arguments});
        if (throwing.contains(method)) throw std::runtime_error("platform error");
        auto it = replies.find(method);
        // A method without a prepared reply answers as if the host had no handler for it, which is
        // the state of a fresh channel.
        return it == replies.end() ? ChannelReply::notImplemented() : it->second;
    }
};

DisplayInfo display(QRectF frame) { return DisplayInfo{frame, frame.topLeft(), frame.size()}; }

struct DesktopWindowTest : ::testing::Test {
    std::shared_ptr<FakeWindowManager> wm = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeDisplays> displays = std::make_shared<FakeDisplays>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    FakeChannel channel;

    DesktopWindowTest() { displays->displays = {display(QRectF(0, 0, 1920, 1080))}; }

    // Reads the members at the time of the call, so a test that replaces wm has to do it before
    // start(). The channel is lent by address and stays the same one throughout a test.
    DesktopWindowPlatform platform() { return {wm, displays, &channel, clock}; }
    std::shared_ptr<WindowManagerDesktopWindow> start(std::optional<QRectF> saved, bool maximized = false) {
        return test::run(WindowManagerDesktopWindow::start(platform(), saved, maximized));
    }
    static void settle() { QCoreApplication::processEvents(); }
};

} // namespace

TEST_F(DesktopWindowTest, StartPreventsCloseSetsTheMinimumAndStaysHidden) {
    auto window = start(std::nullopt);
    ASSERT_TRUE(window);
    // start() hands out a subclass here. Unlike the base class, which a later test builds
    // directly, it keeps quiet when the channel has no flash handler.
    EXPECT_TRUE(dynamic_cast<MacDesktopWindow*>(window.get()));
    EXPECT_TRUE(wm->preventClose);
    EXPECT_EQ(wm->minimum, kDesktopMetrics.windowMinimum);
    EXPECT_EQ(wm->calls.first(), QStringLiteral("init"));
    EXPECT_FALSE(wm->visible);
}

TEST_F(DesktopWindowTest, StartRestoresSavedBoundsOnlyWhenTheyMeetADisplay) {
    struct Case {
        const char* what;
        std::optional<QRectF> saved;
        bool restored;
    };
    // Bounds are restored from an overlap of 100 x 50 pixels upwards. On the 1920 x 1080 display,
    // x = 1821 leaves 1920 - 1821 = 99 columns and is refused, while 1820 leaves 100; y = 1030
    // leaves 1080 - 1030 = 50 rows and passes, while 1031 leaves 49.
    const Case cases[] = {
        {"none saved", std::nullopt, false},
        {"well inside", QRectF(100, 100, 900, 700), true},
        {"99 x 200 on the display", QRectF(1821, 100, 800, 600), false},
        {"100 x 50 on the display", QRectF(1820, 1030, 800, 600), true},
        {"100 x 49 on the display", QRectF(1820, 1031, 800, 600), false},
        {"off every display", QRectF(5000, 5000, 800, 600), false},
    };
    for (const auto& c : cases) {
        // A new manager per case, so neither the frame nor the calls of the case before can
        // satisfy the checks.
        wm = std::make_shared<FakeWindowManager>();
        start(c.saved);
        if (c.restored) {
            EXPECT_EQ(wm->frame, *c.saved) << c.what;
            EXPECT_FALSE(wm->calls.contains("center")) << c.what;
        } else {
            EXPECT_EQ(wm->frame.size(), kDesktopMetrics.windowDefault) << c.what;
            EXPECT_TRUE(wm->calls.contains("center")) << c.what;
            EXPECT_FALSE(wm->calls.contains("setBounds")) << c.what;
        }
    }
}

TEST_F(DesktopWindowTest, SavedBoundsOnASecondDisplayOrWithAFailingQuery) {
    displays->displays.push_back(DisplayInfo{QRectF(1920, 0, 1280, 1024), std::nullopt, std::nullopt});
    // Without a visible position the display counts from the origin.
    start(QRectF(2000, 100, 800, 600));
    // Counted from the origin, the second display covers x from 0 to 1280, and the first ends at
    // 1920. Bounds starting at 2000 touch neither, although the second display's frame reaches to
    // 3200.
    EXPECT_TRUE(wm->calls.contains("center"));
    wm = std::make_shared<FakeWindowManager>();
    start(QRectF(1000, 100, 800, 600));
    EXPECT_EQ(wm->frame, QRectF(1000, 100, 800, 600));

    wm = std::make_shared<FakeWindowManager>();
    // A display query that throws is taken like one that found no match, so start() still yields a
    // window.
    displays->fail = true;
    start(QRectF(100, 100, 800, 600));
    EXPECT_EQ(wm->frame.size(), kDesktopMetrics.windowDefault);
    EXPECT_TRUE(wm->calls.contains("center"));
}

TEST_F(DesktopWindowTest, FirstShowMaximizesOnceWhenSavedMaximized) {
    auto window = start(QRectF(10, 10, 900, 700), true);
    EXPECT_FALSE(wm->maximized);
    test::run(window->show());
    EXPECT_TRUE(wm->visible);
    EXPECT_TRUE(wm->maximized);
    // The window is shown first and maximized after. The second show adds just "show": the saved
    // flag is used up, so a window the user has since made smaller is not maximized again.
    EXPECT_EQ(wm->calls.mid(wm->calls.indexOf("show")), (QStringList{"show", "maximize"}));
    wm->calls.clear();
    test::run(window->show());
    EXPECT_EQ(wm->calls, QStringList{"show"});
    EXPECT_TRUE(channel.calls.empty());  // this host's window shows through the window manager
}

TEST_F(DesktopWindowTest, ShowWithoutTheSavedFlagNeverMaximizes) {
    auto window = start(std::nullopt, false);
    test::run(window->show());
    EXPECT_FALSE(wm->maximized);
}

TEST_F(DesktopWindowTest, BadgeSendsTheLabelOverTheChannel) {
    channel.replies["badge"] = ChannelReply::ok();
    auto window = start(std::nullopt);
    // 0 sends an empty label, and 1500 goes out in full, without a cap.
    for (const auto& [count, label] : std::vector<std::pair<int, QString>>{{0, ""}, {7, "7"}, {1500, "1500"}}) {
        channel.calls.clear();
        test::run(window->setBadge(WindowBadge{count, false}, "tooltip"));
        ASSERT_EQ(channel.calls.size(), 1u);
        EXPECT_EQ(channel.calls[0].method, QStringLiteral("badge"));
        EXPECT_EQ(channel.calls[0].arguments.toMap(), (QVariantMap{{"label", label}}));
    }
    EXPECT_TRUE(wm->badge.isEmpty());
}

TEST_F(DesktopWindowTest, BadgeFallsBackToTheWindowManager) {
    auto window = start(std::nullopt);
    test::run(window->setBadge(WindowBadge{4, true}, {}));  // no handler
    EXPECT_EQ(wm->badge, QStringLiteral("4"));
    // A handler that throws leads to the same fallback as a missing one, and the error does not
    // reach the caller.
    channel.throwing << "badge";
    test::run(window->setBadge(WindowBadge{0, false}, {}));  // platform error
    // The space at the end belongs to the entry: the label was empty, and setBadgeLabel() was
    // still called to take the 4 away.
    EXPECT_EQ(wm->calls.last(), QStringLiteral("badge "));
}

TEST_F(DesktopWindowTest, FlashGoesOverTheChannelAndMissingHandlersAreSilent) {
    auto window = start(std::nullopt);
    test::run(window->flash());
    channel.replies["flash"] = ChannelReply::ok();
    test::run(window->flash());
    ASSERT_EQ(channel.calls.size(), 2u);
    EXPECT_EQ(channel.calls[1].method, QStringLiteral("flash"));
    EXPECT_FALSE(channel.calls[1].arguments.isValid());
}

TEST_F(DesktopWindowTest, DarkFrameGoesToTheWindowManager) {
    auto window = start(std::nullopt);
    test::run(window->setDark(true));
    test::run(window->setDark(false));
    EXPECT_EQ(wm->calls.mid(wm->calls.size() - 2), (QStringList{"dark", "light"}));
    EXPECT_TRUE(channel.calls.empty());
}

TEST_F(DesktopWindowTest, OtherHostShapeUsesChannelCallsAndReportsMissingHandlers) {
    // Built without start(), so nothing is initialized or positioned. The flag true asks for a
    // maximized first show. In this class a missing handler is an error that reaches the caller.
    WindowManagerDesktopWindow window(platform(), true);
    EXPECT_THROW(test::run(window.flash()), MissingChannelHandler);
    EXPECT_THROW(test::run(window.show()), MissingChannelHandler);

    channel.replies["activate"] = ChannelReply::ok();
    channel.replies["darkFrame"] = ChannelReply::ok();
    channel.replies["smallIconSize"] = ChannelReply::ok();  // empty answer: 16
    channel.replies["badge"] = ChannelReply::ok();
    // The failed flash and show above were recorded, so the list is emptied before calls are
    // checked by index.
    channel.calls.clear();
    test::run(window.show());
    EXPECT_TRUE(wm->maximized);
    test::run(window.setDark(true));
    test::run(window.setBadge(WindowBadge{0, false}, "3 unread"));
    test::run(window.setBadge(WindowBadge{3, false}, "3 unread"));
    QStringList methods;
    for (const auto& c : channel.calls) methods << c.method;
    // The icon size is asked for once, ahead of the first badge, and not again for the second.
    // Entries 3 and 4 are thus the two badge calls.
    EXPECT_EQ(methods, (QStringList{"activate", "darkFrame", "smallIconSize", "badge", "badge"}));
    EXPECT_EQ(channel.calls[1].arguments, QVariant(true));
    const QVariantMap cleared = channel.calls[3].arguments.toMap();
    // With a count of 0 the images are null and the text is empty, although a tooltip was passed
    // in.
    EXPECT_TRUE(cleared.value("overlay").isNull());
    EXPECT_TRUE(cleared.value("icon").isNull());
    EXPECT_EQ(cleared.value("text").toString(), QString());
    const QVariantMap shown = channel.calls[4].arguments.toMap();
    // The four bytes tested are the start of the PNG signature, so the images travel encoded
    // rather than as raw pixels.
    EXPECT_TRUE(shown.value("overlay").toByteArray().startsWith("\x89PNG"));
    EXPECT_TRUE(shown.value("icon").toByteArray().startsWith("\x89PNG"));
    EXPECT_EQ(shown.value("text").toString(), QStringLiteral("3 unread"));
}

TEST_F(DesktopWindowTest, WindowEventsBecomeStreams) {
    auto window = start(std::nullopt);
    int closes = 0;
    std::vector<bool> focus;
    std::vector<QRectF> frames;
    auto s1 = window->closeRequests().listen([&](const CloseRequest&) { ++closes; });
    auto s2 = window->focusChanges().listen([&](bool f) { focus.push_back(f); });
    auto s3 = window->boundsChanges().listen([&](const QRectF& r) { frames.push_back(r); });

    wm->visible = true;
    wm->emitEvent(WindowEvent::close);
    // No settle() in between: the stream fires inside emitEvent(). With a listener present the
    // window stays visible and leaves the decision to it.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(wm->visible);
    wm->emitEvent(WindowEvent::focus);
    wm->emitEvent(WindowEvent::blur);
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
    wm->frame = QRectF(1, 2, 500, 600);
    for (auto e : {WindowEvent::moved, WindowEvent::resized, WindowEvent::maximize, WindowEvent::unmaximize})
        wm->emitEvent(e);
    // Four kinds of event feed one stream, and each reads the frame anew from the manager.
    EXPECT_EQ(frames, std::vector<QRectF>(4, QRectF(1, 2, 500, 600)));
    wm->boundsFail = true;
    // bounds() throws now, so the event is dropped: the stream gets no empty frame, and no error
    // comes out of emitEvent().
    wm->emitEvent(WindowEvent::moved);
    EXPECT_EQ(frames.size(), 4u);
}

// No host decides (the start failed): closing quits rather than hiding the
// window with no way back.
TEST_F(DesktopWindowTest, CloseWithNobodyListeningQuits) {
    auto window = start(std::nullopt);
    test::run(window->show());
    wm->emitEvent(WindowEvent::close);
    // The close event returns no task that the test could run, so the loop is given a turn for the
    // quit to finish.
    settle();
    EXPECT_TRUE(wm->destroyed);
    EXPECT_FALSE(wm->preventClose);
}

TEST_F(DesktopWindowTest, QuitWaitsForTheHookAtMostOneSecond) {
    auto window = start(std::nullopt);
    bool hookStarted = false;
    window->setQuitHook([&]() -> QCoro::Task<void> {
        hookStarted = true;
        // Never completes: waits on a timer nobody starts.
        co_await untilFired(*new QTimer);
    });
    auto quitting = window->quit();
    // quit() calls the hook before it first gives way, so no turn of the loop is needed here.
    EXPECT_TRUE(hookStarted);
    settle();
    // The limit is pinned from both sides: at 999 ms the window still waits and keeps its close
    // prevention, at 1000 ms it gives up on the hook and goes.
    clock->advance(999ms);
    settle();
    EXPECT_FALSE(quitting.isReady());
    EXPECT_FALSE(wm->destroyed);
    EXPECT_TRUE(wm->preventClose);

    clock->advance(1ms);
    settle();
    EXPECT_TRUE(quitting.isReady());
    EXPECT_TRUE(wm->destroyed);
    EXPECT_FALSE(wm->preventClose);
    // Close prevention is lifted before the window is destroyed, so it cannot stand in the way of
    // the window's own end.
    EXPECT_EQ(wm->calls.mid(wm->calls.size() - 2), (QStringList{"preventClose 0", "destroy"}));
}

TEST_F(DesktopWindowTest, QuitGoesOnOnceTheHookEndsHoweverItEnds) {
    struct Case {
        const char* what;
        std::function<QCoro::Task<void>()> hook;
    };
    const Case cases[] = {
        {"no hook", nullptr},
        {"hook completes", []() -> QCoro::Task<void> { co_return; }},
        {"hook fails", []() -> QCoro::Task<void> {
             throw std::runtime_error("journal");
             // Unreachable, but it makes the lambda a coroutine, so the exception is held in the
             // task until that is awaited. The case after it has no co_return and is a plain
             // function: it throws from the call, before there is a task.
             co_return;
         }},
        {"hook call throws", []() -> QCoro::Task<void> { throw std::runtime_error("no task"); }},
    };
    for (const auto& c : cases) {
        wm = std::make_shared<FakeWindowManager>();
        auto window = start(std::nullopt);
        window->setQuitHook(c.hook);
        auto quitting = window->quit();
        settle();
        EXPECT_TRUE(quitting.isReady()) << c.what;
        EXPECT_TRUE(wm->destroyed) << c.what;
        // The clock is shared by the cases, so a one-second timer left behind after a hook has
        // ended would be counted here.
        EXPECT_EQ(clock->pendingTimers(), 0u) << c.what;
    }
}

TEST_F(DesktopWindowTest, WorkAreaPicksTheDisplayHoldingMostOfTheWindow) {
    auto window = start(std::nullopt);
    // Set after start(), since the window asks for the displays again when the work area is
    // wanted. The visible areas are smaller than the frames, which lets the results show which of
    // the two was used.
    displays->displays = {DisplayInfo{QRectF(0, 0, 1920, 1080), QPointF(0, 25), QSizeF(1920, 1000)},
                          DisplayInfo{QRectF(1920, 0, 1280, 1024), QPointF(1920, 0), QSizeF(1280, 1000)}};
    wm->frame = QRectF(1800, 100, 800, 600);  // 120 wide on the first, 680 on the second
    EXPECT_EQ(test::run(window->workArea()), QRectF(1920, 0, 1280, 1000));
    wm->frame = QRectF(9000, 9000, 100, 100);  // on no display: the first one
    EXPECT_EQ(test::run(window->workArea()), QRectF(0, 25, 1920, 1000));
    displays->fail = true;
    EXPECT_EQ(test::run(window->workArea()), std::nullopt);
    displays->fail = false;
    displays->displays.clear();
    EXPECT_EQ(test::run(window->workArea()), std::nullopt);
}

TEST_F(DesktopWindowTest, ForwardsTheRestToTheWindowManager) {
    auto window = start(std::nullopt);
    test::run(window->setBounds(QRectF(5, 6, 700, 800)));
    EXPECT_EQ(test::run(window->bounds()), QRectF(5, 6, 700, 800));
    test::run(window->setTitle("Tolm by Vantor"));
    test::run(window->setMinimumSize(QSizeF(400, 500)));
    test::run(window->minimize());
    test::run(window->show());
    EXPECT_TRUE(test::run(window->isVisible()));
    test::run(window->hide());
    EXPECT_FALSE(test::run(window->isVisible()));
    EXPECT_FALSE(test::run(window->isMaximized()));
    EXPECT_TRUE(wm->calls.contains("title Tolm by Vantor"));
    EXPECT_TRUE(wm->calls.contains("minimize"));
    EXPECT_EQ(wm->minimum, QSizeF(400, 500));
}

TEST(NoDesktopWindowTest, DoesNothingHarmlessly) {
    NoDesktopWindow window;
    test::run(window.show());
    test::run(window.quit());
    test::run(window.setBadge(WindowBadge{3, false}, {}));
    EXPECT_EQ(test::run(window.bounds()), QRectF());
    EXPECT_EQ(test::run(window.workArea()), std::nullopt);
    EXPECT_FALSE(test::run(window.isVisible()));
    EXPECT_FALSE(window.closeRequests().hasListeners());
}

TEST(DockBadgeLabelTest, CountAboveZeroOnly) {
    EXPECT_EQ(dockBadgeLabel({0, false}), QString());
    EXPECT_EQ(dockBadgeLabel({0, true}), QString());
    EXPECT_EQ(dockBadgeLabel({7, true}), QStringLiteral("7"));
    EXPECT_EQ(dockBadgeLabel({1500, false}), QStringLiteral("1500"));
}

// The real window, window manager and window channel together.
TEST(DesktopWindowOnQtTest, WindowAppearsOnlyWhenShownAndQuitDeletesIt) {
    QPointer<QWidget> widget = new QWidget;
    auto badge = std::make_shared<NoDockBadge>();
    auto wm = std::make_shared<QtWindowManager>(widget.data(), badge);
    WindowChannel channel({[&](const QString& l) { badge->setLabel(l); }, [] {}});
    DesktopWindowPlatform platform{wm, std::make_shared<QtDisplays>(), &channel, SystemClock::shared()};
    // These bounds need to meet a display of the machine that runs the test, or the default size
    // would be set instead.
    auto window = test::run(WindowManagerDesktopWindow::start(platform, QRectF(20, 30, 500, 500), false));
    QCoreApplication::processEvents();
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(widget->geometry(), QRect(20, 30, 500, 500));
    EXPECT_EQ(widget->minimumSize(), kDesktopMetrics.windowMinimum.toSize());

    test::run(window->show());
    EXPECT_TRUE(widget->isVisible());
    EXPECT_FALSE(widget->close());  // closing is prevented
    test::run(window->setBadge(WindowBadge{5, false}, {}));
    EXPECT_EQ(badge->label(), QStringLiteral("5"));

    test::run(window->quit());
    // Delivers any deferred delete still in the queue, which would not happen by itself outside a
    // running event loop. The QPointer turns null once the widget is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

TEST(DesktopWindowPlatformTest, FromHostFindsTheRegisteredFacilities) {
    PlatformPlugins plugins;
    auto wm = std::make_shared<NoWindowManager>();
    plugins.add<WindowManager>("QtWindowManager", wm);
    FakeChannel channel;
    const auto p = DesktopWindowPlatform::fromHost(Host{nullptr, &channel, &plugins});
    EXPECT_EQ(p.windowManager, wm);
    EXPECT_TRUE(p.displays);  // missing: a display list without displays
    EXPECT_EQ(p.channel, &channel);
    EXPECT_TRUE(p.clock);

    const auto empty = DesktopWindowPlatform::fromHost(Host{});
    // Even a host with nothing registered gets a window manager object, but its channel stays
    // null, so code that uses the platform has to check the channel.
    EXPECT_TRUE(empty.windowManager);
    EXPECT_EQ(empty.channel, nullptr);
}
