#pragma once
// Two users, each with a whole chat service and an open conversation screen
// on a real home server. The screens are driven by object names and by hit
// tests on their painted rows; their questions are answered by the test.
#include "support/service_rig.h"

#include "data/providers.h"
#include "features/chat/message_list.h"
#include "features/conversation/conversation_page.h"
#include "features/conversation/conversation_screen.h"
#include "features/conversation/message_menu.h"
#include "matrix_client/room.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace tolm::test {

struct ConversationSide {
    std::unique_ptr<ProviderScope> scope;
    ConversationScreen* screen = nullptr;
    // What the next message menu picks, when offered.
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
    // Opens the message's menu, which picks action.
    bool menu(const QString& eventId, MessageAction action) {
        menuAnswer = action;
        return click(eventId, QStringLiteral("bubble"), Qt::RightButton);
    }
};

class TwoSidesLive : public HomeserverTest {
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
        using namespace std::chrono_literals;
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

    // Bob makes the chat and invites Ann, who joins; both services see it.
    QString chatOfBoth(const char* name) {
        const HomeserverLogin bobLogin{bob->client().userId(), bob->accessToken(), {}};
        const HomeserverLogin annLogin{ann->client().userId(), ann->accessToken(), {}};
        const nlohmann::json body = {{"invite", {ann->client().userId().toStdString()}}, {"name", name}};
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

    // The side's screen on the chat, 700 × 800, its menu answered by the side
    // and deletes confirmed for everyone; more answers through adjust.
    void open(ConversationSide& side, ServiceRig& rig, const QString& chat,
              const std::function<void(ConversationScreen::Questions&)>& adjust = {}) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(
            std::shared_ptr<ChatService>(rig.service.get(), [](ChatService*) {})));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(rig.clock)));
        side.scope = std::make_unique<ProviderScope>(std::move(overrides));
        auto* theme = new ThemeScope(Theme::light(true));
        side.scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        column->setContentsMargins(0, 0, 0, 0);
        side.screen = new ConversationScreen(conversationUsesOf(side.scope->container()),
                                             chat, theme);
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
        if (adjust) adjust(questions);
        side.screen->setQuestions(questions);
        side.scope->resize(700, 800);
        side.scope->setAttribute(Qt::WA_DontShowOnScreen);
        side.scope->show();
    }

    std::unique_ptr<ServiceRig> ann;
    std::unique_ptr<ServiceRig> bob;
    ConversationSide annSide;
    ConversationSide bobSide;
};

} // namespace tolm::test
