// One peer's page: how long a story runs and what stops it, moving past
// either end, when a story counts as seen, videos from a stream or a file,
// and media that cannot be shown.

#include "features/stories/story_page.h"

#include "story_rig.h"

#include "data/chat_service.h"
#include "data/group_ref.h"
#include "features/stories/story_page_parts.h"
#include "features/stories/story_reply_bar.h"
#include "widgets/link_opener.h"
#include "widgets/power_saving.h"

#include "support/idle_loop.h"
#include "support/settle.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// What the page has told its viewer, in call order. The tests compare whole vectors, so a repeated
// or extra call fails them just as a missing one does.
struct Heard {
    std::vector<std::pair<std::int64_t, int>> positions;
    std::vector<Mark> seen;
    std::vector<bool> pastEnd;
    std::vector<bool> holds;
};

// Holds one page together with everything it reports to. `heard` is declared before `page` and so
// is destroyed after it; a page that goes while holding still calls onHold from its destructor,
// and that call writes into `heard`.
struct PageRig : StoryRig {
    Heard heard;
    std::unique_ptr<StoryPage> page;

    // The callbacks capture the rig by its address, so the rig has to stay where it is for as long
    // as the page lives.
    StoryControls controls() {
        StoryControls c;
        c.onPosition = [this](std::int64_t p, int i) { heard.positions.push_back({p, i}); };
        c.onSeen = [this](std::int64_t p, std::int64_t s) { heard.seen.push_back({p, s}); };
        c.onPastEnd = [this](bool f) { heard.pastEnd.push_back(f); };
        c.onSoundToggle = [] {};
        c.onHold = [this](bool on) { heard.holds.push_back(on); };
        return c;
    }
    // `parts` and `links` are copied into the page's uses by open(). A test fills them in first;
    // changing them afterwards does not reach a page already built.
    StoryPageParts parts;
    std::shared_ptr<LinkOpener> links;
    bool waitForPictures = true;  // open() returns once the pictures are decoded

    // Builds the page, replacing any earlier one, makes it active through its flags and waits for
    // the first load. After it returns a photo story is normally ready, unless the test delayed or
    // spoiled its picture.
    StoryPage& open(TelegramStoryPeer peer, int index = 0, bool active = true, bool alone = true, bool own = false) {
        StoryPageUses uses;
        uses.parts = parts;
        uses.links = links;
        uses.service = service;
        uses.clock = clock;
        uses.playback = playback;
        uses.container = &container;
        uses.ticker = &ticker;
        uses.decoder = decoder;
        StoryPageOpen o;
        o.account = kAccount;
        o.alone = alone;
        o.own = own;
        o.peer = std::move(peer);
        o.index = index;
        page = std::make_unique<StoryPage>(std::move(uses), std::move(o), controls());
        // The tap tests depend on this width: x = 400 lies on the forward side and x = 148 on the
        // back side.
        page->resize(450, 800);
        StoryPageFlags f;
        f.active = active;
        page->setFlags(f);
        // settleDecodes() waits for the decoder. A test that blocks the decoder itself has to
        // clear waitForPictures, or open() would wait for work that cannot finish until the test
        // goes on.
        if (waitForPictures) settleDecodes();
        else settle();
        return *page;
    }
    // Starts from the page's present flags, so that `active` keeps its value while `paused`
    // changes.
    void setPaused(bool paused) {
        StoryPageFlags f = page->flags();
        f.paused = paused;
        page->setFlags(f);
    }
};

TEST(StoryPage, APhotoRunsTenSecondsOfRunningTime) {
    // Each case pauses the page for a while at some point; the story moves
    // on only after 10 s of running time.
    const struct {
        const char* name;
        std::chrono::milliseconds pauseAt;
        std::chrono::milliseconds pausedFor;
        const char* reason;  // a hold reason, else the viewer's pause
    } cases[] = {
        {"never paused", 0ms, 0ms, nullptr},
        {"viewer pause at 4 s", 4000ms, 30000ms, nullptr},
        {"menu open at 4 s", 4000ms, 30000ms, "menu"},
        {"reply bar at 9.9 s", 9900ms, 5000ms, "reply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig;
        StoryPage& page = rig.open(peerOf(7, {1, 2}));
        // The ten seconds are counted from here, so a page still loading would make all the
        // timings below meaningless; hence an assert.
        ASSERT_EQ(page.phase(), StoryPage::Phase::ready);
        ASSERT_TRUE(page.running());
        rig.advance(c.pauseAt);
        if (c.pausedFor > 0ms) {
            if (c.reason) page.hold(QString::fromLatin1(c.reason), true);
            else rig.setPaused(true);
            EXPECT_FALSE(page.running());
            rig.advance(c.pausedFor);
            EXPECT_EQ(page.index(), 0);
            // Progress is the share of 10000 ms already run: paused at 4000 ms it stays at 0.4,
            // though the clock moves another 30 s.
            EXPECT_NEAR(page.progress(), double(c.pauseAt.count()) / 10000, 0.01);
            if (c.reason) page.hold(QString::fromLatin1(c.reason), false);
            else rig.setPaused(false);
        }
        // Stops 20 ms short of the end and then steps 20 ms beyond it. For the pause at 9.9 s that
        // is 9900 + 80 = 9980 ms of running time, still story 0, then 10020 ms, story 1.
        rig.advance(10000ms - c.pauseAt - 20ms);
        EXPECT_EQ(page.index(), 0);
        rig.advance(40ms);
        EXPECT_EQ(page.index(), 1);
        // Exactly one report: opening at index 0 gives none, and the move to index 1 gives one.
        EXPECT_EQ(rig.heard.positions, (std::vector<std::pair<std::int64_t, int>>{{7, 1}}));
        EXPECT_NEAR(page.progress(), 0.0, 0.01);
    }
}

TEST(StoryPage, HoldReasonsTellTheViewerOnlyWhenTheSetTurns) {
    PageRig rig;
    StoryPage& page = rig.open(peerOf(7, {1}));
    page.hold(QStringLiteral("menu"), true);
    page.hold(QStringLiteral("reply"), true);
    page.hold(QStringLiteral("menu"), true);  // again: nothing
    // One release undoes both "menu" holds, because the reasons form a set and are not counted.
    // "reply" is still in it, so the page stays held and the viewer hears nothing.
    page.hold(QStringLiteral("menu"), false);
    EXPECT_EQ(rig.heard.holds, (std::vector<bool>{true}));
    EXPECT_FALSE(page.running());
    page.hold(QStringLiteral("reply"), false);
    EXPECT_EQ(rig.heard.holds, (std::vector<bool>{true, false}));
    EXPECT_TRUE(page.running());

    // A page that goes while holding lets the viewer go.
    page.hold(QStringLiteral("share"), true);
    // Destroying the page must report the release itself; otherwise the viewer would go on
    // believing that something holds it.
    rig.page.reset();
    EXPECT_EQ(rig.heard.holds, (std::vector<bool>{true, false, true, false}));
}

// Sets the `held` flag, which is separate from the named reasons given to hold(): the flag fades
// all the overlays, while the "reply" reason fades the caption alone.
void pageHeld(StoryPage& page, bool held) {
    StoryPageFlags f = page.flags();
    f.held = held;
    page.setFlags(f);
}

TEST(StoryPage, TheOverlaysFadeWhileHeldAndTheCaptionAlsoWhileTheReplyBarWaits) {
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "with motion" : "power saving");
        PowerSavingScope scope(PowerSaving{true, true, motion});  // outlives the page
        PageRig rig;
        QWidget* caption = nullptr;
        QWidget* reply = nullptr;
        // The factories keep a pointer to the widget they make, so the test can look at it later.
        // The widget itself belongs to the parent passed in the arguments.
        rig.parts.caption = [&caption](const StoryCaptionArgs& a) { return caption = new QWidget(a.parent); };
        rig.parts.replyBar = [&reply](const StoryReplyArgs& a) { return reply = new QWidget(a.parent); };
        rig.parts.menu = [](const StoryMenuArgs&) {};
        TelegramStoryPeer peer = peerOf(7, {1});
        peer.stories[0].caption = QStringLiteral("words");
        StoryPage& page = rig.open(peer);
        // Puts the page under the power saving scope, while the rig's unique_ptr still owns it.
        // The rig is declared after the scope and so is destroyed first; the page then leaves its
        // parent's list of children before the scope would delete them.
        page.setParent(&scope);
        auto* menu = page.findChild<QWidget*>(QStringLiteral("story-menu"));
        ASSERT_TRUE(caption && reply && menu);
        // isVisibleTo() asks whether the widget would show if the page did. The page itself is not
        // shown in this test, so isVisible() would be false throughout.
        EXPECT_TRUE(menu->isVisibleTo(&page));

        pageHeld(page, true);
        // With motion, 80 ms falls in the middle of the fade and 180 ms after its end. Without
        // motion the clock is not advanced at all, so the checks below need the opacity to change
        // at once.
        if (motion) {
            rig.advance(80ms);
            EXPECT_GT(page.overlaysOpacity(), 0);
            EXPECT_LT(page.overlaysOpacity(), 1);
            EXPECT_TRUE(menu->isVisibleTo(&page)) << "still fading";
            // The reply bar fades as its picture, standing in its place.
            EXPECT_FALSE(reply->isVisibleTo(&page));
            QWidget* picture = page.findChild<QWidget*>(QStringLiteral("picture-fade"));
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(picture->isVisibleTo(&page));
            EXPECT_EQ(picture->geometry(), reply->geometry());
            // The picture lies exactly over the reply bar's place, so it has to let the mouse
            // through to what is beneath.
            EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
            rig.advance(100ms);
        }
        EXPECT_EQ(page.overlaysOpacity(), 0);
        EXPECT_EQ(page.captionOpacity(), 0);
        // At zero opacity the widgets must be hidden as well, since a widget that is merely
        // transparent would still take clicks.
        for (QWidget* w : {caption, reply, menu}) EXPECT_FALSE(w->isVisibleTo(&page));

        pageHeld(page, false);
        if (motion) rig.advance(200ms);
        EXPECT_EQ(page.overlaysOpacity(), 1);
        for (QWidget* w : {caption, reply, menu}) EXPECT_TRUE(w->isVisibleTo(&page));
        EXPECT_EQ(menu->graphicsEffect(), nullptr) << "no effect at rest";
        EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("picture-fade")), nullptr) << "no picture at rest";

        // The reply bar waiting for words hides only the caption.
        page.hold(QStringLiteral("reply"), true);
        if (motion) rig.advance(200ms);
        // The two opacities are separate values: here the caption is at 0 while the other overlays
        // stay at 1.
        EXPECT_EQ(page.captionOpacity(), 0);
        EXPECT_EQ(page.overlaysOpacity(), 1);
        EXPECT_FALSE(caption->isVisibleTo(&page));
        page.hold(QStringLiteral("reply"), false);
        if (motion) rig.advance(200ms);
        EXPECT_EQ(page.captionOpacity(), 1);
    }
}

TEST(StoryPage, AnOpenCaptionPausesAndAnyTapOnlyClosesIt) {
    PageRig rig;
    // Starts on the middle of three stories, so that a wrong move in either direction would change
    // the index.
    StoryPage& page = rig.open(peerOf(7, {1, 2, 3}, 0), 1);
    page.openCaption(true);
    EXPECT_FALSE(page.running());
    // x = 400 would normally go forward. Here the tap is used up by closing the caption, so the
    // index stays at 1 and the story runs again.
    page.tap(400);
    EXPECT_EQ(page.index(), 1);
    EXPECT_TRUE(page.running());
    // On a page 450 wide the left third goes back.
    page.tap(148);
    EXPECT_EQ(page.index(), 0);
    // The boundary lies between 148 and 149, just under 450 / 3 = 150, so one pixel decides
    // between back and forward.
    page.tap(149);
    EXPECT_EQ(page.index(), 1);
}

TEST(StoryPage, PastEitherEndGoesToTheViewer) {
    PageRig rig;
    StoryPage& page = rig.open(peerOf(7, {1, 2}));
    // At index 0 there is nothing before, so the viewer gets false, meaning past the start. The
    // two calls of next() below go to index 1 and then past the end, which reports true and leaves
    // the index at 1.
    page.previous();
    EXPECT_EQ(rig.heard.pastEnd, (std::vector<bool>{false}));
    page.next();
    page.next();
    EXPECT_EQ(rig.heard.pastEnd, (std::vector<bool>{false, true}));
    EXPECT_EQ(page.index(), 1);
    // Passing the end pauses the last story.
    const double at = page.progress();
    rig.advance(3000ms);
    EXPECT_NEAR(page.progress(), at, 0.01);

    PageRig empty;
    // A peer without stories asks for no photo, and the very first next() is already past the end.
    StoryPage& none = empty.open(peerOf(8, {}));
    EXPECT_TRUE(empty.ops().photoAsked.empty());
    none.next();
    EXPECT_EQ(empty.heard.pastEnd, (std::vector<bool>{true}));
}

TEST(StoryPage, OnlyTheActivePageReportsAStorySeen) {
    PageRig rig;
    StoryPage& page = rig.open(peerOf(7, {4, 5}), 0, /*active=*/false);
    EXPECT_EQ(page.phase(), StoryPage::Phase::ready);  // loaded while waiting
    EXPECT_TRUE(rig.heard.seen.empty());
    // Twice the ten seconds of a photo, so an inactive page that ran would have moved on by now.
    rig.advance(20000ms);
    EXPECT_EQ(page.index(), 0);  // and not run
    StoryPageFlags f;
    f.active = true;
    page.setFlags(f);
    // Seen needs both a ready story and an active page. The story was ready long before, so it is
    // the change of flags that has to send the report.
    EXPECT_EQ(rig.heard.seen, (std::vector<Mark>{{7, 4}}));
    // The next story of the peer is fetched ahead.
    EXPECT_EQ(rig.ops().preloads, (std::vector<Mark>{{7, 5}}));
}

TEST(StoryPage, MediaThatCannotBeShownEndsInTheFailureText) {
    const struct {
        const char* name;
        StoryMedia media;
        // The optional fields spoil the answers for story 1: its bytes, its photo request or its
        // file request. With none set, as for the unknown media, the page has to fail from the
        // media kind alone.
        std::optional<QByteArray> bytes;
        std::optional<ChatError> photoFails;
        std::optional<ChatError> fileFails;
        ChatError shown;
    } cases[] = {
        {"cut picture", StoryMedia::photo, pngBytes().left(40), std::nullopt, std::nullopt, ChatError::unknown},
        {"not a picture", StoryMedia::photo, QByteArray("<html>gone</html>"), std::nullopt, std::nullopt,
         ChatError::unknown},
        {"expired", StoryMedia::photo, std::nullopt, ChatError::storyGone, std::nullopt, ChatError::storyGone},
        {"bridge refuses", StoryMedia::photo, std::nullopt, ChatError::telegramFlood, std::nullopt,
         ChatError::telegramFlood},
        {"unknown media", StoryMedia::unknown, std::nullopt, std::nullopt, std::nullopt, ChatError::storyGone},
        {"video file fails", StoryMedia::video, std::nullopt, std::nullopt, ChatError::network, ChatError::network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig;
        if (c.bytes) rig.ops().photos[1] = *c.bytes;
        if (c.photoFails) rig.ops().photoFails[1] = *c.photoFails;
        if (c.fileFails) rig.ops().fileFails[1] = *c.fileFails;
        StoryPage& page = rig.open(peerOf(7, {1, 2}, 0, c.media));
        EXPECT_EQ(page.phase(), StoryPage::Phase::failed);
        EXPECT_EQ(page.error(), c.shown);
        EXPECT_FALSE(page.running());
        // A story that failed was not shown, so it must not count as seen.
        EXPECT_TRUE(rig.heard.seen.empty());
        // Never stuck: a tap moves on.
        page.tap(400);
        EXPECT_EQ(page.index(), 1);
    }
}

TEST(StoryPage, ALateAnswerForAStoryLeftBehindIsDropped) {
    PageRig rig;
    // Naming the key is enough: operator[] creates the entry, and its presence makes the photo
    // request for story 1 wait until the test completes it.
    rig.ops().photoWait[1];
    StoryPage& page = rig.open(peerOf(7, {1, 2}));
    EXPECT_EQ(page.phase(), StoryPage::Phase::loading);
    page.next();
    rig.settleDecodes();
    EXPECT_EQ(page.phase(), StoryPage::Phase::ready);
    // The answer for story 1 arrives while story 2 is on screen. It must change neither the index
    // nor the phase, and story 1 must not be reported as seen, as it never showed.
    rig.ops().photoWait[1].complete(pngBytes(Qt::red));
    rig.settleDecodes();
    EXPECT_EQ(page.index(), 1);
    EXPECT_EQ(page.phase(), StoryPage::Phase::ready);
    EXPECT_EQ(rig.heard.seen, (std::vector<Mark>{{7, 2}}));
}

TEST(StoryPage, AVideoStreamsWithItsHeadersAndAdvancesAtItsEnd) {
    PageRig rig;
    rig.ops().streams = true;
    StoryPage& page = rig.open(peerOf(7, {1, 2}, 0, StoryMedia::video));
    // There is a player as soon as the page opens, but the story stays in loading until that
    // player knows its duration and size.
    ASSERT_EQ(rig.engine->players.size(), 1u);
    FakeVideoPlayer* player = rig.engine->players.front();
    EXPECT_EQ(player->request.address.toString(), QStringLiteral("http://127.0.0.1:9/stories/7/1"));
    EXPECT_EQ(player->request.headers.at(QStringLiteral("Authorization")), QStringLiteral("Bearer secret"));
    EXPECT_EQ(page.phase(), StoryPage::Phase::loading);
    // The duration given here becomes the length of the story: position 1000 ms of 5000 ms makes
    // the progress of 0.2 checked further down.
    player->initialise(5000ms, QSizeF(90, 160));
    EXPECT_EQ(page.phase(), StoryPage::Phase::ready);
    EXPECT_EQ(rig.heard.seen, (std::vector<Mark>{{7, 1}}));
    EXPECT_EQ(player->calls.back(), "play");

    page.setSpeed(1.5);
    EXPECT_DOUBLE_EQ(player->speed, 1.5);
    // Fully buffered: the download queue's slot goes back, playback goes on.
    player->report.bufferedRanges = {{0ms, 5000ms}};
    player->report.position = 1000ms;
    // The report is filled in first and then announced, so the page sees the buffered range and
    // the position together.
    player->tell();
    EXPECT_EQ(rig.ops().streamDone, (std::vector<Mark>{{7, 1}}));
    EXPECT_NEAR(page.progress(), 0.2, 0.001);

    // A video moves on when its player ends, not after the ten seconds of a photo.
    player->end();
    EXPECT_EQ(page.index(), 1);
    EXPECT_EQ(rig.heard.positions, (std::vector<std::pair<std::int64_t, int>>{{7, 1}}));
    // The next video plays at the chosen speed.
    ASSERT_EQ(rig.engine->players.size(), 1u);
    // The list again holds a single player, now that of story 2. The first player has left it, so
    // `player` must not be used from here on.
    rig.engine->players.front()->initialise(5000ms, QSizeF(90, 160));
    EXPECT_DOUBLE_EQ(rig.engine->players.front()->speed, 1.5);
}

// The sources are tried in order: stream, file, failure text. An error of the stream gives its
// download slot back and asks for the file; an error of the file ends the attempts.
TEST(StoryPage, AFailedStreamFallsBackToTheFileOnce) {
    PageRig rig;
    rig.ops().streams = true;
    StoryPage& page = rig.open(peerOf(7, {1}, 0, StoryMedia::video));
    ASSERT_EQ(rig.engine->players.size(), 1u);
    rig.engine->players.front()->report.error = QStringLiteral("connection reset");
    rig.engine->players.front()->tell();
    // The file is asked for asynchronously, so the new player exists only after the loop has
    // settled.
    settle();
    EXPECT_EQ(rig.ops().streamDone, (std::vector<Mark>{{7, 1}}));
    ASSERT_EQ(rig.engine->players.size(), 1u);
    FakeVideoPlayer* file = rig.engine->players.front();
    EXPECT_EQ(file->request.address.toLocalFile(), QStringLiteral("/stories/7_1"));
    // A failed file shows the failure; no further fallback.
    file->report.error = QStringLiteral("bad data");
    file->tell();
    settle();
    EXPECT_EQ(page.phase(), StoryPage::Phase::failed);
    EXPECT_EQ(page.error(), ChatError::unknown);
    // Still one request after two errors: the failing file must not be asked for again, or a
    // broken video would load in a circle.
    EXPECT_EQ(rig.ops().fileAsked.size(), 1u);
}

TEST(StoryPage, ACachedVideoPlaysFromItsFileWithoutAStream) {
    PageRig rig;
    // Streams are offered here as well, so it is the cached file alone that keeps the page from
    // asking for one.
    rig.ops().streams = true;
    rig.ops().cached = {1};
    rig.open(peerOf(7, {1}, 0, StoryMedia::video));
    EXPECT_TRUE(rig.ops().streamAsked.empty());
    ASSERT_EQ(rig.engine->players.size(), 1u);
    EXPECT_EQ(rig.engine->players.front()->request.address.toLocalFile(), QStringLiteral("/stories/7_1"));
}

TEST(StoryPage, AStoryInShortFormAsksTheFullListOnce) {
    PageRig rig;
    TelegramStoryPeer shortForm = peerOf(7, {1, 2});
    // Both stories come without their media; the page cannot show them until the full list fills
    // them in.
    for (auto& s : shortForm.stories) {
        s.skipped = true;
        s.media = StoryMedia::unknown;
    }
    rig.ops().full = peerOf(7, {1, 2});
    StoryPage& page = rig.open(shortForm, 0, true, /*alone=*/false);
    rig.settleDecodes();
    EXPECT_EQ(page.phase(), StoryPage::Phase::ready);
    // The one answer covered both stories of the peer. Story 2 is therefore known in full when the
    // page reaches it, and neither the list nor a file is asked for again.
    page.next();
    rig.settleDecodes();
    EXPECT_EQ(page.phase(), StoryPage::Phase::ready);
    EXPECT_EQ(rig.ops().fullAsked, (std::vector<std::int64_t>{7}));
    // The file of a short story starts downloading while the list is asked.
    EXPECT_EQ(rig.ops().fileAsked, (std::vector<Mark>{{7, 1}}));
}

TEST(StoryPage, DeletingOwnStoriesKeepsThePlaceOrPassesTheEnd) {
    PageRig rig;
    StoryPage& page = rig.open(peerOf(7, {1, 2, 3}), 2, true, true, /*own=*/true);
    // The shown story was the last, so the page steps back from index 2 to index 1, which is id 2.
    page.deleted(3);
    rig.settleDecodes();
    EXPECT_EQ(page.index(), 1);
    EXPECT_EQ(page.story()->id, 2);
    EXPECT_EQ(page.phase(), StoryPage::Phase::ready);
    // Deleting a story before the shown one shifts the list. The index has to move down with it,
    // or id 2 would slip out of view.
    page.deleted(1);
    EXPECT_EQ(page.story()->id, 2);
    EXPECT_TRUE(rig.heard.pastEnd.empty());
    // With the last story gone there is nothing left to show, so the page passes the end by
    // itself.
    page.deleted(2);
    EXPECT_FALSE(page.story());
    EXPECT_EQ(rig.heard.pastEnd, (std::vector<bool>{true}));
}

TEST(StoryPage, RestartSeeksAVideoToItsStart) {
    PageRig rig;
    rig.ops().cached = {1};
    StoryPage& page = rig.open(peerOf(7, {1}, 0, StoryMedia::video));
    ASSERT_EQ(rig.engine->players.size(), 1u);
    FakeVideoPlayer* player = rig.engine->players.front();
    player->initialise(5000ms, QSizeF(90, 160));
    player->report.position = 3000ms;
    player->tell();
    // The same player goes from 3000 ms back to 0; the video is not loaded anew.
    page.restart();
    EXPECT_EQ(player->calls.back(), "seek");
    EXPECT_EQ(player->report.position, 0ms);
}

// Records the links that would leave the app and reports success, so no browser starts during the
// tests.
class KeptLinks final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened.push_back(link);
        return true;
    }
    std::vector<QUrl> opened;
};

TEST(StoryPage, AReactionShowsAtOnceIsSentOnceAndTakenBackWhenRefused) {
    const struct {
        std::optional<ChatError> refused;
        std::optional<QString> shown;  // after the answer
    } cases[] = {
        {std::nullopt, QStringLiteral("❤")},
        {ChatError::telegramFlood, std::nullopt},
        {ChatError::telegramNoRoute, std::nullopt},
    };
    for (const auto& c : cases) {
        PageRig rig;
        // Keeps a copy of the arguments of each bar the page asks for. The test then calls their
        // callbacks as a real bar would.
        std::vector<StoryReplyArgs> bars;
        rig.parts.replyBar = [&bars](const StoryReplyArgs& args) {
            bars.push_back(args);
            return new QWidget(args.parent);
        };
        rig.ops().reactFails = c.refused;
        StoryPage& page = rig.open(peerOf(7, {1}));
        ASSERT_FALSE(bars.empty());
        EXPECT_EQ(bars.back().peer.peer, 7);
        EXPECT_EQ(bars.back().story.id, 1);
        bars.back().onReact(QStringLiteral("❤"));
        settle();
        // One request also in the refused cases: the page takes the reaction back and does not try
        // again.
        ASSERT_EQ(rig.ops().reacts.size(), 1u);
        EXPECT_EQ(std::get<2>(rig.ops().reacts[0]), QStringLiteral("❤"));
        const auto r = page.story()->reaction;
        // No reaction at all and a reaction without an emoji both read as nullopt here.
        EXPECT_EQ(r ? r->emoji : std::nullopt, c.shown);
        if (!c.refused) {
            bars.back().onReact(QStringLiteral("❤"));  // the same again: nothing
            settle();
            EXPECT_EQ(rig.ops().reacts.size(), 1u);
            bars.back().onReact(std::nullopt);  // taken back
            settle();
            ASSERT_EQ(rig.ops().reacts.size(), 2u);
            EXPECT_EQ(std::get<2>(rig.ops().reacts[1]), std::nullopt);
            EXPECT_FALSE(page.story()->reaction);
        }
    }
}

TEST(StoryPage, TheReplyBarAndItsHoldLiveThroughTheStorysLoadingAndCaption) {
    PageRig rig;
    std::vector<StoryReplyArgs> bars;
    rig.parts.replyBar = [&bars](const StoryReplyArgs& args) {
        bars.push_back(args);
        return new QWidget(args.parent);
    };
    rig.ops().photoWait[1];
    StoryPage& page = rig.open(peerOf(7, {1}));
    // The bar is there before the photo is, so a hold taken during loading has to survive the
    // change to ready.
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(page.phase(), StoryPage::Phase::loading);
    bars.back().hold(QStringLiteral("reply"), true);  // the user writes while it loads
    rig.ops().photoWait[1].complete(pngBytes());
    rig.settleDecodes();
    EXPECT_EQ(page.phase(), StoryPage::Phase::ready);
    page.openCaption(true);
    page.openCaption(false);
    EXPECT_EQ(bars.size(), 1u);  // the same bar: its field keeps the focus
    EXPECT_TRUE(page.holding());
    EXPECT_FALSE(page.running());
    // The bar's callback and page.hold() work on the same set of reasons, so releasing "reply"
    // here empties it and the story runs.
    bars.back().hold(QStringLiteral("reply"), false);
    EXPECT_TRUE(page.running());
}

TEST(StoryPage, OneReplyBarServesThePeersStoriesAndAReplyGoesToTheStoryShownAtSend) {
    PageRig rig;
    // Takes just the update step from the parts the container supplies. The bar itself comes from
    // the factory below, which counts how many are made.
    rig.parts.updateReplyBar = storyPagePartsOf(rig.container).updateReplyBar;
    int made = 0;
    rig.parts.replyBar = [&rig, &made](const StoryReplyArgs& a) -> QWidget* {
        ++made;
        StoryReplyBar::Uses uses;
        uses.stories = GroupRef<TelegramStoryOps>(rig.service, &ChatService::telegramStories);
        uses.clock = rig.clock;
        auto* bar = new StoryReplyBar(uses, a.peer, a.story, a.account, a.hold, a.parent);
        bar->setBox(a.box);
        bar->show();
        return bar;
    };
    StoryPage& page = rig.open(peerOf(7, {1, 2, 3}));
    // Keyboard focus needs a shown, active window; this attribute gives the page that without
    // putting it on the screen.
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.setFocusPolicy(Qt::StrongFocus);
    static_cast<QWidget&>(page).show();
    QApplication::setActiveWindow(&page);
    page.setFocus(Qt::OtherFocusReason);  // the keys are the viewer's until the user writes
    runUntilIdle();
    // A QPointer turns null when its object is deleted, so the later checks of `bar` prove that
    // the bar lived through the change of story.
    QPointer<StoryReplyBar> bar = page.findChild<StoryReplyBar*>(QStringLiteral("story-reply-7"));
    ASSERT_TRUE(bar);
    auto* input = bar->findChild<QPlainTextEdit*>(QStringLiteral("story-reply-input"));
    ASSERT_NE(input, nullptr);

    // Words left without writing go with their story.
    input->setPlainText(QStringLiteral("left over"));
    page.next();
    rig.settleDecodes();
    EXPECT_EQ(page.story()->id, 2);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->text().isEmpty());

    // Words being written stay when the story moves on within the peer.
    input->setFocus(Qt::OtherFocusReason);
    runUntilIdle();
    input->setPlainText(QStringLiteral("for the next one"));
    ASSERT_TRUE(page.holding());
    page.next();
    rig.settleDecodes();
    EXPECT_EQ(page.story()->id, 3);
    ASSERT_TRUE(bar) << "the same bar";
    EXPECT_EQ(made, 1);
    EXPECT_EQ(page.findChildren<StoryReplyBar*>().size(), 1u);
    EXPECT_EQ(bar->text(), QStringLiteral("for the next one"));
    EXPECT_TRUE(page.holding());

    bar->sendText();
    runUntilIdle();
    using Sent = std::tuple<std::int64_t, std::int64_t, QString>;
    // The words were begun on story 2 but go to story 3, the one shown at the time of sending.
    // Sending also ends the hold.
    EXPECT_EQ(rig.ops().replies, (std::vector<Sent>{{7, 3, QStringLiteral("for the next one")}}));
    EXPECT_FALSE(page.holding());

    // A new size of the page moves the bar's row with the story.
    page.resize(450, 900);
    // The row sits 8 below the story's box, and that box is computed anew from the page's new
    // size.
    EXPECT_DOUBLE_EQ(bar->rowRect().top(), StoryBox::of(QSizeF(450, 900)).rect.bottom() + 8);
}

TEST(StoryPage, ThePhotoShowsOnlyOnceTheDecoderHandsItOver) {
    PageRig rig;
    std::promise<void> go;
    // Occupies the decoder until `go` is set, so the photo's decoding has to queue behind this
    // task. share() gives a future that can be copied, which keeps the lambda copyable too.
    rig.decoder->post([wait = go.get_future().share()] { wait.wait(); });
    rig.waitForPictures = false;
    StoryPage& page = rig.open(peerOf(7, {1}));
    EXPECT_EQ(page.phase(), StoryPage::Phase::loading);
    EXPECT_FALSE(page.hasPhoto());
    EXPECT_FALSE(page.running());
    EXPECT_TRUE(rig.heard.seen.empty()) << "not seen before it shows";
    go.set_value();
    // Must come after set_value(), since it waits for the decoder that the promise was blocking.
    rig.settleDecodes();
    EXPECT_EQ(page.phase(), StoryPage::Phase::ready);
    EXPECT_TRUE(page.hasPhoto());
    EXPECT_TRUE(page.running());
    EXPECT_EQ(page.layer(), QStringLiteral("story-photo-1"));
    EXPECT_EQ(rig.heard.seen, (std::vector<Mark>{{7, 1}}));
}

TEST(StoryPage, AnAreasLinkOpensWithoutAskingWhileThePageHolds) {
    StoryArea link;
    link.kind = StoryAreaKind::link;
    link.w = link.h = 10;
    const struct {
        const char* name;
        QString url;
        // What the telegramLink part answers. The page asks it first, and on false hands the link
        // to the system.
        bool inApp;     // the app takes it as a Telegram link
        bool outside;   // handed to the system
    } cases[] = {
        {"web page", QStringLiteral("https://example.com/a"), false, true},
        {"Telegram link", QStringLiteral("https://t.me/durov"), true, false},
        {"Matrix permalink", QStringLiteral("https://matrix.to/#/!room:x"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig;
        auto links = std::make_shared<KeptLinks>();
        rig.links = links;
        std::vector<StoryAreasArgs> layers;
        rig.parts.areas = [&layers](const StoryAreasArgs& args) {
            layers.push_back(args);
            return new QWidget(args.parent);
        };
        std::vector<QUrl> asked;
        rig.parts.telegramLink = [&asked, &c](QWidget*, QUrl url, std::optional<QString>) -> QCoro::Task<bool> {
            asked.push_back(url);
            const bool mine = c.inApp;
            co_return mine;
        };
        TelegramStoryPeer peer = peerOf(7, {1});
        link.url = c.url;
        peer.stories[0].areas = {link};
        rig.open(peer);
        ASSERT_FALSE(layers.empty());
        // Calls what the areas layer would call on a tap; the area's position plays no part here.
        layers.back().onOpen(link);
        settle();
        EXPECT_EQ(links->opened.size(), c.outside ? 1u : 0u);
        if (c.outside) {
            EXPECT_EQ(links->opened[0], QUrl(c.url));
        }
        const bool permalink = QUrl(c.url).host() == QStringLiteral("matrix.to");
        // A matrix.to link reaches neither the telegramLink part nor the system, and the page
        // takes no hold for it. The other two are held while the question is open and released
        // after it.
        EXPECT_EQ(asked.size(), permalink ? 0u : 1u);
        EXPECT_EQ(rig.heard.holds, permalink ? std::vector<bool>{} : (std::vector<bool>{true, false}));
    }
}

TEST(StoryPage, APlaceAreaOpensItsMapAndTheStoryWaitsUntilItCloses) {
    StoryArea place;
    place.kind = StoryAreaKind::venue;
    place.w = place.h = 10;
    place.point = StoryPoint{48.8606, 2.3376};
    place.title = QStringLiteral("Louvre Museum");
    PageRig rig;
    auto links = std::make_shared<KeptLinks>();
    rig.links = links;
    std::vector<StoryAreasArgs> layers;
    rig.parts.areas = [&layers](const StoryAreasArgs& args) {
        layers.push_back(args);
        return new QWidget(args.parent);
    };
    std::vector<StoryArea> shown;
    std::function<void()> close;
    // Keeps the callback instead of calling it, so the map counts as open until the test closes
    // it.
    rig.parts.openLocation = [&](QWidget*, const StoryArea& area, std::function<void()> done) {
        shown.push_back(area);
        close = std::move(done);
    };
    TelegramStoryPeer peer = peerOf(7, {1});
    peer.stories[0].areas = {place};
    rig.open(peer);
    ASSERT_FALSE(layers.empty());
    layers.back().onOpen(place);
    settle();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], place);
    EXPECT_TRUE(links->opened.empty());
    // Just the start of the hold so far; the release may come only with close().
    EXPECT_EQ(rig.heard.holds, (std::vector<bool>{true}));
    ASSERT_TRUE(close);
    close();
    EXPECT_EQ(rig.heard.holds, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace tolm::test
