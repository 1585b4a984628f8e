// Two users, each with a whole chat service and an open conversation screen
// on a real home server, talk through the screens: what one types, answers,
// edits, reacts to or deletes shows on the other's screen. The screens are
// driven by object names and by hit tests on their painted rows.
#include "features/conversation_integration/two_sides.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace conversation_live_cases {

class ConversationLive : public TwoSidesLive {};

TEST_F(ConversationLive, TwoUsersTalkThroughTheirScreens) {
    const QString chat = chatOfBoth("Talk");
    open(annSide, *ann, chat);
    open(bobSide, *bob, chat);

    // A text typed by Ann reaches Bob's screen.
    annSide.type(QStringLiteral("hello"));
    ASSERT_TRUE(until([&] {
        const auto m = bobSide.withText(QStringLiteral("hello"));
        return m && m->id.startsWith(u'$');
    })) << "Bob never saw the text";
    const QString hello = bobSide.withText(QStringLiteral("hello"))->id;
    ASSERT_TRUE(until([&] {
        const auto mine = annSide.withText(QStringLiteral("hello"));
        return mine && mine->status == MessageStatus::sent;
    }));

    // Bob answers it from the message menu over its bubble.
    bobSide.menuAnswer = MessageAction::reply;
    ASSERT_TRUE(bobSide.click(hello, QStringLiteral("bubble"), Qt::RightButton));
    ASSERT_TRUE(bobSide.screen->replyTo());
    bobSide.type(QStringLiteral("hi Ann"));
    ASSERT_TRUE(until([&] {
        const auto m = annSide.withText(QStringLiteral("hi Ann"));
        return m && m->replyTo && m->id.startsWith(u'$');
    })) << "Ann never saw the answer";
    EXPECT_EQ(annSide.withText(QStringLiteral("hi Ann"))->replyTo->eventId, hello);
    EXPECT_FALSE(bobSide.screen->replyTo());

    // Ann edits her text from her menu.
    annSide.menuAnswer = MessageAction::edit;
    ASSERT_TRUE(annSide.click(hello, QStringLiteral("bubble"), Qt::RightButton));
    ASSERT_TRUE(annSide.screen->editing());
    annSide.type(QStringLiteral("hello there"));
    ASSERT_TRUE(until([&] {
        const auto m = bobSide.withText(QStringLiteral("hello there"));
        return m && m->isEdited;
    })) << "Bob never saw the edit";
    EXPECT_FALSE(bobSide.withText(QStringLiteral("hello")));

    // Bob reacts (as the reaction strip does); Ann taps the chip on her painted row.
    bubble::RowTarget react;
    react.scope = bubble::RowScope::reaction;
    react.eventId = hello;
    react.value = QStringLiteral("👍");
    Q_EMIT bobSide.screen->list()->tapped(0, react);
    ASSERT_TRUE(until([&] {
        const auto m = annSide.withText(QStringLiteral("hello there"));
        return m && !m->reactions.empty();
    })) << "Ann never saw the reaction";
    ASSERT_TRUE(until([&] { return annSide.screen->list()->partRect(hello, QStringLiteral("reaction-👍")).has_value(); }));
    ASSERT_TRUE(annSide.click(hello, QStringLiteral("reaction-👍"), Qt::LeftButton));
    ASSERT_TRUE(until([&] {
        const auto m = bobSide.withText(QStringLiteral("hello there"));
        return m && !m->reactions.empty() && m->reactions.front().count == 2;
    })) << "Bob never saw Ann's tap on the chip";

    // Bob deletes his answer for everyone; it leaves Ann's screen.
    const QString answer = bobSide.withText(QStringLiteral("hi Ann"))->id;
    bobSide.menuAnswer = MessageAction::delete_;
    ASSERT_TRUE(bobSide.click(answer, QStringLiteral("bubble"), Qt::RightButton));
    ASSERT_TRUE(until([&] {
        const auto m = annSide.withText(QStringLiteral("hi Ann"));
        return !m;
    })) << "the deletion never reached Ann";
}

// Ann reacts from the strip of her real message menu and Bob sees it; a
// second press of the same reaction takes it back, and it leaves his screen.
TEST_F(ConversationLive, AReactionFromTheStripReachesTheOtherSideAndGoesAgain) {
    const QString chat = chatOfBoth("Talk");
    open(annSide, *ann, chat);
    open(bobSide, *bob, chat);
    annSide.realMenu = true;
    bobSide.type(QStringLiteral("lunch at noon?"));
    ASSERT_TRUE(until([&] {
        const auto m = annSide.withText(QStringLiteral("lunch at noon?"));
        return m && m->id.startsWith(u'$') && annSide.screen->list()->partRect(m->id, QStringLiteral("bubble"));
    })) << "Ann never saw Bob's question";
    const QString id = annSide.withText(QStringLiteral("lunch at noon?"))->id;
    const QString thumb = QStringLiteral("\U0001F44D");
    const QString annId = ann->client().userId();

    const auto reactFromStrip = [&]() -> bool {
        if (!annSide.click(id, QStringLiteral("bubble"), Qt::RightButton)) return false;
        MessageMenu* menu = annSide.screen->openedMenu();
        if (!menu || menu->done()) return false;
        const auto strip = menu->partRect(QStringLiteral("quick-reaction-") + thumb);
        if (!strip) return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, strip->center().toPoint());
        return menu->done() && menu->choice() && menu->choice()->reaction == thumb;
    };
    const auto bobSees = [&](bool reacted) {
        const auto m = bobSide.withText(QStringLiteral("lunch at noon?"));
        if (!m) return false;
        const auto it = std::find_if(m->reactions.begin(), m->reactions.end(),
                                     [&](const Reaction& r) { return r.key == thumb; });
        if (!reacted) return it == m->reactions.end();
        return it != m->reactions.end() && it->count == 1 &&
               std::any_of(it->people.begin(), it->people.end(), [&](const Person& p) { return p.mxid == annId; });
    };

    ASSERT_TRUE(reactFromStrip()) << "no strip in Ann's menu";
    ASSERT_TRUE(until([&] { return bobSees(true); })) << "Bob never saw Ann's reaction";
    ASSERT_TRUE(until([&] {
        const auto mine = annSide.withText(QStringLiteral("lunch at noon?"));
        return mine && !mine->reactions.empty() && mine->reactions.front().mine &&
               annSide.screen->list()->partRect(id, QStringLiteral("bubble"));
    })) << "Ann's own reaction never came back from the server";

    ASSERT_TRUE(reactFromStrip()) << "no strip the second time";
    ASSERT_TRUE(until([&] { return bobSees(false); })) << "the reaction never left Bob's screen";
}

// Bob reads Ann's message in their group; Ann's menu over it shows the seen
// row with Bob, from the server's read receipts.
TEST_F(ConversationLive, TheMenuShowsWhoHasSeenAnOwnMessage) {
    const QString chat = chatOfBoth("Talk");
    open(annSide, *ann, chat);
    open(bobSide, *bob, chat);
    annSide.realMenu = true;
    annSide.type(QStringLiteral("tickets booked"));
    ASSERT_TRUE(until([&] {
        const auto m = annSide.withText(QStringLiteral("tickets booked"));
        return m && m->id.startsWith(u'$') && m->status == MessageStatus::sent &&
               annSide.screen->list()->partRect(m->id, QStringLiteral("bubble"));
    })) << "Ann's message never went out";
    const QString id = annSide.withText(QStringLiteral("tickets booked"))->id;
    ASSERT_TRUE(until([&] { return bobSide.withText(QStringLiteral("tickets booked")) != nullptr; }));
    // What Bob's screen shows in his active window is read.
    QApplication::setActiveWindow(bobSide.scope.get());
    const QString bobId = bob->client().userId();
    bool seen = false;
    QElapsedTimer shown;
    // Each opening asks the server once; one without the receipt yet is
    // closed after a while and opened again.
    ASSERT_TRUE(until([&] {
        if (MessageMenu* open = annSide.screen->openedMenu(); open && !open->done()) {
            if (!open->readers().empty()) {
                seen = open->readers().front().mxid == bobId &&
                       open->partRect(QStringLiteral("message-menu-seen")).has_value();
                return true;
            }
            if (shown.elapsed() > 500) open->dismiss();
            return false;
        }
        annSide.click(id, QStringLiteral("bubble"), Qt::RightButton);
        shown.start();
        return false;
    })) << "Ann's menu never showed who has seen her message";
    EXPECT_TRUE(seen) << "the seen row does not name Bob";
}

} // namespace conversation_live_cases
