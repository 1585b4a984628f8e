// Own-group invite links over a fake chat service: only the exact forms are
// links (nothing is asked of the server for any other), a revoked link's
// error, a listed group opening at once, the join sheet joining or showing
// the server's refusal; the hand-over of outside links (the waiting one, the
// newest of several, sign-in callbacks passed over) and the host taking one
// link at a time.

#include "features/telegram_manage/group_links.h"

#include "data/host_settings.h"
#include "data/own_group_links.h"
#include "data/providers.h"
#include "features/groups/incoming_links.h"
#include "features/telegram_manage/telegram_join.h"
#include "platform/app_links.h"
#include "support/settle.h"
#include "support/named_chat_page.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QAbstractButton>
#include <QPushButton>

#include <deque>

#include <gtest/gtest.h>

namespace tolm::test::group_links {

QString q(const char* s) { return QString::fromUtf8(s); }
// Exactly 22 characters, including both "_" and "-". The tests below shorten it, lengthen it or
// swap its last character to step just outside the accepted form.
const char* const kToken = "AbCdEfGhIjKlMnOpQrSt_-";  // 22

// Reads the active host at the time of the call, so a test must have its ChatHostSet in place
// first.
QString webLink(const QString& token) { return groupLinkOf(activeHosts().chatHost.host(), token); }
QString appLink(const QString& token) { return q("com.vantor.chat://join?token=") + token; }

// Stands for the server side of invite links. Each call is written down before it can wait or
// fail, so the lists count the requests made, not those that succeeded.
struct Links : NotBuiltOwnGroup {
    std::vector<QString> checked;
    std::vector<QString> joined;
    // The room id, the title and the count of 3 come back in the tests: the id decides which chat
    // opens, the other two show in the sheet.
    GroupLinkInfo answer{q("!grp:hs"), q("Hikers"), std::nullopt, 3, false};
    std::optional<ChatError> checkFails;
    std::optional<ChatError> joinFails;
    bool hold = false;
    std::deque<Gate> held;
    QCoro::Task<GroupLinkInfo> checkGroupLink(QString token) override {
        checked.push_back(token);
        if (hold) {
            Gate gate;
            // The test opens the stored copy while the coroutine waits on the local one, so the
            // two must share one state.
            held.push_back(gate);
            co_await gate;
        }
        // Looked up only after the gate has opened. A test can thus hold a check, choose its
        // failure and then let it go on.
        if (checkFails) throw ChatException(*checkFails);
        GroupLinkInfo copy = answer;
        co_return copy;
    }
    QCoro::Task<QString> joinGroup(GroupLinkInfo info) override {
        joined.push_back(info.roomId);
        if (joinFails) throw ChatException(*joinFails);
        co_return info.roomId;
    }
};
struct Chats : NotBuiltChatList {
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>(chatRowKey);
    // An empty list is emitted at once, so the chat list counts as loaded with no groups in it.
    Chats() { feed->emit(ChatRows{}); }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
};
struct Service : NotBuiltChatService {
    // Only addresses are kept, so both parts must outlive the service; the fixture declares them
    // before it.
    Service(Links& l, Chats& c) {
        Answers a;
        a.ownGroups = &l;
        a.chatList = &c;
        answerWith(a);
    }
};

using test::settle;

// The build's chat host may be empty: the web form needs one.
struct ChatHostSet {
    ChatHostSet() {
        // The member initializer for kept has run before this body although it is declared last,
        // so kept holds the earlier settings. Only the chat host is changed in the copy, and the
        // destructor puts the earlier settings back for other tests.
        HostSettings hosts = kept;
        hosts.chatHost = QUrl(QStringLiteral("https://chat.vantor.test"));
        setActiveHosts(hosts);
    }
    ~ChatHostSet() { setActiveHosts(kept); }
    HostSettings kept = activeHosts();
};

class GroupLinksTest : public ::testing::Test {
protected:
    // The first member, so the test host is active before the rest is built and is put back after
    // the rest is gone.
    ChatHostSet host;
    GroupLinksTest() {
        scope.setChild(stack);
        stack->push(home, QStringLiteral("home"));
        scope.resize(390, 700);
        scope.show();
    }
    // Runs the opener to its end or to its sheet; the result once it ended.
    std::optional<bool> open(const QString& link) {
        result.reset();
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine. Captures would live in the temporary lambda and be gone once the
        // coroutine resumes after a wait.
        tasks.spawn([](GroupLinksTest* self, QUrl url) -> QCoro::Task<void> {
            auto opening = openGroupLink(self->home, self->scope.container(), url);
            const bool was = co_await std::move(opening);
            self->result = was;
        }(this, QUrl(link)));
        // If the opener is waiting for a sheet, settling ends with the result still empty. Empty
        // therefore means "not finished", which differs from false, "not a group link".
        settle();
        return result;
    }
    TelegramJoinSheet* sheet() const { return home->findChild<TelegramJoinSheet*>(); }
    Links links;
    Chats chats;
    std::shared_ptr<Service> service = std::make_shared<Service>(links, chats);
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         chatScreenFactoryProvider.overrideWithValue(namedChatPage())}};
    PageStack* stack = new PageStack;
    QWidget* home = new QWidget;
    std::optional<bool> result;
    // Declared last and so destroyed first, ahead of the page and the scope that a waiting opener
    // still uses.
    TaskScope tasks;
};

TEST_F(GroupLinksTest, ALinkOfAnyOtherFormIsNoneAndTheServerIsNotAsked) {
    const QString token = q(kToken);
    // Each case is one step from a valid link: a token of 21 or 23 characters, a character outside
    // the alphabet, something after the token, another host, a repeated or extra parameter,
    // another path or action, another port.
    const QString cases[] = {
        appLink(token.left(21)),
        appLink(token + q("x")),
        appLink(token.left(21) + q("+")),
        appLink(token.left(21) + q("=")),
        webLink(token) + q("/"),
        webLink(token) + q("?"),
        webLink(token) + q("#x"),
        q("https://elsewhere.example/j/") + token,
        q("com.vantor.chat://join?token=") + token + q("&token=") + token,
        q("com.vantor.chat://join?token=") + token + q("&x=1"),
        q("com.vantor.chat://join/x?token=") + token,
        q("com.vantor.chat://auth?token=") + token,
        q("https://") + activeHosts().chatHost.host() + q(":8443/j/") + token,
    };
    for (const QString& link : cases) EXPECT_EQ(open(link), false) << link.toStdString();
    EXPECT_TRUE(links.checked.empty());
    EXPECT_FALSE(SnackHost::of(home)->current().has_value());
}

TEST_F(GroupLinksTest, TheExactFormsAreLinks) {
    const QString token = q(kToken);
    const QString chatHost = activeHosts().chatHost.host();
    // The variations that are let through leave the target the same: a slash after "join", a host
    // in capitals and the default https port written out.
    for (const QString& link : {appLink(token), q("com.vantor.chat://join/?token=") + token, webLink(token),
                                q("https://") + chatHost.toUpper() + q("/j/") + token,
                                q("https://") + chatHost + q(":443/j/") + token})
        EXPECT_EQ(groupLinkTokenOf(QUrl(link)), token) << link.toStdString();
}

TEST_F(GroupLinksTest, ARevokedLinkShowsItsErrorAndGoesNoFurther) {
    links.checkFails = ChatError::telegramLinkGone;
    // True although it failed: the link was recognised and dealt with, and the error message is
    // part of that.
    EXPECT_EQ(open(appLink(q(kToken))), true);
    EXPECT_EQ(links.checked, std::vector<QString>{q(kToken)});
    EXPECT_EQ(SnackHost::of(home)->current(), q("Sorry, this chat does not seem to exist."));
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(stack->count(), 1);
}

TEST_F(GroupLinksTest, AListedGroupOpensWithoutASheetOrAJoin) {
    auto row = std::make_shared<ChatSummary>();
    // The same id as in the prepared answer. The token does not name the room, so the group is
    // recognised only after the check returns its id.
    row->id = q("!grp:hs");
    row->title = q("Hikers");
    chats.feed->emit(ChatRows{row});
    EXPECT_EQ(open(webLink(q(kToken))), true);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(links.joined.empty());
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->top()->property("roomId").toString(), q("!grp:hs"));
}

TEST_F(GroupLinksTest, TheSheetShowsARefusedJoinAndThenJoinsAndOpens) {
    EXPECT_FALSE(open(appLink(q(kToken))).has_value()) << "the sheet waits";
    TelegramJoinSheet* s = sheet();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->findChild<QLabel*>(q("tg-join-title"))->text(), q("Hikers"));
    EXPECT_EQ(s->findChild<QLabel*>(q("tg-join-kind"))->text(), q("private group, 3 members"));
    EXPECT_EQ(s->button()->text(), q("Join Group"));
    // Refuses the join but not the earlier check, so the error arises while the sheet is open.
    links.joinFails = ChatError::notAllowed;
    s->button()->click();
    settle();
    EXPECT_FALSE(s->errorLabel()->isHidden()) << "the server's refusal shows in the sheet";
    EXPECT_FALSE(s->errorLabel()->text().isEmpty());
    // The button has to work again after a refusal, because the second try below uses the same
    // sheet.
    EXPECT_TRUE(s->button()->isEnabled());
    EXPECT_EQ(stack->count(), 1);
    links.joinFails.reset();
    s->button()->click();
    settle();
    // Both tries are listed, the refused one too. The opener's result comes only now, since it was
    // waiting for the sheet all along.
    EXPECT_EQ(links.joined, (std::vector<QString>{q("!grp:hs"), q("!grp:hs")}));
    EXPECT_EQ(result, true);
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->top()->property("roomId").toString(), q("!grp:hs"));
}

TEST(IncomingLinksTest, OnlyGroupAppLinksPassAndTheNewestWaits) {
    ChatHostSet host;
    auto outside = std::make_shared<QueuedAppLinks>();
    auto links = IncomingLinks::from(outside, activeHosts().chatHost.host());
    const QString a = appLink(q(kToken));
    const QString b = appLink(q("ZZZZZZZZZZZZZZZZZZZZZZ"));
    // These four arrive before anyone listens. The sign-in link must not take the waiting place,
    // and the later group link replaces the earlier one.
    outside->deliver(a);
    outside->deliver(q("com.vantor.chat://auth?token=secret"));
    outside->deliver(webLink(q(kToken)));
    outside->deliver(b);
    std::vector<QUrl> got;
    // Listening does not replay what was waiting: that comes from takeWaiting, and only once. The
    // list ends up with just the link delivered afterwards.
    Subscription sub = links->listen([&got](const QUrl& url) { got.push_back(url); });
    EXPECT_EQ(links->takeWaiting(), QUrl(b)) << "of several waiting links only the last one";
    EXPECT_FALSE(links->takeWaiting().has_value());
    outside->deliver(a);
    outside->deliver(q("com.vantor.chat://auth?x=1"));
    EXPECT_EQ(got, std::vector<QUrl>{QUrl(a)});
}

TEST_F(GroupLinksTest, TheHostTakesTheWaitingLinkAndOneLinkAtATime) {
    auto outside = std::make_shared<QueuedAppLinks>();
    auto incoming = IncomingLinks::from(outside, activeHosts().chatHost.host());
    outside->deliver(appLink(q(kToken)));
    // Set before the host exists, so that its very first check stops at the gate and the host
    // stays busy.
    links.hold = true;
    // A scope of its own, because the fixture's scope has no override for the incoming links.
    ProviderScope inner{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         chatScreenFactoryProvider.overrideWithValue(namedChatPage()),
                         incomingLinksProvider.overrideWithValue(incoming)}};
    auto* page = new QWidget;
    inner.setChild(page);
    inner.show();
    auto* linkHost = new GroupLinkHost(groupLinkHostUses(inner.container()), page);
    settle();
    ASSERT_EQ(links.checked.size(), 1u) << "the waiting link opens after the start";
    EXPECT_TRUE(linkHost->busy());
    outside->deliver(appLink(q("ZZZZZZZZZZZZZZZZZZZZZZ")));
    settle();
    EXPECT_EQ(links.checked.size(), 1u) << "a link while one opens is dropped";
    // The held check reads this when its gate opens. A failed check ends without a sheet, so the
    // host becomes free with no one to press a button.
    links.checkFails = ChatError::network;
    links.held.front().open();
    settle();
    EXPECT_FALSE(linkHost->busy());
    outside->deliver(appLink(q("ZZZZZZZZZZZZZZZZZZZZZZ")));
    settle();
    // Two and not three: the link dropped while the host was busy was not kept for later.
    EXPECT_EQ(links.checked.size(), 2u);
    // Holding is still on, so the second check waits at its own gate; opening it lets that check
    // finish before the test's objects go away.
    links.held.back().open();
    settle();
}

} // namespace tolm::test::group_links
