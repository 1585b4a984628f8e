// Two users, each with a whole chat service and an open conversation screen
// on a real home server, talk through the screens: what one types, answers,
// edits, reacts to or deletes shows on the other's screen. The screens are
// driven by object names and by hit tests on their painted rows.
#include "support/service_rig.h"

#include "data/providers.h"
#include "features/chat/message_list.h"
#include "features/conversation/conversation_screen.h"
#include "features/conversation/conversation_page.h"
#include "features/conversation/message_menu.h"
#include "matrix_client/room.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace conversation_live_cases {

struct Side {
    std::unique_ptr<ProviderScope> scope;
    ConversationScreen* screen = nullptr;
    std::optional<MessageAction> menuAnswer;
    // The screen's own pop-up answers instead of menuAnswer.
    bool realMenu = false;

    ChatMessagePtr withText(const QString& text) const {
        for (const ChatItem& item : screen->list()->shown())
            if (const auto* m = std::get_if<MessageItem>(&item); m && m->message && m->message->text == text)
                return m->message;
        return nullptr;
    }
    void type(const QString& text) {
        auto* field = screen->findChild<QTextEdit*>(QStringLiteral("message-field"));
        field->setPlainText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // A click on a named part of a message's painted row.
    bool click(const QString& eventId, const QString& part, Qt::MouseButton button) {
        auto* list = screen->list();
        const auto r = list->partRect(eventId, part);
        if (!r) return false;
        QTest::mouseClick(list->viewport(), button, {}, r->center().toPoint());
        return true;
    }
};

class ConversationLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ann = start(QStringLiteral("ann"));
        bob = start(QStringLiteral("bob"));
    }
    void TearDown() override {
        annSide.scope.reset();
        bobSide.scope.reset();
        ann.reset();
        bob.reset();
    }

    std::unique_ptr<ServiceRig> start(const QString& prefix) {
        auto rig = std::make_unique<ServiceRig>(hs());
        auto& service = rig->make();
        run(service.session().init());
        rig->signIn(Homeserver::uniqueLocalpart(prefix));
        rig->client().setSyncSpacing(100ms);
        return rig;
    }

    // Fake time moves with real time while the server answers.
    template <class Pred>
    bool until(Pred pred, int limitMs = 60000) {
        return untilAlongside(pred, {ann.get(), bob.get()}, limitMs);
    }

    QString chatOfBoth() {
        const HomeserverLogin bobLogin{bob->client().userId(), bob->accessToken(), {}};
        const HomeserverLogin annLogin{ann->client().userId(), ann->accessToken(), {}};
        const nlohmann::json body = {{"invite", {ann->client().userId().toStdString()}}, {"name", "Talk"}};
        const QString chat = hs().createRoom(bobLogin, body);
        hs().join(annLogin, chat);
        const auto joined = [&](ServiceRig& rig) {
            auto room = rig.client().room(chat);
            return room && room->membership() == mx::Membership::join && room->member(ann->client().userId()) &&
                   room->member(ann->client().userId())->membership == mx::Membership::join;
        };
        EXPECT_TRUE(until([&] { return joined(*ann) && joined(*bob); })) << "the chat never reached both";
        return chat;
    }

    void open(Side& side, ServiceRig& rig, const QString& chat) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(
            std::shared_ptr<ChatService>(rig.service.get(), [](ChatService*) {})));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(rig.clock)));
        side.scope = std::make_unique<ProviderScope>(std::move(overrides));
        auto* theme = new ThemeScope(Theme::light(true));
        side.scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        column->setContentsMargins(0, 0, 0, 0);
        side.screen = new ConversationScreen(side.scope->container(),
                                             conversationUsesOf(side.scope->container()), chat, theme);
        column->addWidget(side.screen);
        ConversationScreen::Questions questions;
        questions.menu = [&side](const std::vector<MessageAction>& offered,
                                 QPoint) -> QCoro::Task<std::optional<MenuChoice>> {
            if (side.realMenu) {
                auto shown = side.screen->askMenu(offered);
                std::optional<MenuChoice> picked = co_await std::move(shown);
                co_return picked;
            }
            std::optional<MenuChoice> answer;
            if (const auto action = std::exchange(side.menuAnswer, std::nullopt);
                action && std::find(offered.begin(), offered.end(), *action) != offered.end())
                answer = MenuChoice(*action);
            co_return answer;
        };
        questions.deleteMessages = [](int, bool, std::optional<QString>) -> QCoro::Task<std::optional<DeleteChoice>> {
            co_return DeleteChoice{true};
        };
        side.screen->setQuestions(questions);
        side.scope->resize(700, 800);
        side.scope->setAttribute(Qt::WA_DontShowOnScreen);
        side.scope->show();
    }

    std::unique_ptr<ServiceRig> ann;
    std::unique_ptr<ServiceRig> bob;
    Side annSide;
    Side bobSide;
};

TEST_F(ConversationLive, TwoUsersTalkThroughTheirScreens) {
    const QString chat = chatOfBoth();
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
    const QString chat = chatOfBoth();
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
    const QString chat = chatOfBoth();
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
