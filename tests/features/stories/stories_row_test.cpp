// The stories row: its order and read state, what a tap opens, the own
// cell's looks and taps, fading while folded, a strip of a thousand peers,
// and the avatars flying into the header.

#include "features/stories/stories_flight.h"
#include "features/stories/stories_row.h"

#include "data/providers.h"
#include "widgets/avatar_cache.h"
#include "widgets/power_saving.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/stories_metrics.h"
#include "widgets/theme/theme.h"

#include "support/fake_clock.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test {
namespace {

// The tests cover the stories row from its content to its pixels, all measured from this one
// moment. Plain functions are checked first: which peers the row holds and in what order, what a
// tap opens, how the own cell looks, and where the cells lie. RowRig then drives the real widget
// by emitting into its feeds, advancing a fake clock and sending mouse events. The last tests
// cover the rings, first as data and then in a painted image, and the circles that carry the first
// avatars into the header as the row folds.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1767268800);

// The date lies one day (86400 seconds) before the expiry, so a story that expires later is also
// newer. A negative expiresIn makes one that has already expired.
TelegramStory story(std::int64_t id, int expiresIn = 3600, bool friends = false) {
    TelegramStory s;
    s.id = id;
    s.date = kNow.addSecs(expiresIn - 86400);
    s.expiry = kNow.addSecs(expiresIn);
    s.closeFriends = friends;
    s.media = StoryMedia::photo;
    return s;
}

// Stories with an id up to maxRead count as read, so 0 leaves them all unread.
TelegramStoryPeer peer(std::int64_t id, std::int64_t maxRead, std::vector<TelegramStory> stories,
                       bool premium = false) {
    TelegramStoryPeer p;
    p.peer = id;
    p.name = QStringLiteral("Peer ") + QString::number(id);
    p.maxRead = maxRead;
    p.premium = premium;
    p.stories = std::move(stories);
    return p;
}

std::vector<std::int64_t> idsOf(const std::vector<TelegramStoryPeer>& peers) {
    std::vector<std::int64_t> out;
    for (const auto& p : peers) out.push_back(p.peer);
    return out;
}

TEST(StoriesRowContent, UnreadFirstThenPremiumThenNewestAndExpiredLeft) {
    // 1 read, 2 unread, 3 all expired, 4 premium and read, 5 unread and newer than 2.
    const TelegramStories strip = TelegramStories::of({
        peer(1, 10, {story(10, 7000)}),
        peer(2, 0, {story(20, 3000)}),
        peer(3, 0, {story(30, -5)}),
        peer(4, 40, {story(40, 100)}, true),
        peer(5, 0, {story(50, 5000)}),
    });
    // Unread peers go first, with 5 (expiring in 5000 s) ahead of 2 (3000 s). Among the read ones
    // premium outweighs age, so 4 stands before the much newer 1. Peer 3's only story ended 5
    // seconds ago.
    const StoriesRowContent row = storiesRowContent(strip, kNow, false, true, false);
    EXPECT_EQ(idsOf(row.peers), (std::vector<std::int64_t>{5, 2, 4, 1}));
    EXPECT_TRUE(row.ownCell);
    // Four peers and the own cell. The own cell takes item 0, so peers start at item 1 and item
    // numbers run one ahead of peer indexes.
    EXPECT_EQ(row.items(), 5);
    EXPECT_EQ(row.peerAt(0), nullptr);  // the own cell
    EXPECT_EQ(row.peerAt(1)->peer, 5);
    EXPECT_FALSE(storyPeerUnread(row.peers[3]));
}

TEST(StoriesRowContent, WhenTheRowShows) {
    const TelegramStories none;
    const TelegramStories some = TelegramStories::of({peer(1, 0, {story(1)})});
    struct Case {
        const TelegramStories* strip;
        bool hidden, ownCell, ownToShow;
        bool shown, hasOwnCell;
    };
    const Case cases[] = {
        {&none, false, false, false, false, false},  // nothing at all: no row
        {&none, false, true, false, false, true},    // the own cell alone with nothing to show: no row
        {&none, false, true, true, true, true},      // own stories only: the own cell alone
        {&some, false, false, false, true, false},
        {&some, true, true, true, true, false},      // the hidden row never has the own cell
    };
    for (const Case& c : cases) {
        const auto row = storiesRowContent(*c.strip, kNow, c.hidden, c.ownCell, c.ownToShow);
        EXPECT_EQ(row.shown, c.shown);
        // Checked apart from shown: the content can report an own cell even while the row as a
        // whole stays hidden.
        EXPECT_EQ(row.ownCell, c.hasOwnCell);
    }
}

TEST(StoriesRowOpen, UnreadTapsPageUnreadPeersOnlyReadTapsPageAll) {
    const std::vector<TelegramStoryPeer> peers{peer(1, 0, {story(1)}), peer(2, 5, {story(5)}),
                                               peer(3, 0, {story(7)}), peer(4, 9, {story(9)})};
    // index counts within the peers that are paged, not within the row. Tapping item 2 opens the
    // unread peers 1 and 3, where the tapped one has index 1.
    struct Case {
        int tapped;
        std::vector<std::int64_t> paged;
        int index;
    };
    const Case cases[] = {
        {2, {1, 3}, 1},
        {0, {1, 3}, 0},
        {1, {1, 2, 3, 4}, 1},
        {3, {1, 2, 3, 4}, 3},
    };
    for (const Case& c : cases) {
        const StoryViewerOpen open = storyOpenOf(peers, c.tapped, QStringLiteral("42"));
        EXPECT_EQ(idsOf(open.peers), c.paged) << c.tapped;
        EXPECT_EQ(open.index, c.index) << c.tapped;
        EXPECT_EQ(open.account, std::optional<QString>(QStringLiteral("42")));
        EXPECT_FALSE(open.own || open.alone || open.position);
    }
    // A tap beyond the last peer gives an open request without peers.
    EXPECT_TRUE(storyOpenOf(peers, 9, std::nullopt).peers.empty());
}

TEST(StoriesOwnCell, LookTapAndLabelFollowUploadsAndLiveStories) {
    const OwnCellUploads none;
    const OwnCellUploads flying{.inFlight = 2, .progress = 0.4};
    const OwnCellUploads failed{.failed = true};
    const OwnCellUploads flyingAndFailed{.inFlight = 1, .progress = 0.2, .failed = true};
    // Uploads outrank failures, and failures outrank live stories. While something uploads, a tap
    // opens the own stories if there are any and otherwise does nothing.
    struct Case {
        bool live;
        OwnCellUploads uploads;
        OwnCellLook look;
        OwnCellTap tap;
        const char* label;
    };
    const Case cases[] = {
        {false, none, OwnCellLook::plus, OwnCellTap::startStory, "storiesOwnStory"},
        {true, none, OwnCellLook::ring, OwnCellTap::openOwn, "storiesOwnStory"},
        {true, flying, OwnCellLook::uploading, OwnCellTap::openOwn, "storiesOwnUploading"},
        {false, flying, OwnCellLook::uploading, OwnCellTap::nothing, "storiesOwnUploading"},
        {true, failed, OwnCellLook::ringFailed, OwnCellTap::failedSheet, "storiesOwnFailed"},
        {false, failed, OwnCellLook::failed, OwnCellTap::failedSheet, "storiesOwnFailed"},
        // A failure while others still upload shows the upload, not the mark.
        {false, flyingAndFailed, OwnCellLook::uploading, OwnCellTap::nothing, "storiesOwnUploading"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ownCellLook(c.live, c.uploads), c.look);
        EXPECT_EQ(ownCellTap(c.live, c.uploads), c.tap);
        EXPECT_STREQ(ownCellLabelKey(c.uploads), c.label);
    }
}

TEST(StoriesRowFold, FadesIgnoresPointersAndLeavesTheFirstAvatarsToTheFlight) {
    struct Case {
        double progress;
        double opacity;
        bool input;
    };
    // The opacity falls in a straight line to 0 at 0.3, so 0.15 gives 0.5. Input ends earlier: at
    // 0.2 the row still takes it, at 0.25 it no longer does although it is partly visible.
    const Case cases[] = {{0, 1, true}, {0.15, 0.5, true}, {0.2, 1 - 0.2 / 0.3, true},
                          {0.25, 1 - 0.25 / 0.3, false}, {0.3, 0, false}, {1, 0, false}};
    for (const Case& c : cases) {
        EXPECT_NEAR(storiesRowOpacity(c.progress), c.opacity, 1e-9) << c.progress;
        EXPECT_EQ(storiesRowTakesInput(c.progress), c.input) << c.progress;
    }
    // The first three cells give up their rings as soon as folding starts, because their avatars
    // are then drawn by the flight. Item 3 never flies and keeps its ring.
    EXPECT_TRUE(storyCellShowsRing(0, 0));
    EXPECT_FALSE(storyCellShowsRing(0.01, 0));
    EXPECT_FALSE(storyCellShowsRing(0.5, 2));
    EXPECT_TRUE(storyCellShowsRing(0.5, 3));
}

TEST(StoriesRowCells, GeometryAndCellsInView) {
    EXPECT_EQ(storyCellRect(0, 0), QRectF(3, 4, 70, 81));
    // Cells are 70 wide and start at 3. A 48 px avatar leaves 11 on either side, so item 2
    // scrolled by 10 starts at 3 + 140 + 11 - 10 = 144.
    EXPECT_EQ(storyAvatarRect(2, 10), QRectF(3 + 140 + 11 - 10, 9, 48, 48));
    struct Case {
        int items;
        double scroll, width;
        std::pair<int, int> want;
    };
    // The range is half open. At scroll 700, cell 9 covers 633 to 703 and is still partly visible,
    // and cell 15 starts at 1053, before the right edge at 1090, which gives 9 to 16. The end is
    // capped by the number of items.
    const Case cases[] = {
        {1000, 0, 390, {0, 6}},
        {1000, 700, 390, {9, 16}},
        {4, 0, 1200, {0, 4}},
        {1000, 69000, 390, {985, 992}},
        {1000, 69616, 390, {994, 1000}},
        {0, 0, 390, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(storyCellsInView(c.items, c.scroll, c.width), c.want) << c.scroll;
}

TEST(StoriesRowAvatars, OwnPictureElseTheChatsAndTheColourId) {
    TelegramStoryPeer p = peer(7, 0, {story(1)});
    // Knows one room only, so a picture found through it proves that the peer's room was looked
    // up.
    const ChatAvatarOf chats = [](const QString& room) -> std::optional<QString> {
        if (room == QLatin1String("!r:x")) return QStringLiteral("mxc://x/chat");
        return std::nullopt;
    };
    EXPECT_EQ(storyAvatarOf(p, chats), std::nullopt);
    EXPECT_EQ(storyAvatarId(p), QStringLiteral("telegram-7"));
    // The same peer gains a room and then a picture of its own, and each step must win over the
    // one before. The colour id moves from the Telegram id to the room as soon as there is one.
    p.room = QStringLiteral("!r:x");
    EXPECT_EQ(storyAvatarOf(p, chats), std::optional<QString>(QStringLiteral("mxc://x/chat")));
    EXPECT_EQ(storyAvatarId(p), QStringLiteral("!r:x"));
    p.avatar = QStringLiteral("mxc://x/own");
    EXPECT_EQ(storyAvatarOf(p, chats), std::optional<QString>(QStringLiteral("mxc://x/own")));
}

// ---- the widget

struct RowRig {
    // Starts at the moment the stories are dated from, so their expiry offsets count directly in
    // time advanced here.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kNow);
    std::shared_ptr<Feed<TelegramStories>> strip = std::make_shared<Feed<TelegramStories>>(TelegramStories{});
    std::shared_ptr<Feed<OwnStories>> own = std::make_shared<Feed<OwnStories>>(OwnStories{});
    std::shared_ptr<AvatarCache> avatars = std::make_shared<AvatarCache>();
    std::vector<StoryViewerOpen> opened;
    int started = 0;
    std::vector<std::int64_t> menus;
    // Declared last so that it is destroyed first, while the feeds and records its callbacks reach
    // are still there.
    std::unique_ptr<StoriesRow> row;

    // Leaving out the login or the starter gives the two reduced forms of the own cell.
    explicit RowRig(bool withLogin = true, bool withStart = true) {
        StoriesRow::Uses uses;
        uses.account = QStringLiteral("42");
        uses.strip = Watched<TelegramStories>::of(strip);
        uses.own = Watched<OwnStories>::of(own);
        uses.login = Watched<std::optional<BridgeLogin>>::fixed(
            withLogin ? std::optional(BridgeLogin{.id = QStringLiteral("42"), .name = QStringLiteral("Me")})
                      : std::nullopt);
        uses.clock = clock;
        uses.avatars = avatars;
        uses.openViewer = [this](QWidget*, StoryViewerOpen open) { opened.push_back(std::move(open)); };
        // Without a starter the callback stays empty, and that is how the row learns that no story
        // can be started.
        if (withStart) uses.startStory = [this](QWidget*, std::optional<QString>) { ++started; };
        uses.menu = [this](QWidget*, std::optional<QPoint>, const TelegramStoryPeer& p, bool) { menus.push_back(p.peer); };
        row = std::make_unique<StoriesRow>(std::move(uses));
        row->resize(390, 89);
        // Lets show() make the widget visible, with its layout and paint events, without putting a
        // window on the screen.
        row->setAttribute(Qt::WA_DontShowOnScreen);
        row->show();
    }
    // Looked up at the moment of the call, so it follows the row's present order and scroll.
    QPoint cellCentre(const QString& key) const { return row->partRect(key).center().toPoint(); }
};

TEST(StoriesRowWidget, ATapOpensTheViewerWithTheRowsPeers) {
    RowRig rig;
    rig.strip->emit(TelegramStories::of({peer(1, 0, {story(1)}), peer(2, 9, {story(9)})}));
    ASSERT_TRUE(rig.row->shown());
    EXPECT_EQ(rig.row->objectName(), QStringLiteral("stories-row"));
    EXPECT_FALSE(rig.row->content().ownCell);  // own stories not enabled yet

    // Peer 2 is fully read, so the tap pages all peers and its index among them is 1.
    QTest::mouseClick(rig.row.get(), Qt::LeftButton, {}, rig.cellCentre(QStringLiteral("story-cell-2")));
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(idsOf(rig.opened[0].peers), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(rig.opened[0].index, 1);

    QTest::mouseClick(rig.row.get(), Qt::RightButton, {}, rig.cellCentre(QStringLiteral("story-cell-1")));
    EXPECT_EQ(rig.menus, std::vector<std::int64_t>{1});

    // Folded past 0.2 the row takes no taps.
    rig.row->setProgress(0.25);
    // A fixed point inside the first cell's unfolded place, where a tap would open the viewer if
    // the row still took input.
    QTest::mouseClick(rig.row.get(), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(rig.opened.size(), 1u);
}

TEST(StoriesRowWidget, APressedCellShrinksAndGrowsBackOverItsTime) {
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "with motion" : "power saving");
        RowRig rig;
        // The row's motion runs on the scope's ticker, over the fake clock.
        ProviderScope scope({clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(rig.clock))});
        PowerSavingScope power(PowerSaving{true, true, motion}, &scope);
        // Ownership passes from the rig to the widget parent set next; if both kept it, the row
        // would be deleted twice. The parent also dies before the rig, so the row never outlives
        // its feeds.
        StoriesRow* row = rig.row.release();
        row->setParent(&power);
        rig.strip->emit(TelegramStories::of({peer(1, 0, {story(1)}), peer(2, 0, {story(2)})}));
        const QString one = QStringLiteral("story-cell-1");
        const QString two = QStringLiteral("story-cell-2");
        // Taken before the press, so press and release hit the same point whatever the scale does
        // in between.
        const QPoint at = row->partRect(one).center().toPoint();
        QTest::mousePress(row, Qt::LeftButton, {}, at);
        if (motion) {
            // Part of the way through, the scale must lie strictly between 1 and 0.92; another 100
            // ms completes it. Without motion the final value must be there at once, so the clock
            // is not moved.
            rig.clock->advance(std::chrono::milliseconds(64));
            EXPECT_LT(row->pressScaleOf(one), 1);
            EXPECT_GT(row->pressScaleOf(one), 0.92);
            rig.clock->advance(std::chrono::milliseconds(100));
        }
        EXPECT_DOUBLE_EQ(row->pressScaleOf(one), 0.92);
        EXPECT_EQ(row->pressScaleOf(two), 1);
        QTest::mouseRelease(row, Qt::LeftButton, {}, at);
        if (motion) {
            // Guards against a jump: right after the release, before any time has passed, the cell
            // is still smaller than full size.
            EXPECT_LT(row->pressScaleOf(one), 1) << "it grows back, not at once";
            rig.clock->advance(std::chrono::milliseconds(170));
        }
        EXPECT_EQ(row->pressScaleOf(one), 1);
        EXPECT_EQ(rig.opened.size(), 1u) << "the tap still opens the viewer";
    }
}

TEST(StoriesRowWidget, AnExpiringStoryLeavesTheRowWhenItsTimeComes) {
    RowRig rig;
    rig.strip->emit(TelegramStories::of({peer(1, 0, {story(1, 60)}), peer(2, 0, {story(2, 120)})}));
    ASSERT_EQ(rig.row->content().peers.size(), 2u);
    // No new strip is emitted. One second past the first story's 60, the row has to drop the peer
    // on its own through the clock.
    rig.clock->advance(std::chrono::seconds(61));
    ASSERT_EQ(rig.row->content().peers.size(), 1u);
    EXPECT_EQ(rig.row->content().peers[0].peer, 2);
    // Now 121 seconds in, just past the second story's 120. With no peers left the row goes away.
    rig.clock->advance(std::chrono::seconds(60));
    EXPECT_FALSE(rig.row->shown());
}

TEST(StoriesRowWidget, TheOwnCellAddsOrOpensOwnStories) {
    RowRig rig;
    // The true enables own stories, which gives the content an own cell even without a single
    // story.
    rig.own->emit(OwnStories{TelegramStoryPeer{.peer = 42}, true});
    ASSERT_TRUE(rig.row->content().ownCell);
    EXPECT_FALSE(rig.row->shown());  // nothing live, no peers: no row
    rig.strip->emit(TelegramStories::of({peer(1, 0, {story(1)})}));
    ASSERT_TRUE(rig.row->shown());
    EXPECT_FALSE(rig.row->partRect(QStringLiteral("own-story-plus")).isEmpty());
    QTest::mouseClick(rig.row.get(), Qt::LeftButton, {}, rig.cellCentre(QStringLiteral("own-story-cell")));
    EXPECT_EQ(rig.started, 1);
    EXPECT_TRUE(rig.opened.empty());

    OwnStories live{TelegramStoryPeer{.peer = 42, .stories = {story(3), story(4, -1)}}, true};
    rig.own->emit(live);
    EXPECT_TRUE(rig.row->partRect(QStringLiteral("own-story-plus")).isEmpty());
    EXPECT_FALSE(rig.row->partRect(QStringLiteral("own-story-ring")).isEmpty());
    QTest::mouseClick(rig.row.get(), Qt::LeftButton, {}, rig.cellCentre(QStringLiteral("own-story-cell")));
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_TRUE(rig.opened[0].own);
    ASSERT_EQ(rig.opened[0].peers.size(), 1u);
    // The own peer is emitted without a name, so this one comes from the login.
    EXPECT_EQ(rig.opened[0].peers[0].name, QStringLiteral("Me"));
    EXPECT_EQ(rig.opened[0].peers[0].stories.size(), 1u);  // the expired one stays out
}

TEST(StoriesRowWidget, WithoutALoginOrAStarterTheOwnCellHidesItsParts) {
    {
        RowRig rig(false);
        // There is a live story and own stories are enabled, so the missing login alone keeps the
        // cell away.
        rig.own->emit(OwnStories{TelegramStoryPeer{.peer = 42, .stories = {story(3)}}, true});
        EXPECT_FALSE(rig.row->content().ownCell);
    }
    {
        RowRig rig(true, false);
        rig.own->emit(OwnStories{TelegramStoryPeer{.peer = 42}, true});
        // Another peer's story makes the row show, so the missing plus is not just the effect of a
        // hidden row.
        rig.strip->emit(TelegramStories::of({peer(1, 0, {story(1)})}));
        EXPECT_TRUE(rig.row->partRect(QStringLiteral("own-story-plus")).isEmpty());
        QTest::mouseClick(rig.row.get(), Qt::LeftButton, {}, rig.cellCentre(QStringLiteral("own-story-cell")));
        EXPECT_TRUE(rig.opened.empty());
    }
}

TEST(StoriesRowWidget, AThousandPeersPaintAndDecodeOnlyTheCellsInView) {
    RowRig rig;
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before the image can be saved into it.
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    std::vector<TelegramStoryPeer> many;
    for (int i = 1; i <= 1000; ++i) {
        TelegramStoryPeer p = peer(i, 0, {story(i)});
        p.avatar = QStringLiteral("mxc://x/") + QString::number(i);
        // The pictures are in the cache beforehand, so the count below measures decoding and
        // nothing has to be downloaded.
        rig.avatars->put(*p.avatar, png);
        many.push_back(std::move(p));
    }
    // A separate row with a fixed strip and no login, so there is no own cell and the items are
    // exactly the thousand peers.
    StoriesRow::Uses uses;
    uses.strip = Watched<TelegramStories>::fixed(TelegramStories::of(many));
    uses.clock = rig.clock;
    uses.avatars = rig.avatars;
    StoriesRow row(std::move(uses));
    row.resize(390, 89);
    ASSERT_EQ(row.content().items(), 1000);
    // Painting is what starts the decoding, so this has to come before the counts are read.
    row.grab();
    // 390 px show six cells: only their pictures are decoded.
    EXPECT_LE(rig.avatars->decodesStarted(AvatarCache::Line::small), 6);
    EXPECT_GE(rig.avatars->decodesStarted(AvatarCache::Line::small), 5);

    // The ids are read from the content, so the test does not depend on how peers of equal age are
    // ordered.
    const QString first = QStringLiteral("story-cell-") + QString::number(row.content().peers.front().peer);
    const QString last = QStringLiteral("story-cell-") + QString::number(row.content().peers.back().peer);
    EXPECT_FALSE(row.partRect(first).isEmpty());
    EXPECT_TRUE(row.partRect(last).isEmpty());
    // Far beyond the end on purpose: the scroll is held to the content's width less the view, 6 +
    // 70000 - 390 = 69616.
    row.setScroll(1e9);
    EXPECT_DOUBLE_EQ(row.scroll(), 6 + 1000 * 70 - 390);
    EXPECT_FALSE(row.partRect(last).isEmpty());
    EXPECT_TRUE(row.partRect(first).isEmpty());
    row.grab();
    // At the far end cells 994 to 999 are in view. Six more on top of the first six make 12, so
    // the limit leaves one to spare.
    EXPECT_LE(rig.avatars->decodesStarted(AvatarCache::Line::small), 13);
}

// ---- the rings

TEST(StoriesRowRings, ACellsRingHasOneArcPerStoryWithReadOnesInTheBackgroundsGrey) {
    using A = StoryArc;
    // The arcs keep the order of the stories. Being read outweighs being for close friends: with
    // reads up to 5, story 6 has the close friends' arc and story 5 an ordinary read one.
    const struct {
        const char* name;
        TelegramStoryPeer peer;
        std::vector<StoryArc> arcs;
    } cases[] = {
        {"one unread", peer(1, 0, {story(1)}), {A::unread}},
        {"one read", peer(1, 1, {story(1)}), {A::read}},
        {"read then two unread", peer(1, 1, {story(1), story(2), story(3)}), {A::read, A::unread, A::unread}},
        {"close friends unread, then read", peer(1, 5, {story(6, 3600, true), story(5, 3600, true)}),
         {A::closeFriends, A::read}},
    };
    const QRectF avatar = storyAvatarRect(0, 0);
    // Run for both themes because the read colour is derived from the background and the gradients
    // start from different colours.
    for (const Theme* theme : {&Theme::light(true), &Theme::dark(true)}) {
        for (const auto& c : cases) {
            const StoryRingPainter ring = storyCellRing(c.peer, avatar, *theme);
            EXPECT_EQ(ring.arcs, c.arcs) << c.name;
            EXPECT_EQ(ring.rect, avatar);
            EXPECT_DOUBLE_EQ(ring.distance, 3.5);
            EXPECT_EQ(ring.readColour, StoryColors::read(theme->colors.background));
            const QColor from = QColor::fromRgba(theme->isDark() ? 0xFF4AED55u : 0xFF2C9EFCu);
            const QColor friends = QColor::fromRgba(theme->isDark() ? 0xFFC9EB38u : 0xFF81CE2Du);
            ASSERT_EQ(ring.unreadColours.size(), 2u);
            EXPECT_EQ(ring.unreadColours.front(), from);
            ASSERT_EQ(ring.closeFriendsColours.size(), 2u);
            EXPECT_EQ(ring.closeFriendsColours.front(), friends);
        }
    }
}

// A point of the ring around the avatar of item at angle degrees (clockwise from 3 o'clock).
QPoint ringPointOf(int item, double degrees) {
    const QRectF avatar = storyAvatarRect(item, 0);
    // Half the avatar plus the ring's distance of 3.5, so the point falls on the stroke itself.
    const double r = avatar.width() / 2 + 3.5;
    // Screen y grows downwards, so angles grow clockwise and -90 is the top.
    const double a = degrees * M_PI / 180;
    const QPointF at = avatar.center() + QPointF(std::cos(a), std::sin(a)) * r;
    return {int(std::floor(at.x())), int(std::floor(at.y()))};
}

TEST(StoriesRowRings, SeveralStoriesCutTheDrawnRingIntoArcs) {
    RowRig rig;
    // The own cell takes item 0 with two live stories, which moves the two peers to items 1 and 2.
    rig.own->emit(OwnStories{TelegramStoryPeer{.peer = 42, .stories = {story(3), story(4)}}, true});
    // Item 1: one unread story (the newest, so first); item 2: three, the first read.
    rig.strip->emit(
        TelegramStories::of({peer(1, 0, {story(1, 5000)}), peer(2, 10, {story(10), story(11), story(12)})}));
    ASSERT_TRUE(rig.row->content().ownCell);
    ASSERT_EQ(rig.row->content().peers.size(), 2u);
    ASSERT_EQ(rig.row->content().peers[1].peer, 2);
    const QImage shot = rig.row->grab().toImage();
    // The corner lies outside the first cell, which starts at (3, 4), so it gives the plain
    // background to compare with.
    const QRgb blank = shot.pixel(1, 1);
    // A whole ring passes the top; arcs leave a gap there.
    EXPECT_NE(shot.pixel(ringPointOf(1, -90)), blank);
    EXPECT_EQ(shot.pixel(ringPointOf(2, -90)), blank);
    EXPECT_EQ(shot.pixel(ringPointOf(0, -90)), blank);  // two own stories: two arcs
    EXPECT_NE(shot.pixel(ringPointOf(0, 0)), blank);
    // The read arc (the first, ending at 25 degrees) is grey; the unread ones carry the gradient.
    const QColor read = shot.pixelColor(ringPointOf(2, -30));
    EXPECT_NE(read.rgb(), blank);
    // Grey means that red and blue are nearly equal; the small allowance covers a tint from the
    // background.
    EXPECT_LE(std::abs(read.red() - read.blue()), 12);
    const QColor unread = shot.pixelColor(ringPointOf(2, 90));
    // The gradient is mainly blue and green with little red, which no grey could satisfy.
    EXPECT_GT(unread.blue() + unread.green(), 2 * unread.red() + 100);
}

// ---- the flight

TEST(StoriesFlightPaths, CirclesTravelFromTheirCellsToTheHeader) {
    const QPointF target(72, 14.835);
    FlightInput in;
    // More peers than can fly, so that the limit of three shows.
    in.peers = 5;
    in.target = target;
    in.rowTop = 100;
    // Fully folded: three small circles at the target, 16 px apart, the first drawn last.
    auto folded = flightCircles(in);
    ASSERT_EQ(folded.size(), 3u);
    // The circles come in drawing order, so the first peer stands at the back of the vector and
    // ends up on top where they overlap.
    EXPECT_EQ(folded.back().peer, 0);
    for (const FlightCircle& c : folded) {
        EXPECT_NEAR(c.box.width(), 26.33, 1e-9);
        EXPECT_NEAR(c.box.left(), 72 + 16 * c.peer, 1e-9);
        EXPECT_NEAR(c.box.top(), 14.835, 1e-9);
        EXPECT_TRUE(c.wholeRing);
    }
    // Half folded: the first leads, the others trail.
    in.position = 0.5;
    struct Case {
        int peer;
        double t;
    };
    const auto half = flightCircles(in);
    // Each peer has a curve of its own. Halfway through the fold the first has covered about 0.84
    // of its way, the second 0.71 and the third 0.5.
    const Case cases[] = {{0, std::pow(0.5, 0.25)}, {1, std::sqrt(0.5)}, {2, 0.5}};
    for (const Case& c : cases) {
        // Searched by peer because the vector is in drawing order, which is not the peers' order.
        const auto it = std::find_if(half.begin(), half.end(), [&](const FlightCircle& f) { return f.peer == c.peer; });
        ASSERT_NE(it, half.end());
        EXPECT_NEAR(it->t, c.t, 1e-9);
        // The place of the peer's avatar in the unfolded row, below a row top of 100. Every
        // measure then moves in a straight line from there: the first circle starts at 14 and
        // stands at 14 + 58 * 0.841, about 62.8.
        const double startX = c.peer * 70 + 3 + 11, startY = 100 + 4 + 5;
        EXPECT_NEAR(it->box.left(), startX + (72 + 16 * c.peer - startX) * c.t, 1e-9);
        EXPECT_NEAR(it->box.top(), startY + (14.835 - startY) * c.t, 1e-9);
        EXPECT_NEAR(it->box.width(), 48 + (26.33 - 48) * c.t, 1e-9);
        EXPECT_NEAR(it->ringGap, 3.5 + (2.17 - 3.5) * c.t, 1e-9);
    }
    // The own cell and the row's scroll move the starting points.
    in.position = 1e-8;
    in.leading = 1;
    in.rowScroll = 30;
    const auto start = flightCircles(in);
    // The own cell shifts the start by one cell of 70 and the scroll takes 30 off again: 84 - 30 =
    // 54.
    EXPECT_NEAR(start.back().box.left(), 70 + 3 + 11 - 30, 1.0);
}

TEST(StoriesFlightPaths, NothingFliesWhileTheRowShowsItsOwnAvatars) {
    struct Case {
        int peers;
        double position, flight;
        std::size_t circles;
        bool whole;
    };
    // The ring closes only once the flight value is past one half: 0.5 still gives arcs and 0.51 a
    // whole ring.
    const Case cases[] = {
        {0, 1, 1, 0, false}, {1, 1, 1, 1, true}, {5, 1, 1, 3, true},
        {5, 0, 1, 0, false},  // unfolded
        {5, 1, 0, 0, false},  // the flight value at 0
        {2, 1, 0.5, 2, false}, {2, 1, 0.51, 2, true},
    };
    for (const Case& c : cases) {
        FlightInput in;
        in.peers = c.peers;
        in.position = c.position;
        in.flight = c.flight;
        const auto circles = flightCircles(in);
        EXPECT_EQ(circles.size(), c.circles) << c.peers << " " << c.position << " " << c.flight;
        // Some rows expect no circles at all, and front() must not be called on an empty vector.
        if (!circles.empty()) {
            EXPECT_EQ(circles.front().wholeRing, c.whole);
        }
    }
}

TEST(StoriesFlightPaths, TheRingIsCutIntoArcsUntilTheFlightPassesItsMiddle) {
    using A = StoryArc;
    // A whole ring has room for one state only. Any unread story makes it unread, even when that
    // story is for close friends, and it turns read once nothing is left unread.
    const struct {
        const char* name;
        TelegramStoryPeer peer;
        bool whole;
        std::vector<StoryArc> arcs;
    } cases[] = {
        {"arcs", peer(1, 10, {story(10), story(11, 3600, true)}), false, {A::read, A::closeFriends}},
        {"whole, some unread", peer(1, 10, {story(10), story(11, 3600, true)}), true, {A::unread}},
        {"whole, all read", peer(1, 11, {story(10), story(11)}), true, {A::read}},
        {"one story", peer(1, 0, {story(1)}), false, {A::unread}},
    };
    for (const auto& c : cases) EXPECT_EQ(flightRingArcs(c.peer, c.whole), c.arcs) << c.name;
}

} // namespace
} // namespace tolm::test
