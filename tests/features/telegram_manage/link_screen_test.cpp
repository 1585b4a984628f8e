// The invite link block over a fake chat service: the link shown without
// its scheme but copied and shared whole, sharing in the picker's order with
// the comment first, revoke and close after a question, and a bridge without
// routes marking the chat unmanaged.

#include "screens_fake.h"

#include "features/input/forward_picking.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/telegram_link_screen.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/settings_kit.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test::link_screen_test_cases {

using namespace tg_screens;

const QString kChat = QStringLiteral("!grp:hs");

struct Rig {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    QPointer<QWidget> page;

    Rig() {
        service->manage.infos[kChat] = managedInfo(TelegramChatKind::supergroup);
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        stack->push(new QWidget, QStringLiteral("root"));
        scope->resize(390, 900);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    ProviderContainer& container() { return scope->container(); }
    TelegramInviteLink* openLink(bool channel = false) {
        auto* screen = new TelegramInviteLinkScreen(container(), kChat, channel);
        page = screen;
        stack->push(screen, QStringLiteral("link"), kChat);
        settle();
        return screen->block();
    }
    bool open() const { return page && stack->top() == page; }
    std::optional<QString> snack() { return SnackHost::of(scope.get())->current(); }
    void answerDialog(bool accept) {
        settle();
        auto* dialog = scope->window()->findChild<ConfirmDialog*>();
        ASSERT_NE(dialog, nullptr);
        if (accept) dialog->actionButton()->click();
        else dialog->cancelButton()->click();
        settle();
    }
};

ChatSummaryPtr chat(const char* id, const char* title = "Topic") {
    auto c = std::make_shared<ChatSummary>();
    c->id = QString::fromUtf8(id);
    c->title = QString::fromUtf8(title);
    c->receiver = QStringLiteral("42");
    return c;
}

TEST(TelegramInviteLink, ShowsTheLinkWithoutItsSchemeAndCopiesItWhole) {
    Rig rig;
    TelegramInviteLink* block = rig.openLink();
    ASSERT_EQ(block->link(), QStringLiteral("https://t.me/+AbCdEf"));
    auto* value = block->findChild<InfoRow*>(QStringLiteral("tg-link-value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->valueText(), QStringLiteral("t.me/+AbCdEf"));
    EXPECT_EQ(block->findChild<QWidget*>(QStringLiteral("own-link-close")), nullptr) << "Telegram chats do not close";
    block->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://t.me/+AbCdEf"));
    EXPECT_EQ(rig.snack(), QStringLiteral("Link copied to clipboard"));
}

TEST(TelegramInviteLink, ABridgeWithoutTheRouteMarksTheChatUnmanaged) {
    Rig rig;
    rig.service->manage.link.reset();
    TelegramInviteLink* block = rig.openLink();
    EXPECT_FALSE(block->link().has_value());
    EXPECT_EQ(block->height(), 0);
    EXPECT_TRUE(rig.container().read(telegramManageOffProvider).count(kChat));
    EXPECT_FALSE(rig.snack().has_value());
}

TEST(TelegramInviteLink, AFailedLoadIsToldAndLeavesTheBlockEmpty) {
    Rig rig;
    rig.service->faults.refuse("telegramChatLink", "CHAT_ADMIN_REQUIRED");
    TelegramInviteLink* block = rig.openLink();
    EXPECT_FALSE(block->link().has_value());
    EXPECT_EQ(rig.snack(), QStringLiteral("You don't have permission"));
}

TEST(TelegramInviteLink, SharingSendsTheCommentThenTheLinkPerChatInOrder) {
    Rig rig;
    TelegramInviteLink* block = rig.openLink();
    std::vector<ChatSummaryPtr> targets{chat("!a:hs"), chat("!b:hs"), chat("!c:hs")};
    QString comment = QStringLiteral("  join us ");
    block->pickTargets = [&]() -> QCoro::Task<std::optional<ForwardChoice>> {
        co_return ForwardChoice{targets, comment, true};
    };
    block->share();
    settle();
    const QString link = QStringLiteral("https://t.me/+AbCdEf");
    const QString said = QStringLiteral("join us");
    EXPECT_EQ(rig.service->timeline.sent,
              (std::vector<Sent>{{u8("!a:hs"), said}, {u8("!a:hs"), link}, {u8("!b:hs"), said},
                                 {u8("!b:hs"), link}, {u8("!c:hs"), said}, {u8("!c:hs"), link}}));

    rig.service->timeline.sent.clear();
    comment = QStringLiteral("   ");
    targets = {chat(""), chat("!a:hs")};
    block->share();
    settle();
    EXPECT_EQ(rig.service->timeline.sent, (std::vector<Sent>{{u8("!saved:hs"), link}, {u8("!a:hs"), link}}))
        << "spaces alone send no comment; the saved messages chat is opened first";
    EXPECT_EQ(rig.service->chats.savedOpened, 1);
}

TEST(TelegramInviteLink, TheFirstFailedSendStopsTheSharing) {
    Rig rig;
    TelegramInviteLink* block = rig.openLink();
    block->pickTargets = [&]() -> QCoro::Task<std::optional<ForwardChoice>> {
        co_return ForwardChoice{{chat("!a:hs"), chat("!b:hs")}, QString(), true};
    };
    rig.service->faults.fail("sendText", ChatError::network);
    block->share();
    settle();
    EXPECT_EQ(rig.service->timeline.sent.size(), 1u);
    EXPECT_TRUE(rig.snack().has_value());
}

TEST(TelegramInviteLink, RevokeShowsTheNewLinkAndAFailureKeepsTheOld) {
    Rig rig;
    TelegramInviteLink* block = rig.openLink();
    block->revoke();
    rig.answerDialog(false);
    EXPECT_EQ(rig.service->manage.revokes, 0);
    rig.service->faults.fail("telegramRevokeLink", ChatError::network);
    block->revoke();
    rig.answerDialog(true);
    EXPECT_EQ(block->link(), QStringLiteral("https://t.me/+AbCdEf"));
    EXPECT_FALSE(block->busy());
    block->revoke();
    rig.answerDialog(true);
    EXPECT_EQ(block->link(), QStringLiteral("https://t.me/+NewOne"));
    EXPECT_EQ(block->findChild<InfoRow*>(QStringLiteral("tg-link-value"))->valueText(), QStringLiteral("t.me/+NewOne"));
    EXPECT_EQ(rig.snack(), QStringLiteral("The previous invite link is now inactive. A new link has been generated."));
}

TEST(TelegramInviteLink, AnOwnGroupsLinkClosesAndThePageGoes) {
    Rig rig;
    TelegramChatInfo own = managedInfo(TelegramChatKind::supergroup);
    own.own = true;
    rig.service->manage.infos[kChat] = own;
    TelegramInviteLink* block = rig.openLink();
    ASSERT_NE(block->findChild<QWidget*>(QStringLiteral("own-link-close")), nullptr);
    block->closeLink();
    rig.answerDialog(true);
    EXPECT_EQ(rig.service->own.closed, 1);
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.snack(), QStringLiteral("The link is closed. Nobody can join the group with it any more."));
}

} // namespace tolm::test::link_screen_test_cases
