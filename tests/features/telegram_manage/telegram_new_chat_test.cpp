/*
 * Drives the flow that makes a Telegram channel or group, from picking people through naming the
 * chat to the opened room. The name page sends its request to CreateService, which records it and
 * answers with a room, an id, missed people or an error. The page then looks for the new chat in
 * the same service's chat list and opens it, or gives up after ten seconds with a message. Tests
 * set the service's answer before calling create, and run settle to let the outcome arrive.
 */
#include "features/telegram_manage/telegram_new_chat.h"

#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/groups/group_fab.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/telegram_people_picker.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm::telegram_new_chat_cases {
namespace {

using namespace std::chrono_literals;

struct CreateCall {
    TelegramNewChat kind;
    QString title;
    std::optional<QString> about;
    std::optional<QString> account;
    std::vector<TelegramPeerRef> members;
};

// One object is the service and three of its groups, so requests, the chat list and links are all
// steered and read through its fields.
class CreateService final : public NotBuiltTelegramGroup,
                            public NotBuiltChatList,
                            public NotBuiltGroup,
                            public NotBuiltChatService {
public:
    CreateService() {
        Answers a;
        a.telegramGroups = this;
        a.chatList = this;
        a.groups = this;
        answerWith(a);
        // The feed has a value from the start, an empty list; a test emits a list with the new
        // chat when it is to be found.
        chats->emit({});
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    QCoro::Task<TelegramCreated> telegramCreateChat(TelegramNewChat kind, QString title, std::optional<QString> about,
                                                    std::optional<QString> account,
                                                    std::vector<TelegramPeerRef> members) override {
        // Written down before the failure check, so calls counts attempts and not successes. The
        // failure stays set until a test changes it.
        calls.push_back(CreateCall{kind, title, about, account, members});
        if (fails) throw ChatException(*fails);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> telegramChatLink(QString) override { co_return link; }
    QCoro::Task<void> setChatAvatar(QString chatId, std::optional<OutgoingFile>) override {
        avatarsSet.push_back(chatId);
        co_return;
    }

    std::shared_ptr<ChatRowsFeed> chats =
        std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& row) { return chatRowKey(row); });
    std::vector<CreateCall> calls;
    std::optional<ChatError> fails;
    TelegramCreated answer;
    std::optional<QString> link;
    std::vector<QString> avatarsSet;
};

// The receiver is the same login, 42, that Rig opens the flow with. Callers that need more fields
// set, such as telegramChatId, cast the const away before they emit the chat.
ChatSummaryPtr telegramGroup(const QString& id, const QString& title) {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = id;
    chat->title = title;
    chat->network = ChatNetwork::telegram;
    chat->receiver = QStringLiteral("42");
    return chat;
}

void settle(int turns = 8) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

struct Rig {
    std::shared_ptr<CreateService> service = std::make_shared<CreateService>();
    // The ten-second wait runs on this clock, so it ends when a test calls advance, without real
    // waiting.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    QWidget* root = nullptr;

    Rig() {
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        root = new QWidget;
        stack->push(root, QStringLiteral("root"));
        scope->resize(390, 800);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    ProviderContainer& container() { return scope->container(); }
    // Gives null when the top page is of another type, which also tells a test that the flow has
    // moved on or closed.
    template <class T>
    T* top() const {
        return qobject_cast<T*>(stack->top());
    }
    TelegramNewChatScreen* openChannel() {
        openTelegramNewChannel(root, container(), QStringLiteral("42"));
        settle();
        return top<TelegramNewChatScreen>();
    }
    TelegramNewGroupScreen* openGroup() {
        openTelegramNewGroup(root, container(), QStringLiteral("42"));
        settle();
        return top<TelegramNewGroupScreen>();
    }
    std::optional<QString> snack() { return SnackHost::of(scope.get())->current(); }
};

// QLineEdit sends textEdited for a user's typing but not for setText, so it is sent by hand;
// without it, code listening for typing would not run.
void type(QLineEdit* field, const QString& text) {
    field->setText(text);
    Q_EMIT field->textEdited(text);
}

TEST(TelegramNewChatTest, TheCreateButtonFollowsTheTrimmedName) {
    Rig rig;
    auto* screen = rig.openChannel();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->createButton()->isVisibleTo(screen));
    type(screen->nameField(), QStringLiteral("   "));
    EXPECT_FALSE(screen->createButton()->isVisibleTo(screen));
    // Submitting blanks does nothing.
    Q_EMIT screen->nameField()->returnPressed();
    settle();
    EXPECT_TRUE(rig.service->calls.empty());
    type(screen->nameField(), QStringLiteral(" n"));
    EXPECT_TRUE(screen->createButton()->isVisibleTo(screen));
    // The first letter is made a capital in the field while the leading blank stays; trimming
    // shows up in the title that is sent.
    EXPECT_EQ(screen->nameField()->text(), QStringLiteral(" N"));
}

TEST(TelegramNewChatTest, AChannelSendsItsTrimmedDescriptionAndOpensTheRoomItNamed) {
    Rig rig;
    rig.service->chats->emit({telegramGroup(QStringLiteral("!made"), QStringLiteral("News"))});
    rig.service->answer.room = QStringLiteral("!made");
    auto* screen = rig.openChannel();
    ASSERT_TRUE(screen);
    type(screen->nameField(), QStringLiteral("  News "));
    screen->aboutField()->setPlainText(QStringLiteral("  what we post  "));
    screen->create();
    screen->create();  // a second press while busy sends nothing
    settle();
    ASSERT_EQ(rig.service->calls.size(), 1u);
    const CreateCall& call = rig.service->calls.front();
    EXPECT_EQ(call.kind, TelegramNewChat::channel);
    EXPECT_EQ(call.title, QStringLiteral("News"));
    EXPECT_EQ(call.about, QStringLiteral("what we post"));
    EXPECT_EQ(call.account, QStringLiteral("42"));
    EXPECT_TRUE(call.members.empty());
    // Already in the list: opened at once, the flow's pages gone.
    ASSERT_EQ(rig.stack->count(), 2);
    // The chat's page carries its room id in this property, so the test can tell which chat opened
    // without knowing the page's type.
    EXPECT_EQ(rig.stack->top()->property("roomId").toString(), QStringLiteral("!made"));
}

TEST(TelegramNewChatTest, ADescriptionOfBlanksIsNotSent) {
    Rig rig;
    rig.service->answer.room = QStringLiteral("!made");
    rig.service->chats->emit({telegramGroup(QStringLiteral("!made"), QStringLiteral("News"))});
    auto* screen = rig.openChannel();
    type(screen->nameField(), QStringLiteral("News"));
    screen->aboutField()->setPlainText(QStringLiteral("   "));
    screen->create();
    settle();
    ASSERT_EQ(rig.service->calls.size(), 1u);
    // Three blanks trim to nothing, and the description is then absent and not an empty string.
    EXPECT_FALSE(rig.service->calls.front().about);
}

TEST(TelegramNewChatTest, AGroupOfTheUserAloneWaitsForItsRoomToArrive) {
    Rig rig;
    auto* pick = rig.openGroup();
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->countText(), QStringLiteral("up to 200"));
    // Nobody is picked, yet the next page opens: a group of the user alone is allowed.
    pick->next()->click();
    settle();
    auto* screen = rig.top<TelegramNewChatScreen>();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->channel());
    EXPECT_FALSE(screen->aboutField());
    auto* header = screen->findChild<SectionHeader*>();
    ASSERT_TRUE(header);
    // The user counts as a member: 0 picked plus 1.
    EXPECT_EQ(header->text(), QStringLiteral("1 member"));
    // The answer gets an id but no room, so the page cannot open anything yet; it stays busy until
    // a chat with telegramChatId -1005 shows up in the list.
    rig.service->answer.id = QStringLiteral("-1005");
    type(screen->nameField(), QStringLiteral("Team"));
    screen->create();
    settle();
    ASSERT_EQ(rig.service->calls.size(), 1u);
    EXPECT_EQ(rig.service->calls.front().kind, TelegramNewChat::group);
    EXPECT_TRUE(rig.service->calls.front().members.empty());
    EXPECT_TRUE(screen->busy());
    // The room comes by the chat list, with the Telegram id the bridge gave.
    auto made = std::const_pointer_cast<ChatSummary>(telegramGroup(QStringLiteral("!team"), QStringLiteral("Team")));
    made->telegramChatId = QStringLiteral("-1005");
    rig.service->chats->emit({made});
    settle();
    EXPECT_EQ(rig.stack->top()->property("roomId").toString(), QStringLiteral("!team"));
    EXPECT_EQ(rig.stack->count(), 2);
}

TEST(TelegramNewChatTest, NoRoomWithinTenSecondsClosesTheFlowWithTheBulletin) {
    Rig rig;
    auto* screen = rig.openChannel();
    type(screen->nameField(), QStringLiteral("Team"));
    // The answer is left as it was built, with neither room nor id set, so the title is what
    // remains to know the new chat by.
    screen->create();
    settle();
    // Two new chats of that title: neither is surely the new one.
    rig.service->chats->emit({telegramGroup(QStringLiteral("!a"), QStringLiteral("Team")),
                              telegramGroup(QStringLiteral("!b"), QStringLiteral("Team"))});
    settle();
    EXPECT_EQ(rig.stack->count(), 2);
    // Nine seconds are inside the limit and change nothing; one more makes 10 and closes the page.
    rig.clock->advance(9s);
    settle();
    EXPECT_EQ(rig.stack->count(), 2);
    rig.clock->advance(1s);
    settle();
    EXPECT_EQ(rig.stack->count(), 1);
    ASSERT_TRUE(rig.snack());
    EXPECT_EQ(*rig.snack(), QStringLiteral("The chat will appear in your list shortly."));
    EXPECT_EQ(SnackHost::of(rig.scope.get())->currentKey(), QStringLiteral("manage-bulletin"));
}

TEST(TelegramNewChatTest, ARefusalStaysOnTheScreenAndAMissingRouteSwitchesCreatingOff) {
    Rig rig;
    // Two kinds of failure are told apart. After telegramFlood the page stays open for another try
    // and nothing is switched off; after telegramNoRoute the provider's set holds "*" and the page
    // closes.
    rig.service->fails = ChatError::telegramFlood;
    auto* screen = rig.openChannel();
    type(screen->nameField(), QStringLiteral("Team"));
    screen->create();
    settle();
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(rig.stack->top(), screen);
    EXPECT_TRUE(rig.snack());
    EXPECT_TRUE(rig.container().read(telegramManageOffProvider).empty());

    rig.service->fails = ChatError::telegramNoRoute;
    // The page and its typed name outlived the first failure, so create can be called again as it
    // is.
    screen->create();
    settle();
    EXPECT_EQ(rig.container().read(telegramManageOffProvider), std::set<QString>{QStringLiteral("*")});
    EXPECT_EQ(rig.stack->count(), 1);
}

TEST(TelegramNewChatTest, MissedInviteesAreToldBeforeTheChatOpens) {
    Rig rig;
    rig.service->answer.room = QStringLiteral("!made");
    // This flow picks nobody; Ann comes from the service's answer alone, which is enough to bring
    // up the sheet.
    rig.service->answer.missed = {TelegramMissed{QStringLiteral("Ann"), TelegramMissedWhy::privacy}};
    rig.service->link = QStringLiteral("https://t.me/+abc");
    rig.service->chats->emit({telegramGroup(QStringLiteral("!made"), QStringLiteral("Team"))});
    auto* screen = rig.openChannel();
    type(screen->nameField(), QStringLiteral("Team"));
    screen->create();
    settle();
    auto* sheet = rig.scope->findChild<ThemedDialog*>(QStringLiteral("tg-missed"));
    ASSERT_TRUE(sheet);
    // The chat exists from here on, even while the sheet is open, so creating is already marked as
    // done.
    EXPECT_TRUE(screen->done());
    auto* text = sheet->findChild<QLabel*>(QStringLiteral("tg-missed-text"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Ann restricts")));
    EXPECT_TRUE(sheet->findChild<DialogButton*>(QStringLiteral("tg-missed-copy")));
    // Done: creating cannot run again.
    screen->create();
    EXPECT_EQ(rig.service->calls.size(), 1u);
    sheet->findChild<DialogButton*>(QStringLiteral("tg-missed-skip"))->click();
    settle();
    EXPECT_EQ(rig.stack->top()->property("roomId").toString(), QStringLiteral("!made"));
}

TEST(TelegramNewChatTest, ThePickListsTheLoginsPartnersAndTypedNames) {
    Rig rig;
    auto partner = std::const_pointer_cast<ChatSummary>(telegramGroup(QStringLiteral("!dm"), QStringLiteral("Anna")));
    // Being direct and having a partner id makes this chat a person the picker can offer.
    partner->isDirect = true;
    partner->partnerId = QStringLiteral("@telegram_2:hs");
    rig.service->chats->emit({partner});
    auto* pick = rig.openGroup();
    ASSERT_TRUE(pick);
    ASSERT_EQ(pick->picker()->shown().size(), 1u);
    pick->picker()->setQuery(QStringLiteral("@anna"));
    // The typed name first, then the partner whose title matches.
    ASSERT_EQ(pick->picker()->shown().size(), 2u);
    EXPECT_EQ(pick->picker()->shown().front().name, QStringLiteral("@anna"));
    // Picking clears the query, so the list goes back to the login's partners and front() at the
    // second toggle is Anna, not the typed name again.
    pick->picker()->toggle(pick->picker()->shown().front());
    EXPECT_EQ(pick->picked().size(), 1u);
    EXPECT_TRUE(pick->picker()->query().isEmpty());
    EXPECT_EQ(pick->countText(), QStringLiteral("1 of 200 selected"));
    pick->picker()->toggle(pick->picker()->shown().front());
    EXPECT_EQ(pick->picked().size(), 2u);
    pick->next()->click();
    settle();
    auto* screen = rig.top<TelegramNewChatScreen>();
    ASSERT_TRUE(screen);
    // This room is not in the emitted list, so the flow is not expected to reach a chat here; the
    // case looks just at what was sent.
    rig.service->answer.room = QStringLiteral("!made");
    type(screen->nameField(), QStringLiteral("Team"));
    screen->create();
    settle();
    ASSERT_EQ(rig.service->calls.size(), 1u);
    // Members go in the order they were picked, each by what is known of it: "@anna" as the name
    // "anna" without its sign, and the partner by the partner id in the second field.
    EXPECT_EQ(rig.service->calls.front().members,
              (std::vector<TelegramPeerRef>{TelegramPeerRef{std::nullopt, std::nullopt, QStringLiteral("anna")},
                                            TelegramPeerRef{std::nullopt, QStringLiteral("@telegram_2:hs"),
                                                            std::nullopt}}));
}

} // namespace
} // namespace tolm::telegram_new_chat_cases
