// The viewer over the window: seen marks kept at once and sent in one batch
// per peer, keys, drag down to close, what pauses the pages, and turning
// between peers.

#include "features/stories/story_viewer.h"

#include "features/stories/story_sound.h"
#include "widgets/power_saving.h"
#include "widgets/snack_bar.h"

#include "story_rig.h"

#include "support/settle.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Opens a StoryViewer over a shown window and steers it with key events, mouse events and a clock
// that moves only when a test advances it. open() gathers the fakes of StoryRig into the viewer's
// uses, builds the viewer and waits for its pictures; key() and turn() wait likewise, so a test
// can look at the page straight after them. What the viewer did is read from its own state, from
// the read marks kept locally and from the requests recorded by the fake service. A closed viewer
// deletes itself, so the rig holds it by a QPointer. Window flags and page parts must be set
// before open(), which passes them on.
struct ViewerRig : StoryRig {
    PowerSavingScope window;  // chat motion on unless a test turns it off
    // Taken from the same container the viewer gets, so a toggle made by a test is the state the
    // viewer sees.
    std::shared_ptr<StorySound> sound = container.notifier(storySoundProvider);
    QPointer<StoryViewer> viewer;
    StoryPageParts parts;

    ViewerRig() {
        window.resize(450, 800);
        window.show();
    }
    // Runs before the members are destroyed, so a viewer still open goes while its window and
    // container exist. If it has already closed, the pointer is null and the delete does nothing.
    ~ViewerRig() { delete viewer.data(); }

    // The parts are copied into the uses here, so changing them later has no effect on this
    // viewer. With inStrip the peers are put into the strip before the viewer is built.
    StoryViewer& open(std::vector<TelegramStoryPeer> peers, int index = 0, bool own = false,
                      std::optional<int> position = std::nullopt, bool inStrip = true) {
        if (inStrip)
            for (const auto& p : peers) strip().put(p);
        StoryViewerUses uses;
        uses.service = service;
        uses.clock = clock;
        uses.playback = playback;
        uses.sound = sound;
        uses.container = &container;
        uses.ticker = &ticker;
        uses.decoder = decoder;
        uses.parts = parts;
        StoryViewerOpen o;
        o.account = kAccount;
        o.peers = std::move(peers);
        o.index = index;
        o.own = own;
        o.position = position;
        viewer = new StoryViewer(std::move(uses), std::move(o), &window);
        settleDecodes();
        return *viewer;
    }
    // Sends the key straight to the viewer, so the result does not depend on which widget has the
    // focus.
    void key(int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(viewer.data(), &press);
        settleDecodes();  // the next story shows once its picture is decoded
    }
    void turn() {
        // Long enough for the turn between two peers to finish; the new page's picture is waited
        // for after that.
        advance(400ms);
        settleDecodes();
    }
};

TEST(StoryViewer, ViewInChatClosesTheViewerAndStillOpensTheChatAfterItHasGone) {
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "pressed after the viewer closed" : "pressed while it shows");
        ViewerRig rig;
        std::vector<std::pair<QString, QString>> opened;
        std::function<void()> viewInChat;
        rig.parts.openChat = [&opened](const QString& room, const QString& title) { opened.emplace_back(room, title); };
        // Keeps the callback that the reply bar would hand to its snack, so the test can press it
        // at a moment of its choice.
        rig.parts.replyBar = [&viewInChat](const StoryReplyArgs& args) {
            viewInChat = args.onViewInChat;
            return new QWidget(args.parent);
        };
        TelegramStoryPeer peer = peerOf(7, {1});
        peer.room = QStringLiteral("!chat:example.org");
        peer.name = QStringLiteral("Ann");
        QPointer<StoryViewer> viewer = &rig.open({peer});
        ASSERT_TRUE(viewInChat);
        if (closedFirst) {
            // In this round the viewer is deleted before the callback runs, so the callback must
            // not need the viewer to open the chat.
            rig.key(Qt::Key_Escape);
            settle();
            ASSERT_FALSE(viewer);
        }
        viewInChat();  // the snack's action outlives the viewer
        settle();
        EXPECT_FALSE(viewer);
        // Exactly one entry: closing and opening the chat must not both report it, and the title
        // comes from the peer's name.
        EXPECT_EQ(opened, (std::vector<std::pair<QString, QString>>{{QStringLiteral("!chat:example.org"), QStringLiteral("Ann")}}));
    }
}

TEST(StoryViewer, SeenStoriesTurnReadAtOnceAndReachTheBridgeInOneBatch) {
    ViewerRig rig;
    // The last argument says that stories up to 4 are read, so the viewer starts on story 5 at
    // index 1 and counts it as seen at once.
    StoryViewer& v = rig.open({peerOf(7, {4, 5, 6, 7}, 4), peerOf(8, {1})});
    EXPECT_EQ(v.currentPage()->index(), 1);  // the first unread
    EXPECT_EQ(rig.readOf(7), 5);
    rig.key(Qt::Key_Right);
    rig.key(Qt::Key_Right);
    EXPECT_EQ(rig.readOf(7), 7);
    rig.advance(1900ms);
    settle();
    // The read state has moved to 7 locally, but after 1.9 seconds nothing has been sent yet.
    EXPECT_TRUE(rig.ops().reads.empty());
    rig.advance(200ms);
    settle();
    // At 2.1 seconds one mark goes out. It carries peer 7 and the highest story seen, 7, which
    // covers 5 and 6 as well.
    EXPECT_EQ(rig.ops().reads, (std::vector<Mark>{{7, 7}}));

    // A story read before sends nothing.
    rig.key(Qt::Key_Left);
    rig.advance(3000ms);
    settle();
    EXPECT_EQ(rig.ops().reads.size(), 1u);
}

TEST(StoryViewer, TurningToAnotherPeerSendsThePendingMarksAtOnce) {
    ViewerRig rig;
    StoryViewer& v = rig.open({peerOf(7, {1}), peerOf(8, {1, 2})});
    rig.key(Qt::Key_Right);  // past the last story of the first peer
    rig.turn();
    EXPECT_EQ(v.page(), 1);
    // Only 400 ms have passed, too little for the batch delay, so it was the turn that sent this
    // mark. Story 1 of peer 8 is seen but still waits.
    EXPECT_EQ(rig.ops().reads, (std::vector<Mark>{{7, 1}}));
    EXPECT_EQ(rig.readOf(8), 1);
    // Closing sends the rest.
    v.close();
    settle();
    EXPECT_EQ(rig.ops().reads, (std::vector<Mark>{{7, 1}, {8, 1}}));
}

TEST(StoryViewer, OwnStoriesAreNeverMarkedSeen) {
    ViewerRig rig;
    // Neither the story shown first nor the one reached by the key may count, and closing has
    // nothing left to send.
    StoryViewer& v = rig.open({peerOf(7, {1, 2})}, 0, /*own=*/true);
    rig.key(Qt::Key_Right);
    v.close();
    settle();
    EXPECT_TRUE(rig.ops().reads.empty());
    EXPECT_EQ(rig.readOf(7), 0);
}

// A 0 among the keys means waiting for a turn to end. In the third case one press reaches story 2,
// the next turns to peer 8, and after the turn the last press runs past the end and closes. The
// page and story columns are read only when the viewer stays open.
TEST(StoryViewer, KeysAndTheEnds) {
    const struct {
        const char* name;
        std::vector<int> keys;
        bool closed;
        int page;
        int story;
    } cases[] = {
        {"escape closes", {Qt::Key_Escape}, true, 0, 0},
        {"left on the very first story stays", {Qt::Key_Left}, false, 0, 0},
        {"right through every story closes", {Qt::Key_Right, Qt::Key_Right, 0, Qt::Key_Right}, true, 1, 0},
        {"right then left", {Qt::Key_Right, Qt::Key_Left}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRig rig;
        StoryViewer& v = rig.open({peerOf(7, {1, 2}), peerOf(8, {1})});
        QSignalSpy closed(&v, &StoryViewer::closed);
        for (int k : c.keys) {
            if (k == 0) rig.turn();
            else rig.key(k);
        }
        EXPECT_EQ(closed.count(), c.closed ? 1 : 0);
        if (!c.closed) {
            EXPECT_EQ(v.page(), c.page);
            EXPECT_EQ(v.currentPage()->index(), c.story);
        }
    }
}

TEST(StoryViewer, VolumeKeysUnmuteAndStillReachTheSystem) {
    ViewerRig rig;
    // Muted before the viewer opens, so that the volume key has something to undo.
    rig.sound->toggle();
    StoryViewer& v = rig.open({peerOf(7, {1})});
    EXPECT_TRUE(v.currentPage()->flags().muted);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier);
    QCoreApplication::sendEvent(&v, &up);
    // A new key event starts out accepted, so false here means the viewer let it through after
    // acting on it.
    EXPECT_FALSE(up.isAccepted());
    EXPECT_FALSE(rig.sound->muted());
    EXPECT_FALSE(v.currentPage()->flags().muted);
}

// The distance is judged after damping: 40 px of finger give 0.6 * 40 = 24 and close, 30 px give
// 18 and spring back.
TEST(StoryViewer, ADragDownClosesFromTwentyFourPixelsElseSpringsBack) {
    const struct {
        int finger;  // px moved down
        bool closes;
    } cases[] = {{40, true}, {30, false}, {200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finger);
        ViewerRig rig;
        StoryViewer& v = rig.open({peerOf(7, {1, 2})});
        QSignalSpy closed(&v, &StoryViewer::closed);
        StoryPage* page = v.currentPage();
        // In the viewer's own coordinates: the page moves with the drag.
        QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(200, 300));
        EXPECT_TRUE(page->flags().paused);  // a finger down pauses
        // Moves in steps of 10 px, as a real drag does; the damping is applied along the way.
        for (int y = 310; y <= 300 + c.finger; y += 10) QTest::mouseMove(&v, QPoint(200, y));
        // 0.6 of the finger, half that once past 64 px.
        if (c.finger * 0.6 < 64) {
            EXPECT_NEAR(v.dragOffset(), c.finger * 0.6, 0.01);
        } else {
            EXPECT_GT(v.dragOffset(), 64);
            // For 200 px: 0.6 * 200 = 120, and 64 + (120 - 64) / 2 = 92. One step adds at most 6
            // before the halving, so the step that crosses 64 may land that much higher.
            EXPECT_LT(v.dragOffset(), 64 + (c.finger * 0.6 - 64) / 2 + 6.01);
        }
        QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(200, 300 + c.finger));
        EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
        if (!c.closes) {
            // The way back is animated, so right after the release some of the offset is still
            // there.
            EXPECT_GT(v.dragOffset(), 0);
            rig.advance(200ms);
            EXPECT_EQ(v.dragOffset(), 0);
            EXPECT_FALSE(page->flags().paused);
            EXPECT_EQ(page->index(), 0);  // a drag is no tap
        }
    }
}

TEST(StoryViewer, APageThatHoldsLocksDragsAndLongPresses) {
    ViewerRig rig;
    StoryViewer& v = rig.open({peerOf(7, {1, 2}), peerOf(8, {1})});
    StoryPage* page = v.currentPage();
    // The page holds itself for a named reason, as it would while a reply is written. The viewer
    // must then leave both the drag and the long press alone.
    page->hold(QStringLiteral("reply"), true);
    EXPECT_TRUE(v.pageHold());
    EXPECT_TRUE(page->flags().paused);
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(200, 300));
    rig.advance(500ms);  // past the long press
    EXPECT_FALSE(page->flags().held);
    QTest::mouseMove(page, QPoint(200, 320));
    QTest::mouseMove(page, QPoint(200, 400));
    EXPECT_EQ(v.dragOffset(), 0);
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(200, 400));
    // A move of 100 px would be far enough to close without the hold.
    EXPECT_FALSE(v.closing());
    page->hold(QStringLiteral("reply"), false);
    // The pause ends with the hold; the press and release made in between must not leave one of
    // their own behind.
    EXPECT_FALSE(page->flags().paused);
}

TEST(StoryViewer, ALongPressHoldsUntilTheFingerLifts) {
    ViewerRig rig;
    StoryViewer& v = rig.open({peerOf(7, {1, 2})});
    StoryPage* page = v.currentPage();
    // On the right half a tap would go to the next story, so an index still at 0 after the release
    // proves it was not taken for one.
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(400, 300));
    rig.advance(450ms);
    EXPECT_TRUE(page->flags().held);
    rig.advance(20000ms);
    EXPECT_EQ(page->index(), 0);  // nothing ran meanwhile
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(page->flags().held);
    EXPECT_EQ(page->index(), 0);  // the end of a long press is no tap
    // A short tap on the right goes on.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(page->index(), 1);
}

// Sends the mouse to the native window, so Qt itself chooses the widget under the pointer and
// passes ignored events up to the parent. Events sent straight to the page would skip that route.
TEST(StoryViewer, AHoldThroughTheWindowEndsWhenTheButtonLifts) {
    ViewerRig rig;
    // A caption over the story and a reply bar over the page that leave
    // presses to the page, as the real ones do.
    struct PassOn : QWidget {
        using QWidget::QWidget;
        void mousePressEvent(QMouseEvent* e) override { e->ignore(); }
        void mouseReleaseEvent(QMouseEvent* e) override { e->ignore(); }
    };
    rig.parts.caption = [](const StoryCaptionArgs& a) {
        auto* w = new PassOn(a.parent);
        w->show();
        return w;
    };
    rig.parts.replyBar = [](const StoryReplyArgs& a) {
        auto* w = new PassOn(a.parent);
        // Covers the whole page, so presses there have to travel up through an overlay before the
        // page gets them.
        w->setGeometry(a.parent->rect());
        w->show();
        return w;
    };
    TelegramStoryPeer peer = peerOf(7, {1, 2});
    peer.stories[0].caption = QStringLiteral("words");
    StoryViewer& v = rig.open({peer});
    rig.advance(300ms);
    StoryPage* page = v.currentPage();
    QWindow* window = rig.window.windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 300));
    rig.advance(600ms);
    EXPECT_TRUE(page->flags().held);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 300));
    settle();
    EXPECT_FALSE(page->flags().held);
    // Time for the overlays hidden during the hold to fade back in fully.
    rig.advance(200ms);
    EXPECT_EQ(page->overlaysOpacity(), 1);
    EXPECT_FALSE(page->flags().paused);
    EXPECT_EQ(page->index(), 0) << "the end of a hold is no tap";
    // A short click on the right half still goes on, once.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(400, 300));
    settle();
    EXPECT_EQ(page->index(), 1);
    EXPECT_FALSE(page->flags().paused);
}

// The viewer remembers the place for each peer: position 1 was asked for, the key went on to 2,
// and coming back must give 2 and not the position of the opening.
TEST(StoryViewer, APeerLeftAndEnteredAgainOpensWhereItWasLeft) {
    ViewerRig rig;
    StoryViewer& v = rig.open({peerOf(7, {1, 2, 3}), peerOf(8, {1, 2})}, 0, false, 1);
    EXPECT_EQ(v.currentPage()->index(), 1);  // the position asked for
    rig.key(Qt::Key_Right);
    EXPECT_EQ(v.currentPage()->index(), 2);
    v.turnTo(1);
    rig.turn();
    EXPECT_EQ(v.currentPage()->index(), 0);
    v.turnTo(0);
    rig.turn();
    // Neither the first story nor the requested start, but the one that was showing when the peer
    // was left.
    EXPECT_EQ(v.currentPage()->index(), 2);
    // The following peer's story was fetched ahead.
    EXPECT_NE(std::find(rig.ops().preloads.begin(), rig.ops().preloads.end(), Mark{8, 1}), rig.ops().preloads.end());
}

TEST(StoryViewer, AThousandPeersKeepOnlyThePagesAround) {
    ViewerRig rig;
    std::vector<TelegramStoryPeer> peers;
    for (int i = 1; i <= 1000; ++i) peers.push_back(peerOf(i, {1}));
    // Kept out of the strip, since this test is only about pages.
    StoryViewer& v = rig.open(std::move(peers), 500, false, std::nullopt, /*inStrip=*/false);
    for (int i : {498, 502}) EXPECT_EQ(v.pageAt(i), nullptr);
    for (int i : {499, 500, 501}) EXPECT_NE(v.pageAt(i), nullptr);
    // One picture is asked for by each of the three pages, so the peers further away cost no
    // download.
    EXPECT_EQ(rig.ops().photoAsked.size(), 3u);
    // Ids start at 1 while indexes start at 0, so index 500 is peer 501.
    EXPECT_EQ(v.currentPage()->peerId(), 501);
}

TEST(StoryViewer, ItGrowsInAndShrinksOutUnlessMotionIsOff) {
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "with motion" : "power saving");
        ViewerRig rig;
        // Must come before open(), because the growing begins with the viewer itself.
        rig.window.setFlags(PowerSaving{true, true, motion});
        StoryViewer& v = rig.open({peerOf(7, {1, 2})});
        QPointer<StoryViewer> alive(&v);
        StoryPage* page = v.currentPage();
        if (motion) {
            EXPECT_TRUE(v.routeMoving());
            EXPECT_LT(v.routeValue(), 1);
            EXPECT_FALSE(page->isVisible()) << "painted as a picture while it grows";
            // Past the end of the growing; from here the real page replaces the picture.
            rig.advance(260ms);
        }
        EXPECT_FALSE(v.routeMoving());
        EXPECT_EQ(v.routeValue(), 1);
        EXPECT_TRUE(page->isVisible());

        QSignalSpy closed(&v, &StoryViewer::closed);
        v.close();
        // The signal comes with the call, not after the shrinking, so whoever listens need not
        // wait for the animation.
        EXPECT_EQ(closed.count(), 1) << "told at once";
        if (motion) {
            settle();
            // The widget itself has to stay until the shrinking is over.
            ASSERT_FALSE(alive.isNull());
            rig.advance(160ms);
            EXPECT_GT(v.routeValue(), 0);
            EXPECT_LT(v.routeValue(), 1);
            rig.key(Qt::Key_Right);  // keys go nowhere while it leaves
            EXPECT_EQ(v.currentPage()->index(), 0);
            // Together with the 160 ms before, this is past the end of the shrinking, and settle()
            // below lets the viewer be deleted. Without motion settle() alone is enough.
            rig.advance(200ms);
        }
        settle();
        EXPECT_TRUE(alive.isNull());
    }
}

TEST(StoryViewer, ADragDownShrinksThePageAndWithoutMotionSpringsBackAtOnce) {
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "with motion" : "power saving");
        ViewerRig rig;
        rig.window.setFlags(PowerSaving{true, true, motion});
        StoryViewer& v = rig.open({peerOf(7, {1})});
        // Lets the growing finish first; until then the page is hidden, and the check of its
        // visibility would prove nothing about the drag.
        rig.advance(300ms);
        StoryPage* page = v.currentPage();
        QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(200, 300));
        // 30 px of finger give 0.6 * 30 = 18, below the 24 needed to close, so the release springs
        // back.
        for (int y = 310; y <= 330; y += 10) QTest::mouseMove(&v, QPoint(200, y));
        ASSERT_NEAR(v.dragOffset(), 18, 0.01);
        // 0.85 at a drag of the whole height; the page is a picture meanwhile.
        EXPECT_NEAR(v.dragScale(), 0.85 + 0.15 * (1 - 18.0 / 800), 1e-9);
        EXPECT_FALSE(page->isVisible());
        QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(200, 330));
        if (motion) {
            EXPECT_GT(v.dragOffset(), 0);
            rig.advance(160ms);
        }
        // With motion this holds after 160 ms, without it directly after the release.
        EXPECT_EQ(v.dragOffset(), 0);
        EXPECT_EQ(v.dragScale(), 1);
        EXPECT_TRUE(page->isVisible());
    }
}

TEST(StoryViewer, WithoutMotionPeersTurnAtOnce) {
    ViewerRig rig;
    rig.window.setFlags(PowerSaving{true, true, false});
    StoryViewer& v = rig.open({peerOf(7, {1}), peerOf(8, {1})});
    v.turnTo(1);
    // turn() is avoided on purpose, as it advances the clock and would hide an animation still
    // running.
    settle();  // no time passes
    EXPECT_EQ(v.page(), 1);
    EXPECT_TRUE(v.currentPage()->isVisible());
}

TEST(StoryViewer, SnacksStandOverTheStorysFootNotOverTheScreenBehind) {
    const struct {
        const char* name;
        QSize window;
        bool bar;  // a bar fits under the story
    } cases[] = {
        {"no room under the story", QSize(450, 800), false},
        {"a bar under the story", QSize(450, 900), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig comes before chat so that chat, a child of its window on the stack, is destroyed
        // first. In the other order the window would try to delete it.
        ViewerRig rig;
        rig.window.resize(c.window);
        // A conversation behind keeps snacks over its composer.
        QWidget chat(&rig.window);
        chat.setGeometry(rig.window.rect());
        chat.show();
        SnackHost* host = SnackHost::of(&rig.window);
        // Stands for the composer's height: snacks keep 120 px clear at the bottom while no viewer
        // is open.
        host->liftOver(&chat, [] { return 120; });
        StoryViewer& v = rig.open({peerOf(7, {1})});
        const StoryBox box = StoryBox::of(QSizeF(v.size()));
        // Confirms that the window heights of the table really give the two layouts, since the row
        // below is computed from this flag.
        ASSERT_EQ(box.bar, c.bar);
        host->show(QStringLiteral("Message sent."));
        const QRect snack = host->geometry();
        const QRectF story = box.rect;
        // The top of the reply row: 8 px under the story when a bar fits there, otherwise 56 px up
        // from the story's foot, inside the story.
        const double rowTop = c.bar ? story.bottom() + 8 : story.bottom() - 56;
        EXPECT_GE(snack.left(), story.left());
        EXPECT_LE(snack.right(), story.right());
        EXPECT_LE(snack.bottom(), rowTop) << "above the reply bar";
        // Up to 16 px of gap is accepted, so the test does not fix the exact margin.
        EXPECT_GE(snack.bottom(), rowTop - 16) << "at the story's foot";
        EXPECT_GE(snack.top(), story.top());
        // Gone with the viewer, snacks stand over the composer again.
        host->next();
        v.close();
        rig.advance(400ms);
        settle();
        ASSERT_TRUE(rig.viewer.isNull());
        host->show(QStringLiteral("Message sent."));
        // For 800 px: 800 - 120 - 8 - 1 = 671. The last 1 is there because QRect::bottom() is the
        // last row inside the rectangle, not the edge after it.
        EXPECT_EQ(host->geometry().bottom(), c.window.height() - 120 - 8 - 1);
        // The full window again, less 16 px, so 434 of 450, and no longer the width of the story.
        EXPECT_EQ(host->geometry().width(), c.window.width() - 16);
        host->next();
    }
}

// An empty list is a valid call: by the time open() has settled no viewer is left over the window.
TEST(StoryViewer, NoPeersOpensNothing) {
    ViewerRig rig;
    rig.open({});
    EXPECT_TRUE(rig.viewer.isNull());
}

} // namespace
} // namespace tolm::test
