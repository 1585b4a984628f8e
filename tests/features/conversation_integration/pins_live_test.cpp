// Pins on a real home server through two conversation screens: the one who
// may change the pins pins a message from its menu, unpins it and takes it
// back with Undo (nothing reaches the server), then unpins it for good when
// the snack runs out; the other user's pinned bar follows each step.
#include "support/service_rig.h"

#include "data/providers.h"
#include "features/chat/message_list.h"
#include "features/conversation/conversation_page.h"
#include "features/conversation/conversation_pins.h"
#include "features/conversation/conversation_screen.h"
#include "matrix_client/room.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"
#include "widgets/undo_snack.h"

#include <QTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace pins_live_cases {

struct PinSide {
    std::unique_ptr<ProviderScope> scope;
    ConversationScreen* screen = nullptr;
    std::optional<MessageAction> menuAnswer;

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
    bool menu(const QString& eventId, MessageAction action) {
        menuAnswer = action;
        auto* list = screen->list();
        const auto r = list->partRect(eventId, QStringLiteral("bubble"));
        if (!r) return false;
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, r->center().toPoint());
        return true;
    }
};

class PinsLive : public HomeserverTest {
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
    template <class Pred>
    bool until(Pred pred, int limitMs = 60000) {
        return untilAlongside(pred, {ann.get(), bob.get()}, limitMs);
    }
    // Bob makes the chat: he may change its pins, Ann may not.
    QString chatOfBoth() {
        const HomeserverLogin bobLogin{bob->client().userId(), bob->accessToken(), {}};
        const HomeserverLogin annLogin{ann->client().userId(), ann->accessToken(), {}};
        const nlohmann::json body = {{"invite", {ann->client().userId().toStdString()}}, {"name", "Pins"}};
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
    void open(PinSide& side, ServiceRig& rig, const QString& chat) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(
            std::shared_ptr<ChatService>(rig.service.get(), [](ChatService*) {})));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(rig.clock)));
        side.scope = std::make_unique<ProviderScope>(std::move(overrides));
        auto* theme = new ThemeScope(Theme::light(true));
        side.scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        column->setContentsMargins(0, 0, 0, 0);
        side.screen = new ConversationScreen(side.scope->container(), conversationUsesOf(side.scope->container()),
                                             chat, theme);
        column->addWidget(side.screen);
        ConversationScreen::Questions questions;
        questions.menu = [&side](const std::vector<MessageAction>& offered,
                                 QPoint) -> QCoro::Task<std::optional<MenuChoice>> {
            const auto answer = std::exchange(side.menuAnswer, std::nullopt);
            if (!answer || std::find(offered.begin(), offered.end(), *answer) == offered.end()) co_return std::nullopt;
            co_return MenuChoice{*answer};
        };
        questions.pin = [](QString) -> QCoro::Task<bool> { co_return true; };
        questions.unpin = []() -> QCoro::Task<bool> { co_return true; };
        side.screen->setQuestions(questions);
        side.scope->resize(700, 800);
        side.scope->setAttribute(Qt::WA_DontShowOnScreen);
        side.scope->show();
    }

    std::unique_ptr<ServiceRig> ann;
    std::unique_ptr<ServiceRig> bob;
    PinSide annSide;
    PinSide bobSide;
};

TEST_F(PinsLive, PinThenUnpinWithUndoThenForGood) {
    const QString chat = chatOfBoth();
    open(annSide, *ann, chat);
    open(bobSide, *bob, chat);

    annSide.type(QStringLiteral("the plan"));
    ASSERT_TRUE(until([&] {
        const auto m = bobSide.withText(QStringLiteral("the plan"));
        return m && m->id.startsWith(u'$');
    })) << "Bob never saw the text";
    const QString plan = bobSide.withText(QStringLiteral("the plan"))->id;
    ASSERT_TRUE(until([&] { return bobSide.screen->pins()->pinned().canPin; })) << "Bob may change the pins";

    // Bob pins it from his menu; both bars show it.
    ASSERT_TRUE(bobSide.menu(plan, MessageAction::pin));
    ASSERT_TRUE(until([&] {
        return annSide.screen->shownPin() == plan && bobSide.screen->shownPin() == plan;
    })) << "the pin never reached both bars";
    EXPECT_FALSE(annSide.screen->pins()->pinned().canPin) << "Ann may not change the pins";

    // Bob unpins and takes it back at once: the bar returns, nothing was sent.
    ASSERT_TRUE(bobSide.menu(plan, MessageAction::unpin));
    EXPECT_EQ(bobSide.screen->shownPin(), std::nullopt) << "his bar drops it at once";
    UndoSnack* snack = UndoSnack::of(bobSide.screen);
    ASSERT_TRUE(snack);
    snack->undo();
    EXPECT_EQ(bobSide.screen->shownPin(), plan);
    // Well past the snack's time, Ann's bar still shows the pin.
    QElapsedTimer waited;
    waited.start();
    until([&] { return waited.elapsed() > 3000; });
    EXPECT_EQ(annSide.screen->shownPin(), plan);
    EXPECT_TRUE(bobSide.screen->pins()->pinned().isPinned(plan));

    // Unpinned for good once the snack runs out: Ann's bar goes.
    ASSERT_TRUE(bobSide.menu(plan, MessageAction::unpin));
    ASSERT_TRUE(until([&] { return annSide.screen->shownPin() == std::nullopt; })) << "the unpin never reached Ann";
    ASSERT_TRUE(until([&] { return !bobSide.screen->pins()->pinned().isPinned(plan); }));
    EXPECT_EQ(bobSide.screen->shownPin(), std::nullopt);
}

} // namespace pins_live_cases
