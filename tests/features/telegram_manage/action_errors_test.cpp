// Each action of the edit, chat type, permissions and invite link pages
// against a refusing service: the text the user reads, as a table, and the
// page left open with nothing taken for done.

#include "screens_fake.h"

#include "features/input/forward_picking.h"
#include "features/telegram_manage/telegram_chat_type_screen.h"
#include "features/telegram_manage/telegram_edit_screen.h"
#include "features/telegram_manage/telegram_link_screen.h"
#include "features/telegram_manage/telegram_permissions_screen.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test::action_errors_test_cases {

using namespace tg_screens;

const QString kChat = QStringLiteral("!grp:hs");

struct Rig {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;

    Rig() {
        TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup);
        info.username = QStringLiteral("weekend_trip");
        info.permissions = allMemberRights();
        service->manage.infos[kChat] = info;
        service->setDetails(kChat, detailsOf("!grp:hs", "Weekend trip"));
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        stack = pageStackIn(*scope);
    }
    void confirmDialog() {
        settle();
        if (auto* dialog = scope->window()->findChild<ConfirmDialog*>()) dialog->actionButton()->click();
        settle();
    }
};

struct Action {
    const char* name;
    const char* operation;  // the service call that refuses
    std::function<QWidget*(Rig&)> run;  // opens the page, acts; answers the page
};

std::vector<Action> actions() {
    return {
        {"rename", "renameChat",
         [](Rig& rig) -> QWidget* {
             auto* s = new TelegramEditScreen(telegramEditUses(rig.scope->container(), kChat), kChat);
             rig.stack->push(s);
             settle();
             s->titleField()->setText(QStringLiteral("New name"));
             s->save();
             settle();
             return s;
         }},
        {"describe", "telegramEditChat",
         [](Rig& rig) -> QWidget* {
             auto* s = new TelegramEditScreen(telegramEditUses(rig.scope->container(), kChat), kChat);
             rig.stack->push(s);
             settle();
             s->aboutField()->setPlainText(QStringLiteral("New about"));
             s->save();
             settle();
             return s;
         }},
        {"make private", "telegramEditChat",
         [](Rig& rig) -> QWidget* {
             TelegramChatInfo info = rig.service->manage.infos[kChat];
             auto* s = new TelegramChatTypeScreen(telegramChatTypeUses(rig.scope->container()), kChat, info);
             rig.stack->push(s);
             s->setPublic(false);
             settle();
             s->save();
             settle();
             return s;
         }},
        {"permissions", "telegramSetPermissions",
         [](Rig& rig) -> QWidget* {
             auto* s = new TelegramPermissionsScreen(telegramPermissionsUses(rig.scope->container(), kChat), kChat);
             rig.stack->push(s);
             settle();
             s->setRight(TelegramMemberRight::pin, false);
             s->save();
             settle();
             return s;
         }},
        {"revoke link", "telegramRevokeLink",
         [](Rig& rig) -> QWidget* {
             auto* s = new TelegramInviteLinkScreen(telegramInviteLinkUses(rig.scope->container()), kChat, false);
             rig.stack->push(s);
             settle();
             s->block()->revoke();
             rig.confirmDialog();
             return s;
         }},
        {"share link", "sendText",
         [](Rig& rig) -> QWidget* {
             auto* s = new TelegramInviteLinkScreen(telegramInviteLinkUses(rig.scope->container()), kChat, false);
             rig.stack->push(s);
             settle();
             s->block()->pickTargets = []() -> QCoro::Task<std::optional<ForwardChoice>> {
                 auto c = std::make_shared<ChatSummary>();
                 c->id = QStringLiteral("!a:hs");
                 co_return ForwardChoice{{c}, QString(), true};
             };
             s->block()->share();
             settle();
             return s;
         }},
    };
}

TEST(TelegramManageActionErrors, EachActionShowsTheRefusalsText) {
    struct Refusal {
        const char* code;
        const char* text;
    };
    const Refusal refusals[] = {
        {"CHAT_ADMIN_REQUIRED", "You don't have permission"},
        {"RIGHT_FORBIDDEN", "You don't have permission"},
        {"CHANNELS_TOO_MUCH",
         "Sorry, you are a member of too many groups and channels. Please leave some before joining a new one."},
        {"", "An error occurred."},
        {"FLOOD_PREMIUM_WAIT_5", "An error occurred.\nFLOOD_PREMIUM_WAIT_5"},
    };
    for (const Action& action : actions())
        for (const Refusal& r : refusals) {
            Rig rig;
            rig.service->faults.refuse(action.operation, r.code);
            QPointer<QWidget> page = action.run(rig);
            const std::string what = std::string(action.name) + " / " + r.code;
            EXPECT_EQ(SnackHost::of(rig.scope.get())->current(), QString::fromUtf8(r.text)) << what;
            EXPECT_TRUE(page && rig.stack->top() == page) << what << ": the page stays";
        }
}

TEST(TelegramManageActionErrors, AMissingRouteIsNeverTold) {
    for (const Action& action : actions()) {
        Rig rig;
        rig.service->faults.fail(action.operation, ChatError::telegramNoRoute);
        action.run(rig);
        EXPECT_FALSE(SnackHost::of(rig.scope.get())->current().has_value()) << action.name;
    }
}

} // namespace tolm::test::action_errors_test_cases
