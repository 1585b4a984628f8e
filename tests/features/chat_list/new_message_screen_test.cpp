// The new message screen over a fake chat service: "New group" above the
// contacts, people found by the search (the official bot hidden), one pick
// opening at a time, and a failed pick leaving the page for another try.

#include "features/chat_list/new_message_screen.h"

#include "data/not_built.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "support/gate.h"
#include "widgets/provider_scope.h"

#include <QCoreApplication>
#include <deque>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test::new_message {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

struct People : NotBuiltChatList {
    std::vector<Person> answer;
    std::vector<QString> started;
    bool hold = false;
    std::deque<Gate> held;
    std::optional<ChatError> fail;
    QCoro::Task<std::vector<Person>> searchPeople(QString) override {
        std::vector<Person> copy = answer;
        co_return copy;
    }
    QCoro::Task<QString> startDirectChat(QString userId) override {
        started.push_back(userId);
        if (hold) {
            Gate gate;
            held.push_back(gate);
            co_await gate;
        }
        if (fail) throw ChatException(*fail);
        co_return QStringLiteral("!dm:hs");
    }
};
struct Names : NotBuiltContact {
    FeedPtr<std::map<QString, ContactName>> feed = std::make_shared<Feed<std::map<QString, ContactName>>>(
        std::map<QString, ContactName>{{q("@ann:hs"), {q("Ann"), q("Lee")}}});
    FeedPtr<std::map<QString, ContactName>> watchContactNames() override { return feed; }
};
struct Service : ChatService {
    Service(People& p, Names& n) {
        Answers a;
        a.chatList = &p;
        a.contacts = &n;
        answerWith(a);
    }
};

class NewMessageTest : public ::testing::Test {
protected:
    NewMessageScreen& make() {
        ServiceAccountIds ids;
        ids.officialBot = q("@vantor=bot:hs");
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            serviceAccountsProvider.overrideWithValue(ids)});
        screen = new NewMessageScreen(scope->container());
        scope->setChild(screen);
        scope->resize(390, 700);
        scope->show();
        return *screen;
    }
    People people;
    Names names;
    std::shared_ptr<Service> service = std::make_shared<Service>(people, names);
    std::unique_ptr<ProviderScope> scope;
    NewMessageScreen* screen = nullptr;
};

TEST_F(NewMessageTest, NewGroupStandsAboveTheContactsAndTheSearchHidesTheBot) {
    auto& s = make();
    EXPECT_TRUE(s.rows()->showsNewGroup());
    ASSERT_EQ(s.rows()->people().size(), 1u);
    EXPECT_EQ(s.rows()->people()[0].name, q("Ann Lee"));
    QSignalSpy group(&s, &NewMessageScreen::newGroupRequested);
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, s.rows()->rowRect(0).center().toPoint());
    EXPECT_EQ(group.size(), 1);

    people.answer = {Person{q("@vantor=bot:hs"), q("Vantor"), {}, {}}, Person{q("@bob:hs"), q("Bob"), {}, q("bob")}};
    s.setQuery(q("b"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.rows()->showsNewGroup());
    ASSERT_EQ(s.rows()->people().size(), 1u);
    EXPECT_EQ(s.rows()->people()[0].mxid, q("@bob:hs"));
}

TEST_F(NewMessageTest, OnePickOpensAtATime) {
    auto& s = make();
    QSignalSpy opened(&s, &NewMessageScreen::openChatRequested);
    people.hold = true;
    s.open(Person{q("@ann:hs"), q("Ann Lee"), {}, {}});
    s.open(Person{q("@bob:hs"), q("Bob"), {}, {}});
    EXPECT_EQ(people.started, std::vector<QString>{q("@ann:hs")});
    EXPECT_TRUE(s.busy());
    people.held.front().open();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), q("!dm:hs"));
    EXPECT_EQ(opened.at(0).at(1).toString(), q("Ann Lee"));
    EXPECT_FALSE(s.busy());
}

TEST_F(NewMessageTest, AFailedPickLeavesThePageForAnotherTry) {
    auto& s = make();
    QSignalSpy opened(&s, &NewMessageScreen::openChatRequested);
    people.fail = ChatError::userNotFound;
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, s.rows()->rowRect(1).center().toPoint());
    EXPECT_EQ(people.started.size(), 1u);
    EXPECT_EQ(opened.size(), 0);
    EXPECT_FALSE(s.busy());
    people.fail.reset();
    s.open(Person{q("@ann:hs"), q("Ann Lee"), {}, {}});
    EXPECT_EQ(opened.size(), 1);
}

} // namespace tolm::test::new_message
