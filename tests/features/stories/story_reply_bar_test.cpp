// The bar under another person's story: what it offers for the peer and the
// routes the bridge has, what a reply sends and tells, and when it holds
// the story.

#include "features/stories/story_reply_bar.h"

#include "features/stories/story_reactions_bar.h"
#include "features/stories/story_route_off.h"
#include "widgets/snack_bar.h"
#include "widgets/widget_fade.h"

#include "story_fakes.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// The bare code point, without the variation selector that the strip's own heart carries.
const QString kHeart = QString(QChar(0x2764));

// A reply bar on a page that stands in for the viewer. The page owns the bar as its child, and the
// bar's callbacks write into holds, reacts and shares. Since members are destroyed in reverse
// order, page goes first and takes the bar along while those are still alive.
struct ReplyRig {
    std::shared_ptr<StoryOverlayService> service = std::make_shared<StoryOverlayService>();
    std::shared_ptr<StoryRoutesOff> off = std::make_shared<StoryRoutesOff>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<StoryReplySender> sender = std::make_shared<StoryReplySender>();
    // Each call of the hold callback in order, with its reason. Tests compare the whole list where
    // a repeated call would matter, and the last entry where just the final state does.
    std::vector<std::pair<QString, bool>> holds;
    std::vector<std::optional<QString>> reacts;
    int shares = 0;
    QWidget page;  // after what the bar's callbacks touch
    StoryReplyBar* bar = nullptr;

    explicit ReplyRig(TelegramStoryPeer peer = storyPeer(7), bool emojiPanel = false) {
        // Lets show() give the page real visibility and focus without a window appearing on the
        // screen.
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(450, 870);
        StoryReplyBar::Uses uses;
        uses.stories = storyGroupOf(service);
        uses.off = off;
        uses.clock = clock;
        uses.sender = sender;
        // Without this the bar is given no way to build an emoji panel.
        if (emojiPanel)
            uses.emojiPanel = [](QWidget* parent, std::function<void(const QString&)>) { return new QWidget(parent); };
        bar = new StoryReplyBar(uses, std::move(peer), publicStoryOf(11), QStringLiteral("login-1"),
                                [this](const QString& reason, bool on) { holds.emplace_back(reason, on); }, &page);
        bar->onReact = [this](std::optional<QString> emoji) { reacts.push_back(std::move(emoji)); };
        bar->onShare = [this] { ++shares; };
        bar->setBox(StoryBox::of(page.size()));
        // The page holds the keys, as the viewer does from its opening.
        page.setFocusPolicy(Qt::StrongFocus);
        page.show();
        page.setFocus(Qt::OtherFocusReason);
        // Focus events reach widgets of the active window, so the page has to be that window
        // before the tests move the focus.
        QApplication::setActiveWindow(&page);
    }
    template <class W = QWidget>
    W* find(const char* key) const {
        return page.findChild<W*>(QString::fromLatin1(key));
    }
    // Asks whether the widget would be visible within the page. A child that was not built counts
    // as not shown, so a false result covers both cases.
    bool shown(const char* key) const {
        auto* w = find(key);
        return w && w->isVisibleTo(&page);
    }
    QPlainTextEdit* input() const { return find<QPlainTextEdit>("story-reply-input"); }
    // Takes the focus before the text is set, because the focus is what makes the user count as
    // writing. Setting the text alone leaves a text in a field nobody is writing in, which some
    // tests do on purpose.
    void write(const QString& text) {
        input()->setFocus(Qt::OtherFocusReason);
        runUntilIdle();
        input()->setPlainText(text);
    }
    std::optional<QString> snack() { return SnackHost::of(&page)->current(); }
};

// The sign of the peer is not enough: -7 with the flag is a group and gets the field, -7 without
// it is a channel and gets neither the field nor the locked notice. Share and like do not depend
// on the field, and Send stays hidden while there is no text.
TEST(StoryReplyBar, OffersTheFieldByThePeerAndTheButtonsByTheRoutes) {
    const struct {
        const char* name;
        TelegramStoryPeer peer;
        StoryReplyBar::Field field;
    } cases[] = {
        {"a person", storyPeer(7), StoryReplyBar::Field::open},
        {"a group", storyPeer(-7, true), StoryReplyBar::Field::open},
        {"a channel", storyPeer(-7), StoryReplyBar::Field::none},
        {"locked replies", storyPeer(7, false, true), StoryReplyBar::Field::locked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyRig rig(c.peer);
        EXPECT_EQ(rig.bar->field(), c.field);
        EXPECT_EQ(rig.shown("story-reply-field"), c.field == StoryReplyBar::Field::open);
        EXPECT_EQ(rig.shown("story-replies-locked"), c.field == StoryReplyBar::Field::locked);
        EXPECT_TRUE(rig.shown("story-share"));
        EXPECT_TRUE(rig.shown("story-like"));
        EXPECT_FALSE(rig.shown("story-send"));
    }
}

TEST(StoryReplyBar, TheRowStandsUnderTheStoryWhenABarFitsElseOverItsFoot) {
    ReplyRig rig;
    rig.bar->setBox(StoryBox::of(QSizeF(450, 870)));  // spare 70: a bar fits
    EXPECT_DOUBLE_EQ(rig.bar->rowRect().top(), 803 + 8);
    // Ten less in height and the bar no longer fits below. The row then starts at 774 and not at
    // 811, and lies over the lower end of the story.
    rig.bar->setBox(StoryBox::of(QSizeF(450, 860)));
    EXPECT_DOUBLE_EQ(rig.bar->rowRect().top(), 830 - 56);
    EXPECT_DOUBLE_EQ(rig.bar->rowRect().width(), 450);
}

TEST(StoryReplyBar, ABlankTextShowsNoSendAndSendsNothing) {
    ReplyRig rig;
    rig.write(QStringLiteral("  \n \t "));
    EXPECT_TRUE(rig.bar->composing());
    EXPECT_FALSE(rig.shown("story-send"));
    // Calls send() directly, past the hidden button, to show that blank text is refused there too.
    run(rig.bar->send(rig.bar->text(), false));
    EXPECT_TRUE(rig.service->ops.replies.empty());
}

// Focus brings one hold, the shade and the strip, and the text swaps the like button for Send.
// Sending undoes the hold and empties the field. The text arrives trimmed. The peer is a group, so
// the hint does not speak of a private message.
TEST(StoryReplyBar, WritingHoldsTheStoryShowsTheStripAndSendingLetsItGo) {
    ReplyRig rig(storyPeer(-7, true));
    rig.write(QStringLiteral("  nice one "));
    ASSERT_TRUE(rig.input()->hasFocus());
    EXPECT_EQ(rig.holds, (std::vector<std::pair<QString, bool>>{{QStringLiteral("reply"), true}}));
    EXPECT_TRUE(rig.shown("story-typing-shade"));
    EXPECT_TRUE(rig.shown("story-send"));
    EXPECT_FALSE(rig.shown("story-like"));
    auto* strip = rig.find<StoryReactionsBar>("story-message-reactions");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->hint(), QStringLiteral("Send reaction as a message"));
    EXPECT_EQ(rig.bar->rowRect().bottom(), 870);  // at the page's foot while writing

    QTest::mouseClick(rig.find<QWidget>("story-send"), Qt::LeftButton);
    // The click only starts the reply, so its outcome is there once the loop has run idle.
    runUntilIdle();
    ASSERT_EQ(rig.service->ops.replies.size(), 1u);
    const auto& sent = rig.service->ops.replies.front();
    EXPECT_EQ(sent.peer, -7);
    EXPECT_EQ(sent.id, 11);
    EXPECT_EQ(sent.text, QStringLiteral("nice one"));
    EXPECT_EQ(sent.account, QStringLiteral("login-1"));
    EXPECT_TRUE(rig.bar->text().isEmpty());
    EXPECT_EQ(rig.holds.back(), (std::pair<QString, bool>{QStringLiteral("reply"), false}));
    EXPECT_EQ(rig.snack(), QStringLiteral("Message sent."));
    EXPECT_EQ(SnackHost::of(&rig.page)->currentKey(), QStringLiteral("story-sent"));
}

// The strip over the field sends its entry through the reply route, not through onReact. So it
// marks no own reaction, leaves the draft in the field and uses its own wording in the snack.
TEST(StoryReplyBar, AnEmojiOfTheStripGoesAsAReplyAndKeepsTheTypedText) {
    ReplyRig rig;
    rig.write(QStringLiteral("draft"));
    auto* strip = rig.find<StoryReactionsBar>("story-message-reactions");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->hint(), QStringLiteral("Send reaction as a private message"));
    EXPECT_EQ(strip->marked(), std::nullopt);
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->itemRect(3).center().toPoint());
    runUntilIdle();
    ASSERT_EQ(rig.service->ops.replies.size(), 1u);
    EXPECT_EQ(rig.service->ops.replies.front().text, storyBuiltInReactions()[3]);
    EXPECT_EQ(rig.bar->text(), QStringLiteral("draft"));
    EXPECT_EQ(rig.snack(), QStringLiteral("Reaction sent."));
    EXPECT_TRUE(rig.reacts.empty());  // not the own reaction
}

// The field is emptied when a reply leaves. If the reply is refused, "hello" returns to a field
// that is still empty, but it must not overwrite "second", typed in the meantime.
TEST(StoryReplyBar, AFailedReplyComesBackIntoAnEmptyFieldAndIsTold) {
    const struct {
        const char* name;
        QString typedMeanwhile;
        QString field;
    } cases[] = {
        {"field still empty", QString(), QStringLiteral("hello")},
        {"typed meanwhile", QStringLiteral("second"), QStringLiteral("second")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyRig rig;
        rig.service->ops.replyFails = ChatError::storyRepliesLocked;
        // Keeps the reply on its way until open() is called, which gives the test time to send
        // again and to type.
        rig.service->ops.replyGate = Gate{};
        bool done = false;
        // Takes the bar and the flag as parameters and not as captures, since the closure is gone
        // once the call has returned. The flag is declared before the task and outlives it.
        auto sending = [](StoryReplyBar* bar, bool& end) -> QCoro::Task<void> {
            auto t = bar->send(QStringLiteral("hello"), false);
            co_await std::move(t);
            end = true;
        }(rig.bar, done);
        // True without running the loop, because the task starts at once and goes on until it has
        // to wait at the gate.
        EXPECT_TRUE(rig.bar->sending());
        // A second send while one is on its way is ignored.
        run(rig.bar->send(QStringLiteral("again"), false));
        EXPECT_EQ(rig.service->ops.replies.size(), 1u);
        if (!c.typedMeanwhile.isEmpty()) rig.input()->setPlainText(c.typedMeanwhile);
        rig.service->ops.replyGate->open();
        runUntilIdle();
        EXPECT_TRUE(done);
        EXPECT_FALSE(rig.bar->sending());
        EXPECT_EQ(rig.bar->text(), c.field);
        EXPECT_EQ(rig.snack(), QStringLiteral("You can’t reply to this story"));
    }
}

// telegramNoRoute means the bridge lacks the route, so no message is shown. The bar marks the
// route off in the shared StoryRoutesOff, and because that mark belongs to neither story nor peer,
// the field is still missing for peer 8.
TEST(StoryReplyBar, AMissingReplyRouteSaysNothingAndTakesTheFieldAwayForLaterStories) {
    ReplyRig rig;
    rig.service->ops.replyFails = ChatError::telegramNoRoute;
    run(rig.bar->send(QStringLiteral("hello"), false));
    EXPECT_EQ(rig.snack(), std::nullopt);
    EXPECT_TRUE(rig.off->has(StoryRoute::reply));
    EXPECT_EQ(rig.bar->field(), StoryReplyBar::Field::none);
    EXPECT_FALSE(rig.shown("story-reply-field"));
    rig.bar->setStory(storyPeer(8), publicStoryOf(12));
    EXPECT_FALSE(rig.shown("story-reply-field"));
    EXPECT_TRUE(rig.shown("story-like"));  // the other routes stay
}

TEST(StoryReplyBar, RoutesMarkedOffElsewhereTakeTheirButtonsAway) {
    ReplyRig rig;
    // Marked from outside the bar, and the button is gone without a further call to the bar.
    rig.off->off(StoryRoute::share);
    EXPECT_FALSE(rig.shown("story-share"));
    EXPECT_TRUE(rig.shown("story-like"));
    rig.off->off(StoryRoute::react);
    EXPECT_FALSE(rig.shown("story-like"));
    rig.write(QStringLiteral("x"));
    // The strip over the field offers reactions too, so with the react route off it is not built
    // even while the user writes.
    EXPECT_EQ(rig.find<StoryReactionsBar>("story-message-reactions"), nullptr);
}

TEST(StoryReplyBar, NoShareButtonWithoutAWayToShare) {
    ReplyRig rig;
    rig.bar->onShare = nullptr;
    // Has the bar lay itself out again after the callback was taken away.
    rig.bar->setBox(StoryBox::of(rig.page.size()));
    EXPECT_FALSE(rig.shown("story-share"));
}

// With no own reaction the click sends the bare heart. With any other, a custom one included, it
// sends nullopt, which takes the reaction back and does not replace it by a heart. The face is
// "like" or "like-" followed by the emoji or the custom id.
TEST(StoryReplyBar, TheHeartSetsARedHeartOrTakesAnyReactionBack) {
    const struct {
        const char* name;
        std::optional<StoryReaction> own;
        std::optional<QString> sent;
        QString face;
        QString label;
    } cases[] = {
        {"none", std::nullopt, kHeart, QStringLiteral("like"), QStringLiteral("Like")},
        {"a heart", StoryReaction{kHeart + QChar(0xFE0F), std::nullopt}, std::nullopt,
         QStringLiteral("like-") + kHeart + QChar(0xFE0F), QStringLiteral("Liked")},
        {"another emoji", StoryReaction{QStringLiteral("🔥"), std::nullopt}, std::nullopt, QStringLiteral("like-🔥"),
         QStringLiteral("Liked")},
        {"a custom one", StoryReaction{std::nullopt, QStringLiteral("123")}, std::nullopt, QStringLiteral("like-123"),
         QStringLiteral("Liked")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyRig rig;
        rig.bar->setOwnReaction(c.own);
        EXPECT_EQ(rig.bar->likeFace(), c.face);
        EXPECT_EQ(rig.find("story-like")->accessibleName(), c.label);
        QTest::mouseClick(rig.find("story-like"), Qt::LeftButton);
        EXPECT_EQ(rig.reacts, (std::vector<std::optional<QString>>{c.sent}));
    }
}

TEST(StoryReplyBar, TheLikesBarMarksTheOwnReactionAndClosesOnAPickOrAClickBeside) {
    ReplyRig rig;
    rig.bar->setOwnReaction(StoryReaction{kHeart + QChar(0xFE0F), std::nullopt});
    // Built by hand with a position inside the button. A right click from QTest sends mouse events
    // and no context menu event.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), rig.find("story-like")->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(rig.find("story-like"), &menu);
    ASSERT_TRUE(rig.bar->likesOpen());
    auto* likes = rig.find<StoryReactionsBar>("story-likes");
    ASSERT_NE(likes, nullptr);
    EXPECT_EQ(likes->marked(), 2);  // ❤️ is the third entry
    EXPECT_DOUBLE_EQ(likes->geometry().top(), rig.bar->rowRect().top() - 68);
    // The open likes hold the story under the same reason as writing does.
    EXPECT_EQ(rig.holds.back(), (std::pair<QString, bool>{QStringLiteral("reply"), true}));
    QTest::mouseClick(likes, Qt::LeftButton, {}, likes->itemRect(0).center().toPoint());
    runUntilIdle();
    EXPECT_EQ(rig.reacts, (std::vector<std::optional<QString>>{storyBuiltInReactions()[0]}));
    EXPECT_FALSE(rig.bar->likesOpen());
    EXPECT_EQ(rig.holds.back(), (std::pair<QString, bool>{QStringLiteral("reply"), false}));

    rig.bar->openLikes();
    // A point on the shade beside the likes: they close and no second reaction is sent.
    QTest::mouseClick(rig.find("story-typing-shade"), Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_FALSE(rig.bar->likesOpen());
    EXPECT_EQ(rig.reacts.size(), 1u);
}

TEST(StoryReplyBar, TheEmojiPanelLiftsTheRowAndTheFieldTakesItsPlaceOnAClick) {
    ReplyRig rig(storyPeer(7), true);
    rig.write(QStringLiteral("hi"));
    QTest::mouseClick(rig.find("story-emoji"), Qt::LeftButton);
    EXPECT_TRUE(rig.bar->emojiOpen());
    EXPECT_TRUE(rig.shown("story-emoji-panel"));
    // The row's lower edge moves from 870 to 590, which leaves 280 for the panel.
    EXPECT_DOUBLE_EQ(rig.bar->rowRect().bottom(), 870 - 280);
    // Clicks the viewport because a scroll area such as QPlainTextEdit receives its mouse events
    // there.
    QTest::mouseClick(rig.input()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(rig.bar->emojiOpen());
}

TEST(StoryReplyBar, AnotherStoryClosesTheLikesAndDropsAnUnsentTextUnlessTheUserWrites) {
    ReplyRig rig;
    // Sets the text without the focus, so it counts as left over and goes with the old story. The
    // later write() takes the focus first, and that text survives the change of story.
    rig.input()->setPlainText(QStringLiteral("left over"));
    rig.bar->openLikes();
    rig.bar->setStory(storyPeer(7), publicStoryOf(12));
    EXPECT_FALSE(rig.bar->likesOpen());
    EXPECT_TRUE(rig.bar->text().isEmpty());
    EXPECT_EQ(rig.holds.back(), (std::pair<QString, bool>{QStringLiteral("reply"), false}));

    rig.write(QStringLiteral("still writing"));
    rig.bar->setStory(storyPeer(7), publicStoryOf(13));
    EXPECT_EQ(rig.bar->text(), QStringLiteral("still writing"));
}

TEST(StoryReplyBar, WhileTheViewerIsHeldTheRowIsGoneUnlessTheUserWrites) {
    ReplyRig rig;
    rig.bar->setHeld(true);
    EXPECT_FALSE(rig.shown("story-like"));
    EXPECT_FALSE(rig.shown("story-reply-field"));
    // Released before writing, so the second hold meets a user who already writes and must leave
    // the field in place.
    rig.bar->setHeld(false);
    rig.write(QStringLiteral("x"));
    rig.bar->setHeld(true);
    EXPECT_TRUE(rig.shown("story-reply-field"));
}

// Counts the presses and keys that reach the page itself.
struct ReplyPageSpy : QObject {
    int presses = 0;
    int keys = 0;
    // Returns false so that the events still go on to the page; the filter counts them and stops
    // none.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        if (event->type() == QEvent::KeyPress) ++keys;
        return false;
    }
};

// Whichever way the field is reached, the outcome must be one hold, no more, with the shade shown.
TEST(StoryReplyBar, TheHoldFollowsTheFieldsFocusHoweverItComes) {
    const struct {
        const char* name;
        std::function<void(ReplyRig&)> focus;
    } cases[] = {
        {"a click on the text", [](ReplyRig& r) { QTest::mouseClick(r.input()->viewport(), Qt::LeftButton); }},
        {"a click on the pill beside the text",
         [](ReplyRig& r) {
             // Near the right end of the pill, past the text itself, where the click lands on the
             // surrounding widget and has to be passed on as focus.
             QWidget* pill = r.find("story-reply-field");
             QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(pill->width() - 4, pill->height() / 2));
         }},
        {"Tab from the viewer",
         [](ReplyRig& r) {
             r.page.setFocus(Qt::OtherFocusReason);
             QTest::keyClick(&r.page, Qt::Key_Tab);
         }},
        {"setFocus", [](ReplyRig& r) { r.input()->setFocus(Qt::OtherFocusReason); }},
        {"setFocus while the window is inactive",
         [](ReplyRig& r) {
             // While its window is inactive, setFocus only makes the field the window's focus
             // widget, and no focus-in event follows. The hold therefore cannot depend on that
             // event alone.
             QApplication::setActiveWindow(nullptr);
             r.input()->setFocus(Qt::OtherFocusReason);
         }},
        {"keys typed while the window is inactive",
         [](ReplyRig& r) {
             QApplication::setActiveWindow(nullptr);
             // QTest hands the keys straight to the field, which has no focus here, so typing by
             // itself must count as writing.
             QTest::keyClicks(r.input(), QStringLiteral("hi"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyRig rig;
        c.focus(rig);
        runUntilIdle();
        EXPECT_TRUE(rig.bar->composing());
        EXPECT_EQ(rig.holds, (std::vector<std::pair<QString, bool>>{{QStringLiteral("reply"), true}}));
        EXPECT_TRUE(rig.shown("story-typing-shade"));
    }
}

// Both ways of sending must leave the same traces: one reply, a hold taken once and released once,
// and the focus back on the page.
TEST(StoryReplyBar, EnterOrSendSendsLetsTheStoryGoAndHandsTheKeysBack) {
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "the Send button");
        ReplyRig rig;
        QTest::mouseClick(rig.input()->viewport(), Qt::LeftButton);
        QTest::keyClicks(rig.input(), QStringLiteral("nice"));
        ASSERT_TRUE(rig.shown("story-send"));
        if (enter) QTest::keyClick(rig.input(), Qt::Key_Return);
        else QTest::mouseClick(rig.find("story-send"), Qt::LeftButton);
        runUntilIdle();
        ASSERT_EQ(rig.service->ops.replies.size(), 1u);
        EXPECT_EQ(rig.service->ops.replies.front().text, QStringLiteral("nice"));
        EXPECT_EQ(rig.holds, (std::vector<std::pair<QString, bool>>{{QStringLiteral("reply"), true},
                                                                    {QStringLiteral("reply"), false}}));
        EXPECT_FALSE(rig.bar->composing());
        EXPECT_TRUE(rig.page.hasFocus());  // Escape and the arrows reach the viewer again
        EXPECT_EQ(rig.snack(), QStringLiteral("Message sent."));
    }
}

// Qt passes mouse and key events that a widget ignores on to its parent. A press or an arrow key
// the field has no use for would thus reach the page, which stands for the viewer here, so the
// field has to keep them.
TEST(StoryReplyBar, ClicksAndKeysOnTheFieldNeverReachThePage) {
    ReplyRig rig;
    ReplyPageSpy spy;
    rig.page.installEventFilter(&spy);
    QWidget* pill = rig.find("story-reply-field");
    QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(rig.input(), Qt::LeftButton);  // the field's frame, beside its text
    QTest::keyClicks(rig.input(), QStringLiteral("ab"));
    QTest::keyClick(rig.input(), Qt::Key_Right);  // at the end: the field cannot move on
    // Moves to the start, so that the Left after it has nowhere to go either, just as the Right at
    // the end of the text.
    QTest::keyClick(rig.input(), Qt::Key_Home);
    QTest::keyClick(rig.input(), Qt::Key_Left);
    EXPECT_EQ(spy.presses, 0);
    EXPECT_EQ(spy.keys, 0);
    EXPECT_EQ(rig.bar->text(), QStringLiteral("ab"));
}

TEST(StoryReplyBar, ASentReplyOffersViewInChatOnlyWhenThePeerHasAChat) {
    for (const bool chat : {true, false}) {
        SCOPED_TRACE(chat ? "with a chat" : "without a chat");
        ReplyRig rig;
        int opened = 0;
        if (chat) rig.bar->onViewInChat = [&opened] { ++opened; };
        run(rig.bar->send(QStringLiteral("hello"), false));
        SnackHost* host = SnackHost::of(&rig.page);
        EXPECT_EQ(host->currentKey(), QStringLiteral("story-sent"));
        EXPECT_EQ(host->currentAction(), chat ? QStringLiteral("View in chat") : QString());
        // With an action this runs it and the snack goes away. Without one there is nothing to
        // press, and "Message sent." stays.
        host->press();
        EXPECT_EQ(opened, chat ? 1 : 0);
        EXPECT_EQ(host->current(), chat ? std::nullopt : std::optional<QString>(QStringLiteral("Message sent.")));
    }
}

// The reply belongs to the shared sender and not to the bar, so deleting the bar neither cancels
// it nor loses its outcome. The snack appears on the page, which is still there.
TEST(StoryReplyBar, AReplyOnItsWayReachesTheBridgeAndIsToldAfterTheBarHasGone) {
    const struct {
        const char* name;
        std::optional<ChatError> fails;
        std::optional<QString> told;
    } cases[] = {
        {"sent", std::nullopt, QStringLiteral("Message sent.")},
        {"refused", ChatError::storyRepliesLocked, QStringLiteral("You can’t reply to this story")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyRig rig;
        rig.service->ops.replyGate = Gate{};
        rig.service->ops.replyFails = c.fails;
        rig.write(QStringLiteral("late one"));
        rig.bar->sendText();
        runUntilIdle();
        ASSERT_EQ(rig.service->ops.replies.size(), 1u);
        EXPECT_EQ(rig.sender->sending(), 1);
        // Deleting a child takes it off its parent's list, so the page does not delete the bar
        // again later.
        delete rig.bar;  // the story ended, the viewer moved on or closed
        rig.bar = nullptr;
        runUntilIdle();
        rig.service->ops.replyGate->open();
        runUntilIdle();
        // Counts the replies that succeeded, so the refused one leaves it at 0 although it was
        // answered with an error.
        EXPECT_EQ(rig.service->ops.repliesAnswered, c.fails ? 0 : 1);
        EXPECT_EQ(rig.sender->sending(), 0);
        EXPECT_EQ(rig.snack(), c.told);
    }
}

TEST(StoryReplyBar, AReplyAnsweredAfterItsWindowWentIsToldToNobody) {
    auto service = std::make_shared<StoryOverlayService>();
    service->ops.replyGate = Gate{};
    auto sender = std::make_shared<StoryReplySender>();
    // Created with new because the test deletes it halfway. The service and the sender are held
    // apart from it and live on.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(450, 870);
    StoryReplyBar::Uses uses;
    uses.stories = storyGroupOf(service);
    uses.sender = sender;
    auto* bar = new StoryReplyBar(uses, storyPeer(7), publicStoryOf(11), std::nullopt, {}, window);
    bar->onViewInChat = [] {};
    window->show();
    bar->findChild<QPlainTextEdit*>(QStringLiteral("story-reply-input"))->setPlainText(QStringLiteral("hello"));
    bar->sendText();
    runUntilIdle();
    // Takes the bar and the place for snacks along while the reply still waits. When the gate
    // opens, the sender must finish without touching either of them, even though onViewInChat was
    // set.
    delete window;
    service->ops.replyGate->open();
    runUntilIdle();
    EXPECT_EQ(service->ops.repliesAnswered, 1);
    EXPECT_EQ(sender->sending(), 0);
}

TEST(StoryReplyBar, ItsFadingPictureShowsTheFieldAndButtonsWhereTheyAre) {
    ReplyRig rig;
    rig.input()->setPlainText(QStringLiteral("hello there"));
    rig.bar->setOwnReaction(StoryReaction{kHeart, std::nullopt});
    const QImage before = rig.bar->grab().toImage();
    PictureFade fade(rig.bar);
    // Just under 1, so a picture takes the bar's place while its colours stay well within the
    // tolerance of 8.
    fade.set(0.999);
    ASSERT_NE(fade.picture(), nullptr);
    EXPECT_FALSE(rig.bar->isVisibleTo(&rig.page));
    const QImage picture = fade.picture()->grab().toImage();
    // Equal sizes allow the same x and y to be read from both images.
    ASSERT_EQ(picture.size(), before.size());
    const QRect row = rig.bar->rowRect().toRect();
    const QRect field = rig.find("story-reply-field")->geometry();
    int differ = 0, inked = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor a = before.pixelColor(x, y), b = picture.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) > 8 || std::abs(a.alpha() - b.alpha()) > 8) ++differ;
            if (field.contains(x, y) && b.alpha() > 200 && b.lightness() > 200) ++inked;  // the field's white text
        }
    EXPECT_EQ(differ, 0);
    // Keeps the comparison from passing on two empty images: the field must show some bright,
    // opaque pixels, which come from the typed text.
    EXPECT_GT(inked, 30);
    // At 0 the picture still exists but is hidden. At 1 it is dropped and the bar itself shows
    // again.
    fade.set(0);
    EXPECT_FALSE(fade.picture()->isVisibleTo(&rig.page));
    fade.set(1);
    EXPECT_EQ(fade.picture(), nullptr);
    EXPECT_TRUE(rig.bar->isVisibleTo(&rig.page));
}

TEST(StoryReplyBar, ClicksBesideTheRowReachThePage) {
    ReplyRig rig;
    // The bar's mask leaves out the area over the story. Qt sends clicks outside a widget's mask
    // to what lies beneath, here the page, while the middle of the like button stays inside the
    // mask and can be clicked.
    EXPECT_FALSE(rig.bar->mask().contains(QPoint(200, 300)));
    EXPECT_TRUE(rig.bar->mask().contains(rig.find("story-like")->geometry().center()));
}

} // namespace
} // namespace tolm::test
