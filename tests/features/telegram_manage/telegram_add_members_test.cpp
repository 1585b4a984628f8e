/*
 * Drives the page that adds people to a Telegram chat, and the sheet that names those who could
 * not be added. The service's chat list feeds the picker, the picks go to telegramAddMembers, and
 * its answer or refusal decides how the page ends. A Rig opens the page on a stack and collects
 * the true or false the flow ends with. Two cases build the widgets with no service at all. After
 * add, settle must run before the outcome is read.
 */
#include "features/telegram_manage/telegram_add_members.h"

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/bridges/bridge_errors.h"
#include "data/providers.h"
#include "features/groups/group_fab.h"
#include "features/telegram_manage/telegram_missed.h"
#include "features/telegram_manage/telegram_people_picker.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace tolm::telegram_add_members_cases {
namespace {

const QString kChat = QStringLiteral("!tg:hs");

// One object plays the service and both of its groups, so the same pointer is handed over for each
// and converts to the matching base.
class AddService final : public NotBuiltTelegramGroup, public NotBuiltChatList, public NotBuiltChatService {
public:
    AddService() {
        Answers a;
        a.telegramGroups = this;
        a.chatList = this;
        answerWith(a);
        // Both chats carry receiver 42, but the portal is not marked direct and has no partner, so
        // the picker is expected to offer Anna alone.
        auto portal = std::make_shared<ChatSummary>();
        portal->id = kChat;
        portal->title = QStringLiteral("Club");
        portal->network = ChatNetwork::telegram;
        portal->receiver = QStringLiteral("42");
        auto partner = std::make_shared<ChatSummary>();
        partner->id = QStringLiteral("!dm:hs");
        partner->title = QStringLiteral("Anna");
        partner->isDirect = true;
        partner->partnerId = QStringLiteral("@telegram_2:hs");
        partner->network = ChatNetwork::telegram;
        partner->receiver = QStringLiteral("42");
        chats->emit({portal, partner});
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    QCoro::Task<std::vector<TelegramMissed>> telegramAddMembers(QString chatId, std::vector<TelegramPeerRef> peers,
                                                                std::optional<QString>) override {
        added.emplace_back(chatId, peers);
        // The call is recorded before it can be refused, and the throw surfaces where the page
        // awaits the task. The refusal stays set until a test clears it, so repeated tries fail as
        // well.
        if (refusal) throw TelegramRefusal(*refusal, QStringLiteral("telegram: refused"));
        co_return missed;
    }
    QCoro::Task<std::optional<QString>> telegramChatLink(QString) override { co_return std::nullopt; }

    std::shared_ptr<ChatRowsFeed> chats =
        std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& row) { return chatRowKey(row); });
    std::vector<std::pair<QString, std::vector<TelegramPeerRef>>> added;
    std::vector<TelegramMissed> missed;
    std::optional<QString> refusal;
};

void settle(int turns = 8) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

struct Rig {
    std::shared_ptr<AddService> service = std::make_shared<AddService>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    std::vector<bool> results;

    Rig() {
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        stack->push(new QWidget, QStringLiteral("root"));
        scope->resize(390, 800);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    // The callback adds one entry to results when the flow ends, so an empty list means it is
    // still open. Returns null when the page on top is of another type.
    TelegramAddMembersScreen* open(TelegramChatKind kind = TelegramChatKind::supergroup) {
        TelegramChatInfo info;
        info.kind = kind;
        info.manage = true;
        openTelegramAddMembers(stack->top(), scope->container(), kChat, info,
                               [this](bool added) { results.push_back(added); });
        settle();
        return qobject_cast<TelegramAddMembersScreen*>(stack->top());
    }
};

// A person known by a typed name alone: typed("ann_1") shows as "@ann_1", while the peer that is
// sent carries "ann_1" without the sign.
PickedPerson typed(const QString& name) {
    return PickedPerson{TelegramPeerRef{std::nullopt, std::nullopt, name}, QStringLiteral("@") + name, std::nullopt,
                        std::nullopt};
}

TEST(TelegramAddMembersTest, TitlesAndThePeopleOfTheChatsOwnLogin) {
    Rig rig;
    auto* screen = rig.open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->findChild<GroupedScaffold*>()->title(), QStringLiteral("Add Members"));
    EXPECT_EQ(screen->account(), QStringLiteral("42"));
    ASSERT_EQ(screen->picker()->shown().size(), 1u);
    EXPECT_EQ(screen->picker()->shown().front().name, QStringLiteral("Anna"));
    // isVisibleTo asks whether the button would show along with the page, so the answer does not
    // hang on a window being on the screen.
    EXPECT_FALSE(screen->done()->isVisibleTo(screen));
    screen->toggle(screen->picker()->shown().front());
    EXPECT_TRUE(screen->done()->isVisibleTo(screen));
    EXPECT_EQ(screen->countText(), QStringLiteral("1 of 200 selected"));
    Rig channel;
    auto* subscribers = channel.open(TelegramChatKind::channel);
    EXPECT_EQ(subscribers->findChild<GroupedScaffold*>()->title(), QStringLiteral("Add Subscribers"));
}

TEST(TelegramAddMembersTest, DoneSendsThePicksOnceAndEndsWithTrue) {
    Rig rig;
    auto* screen = rig.open();
    screen->toggle(typed(QStringLiteral("ann_1")));
    screen->toggle(typed(QStringLiteral("bob_2")));
    screen->add();
    // No events run between the two calls, as in a quick double press, and the second must not
    // reach the service.
    screen->add();
    settle();
    ASSERT_EQ(rig.service->added.size(), 1u);
    EXPECT_EQ(rig.service->added.front().first, kChat);
    EXPECT_EQ(rig.service->added.front().second.size(), 2u);
    EXPECT_EQ(rig.results, std::vector<bool>{true});
    EXPECT_EQ(rig.stack->count(), 1);
}

TEST(TelegramAddMembersTest, ARefusalKeepsThePicksForAnotherTry) {
    Rig rig;
    rig.service->refusal = QStringLiteral("USER_PRIVACY_RESTRICTED");
    auto* screen = rig.open();
    screen->toggle(typed(QStringLiteral("ann_1")));
    screen->add();
    settle();
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(screen->picked().size(), 1u);
    EXPECT_TRUE(rig.results.empty());
    ASSERT_TRUE(SnackHost::of(rig.scope.get())->current());
    EXPECT_EQ(*SnackHost::of(rig.scope.get())->current(),
              QStringLiteral("Sorry, you can't add this user to groups because of user's privacy settings."));
}

TEST(TelegramAddMembersTest, EverybodyMissedIsToldAndEndsWithFalse) {
    Rig rig;
    // The one person picked is also the one missed, so nobody was added and the flow ends with
    // false once the sheet is closed.
    rig.service->missed = {TelegramMissed{QStringLiteral("Ann"), TelegramMissedWhy::limit}};
    auto* screen = rig.open();
    screen->toggle(typed(QStringLiteral("ann_1")));
    screen->add();
    settle();
    auto* sheet = rig.scope->findChild<ThemedDialog*>(QStringLiteral("tg-missed"));
    ASSERT_TRUE(sheet);
    // No link known: no copy button.
    EXPECT_FALSE(sheet->findChild<DialogButton*>(QStringLiteral("tg-missed-copy")));
    sheet->findChild<DialogButton*>(QStringLiteral("tg-missed-skip"))->click();
    settle();
    EXPECT_EQ(rig.results, std::vector<bool>{false});
}

TEST(TelegramAddMembersTest, WithoutAServiceThePageOffersTypedNamesAndSendsNothing) {
    ThemeScope theme(Theme::light(false));
    // The theme is the parent and deletes the page along with itself, so the test needs no delete.
    auto* screen = new TelegramAddMembersScreen({}, kChat, TelegramChatInfo{}, &theme);
    theme.resize(390, 800);
    theme.setAttribute(Qt::WA_DontShowOnScreen);
    theme.show();
    settle();
    EXPECT_FALSE(screen->account());
    EXPECT_TRUE(screen->picker()->shown().empty());
    EXPECT_TRUE(screen->picker()->none()->isVisibleTo(screen));
    // With no chat list to search, the one row shown comes from the typed name.
    screen->picker()->setQuery(QStringLiteral("@ann_1"));
    ASSERT_EQ(screen->picker()->shown().size(), 1u);
    screen->toggle(screen->picker()->shown().front());
    EXPECT_TRUE(screen->done()->isVisibleTo(screen));
    screen->add();
    settle();
    EXPECT_FALSE(screen->busy());
    // The pick survives and the page is not left busy, since there was no service to send it to.
    EXPECT_EQ(screen->picked().size(), 1u);
}

// Wraps the sheet so a test can see when it closes: the await resumes only then, and ended turns
// true after it. Both pointers must outlive the sheet, because the coroutine still uses them after
// its first suspension.
QCoro::Task<void> tellMissedWithoutGroups(QWidget* over, bool* ended) {
    auto sheet =
        showTelegramMissed(over, {}, {TelegramMissed{QStringLiteral("Ann"), TelegramMissedWhy::limit}}, kChat);
    co_await std::move(sheet);
    *ended = true;
}

TEST(TelegramMissedSheetTest, WithoutTheGroupsTheSheetGoesWithoutItsCopyButton) {
    ThemeScope theme(Theme::light(false));
    theme.resize(390, 800);
    theme.setAttribute(Qt::WA_DontShowOnScreen);
    theme.show();
    // Declared after the theme, so the scope is destroyed before the widget its coroutine points
    // to.
    TaskScope tasks;
    bool ended = false;
    tasks.spawn(tellMissedWithoutGroups(&theme, &ended));
    settle();
    auto* sheet = theme.findChild<ThemedDialog*>(QStringLiteral("tg-missed"));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->findChild<DialogButton*>(QStringLiteral("tg-missed-copy")));
    sheet->findChild<DialogButton*>(QStringLiteral("tg-missed-skip"))->click();
    settle();
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace tolm::telegram_add_members_cases
