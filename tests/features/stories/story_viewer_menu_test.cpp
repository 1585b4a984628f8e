// The menu of another person's story: what it offers, the routes found
// missing, notifications, sharing, the speed chooser and saving.

#include "features/stories/story_viewer_menu.h"

#include "features/stories/story_route_off.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"

#include "story_fakes.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// The first tests call plain functions on hand-filled facts, speeds, peers and chats. The later
// ones build a MenuRig, whose uses() hands one fake service, one set of missing routes, one mute
// cache and one fake clock to the menu coroutines. The service's ops fields are both script and
// record: a test puts a gate or an error there before the call and counts the requests after it. A
// coroutine is either driven to its end by run(), or held in a local while runUntilIdle() and the
// clock move it on. Results are read back from popups found by object name, from the snack and
// from the shared route set.
TEST(StoryRoutesOff, OnlyAMissingRouteTurnsItOffOnceForTheRun) {
    StoryRoutesOff off;
    int changes = 0;
    auto sub = off.routes().listen([&](const std::set<StoryRoute>&) { ++changes; });
    EXPECT_EQ(changes, 1);  // the current set
    // A network error says nothing about whether the route exists, so absent() answers false and
    // the set stays as it was.
    EXPECT_FALSE(off.absent(StoryRoute::reply, ChatError::network));
    EXPECT_FALSE(off.has(StoryRoute::reply));
    EXPECT_TRUE(off.absent(StoryRoute::reply, ChatError::telegramNoRoute));
    // The second report still answers true, because the caller relies on that to stop quietly, but
    // listeners are not told again: one call for the current set plus one for the first report
    // makes 2.
    EXPECT_TRUE(off.absent(StoryRoute::reply, ChatError::telegramNoRoute));
    EXPECT_TRUE(off.has(StoryRoute::reply));
    EXPECT_FALSE(off.has(StoryRoute::share));
    EXPECT_EQ(changes, 2);
}

// Every case but the first starts from facts that allow all seven entries and changes a single
// one, so an entry missing from the result can only be due to that fact.
TEST(StoryMenuItems, EachEntryOnlyUnderItsCondition) {
    StoryMenuFacts all;
    all.video = true;
    // False is a known answer here, not an absent one. Notify is dropped when the optional is
    // empty, as the "mute not known" case shows.
    all.muted = false;
    all.inStrip = true;
    all.hideOffered = true;
    all.premium = true;
    all.canSave = true;
    all.link = QStringLiteral("https://t.me/anna/s/11");
    all.shareable = true;
    all.canPick = true;
    using I = StoryMenuItem;
    // Works on a copy, so a change made for one case cannot leak into the next.
    const auto with = [&](auto change) {
        StoryMenuFacts f = all;
        change(f);
        return storyMenuItems(f);
    };
    // Some facts govern two entries: without a link both copyLink and share go, and a story that
    // is not shareable loses save and share but keeps copyLink.
    const struct {
        const char* name;
        std::vector<StoryMenuItem> items;
        std::vector<StoryMenuItem> expected;
    } cases[] = {
        {"everything", storyMenuItems(all), {I::speed, I::notify, I::hide, I::save, I::copyLink, I::share, I::report}},
        {"a photo", with([](auto& f) { f.video = false; }), {I::notify, I::hide, I::save, I::copyLink, I::share, I::report}},
        {"mute not known", with([](auto& f) { f.muted.reset(); }), {I::speed, I::hide, I::save, I::copyLink, I::share, I::report}},
        {"alone", with([](auto& f) { f.alone = true; }), {I::speed, I::notify, I::save, I::copyLink, I::share, I::report}},
        {"in no strip", with([](auto& f) { f.inStrip = false; }), {I::speed, I::notify, I::save, I::copyLink, I::share, I::report}},
        {"no premium", with([](auto& f) { f.premium = false; }), {I::speed, I::notify, I::hide, I::copyLink, I::share, I::report}},
        {"no link", with([](auto& f) { f.link.reset(); }), {I::speed, I::notify, I::hide, I::save, I::report}},
        {"not shareable", with([](auto& f) { f.shareable = false; }), {I::speed, I::notify, I::hide, I::copyLink, I::report}},
        {"share off", with([](auto& f) { f.shareOff = true; }), {I::speed, I::notify, I::hide, I::save, I::copyLink, I::report}},
        {"report off", with([](auto& f) { f.reportOff = true; }), {I::speed, I::notify, I::hide, I::save, I::copyLink, I::share}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Vectors compare position by position, so this fixes the order of the entries as well as
        // their presence.
        EXPECT_EQ(c.items, c.expected);
    }
}

TEST(StorySpeeds, WordsAndNumbers) {
    const struct {
        double speed;
        const char* key;
        const char* number;
    } cases[] = {{0.2, "storySpeedVerySlow", "0.2x"}, {0.5, "storySpeedSlow", "0.5x"}, {1.0, "storySpeedNormal", "1x"},
                 {1.5, "storySpeedFast", "1.5x"},     {2.0, "storySpeedVeryFast", "2x"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(storySpeedLabelKey(c.speed), c.key);
        EXPECT_EQ(storySpeedNumber(c.speed), QString::fromLatin1(c.number));
    }
}

TEST(StoryShortName, AChannelByItsNameAPersonByTheFirstWord) {
    TelegramStoryPeer person = storyPeer(7);
    EXPECT_EQ(storyShortName(person), QStringLiteral("Anna"));
    // A first name of blanks counts as none. The full name is then used, trimmed and cut at its
    // first space, so " Bob Stone " gives "Bob".
    person.firstName = QStringLiteral("   ");
    person.name = QStringLiteral(" Bob Stone ");
    EXPECT_EQ(storyShortName(person), QStringLiteral("Bob"));
    TelegramStoryPeer channel = storyPeer(-9);
    // A name of two words shows the difference from a person: here nothing is cut off.
    channel.name = QStringLiteral("Daily News");
    EXPECT_EQ(storyShortName(channel), QStringLiteral("Daily News"));
}

TEST(StoryShareTarget, OnlyWritableTelegramChatsOfTheAccount) {
    ChatSummary chat;
    chat.network = ChatNetwork::telegram;
    chat.canSend = true;
    chat.receiver = QStringLiteral("login-1");
    EXPECT_TRUE(storyShareTarget(chat, QStringLiteral("login-1")));
    // With no account given the receiver is not compared at all, so a chat of any login passes as
    // long as the other conditions hold.
    EXPECT_TRUE(storyShareTarget(chat, std::nullopt));
    EXPECT_FALSE(storyShareTarget(chat, QStringLiteral("login-2")));
    chat.canSend = false;
    EXPECT_FALSE(storyShareTarget(chat, std::nullopt));
    // Made writable again so that the network alone can be the reason for the refusal below.
    chat.canSend = true;
    chat.network = ChatNetwork::whatsapp;
    EXPECT_FALSE(storyShareTarget(chat, std::nullopt));
}

// Shared setup for the menu coroutines. Member order matters: mutes is built from service and off,
// so both must be declared before it. The picker made by uses() keeps a pointer to the rig, so the
// rig has to outlive whatever still holds those uses.
struct MenuRig {
    std::shared_ptr<StoryOverlayService> service = std::make_shared<StoryOverlayService>();
    std::shared_ptr<StoryRoutesOff> off = std::make_shared<StoryRoutesOff>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<StoryMutes> mutes = std::make_shared<StoryMutes>(storyGroupOf(service), off);
    std::vector<std::pair<QString, bool>> holds;
    std::vector<ChatSummaryPtr> picked;
    QString comment = QStringLiteral("look");
    QWidget page;
    QPushButton* button;
    MenuRig() {
        // The page counts as shown, so its children are laid out and take clicks, yet no window
        // appears on the desktop.
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(450, 800);
        // The page owns the button as its parent, hence the raw pointer that nobody deletes.
        button = new QPushButton(&page);
        button->setGeometry(400, 15, 40, 40);
        page.show();
        // A fixed start keeps the tests independent of the real time; from here the clock moves
        // when a test advances it.
        clock->setNow(QDateTime::fromSecsSinceEpoch(1767268800 + 60, Qt::UTC));
    }
    // Gives a new struct on each call, but over the same shared objects, so a mute answer or a
    // missing route learned through one call is known to the next.
    StoryMenuUses uses() {
        StoryMenuUses u;
        u.stories = storyGroupOf(service);
        u.off = off;
        u.mutes = mutes;
        u.clock = clock;
        // Stands in for the chat picker and answers without showing anything. It reads picked and
        // comment when called, so a test may fill them after uses() as well as before.
        u.pickChats = [this](QWidget*) -> QCoro::Task<std::optional<ForwardChoice>> {
            ForwardChoice choice{picked, comment, true};
            co_return choice;
        };
        return u;
    }
    // The defaults satisfy storyShareTarget for "login-1"; a test that wants a chat refused
    // changes the network.
    ChatSummaryPtr chat(const QString& id, const QString& title, ChatNetwork network = ChatNetwork::telegram) {
        auto c = std::make_shared<ChatSummary>();
        c->id = id;
        c->title = title;
        c->network = network;
        c->canSend = true;
        c->receiver = QStringLiteral("login-1");
        return c;
    }
    std::optional<QString> snack() { return SnackHost::of(&page)->current(); }
    PopupMenuFrame* menu() { return page.findChild<PopupMenuFrame*>(QStringLiteral("story-menu-popup")); }
};

TEST(StoryMutes, ConcurrentAsksShareOneRequestAndTheAnswerIsKept) {
    MenuRig rig;
    // The closed gate keeps the first request unanswered, which leaves room for a second ask to
    // arrive while it is still under way.
    rig.service->ops.mutedGate = Gate{};
    rig.service->ops.muted = true;
    std::optional<bool> a, b;
    // The lambda captures nothing and gets its references as parameters. The closure is a
    // temporary that dies at the end of this statement, while the coroutine goes on; parameters
    // live in the coroutine frame, captures would not.
    auto first = [](StoryMutes& m, std::optional<bool>& out) -> QCoro::Task<void> {
        auto t = m.of(7, QStringLiteral("login-1"));
        out = co_await std::move(t);
    }(*rig.mutes, a);
    auto second = [](StoryMutes& m, std::optional<bool>& out) -> QCoro::Task<void> {
        auto t = m.of(7, QStringLiteral("login-1"));
        out = co_await std::move(t);
    }(*rig.mutes, b);
    // Both asks are waiting by now and the service has seen one: the second joined the request of
    // the first.
    EXPECT_EQ(rig.service->ops.mutedAsks, 1);
    rig.service->ops.mutedGate->open();
    runUntilIdle();
    EXPECT_EQ(a, true);
    EXPECT_EQ(b, true);
    // Asked again after the answer, the cache replies by itself, so the count below is still 1.
    EXPECT_EQ(run(rig.mutes->of(7, QStringLiteral("login-1"))), true);
    EXPECT_EQ(rig.service->ops.mutedAsks, 1);
    // Another account is another key.
    rig.service->ops.mutedGate.reset();
    // No account is a key of its own and does not fall back to the answer kept for "login-1",
    // hence the second request.
    EXPECT_EQ(run(rig.mutes->of(7, std::nullopt)), true);
    EXPECT_EQ(rig.service->ops.mutedAsks, 2);
}

TEST(StoryMutes, AMissingRouteGivesNoneAndTurnsNotificationsOff) {
    MenuRig rig;
    rig.service->ops.mutedFails = ChatError::telegramNoRoute;
    // The error does not reach the caller. It becomes an empty answer, the same state that leaves
    // notify out of the menu.
    EXPECT_EQ(run(rig.mutes->of(7, std::nullopt)), std::nullopt);
    EXPECT_TRUE(rig.off->has(StoryRoute::notify));
}

TEST(StoryViewerMenu, ASlowMuteAnswerLeavesNotifyOutOfThisOpeningOnly) {
    MenuRig rig;
    // With the gate shut the mute state cannot arrive, so the menu can open only once its own wait
    // runs out.
    rig.service->ops.mutedGate = Gate{};
    auto opening = showStoryViewerMenu(rig.button, rig.uses(),
                                       StoryMenuRequest{std::nullopt, false, storyPeer(7), publicStoryOf(11), std::nullopt, {},
                                                     [&](const QString& r, bool on) { rig.holds.emplace_back(r, on); }});
    // The hold is taken before the menu exists, so the story already stands still during the wait
    // for the mute answer.
    EXPECT_EQ(rig.holds, (std::vector<std::pair<QString, bool>>{{QStringLiteral("menu"), true}}));
    EXPECT_EQ(rig.menu(), nullptr);
    // Three seconds on the fake clock are enough to end the wait; the menu then opens with what is
    // known.
    rig.clock->advance(3000ms);
    runUntilIdle();
    ASSERT_NE(rig.menu(), nullptr);
    EXPECT_EQ(rig.menu()->findChild<QWidget*>(QStringLiteral("story-menu-notify")), nullptr);
    EXPECT_EQ(rig.menu()->findChild<QWidget*>(QStringLiteral("story-menu-speed")), nullptr);  // a photo
    EXPECT_NE(rig.menu()->findChild<QWidget*>(QStringLiteral("story-menu-report")), nullptr);
    rig.menu()->reject();
    runUntilIdle();
    // Closing the menu must give back the hold taken under the same reason, or the story would
    // stay paused.
    EXPECT_EQ(rig.holds.back(), (std::pair<QString, bool>{QStringLiteral("menu"), false}));

    // The answer came meanwhile and is kept for the next opening.
    rig.service->ops.mutedGate->open();
    runUntilIdle();
    // This opening passes no hold callback, so the menu must also work with an empty one.
    auto again = showStoryViewerMenu(rig.button, rig.uses(),
                                     StoryMenuRequest{std::nullopt, false, storyPeer(7), publicStoryOf(11), std::nullopt, {}, {}});
    runUntilIdle();
    ASSERT_NE(rig.menu(), nullptr);
    auto* notify = rig.menu()->findChild<PopupMenuRow*>(QStringLiteral("story-menu-notify"));
    ASSERT_NE(notify, nullptr);
    EXPECT_EQ(notify->text(), QStringLiteral("Do Not Notify About Stories"));
    // Still 1: the request begun by the first opening outlived that menu, and its answer served
    // the second.
    EXPECT_EQ(rig.service->ops.mutedAsks, 1);
    rig.menu()->reject();
    runUntilIdle();
}

TEST(StoryViewerMenu, CopyLinkPutsTheLinkOnTheClipboardAndSaysSo) {
    MenuRig rig;
    auto opening = showStoryViewerMenu(rig.button, rig.uses(),
                                       StoryMenuRequest{std::nullopt, false, storyPeer(7), publicStoryOf(11), std::nullopt, {}, {}});
    runUntilIdle();
    ASSERT_NE(rig.menu(), nullptr);
    auto* copy = rig.menu()->findChild<QPushButton*>(QStringLiteral("story-menu-copy-link"));
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    runUntilIdle();
    // Only the end is compared: the path is made of the peer's public name and the story's number
    // 11.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("/anna/s/11")));
    EXPECT_EQ(rig.snack(), QStringLiteral("Link copied to clipboard"));
}

TEST(StoryViewerMenu, TheSpeedChooserTicksTheCurrentSpeedAndHandsThePickOn) {
    MenuRig rig;
    std::vector<double> set;
    TelegramStory video = publicStoryOf(11);
    // The story from the helper is a photo, which has no speed entry; the chooser can be reached
    // only for a video.
    video.media = StoryMedia::video;
    auto opening = showStoryViewerMenu(
        rig.button, rig.uses(),
        StoryMenuRequest{std::nullopt, false, storyPeer(7), video, 1.5, [&](double s) { set.push_back(s); }, {}});
    runUntilIdle();
    ASSERT_NE(rig.menu(), nullptr);
    QTest::mouseClick(rig.menu()->findChild<QPushButton*>(QStringLiteral("story-menu-speed")), Qt::LeftButton);
    runUntilIdle();
    // The chooser is a popup of its own under the page, not a part of the first menu, so it is
    // looked up by a different name.
    auto* speeds = rig.page.findChild<PopupMenuFrame*>(QStringLiteral("story-speed-menu"));
    ASSERT_NE(speeds, nullptr);
    // Object names keep one decimal, "1.0" and "2.0", unlike the visible numbers "1x" and "2x".
    for (const char* key : {"story-speed-0.2", "story-speed-0.5", "story-speed-1.0", "story-speed-1.5", "story-speed-2.0"})
        EXPECT_NE(speeds->findChild<QPushButton*>(QString::fromLatin1(key)), nullptr) << key;
    QTest::mouseClick(speeds->findChild<QPushButton*>(QStringLiteral("story-speed-0.5")), Qt::LeftButton);
    runUntilIdle();
    // Comparing the whole vector also proves that the callback ran once.
    EXPECT_EQ(set, std::vector<double>{0.5});
}

TEST(StoryNotify, SaysTheNewStateWithTheShortName) {
    MenuRig rig;
    // The flag is the new muted state, so false means that notifications are being turned on.
    run(notifyAboutStories(&rig.page, rig.uses(), storyPeer(7), false, std::nullopt));
    EXPECT_EQ(rig.snack(), QStringLiteral("You will receive a notification whenever Anna posts a new story."));
    EXPECT_EQ(SnackHost::of(&rig.page)->currentKey(), QStringLiteral("story-notify-said"));
    run(notifyAboutStories(&rig.page, rig.uses(), storyPeer(7), true, std::nullopt));
    EXPECT_EQ(rig.snack(), QStringLiteral("Disabled notifications for Anna stories."));
    // The change is written into the mute cache too. known() reads it without a request, so the
    // next menu shows the right wording.
    EXPECT_EQ(rig.mutes->known(7, std::nullopt), true);
}

TEST(StoryNotify, AMissingRouteSaysNothing) {
    MenuRig rig;
    // This error belongs to the call that sets the mute state; reading it has a separate one,
    // mutedFails.
    rig.service->ops.setMutedFails = ChatError::telegramNoRoute;
    run(notifyAboutStories(&rig.page, rig.uses(), storyPeer(7), true, std::nullopt));
    EXPECT_EQ(rig.snack(), std::nullopt);
    EXPECT_TRUE(rig.off->has(StoryRoute::notify));
}

// The sent column counts attempts, failed ones included. In "second fails" the network error on
// !c2 does not end the loop, so !c3 is still tried and the count is 3.
TEST(StoryShare, OneChatIsNamedSeveralAreCountedAFailureIsToldInstead) {
    const struct {
        const char* name;
        int chats;
        std::map<QString, ChatError> fails;
        std::optional<QString> said;
        std::size_t sent;
    } cases[] = {
        {"one", 1, {}, QStringLiteral("Story forwarded to Ann's group."), 1},
        {"two", 2, {}, QStringLiteral("Story forwarded to 2 chats."), 2},
        {"second fails", 3, {{QStringLiteral("!c2"), ChatError::network}}, std::nullopt, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig rig;
        for (int i = 1; i <= c.chats; ++i)
            rig.picked.push_back(rig.chat(QStringLiteral("!c") + QString::number(i), QStringLiteral("Ann's group")));
        rig.service->ops.shareFails = c.fails;
        run(shareStory(&rig.page, rig.uses(), QStringLiteral("login-1"), storyPeer(7), publicStoryOf(11)));
        EXPECT_EQ(rig.service->ops.shares.size(), c.sent);
        if (!rig.service->ops.shares.empty()) {
            EXPECT_EQ(rig.service->ops.shares[0].comment, QStringLiteral("look"));
        }
        if (c.said) {
            EXPECT_EQ(rig.snack(), c.said);
            EXPECT_EQ(SnackHost::of(&rig.page)->currentKey(), QStringLiteral("story-shared"));
        } else {
            EXPECT_NE(rig.snack(), std::nullopt);
            // Some snack shows, but not the one for success: after a partial failure the user must
            // not read that everything was forwarded.
            EXPECT_NE(SnackHost::of(&rig.page)->currentKey(), QStringLiteral("story-shared"));
        }
    }
}

TEST(StoryShare, AMissingRouteStopsAtOnceSilentlyAndForTheRun) {
    MenuRig rig;
    rig.picked = {rig.chat(QStringLiteral("!c1"), QStringLiteral("A")), rig.chat(QStringLiteral("!c2"), QStringLiteral("B"))};
    // The first chat hits the missing route. Unlike a network error this would repeat for the
    // others, so !c2 is not tried and one share is recorded.
    rig.service->ops.shareFails = {{QStringLiteral("!c1"), ChatError::telegramNoRoute}};
    run(shareStory(&rig.page, rig.uses(), QStringLiteral("login-1"), storyPeer(7), publicStoryOf(11)));
    EXPECT_EQ(rig.service->ops.shares.size(), 1u);
    EXPECT_EQ(rig.snack(), std::nullopt);
    EXPECT_TRUE(rig.off->has(StoryRoute::share));
}

TEST(StoryShare, ChatsOutsideTheAccountsTelegramAreNotSharedInto) {
    MenuRig rig;
    // Even if the picker returns such a chat, sharing filters it out before any request. That is
    // no sign of a missing route, so share stays on.
    rig.picked = {rig.chat(QStringLiteral("!w"), QStringLiteral("W"), ChatNetwork::whatsapp),
                  rig.chat(QStringLiteral("!t"), QStringLiteral("T"))};
    run(shareStory(&rig.page, rig.uses(), QStringLiteral("login-1"), storyPeer(7), publicStoryOf(11)));
    ASSERT_EQ(rig.service->ops.shares.size(), 1u);
    EXPECT_EQ(rig.service->ops.shares[0].chat, QStringLiteral("!t"));
    EXPECT_FALSE(rig.off->has(StoryRoute::share));
}

TEST(StorySave, SavesUnderANameOfTheStorysNumberAndSaysWhatCame) {
    const struct {
        StoryMedia media;
        bool saved;
        const char* said;
        const char* mime;
    } cases[] = {{StoryMedia::photo, true, "Photo saved to gallery", "image/jpeg"},
                 {StoryMedia::video, true, "Video saved to gallery", "video/mp4"},
                 {StoryMedia::video, false, "Could not save", "video/mp4"}};
    for (const auto& c : cases) {
        MenuRig rig;
        StoryMenuUses uses = rig.uses();
        QStringList got;
        // saved is copied into the closure, while got is reached by reference so that the
        // arguments can be checked after the save has run.
        uses.saveMedia = [&, saved = c.saved](QString path, QString mime, QString name) -> QCoro::Task<bool> {
            got = {path, mime, name};
            co_return saved;
        };
        TelegramStory story = publicStoryOf(11);
        story.media = c.media;
        run(saveStory(&rig.page, uses, storyPeer(7), story, std::nullopt));
        // Stops here if saveMedia was not called, since the lines below index into the list.
        ASSERT_EQ(got.size(), 3);
        EXPECT_EQ(got[0], QStringLiteral("/tmp/story-11"));
        // The type follows the story's media, as the path is the same for photo and video and
        // carries no extension.
        EXPECT_EQ(got[1], QString::fromLatin1(c.mime));
        EXPECT_TRUE(got[2].startsWith(QStringLiteral("story_11")));
        EXPECT_EQ(rig.snack(), QString::fromLatin1(c.said));
    }
}

} // namespace
} // namespace tolm::test
