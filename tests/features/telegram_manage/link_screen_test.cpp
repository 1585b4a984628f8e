// The invite link block and the forum topic routines over a fake chat
// service: the link shown without its scheme but copied and shared whole,
// sharing in the picker's order with the comment first, revoke and close
// after a question, a bridge without routes marking the chat unmanaged; a
// new topic opening at once or once the chat list has it (10 s at most, on
// the fake clock), and the topic menu with its refusals as a table.

#include "screens_fake.h"

#include "features/input/forward_picking.h"
#include "features/telegram_manage/forum_topics.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/telegram_link_screen.h"
#include "support/fake_clock.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test::link_and_topics_test_cases {

using namespace tg_screens;
using namespace std::chrono_literals;

// Rig stores its chat info under this id and the cases pass the same id to the code under test, so
// the fake's data and the screens meet on one key.
const QString kChat = QStringLiteral("!grp:hs");

// Each case builds its own Rig, so no sent message, fault or timer carries over to the next.
// Members are destroyed in reverse order: scope goes while service and clock are still held here.
struct Rig {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    // A QPointer turns null when its widget is deleted, so open() can still be asked after the
    // page has closed itself.
    QPointer<QWidget> page;

    // The overrides share ownership of the same service and clock that the Rig holds. That is why
    // a case can still plant a fault, emit a chat list or advance the time after the scope is
    // built, and the code under test sees it.
    Rig() {
        service->manage.infos[kChat] = managedInfo(TelegramChatKind::supergroup);
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))});
        stack = pageStackIn(*scope);
    }
    ProviderContainer& container() { return scope->container(); }
    // Pushes the screen and settles, so the block comes back with its load already finished,
    // whether it succeeded or failed. Whatever should shape that load (chat info, link, fault) has
    // to be set before this call.
    TelegramInviteLink* openLink(bool channel = false) {
        auto* screen = new TelegramInviteLinkScreen(telegramInviteLinkUses(container()), kChat, channel);
        page = screen;
        stack->push(screen, QStringLiteral("link"), kChat);
        settle();
        return screen->block();
    }
    // The topic routines need only some page to start from, so a bare widget does. It has no
    // roomId property, which keeps opened() false until another page is on top.
    QWidget* openPage() {
        page = new QWidget;
        stack->push(page, QStringLiteral("forum"), kChat);
        return page;
    }
    // The null check comes first because a deleted page leaves page null, and null compared with
    // an empty stack's null top would otherwise count as open.
    bool open() const { return page && stack->top() == page; }
    std::optional<QString> snack() { return SnackHost::of(scope.get())->current(); }
    // Settles twice: first so that the question asked by revoke() or closeLink() is on screen,
    // then so that the work behind the answer is done before the case checks it. A failed ASSERT
    // here leaves only this helper, and the calling test goes on.
    void answerDialog(bool accept) {
        settle();
        // findChild returns a single match, so a case answers one question before it raises the
        // next.
        auto* dialog = scope->window()->findChild<ConfirmDialog*>();
        ASSERT_NE(dialog, nullptr);
        if (accept) dialog->actionButton()->click();
        else dialog->cancelButton()->click();
        settle();
    }
};

// Every chat made here has the receiver 42, which the topic menu case later expects as the account
// of the edit it sends.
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
    // The Rig's default info leaves the group not marked as own, so there is no close button;
    // AnOwnGroupsLinkClosesAndThePageGoes covers the other side.
    EXPECT_EQ(block->findChild<QWidget*>(QStringLiteral("own-link-close")), nullptr) << "Telegram chats do not close";
    block->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://t.me/+AbCdEf"));
    EXPECT_EQ(rig.snack(), QStringLiteral("Link copied to clipboard"));
}

TEST(TelegramInviteLink, ABridgeWithoutTheRouteMarksTheChatUnmanaged) {
    Rig rig;
    // An empty link in the fake plays a bridge without the route. The block then folds to height 0
    // and the chat's id joins the unmanaged set, with no bulletin, unlike the refusal in the next
    // case, which is told.
    rig.service->manage.link.reset();
    TelegramInviteLink* block = rig.openLink();
    EXPECT_FALSE(block->link().has_value());
    EXPECT_EQ(block->height(), 0);
    EXPECT_TRUE(rig.container().read(telegramManageOffProvider).count(kChat));
    EXPECT_FALSE(rig.snack().has_value());
}

TEST(TelegramInviteLink, AFailedLoadIsToldAndLeavesTheBlockEmpty) {
    Rig rig;
    // Planted before openLink(), since the load runs there. The code itself is not shown to the
    // user but turned into a sentence.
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
    // Stands in for the picker. The lambda captures targets and comment by reference, so assigning
    // new values to them below changes what the second share() gets without replacing the lambda.
    block->pickTargets = [&]() -> QCoro::Task<std::optional<ForwardChoice>> {
        co_return ForwardChoice{targets, comment, true};
    };
    block->share();
    settle();
    const QString link = QStringLiteral("https://t.me/+AbCdEf");
    const QString said = QStringLiteral("join us");
    // Three chats with two messages each make six sends, grouped by chat and not by message: a's
    // comment, a's link, then b's. The comment loses its outer spaces on the way.
    EXPECT_EQ(rig.service->timeline.sent,
              (std::vector<Sent>{{u8("!a:hs"), said}, {u8("!a:hs"), link}, {u8("!b:hs"), said},
                                 {u8("!b:hs"), link}, {u8("!c:hs"), said}, {u8("!c:hs"), link}}));

    // Cleared so that the second round is counted alone.
    rig.service->timeline.sent.clear();
    comment = QStringLiteral("   ");
    // A chat with an empty id stands for saved messages that have no room yet. The room is opened
    // first, and the link goes to the id that this gives, !saved:hs. With a blank comment, two
    // chats make two sends.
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
    // Planted after the link has loaded, so only the sharing meets it.
    rig.service->faults.fail("sendText", ChatError::network);
    block->share();
    settle();
    // Two chats and an empty comment call for two sends, one link each. The list ends at one
    // because the second chat is not tried after the failure.
    EXPECT_EQ(rig.service->timeline.sent.size(), 1u);
    EXPECT_TRUE(rig.snack().has_value());
}

// Three rounds on one block: a cancelled question sends nothing, a failed revoke keeps the old
// link, and a successful one replaces it in both link() and the row on screen.
TEST(TelegramInviteLink, RevokeShowsTheNewLinkAndAFailureKeepsTheOld) {
    Rig rig;
    TelegramInviteLink* block = rig.openLink();
    block->revoke();
    rig.answerDialog(false);
    EXPECT_EQ(rig.service->manage.revokes, 0);
    // The fault is used up by one call: nothing clears it, yet the third round below succeeds.
    rig.service->faults.fail("telegramRevokeLink", ChatError::network);
    block->revoke();
    rig.answerDialog(true);
    EXPECT_EQ(block->link(), QStringLiteral("https://t.me/+AbCdEf"));
    // The busy mark has to drop after a failure too, or the block would go on looking as if a
    // revoke were still running.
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
    // Replaces the info that Rig's constructor stored. It must happen before openLink(), because
    // the close button depends on the own flag.
    rig.service->manage.infos[kChat] = own;
    TelegramInviteLink* block = rig.openLink();
    ASSERT_NE(block->findChild<QWidget*>(QStringLiteral("own-link-close")), nullptr);
    block->closeLink();
    rig.answerDialog(true);
    EXPECT_EQ(rig.service->own.closed, 1);
    // The screen leaves the stack by itself once the link is closed. The bulletin is still
    // readable afterwards, as it belongs to the scope's host and not to the page.
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.snack(), QStringLiteral("The link is closed. Nobody can join the group with it any more."));
}

// ---- topics

TopicAsking answering(std::optional<QString> name, std::optional<QString> choice = std::nullopt,
                      std::vector<TopicMenuEntry>* offered = nullptr, QString* initial = nullptr) {
    // Builds the two questions a topic routine can ask, with fixed answers. An empty name is a
    // cancelled prompt and an empty choice a dismissed menu. Both answers are copied into the
    // lambdas, but offered and initial are plain pointers, so the caller's variables must outlive
    // the routine.
    TopicAsking asking;
    // The body reaches co_return without suspending, so the captured name is read during the call
    // itself.
    asking.prompt = [name, initial](QWidget*, QString, PromptOptions options) -> QCoro::Task<std::optional<QString>> {
        if (initial) *initial = options.initial;
        co_return name;
    };
    // Returns the choice without looking at the entries, so a case can choose topic-reopen even if
    // the menu did not offer it.
    asking.menu = [choice, offered](QWidget*, const std::vector<TopicMenuEntry>& entries,
                                    QPoint) -> std::optional<QString> {
        if (offered) *offered = entries;
        return choice;
    };
    return asking;
}

// A page without the roomId property gives an empty string, so the bare page from openPage() does
// not match any room asked for here.
bool opened(const Rig& rig, const char* room) {
    QWidget* top = rig.stack->top();
    return top && top->property("roomId").toString() == QString::fromUtf8(room);
}

TEST(CreateTelegramTopic, ACancelledOrBlankNameSendsNothing) {
    // An absent value is a cancelled prompt, while three spaces are a confirmed name that is empty
    // once trimmed. Both end before the service is called.
    for (const std::optional<QString>& name : {std::optional<QString>(), std::optional<QString>(u8("   "))}) {
        Rig rig;
        QWidget* page = rig.openPage();
        auto task = createTelegramTopic(page, rig.container(), kChat, answering(name));
        settle();
        EXPECT_TRUE(rig.service->manage.topics.empty());
    }
}

TEST(CreateTelegramTopic, ARoomAlreadyListedOpensAtOnce) {
    Rig rig;
    // topicRoom is the room the fake names in answer to the creation. The list holding that room
    // is emitted before the routine starts, so the first look finds it and no timer is set.
    rig.service->manage.topicRoom = u8("!topic:hs");
    rig.service->chats.feed->emit(ChatRows{chat("!topic:hs")});
    QWidget* page = rig.openPage();
    auto task = createTelegramTopic(page, rig.container(), kChat, answering(u8(" Plans ")));
    settle();
    EXPECT_EQ(rig.service->manage.topics, (std::vector<QString>{u8("Plans")}));
    EXPECT_TRUE(opened(rig, "!topic:hs"));
    EXPECT_EQ(rig.clock->pendingTimers(), 0u) << "no wait";
}

TEST(CreateTelegramTopic, ARoomArrivingWithinTenSecondsOpensThen) {
    Rig rig;
    rig.service->manage.topicRoom = u8("!topic:hs");
    QWidget* page = rig.openPage();
    auto task = createTelegramTopic(page, rig.container(), kChat, answering(u8("Plans")));
    settle();
    EXPECT_FALSE(opened(rig, "!topic:hs"));
    rig.clock->advance(3s);
    // A list update without the new room must not end the wait. Only the next one, which holds
    // !topic:hs, opens it, 3 s into the 10 s allowed.
    rig.service->chats.feed->emit(ChatRows{chat("!other:hs")});
    settle();
    EXPECT_FALSE(opened(rig, "!topic:hs"));
    rig.service->chats.feed->emit(ChatRows{chat("!other:hs"), chat("!topic:hs")});
    settle();
    EXPECT_TRUE(opened(rig, "!topic:hs"));
    EXPECT_EQ(rig.clock->pendingTimers(), 0u) << "the timer goes with the wait";
    EXPECT_FALSE(rig.snack().has_value());
}

// Two ways to the same bulletin: the room is named but not listed in time, or the service names no
// room at all.
TEST(CreateTelegramTopic, ALateOrNamelessRoomGetsTheBulletin) {
    for (const bool named : {true, false}) {
        Rig rig;
        if (named) rig.service->manage.topicRoom = u8("!topic:hs");
        QWidget* page = rig.openPage();
        auto task = createTelegramTopic(page, rig.container(), kChat, answering(u8("Plans")));
        settle();
        // Advancing by exactly 10 s already ends the wait.
        rig.clock->advance(10s);
        settle();
        // The room turns up after the wait has ended. The user may be doing something else by
        // then, so the page on top has to stay.
        rig.service->chats.feed->emit(ChatRows{chat("!topic:hs")});
        settle();
        EXPECT_TRUE(rig.open()) << named << ": nothing opens";
        EXPECT_EQ(rig.snack(), u8("The topic will appear in the list shortly.")) << named;
    }
}

TEST(CreateTelegramTopic, ARefusalIsTold) {
    Rig rig;
    rig.service->faults.refuse("telegramCreateTopic", "CHAT_ADMIN_REQUIRED");
    QWidget* page = rig.openPage();
    auto task = createTelegramTopic(page, rig.container(), kChat, answering(u8("Plans")));
    settle();
    EXPECT_EQ(rig.snack(), u8("You don't have permission"));
}

// Only a state known to be closed turns the second entry into reopen. A missing topic part and a
// failed read both fall back to close, and the menu still appears.
TEST(TelegramTopicMenu, OffersCloseOrReopenByTheTopicsState) {
    struct Case {
        const char* what;
        std::optional<TelegramTopicState> state;
        bool fails;
        const char* second;
    };
    const Case cases[] = {
        {"open", TelegramTopicState{false, false}, false, "topic-close"},
        {"closed", TelegramTopicState{true, false}, false, "topic-reopen"},
        {"no topic part", std::nullopt, false, "topic-close"},
        {"unreadable", std::nullopt, true, "topic-close"},
    };
    for (const Case& c : cases) {
        Rig rig;
        TelegramChatInfo info;
        info.topic = c.state;
        rig.service->manage.infos[u8("!topic:hs")] = info;
        if (c.fails) rig.service->faults.fail("telegramChatInfo", ChatError::network);
        std::vector<TopicMenuEntry> offered;
        QWidget* page = rig.openPage();
        auto task = showTelegramTopicMenu(page, rig.container(), QPoint(10, 10), kChat, chat("!topic:hs"),
                                          answering(std::nullopt, std::nullopt, &offered));
        settle();
        // Has to be an ASSERT: with fewer than two entries, offered[1] below would read past the
        // end.
        ASSERT_EQ(offered.size(), 2u) << c.what;
        EXPECT_EQ(offered[1].key, QString::fromLatin1(c.second)) << c.what;
        EXPECT_FALSE(rig.snack().has_value()) << c.what << ": reading the state fails silently";
    }
}

TEST(TelegramTopicMenu, CloseAndReopenWithTheirRefusals) {
    struct Case {
        const char* what;
        const char* choice;
        // Left null for the rows that succeed. The loop tests it first, because calling an empty
        // std::function throws.
        std::function<void(Faults&)> fault;
        // Empty means that no bulletin may appear: the topic is already in the wanted state, or
        // the bridge has no route for the edit. A code without a text of its own is shown raw
        // under a general line.
        std::optional<const char*> snack;
    };
    const Case cases[] = {
        {"closed", "topic-close", nullptr, "Topic closed"},
        {"reopened", "topic-reopen", nullptr, "Topic reopened"},
        {"already so", "topic-close", [](Faults& f) { f.refuse("telegramEditTopic", "TOPIC_NOT_MODIFIED"); },
         std::nullopt},
        {"another refusal", "topic-close", [](Faults& f) { f.refuse("telegramEditTopic", "CHAT_ADMIN_REQUIRED"); },
         "You don't have permission"},
        {"an unknown code", "topic-reopen", [](Faults& f) { f.refuse("telegramEditTopic", "TOPIC_DELETED"); },
         "An error occurred.\nTOPIC_DELETED"},
        {"no route", "topic-close", [](Faults& f) { f.fail("telegramEditTopic", ChatError::telegramNoRoute); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.fault) c.fault(rig.service->faults);
        QWidget* page = rig.openPage();
        auto task = showTelegramTopicMenu(page, rig.container(), QPoint(), kChat, chat("!topic:hs"),
                                          answering(std::nullopt, u8(c.choice)));
        settle();
        // The fake records the edit even when it refuses it, so all six rows expect exactly one.
        ASSERT_EQ(rig.service->manage.topicEdits.size(), 1u) << c.what;
        const TopicEdit& sent = rig.service->manage.topicEdits[0];
        EXPECT_EQ(sent.room, u8("!topic:hs")) << c.what;
        EXPECT_EQ(sent.account, u8("42")) << c.what << ": the topic's own account";
        // Closing sends true and reopening false. The title stays unset, so a change of state
        // cannot rename the topic.
        EXPECT_EQ(sent.closed, QLatin1String(c.choice) == QLatin1String("topic-close")) << c.what;
        EXPECT_EQ(sent.title, std::nullopt) << c.what;
        if (c.snack) EXPECT_EQ(rig.snack(), u8(*c.snack)) << c.what;
        else EXPECT_FALSE(rig.snack().has_value()) << c.what;
    }
}

// The topic is called Plans. The same name and a blank one are dropped, while " Better plans " is
// trimmed and sent.
TEST(TelegramTopicMenu, RenameSendsOnlyANewNonEmptyName) {
    struct Case {
        const char* answer;
        bool sent;
    };
    for (const Case c : {Case{"Plans", false}, Case{"  ", false}, Case{" Better plans ", true}}) {
        Rig rig;
        // Declared before the task because the prompt writes into it through a pointer.
        QString initial;
        QWidget* page = rig.openPage();
        auto task = showTelegramTopicMenu(page, rig.container(), QPoint(), kChat, chat("!topic:hs", "Plans"),
                                          answering(u8(c.answer), u8("topic-edit"), nullptr, &initial));
        settle();
        EXPECT_EQ(initial, u8("Plans")) << "the prompt starts with the shown title";
        EXPECT_EQ(rig.service->manage.topicEdits.size(), c.sent ? 1u : 0u) << c.answer;
        if (c.sent) {
            EXPECT_EQ(rig.service->manage.topicEdits[0].title, u8("Better plans"));
            // The mirror of the close case: a rename leaves the closed state unset, so it cannot
            // reopen or close the topic.
            EXPECT_EQ(rig.service->manage.topicEdits[0].closed, std::nullopt);
        }
        EXPECT_FALSE(rig.snack().has_value()) << "no bulletin after a rename";
    }
}

} // namespace tolm::test::link_and_topics_test_cases
