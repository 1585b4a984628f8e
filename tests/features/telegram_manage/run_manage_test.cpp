/*
 * Checks how a management action on a Telegram chat is run, how its failures become text and how
 * the chat's cached information follows. A fake service counts what it is asked, and a rig puts it
 * under a real provider scope with a page stack holding a root page and a management page. Tests
 * pass in small coroutines that succeed, throw or delete the page halfway, then read the returned
 * bool, the current snack, the set of switched-off chats and the ask counters. Work that goes
 * through the event loop is let run before the counters are compared.
 */
#include "features/telegram_manage/run_manage.h"

#include "base/registry/registry.h"
#include "data/bridges/bridge_errors.h"
#include "data/providers.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/telegram_info.h"
#include "l10n/app_localizations.h"
#include "support/not_built.h"
#include "support/run_task.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>
#include <stdexcept>

namespace tolm::run_manage_cases {
namespace {

const QString kChat = QStringLiteral("!group:vantor.chat");

// The Telegram group operations as the management routines read them, and a
// session whose signed-in state the test moves.
class ManageService final : public NotBuiltTelegramGroup, public NotBuiltSession, public NotBuiltChatService {
public:
    // Names this same object as both the group operations and the session, so the counters a test
    // reads and the feed it moves belong to the one service the code under test talks to.
    ManageService() {
        Answers a;
        a.telegramGroups = this;
        a.session = this;
        answerWith(a);
    }
    Feed<bool>& loggedIn() override { return signedIn; }
    // Counts the ask and answers with whatever info holds when the body runs. A test can therefore
    // change info between two asks and see the new value arrive after a refresh.
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString chatId, std::optional<QString>) override {
        ++infoAsks;
        asked.push_back(chatId);
        co_return info;
    }
    // Answers every filter with the same empty result but counts the admins filter alone, so
    // adminAsks measures reads of the admin list and not other member reads.
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString, int, TelegramMemberFilter filter, int,
                                                                    std::optional<QString>,
                                                                    std::optional<QString>) override {
        if (filter == TelegramMemberFilter::admins) ++adminAsks;
        co_return TelegramMembers{};
    }

    Feed<bool> signedIn{true};
    std::optional<TelegramChatInfo> info;
    int infoAsks = 0;
    int adminAsks = 0;
    std::vector<QString> asked;
};

// With false the chat is still found but may not be managed, which is a different case from an
// empty optional, where there is no information at all.
TelegramChatInfo managed(bool manage = true) {
    TelegramChatInfo info;
    info.kind = TelegramChatKind::supergroup;
    info.manage = manage;
    return info;
}

// Handles pending events in several passes, because work done in one pass may post more for the
// next. It waits for no condition, so tests that expect nothing to happen also use it, to give an
// unwanted ask the chance to show up.
void settle(int turns = 6) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Members are destroyed in reverse order, so the scope and its widgets go before this reference to
// the service does. The page is held by QPointer because some actions delete it, after which the
// pointer reads null instead of dangling.
struct Rig {
    std::shared_ptr<ManageService> service = std::make_shared<ManageService>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    QPointer<QWidget> screen;

    Rig() {
        // Set before the scope exists, so the very first ask already finds a chat that can be
        // managed.
        service->info = managed();
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        // The root page lies under the management page, giving a count of 2. Closing the
        // management page then leaves 1, which the closing tests rely on.
        stack->push(new QWidget, QStringLiteral("root"));
        screen = new QWidget;
        stack->push(screen, QStringLiteral("manage"), kChat);
        scope->resize(390, 800);
        // Must come before show(): the widgets then count as shown and are laid out, yet no window
        // appears on the screen.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    ProviderContainer& container() { return scope->container(); }
    SnackHost* snacks() { return SnackHost::of(scope.get()); }
    std::set<QString> off() { return container().read(telegramManageOffProvider); }
    // Drives the action to its end and hands back the bool of runManage. An exception that
    // runManage lets through comes out here, so a test can expect it with EXPECT_THROW.
    bool run(std::function<QCoro::Task<void>()> action) {
        return test::run(runManage(screen, manageUses(container()), kChat, std::move(action)));
    }
    // Keeps the chat's information watched, as an open management screen does.
    Subscription watchInfo() {
        // The listener is empty because holding the subscription is what matters. The caller has
        // to keep the returned value for as long as a refresh should reach the service; settling
        // here lets the first ask finish, so infoAsks starts from 1.
        Subscription s = watchManagedTelegramInfo(container(), kChat, [](const std::optional<TelegramChatInfo>&) {});
        settle();
        return s;
    }
};

QCoro::Task<void> succeeds() { co_return; }

std::function<QCoro::Task<void>()> failsWith(ChatError error) {
    // The unreachable co_return is what makes this lambda a coroutine, so the exception is stored
    // in the task and surfaces when it is awaited, not when the function is called. The body reads
    // error from the closure, which therefore has to outlive the running coroutine.
    return [error]() -> QCoro::Task<void> {
        throw ChatException(error, QStringLiteral("test: failed"));
        co_return;
    };
}

// The code and the message are separate: the shown text is chosen by the code, and the message
// given here must not turn up in the snack.
std::function<QCoro::Task<void>()> refusedWith(QString code) {
    return [code]() -> QCoro::Task<void> {
        throw TelegramRefusal(code, QStringLiteral("telegram: HTTP 400 VANTOR.TG_REFUSED"));
        co_return;
    };
}

// ---- the texts

struct RefusalCase {
    const char* code;
    const char16_t* english;
    const char16_t* russian;
};

// Several codes may share one text, as the four that end in missing permission do. An unknown code
// is added on a second line after the general text, so TOPIC_NOT_MODIFIED gives two lines, while
// an empty code gives the general text with no line break after it.
const RefusalCase kRefusals[] = {
    {"USER_PRIVACY_RESTRICTED", u"Sorry, you can't add this user to groups because of user's privacy settings.",
     u"Настройки конфиденциальности этого пользователя не позволяют добавлять его в группы."},
    {"USER_NOT_MUTUAL_CONTACT", u"Sorry, you can only add mutual contacts to groups at the moment.",
     u"Вы можете добавлять в группы только тех, кто добавил ваш номер в контакты."},
    {"ADMINS_TOO_MUCH", u"Sorry, too many admins here.", u"К сожалению, здесь слишком много администраторов."},
    {"USERS_TOO_MUCH", u"Sorry, this group is already full.", u"К сожалению, группа переполнена."},
    {"USER_CHANNELS_TOO_MUCH",
     u"Sorry, the target user is a member of too many groups and channels. Please ask them to leave some first.",
     u"У пользователя максимальное число групп и каналов. Пожалуйста, предложите ему сперва покинуть какую-нибудь "
     u"группу или канал."},
    {"CHANNELS_TOO_MUCH",
     u"Sorry, you are a member of too many groups and channels. Please leave some before joining a new one.",
     u"У Вас максимальное число групп и каналов. Пожалуйста, сперва покиньте какую-нибудь группу или канал."},
    {"USER_BLOCKED",
     u"Sorry, you can't add this user or bot to groups because you've blocked them. Please unblock to proceed.",
     u"Вы не можете добавлять этого пользователя или бота в группы, так как Вы его заблокировали. Чтобы продолжить, "
     u"нужно его разблокировать."},
    {"YOU_BLOCKED_USER",
     u"Sorry, you can't add this user or bot to groups because you've blocked them. Please unblock to proceed.",
     u"Вы не можете добавлять этого пользователя или бота в группы, так как Вы его заблокировали. Чтобы продолжить, "
     u"нужно его разблокировать."},
    {"USER_KICKED", u"Sorry, you can't add this user to groups.",
     u"К сожалению, Вы не можете добавлять этого пользователя в группы."},
    {"USER_BOT", u"Sorry, you can't add this user to groups.",
     u"К сожалению, Вы не можете добавлять этого пользователя в группы."},
    {"USER_ID_INVALID", u"There is no account with this username.", u"Нет аккаунта с таким именем пользователя."},
    {"JOIN_NEEDS_TELEGRAM", u"This chat can be joined only in the Telegram app.",
     u"Вступить в этот чат можно только в приложении Telegram."},
    {"INVITE_HASH_EXPIRED", u"This invite link has expired.", u"Срок действия ссылки истёк."},
    {"CHAT_ADMIN_REQUIRED", u"You don't have permission", u"Недостаточно прав"},
    {"RIGHT_FORBIDDEN", u"You don't have permission", u"Недостаточно прав"},
    {"USER_ADMIN_INVALID", u"You don't have permission", u"Недостаточно прав"},
    {"CHAT_WRITE_FORBIDDEN", u"You don't have permission", u"Недостаточно прав"},
    {"USERNAME_OCCUPIED", u"Sorry, this name is already taken.", u"Эта ссылка уже занята."},
    {"USERNAME_INVALID", u"Sorry, this name is invalid.", u"Публичная ссылка имеет некорректный формат."},
    // Whole and case-sensitive: anything else falls to the last row.
    {"", u"An error occurred.", u"Произошла ошибка."},
    {"user_blocked", u"An error occurred.\nuser_blocked", u"Произошла ошибка.\nuser_blocked"},
    {"USER_BLOCKED_FOREVER", u"An error occurred.\nUSER_BLOCKED_FOREVER", u"Произошла ошибка.\nUSER_BLOCKED_FOREVER"},
    {"TOPIC_NOT_MODIFIED", u"An error occurred.\nTOPIC_NOT_MODIFIED", u"Произошла ошибка.\nTOPIC_NOT_MODIFIED"},
};

TEST(ManageErrorTextTest, TelegramRefusalsReadTheirCodeInBothLanguages) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    for (const RefusalCase& c : kRefusals) {
        const TelegramRefusal refusal(QString::fromLatin1(c.code), QStringLiteral("detail"));
        // EXPECT lets the loop go on after a mismatch, and the streamed code tells which row
        // failed. Comparing the whole string also catches the refusal's detail leaking into the
        // text.
        EXPECT_EQ(manageErrorText(en, refusal), QString::fromUtf16(c.english)) << c.code;
        EXPECT_EQ(manageErrorText(ru, refusal), QString::fromUtf16(c.russian)) << c.code;
    }
}

TEST(ManageErrorTextTest, EveryOtherFailureKindIsTheChatServiceText) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    // Walks the list of kinds instead of naming them, so a kind added to that list is covered
    // without a change here.
    for (const ChatError kind : allChatErrors()) {
        const ChatException plain(kind, QStringLiteral("detail"));
        EXPECT_EQ(manageErrorText(en, plain), chatErrorText(en, kind)) << chatErrorName(kind).toStdString();
        EXPECT_EQ(manageErrorText(ru, plain), chatErrorText(ru, kind)) << chatErrorName(kind).toStdString();
    }
    // A plain exception of the refusal kind has no code to read: the service's text.
    EXPECT_EQ(manageErrorText(en, ChatException(ChatError::telegramRefused)),
              chatErrorText(en, ChatError::telegramRefused));
}

TEST(ManageErrorTextTest, AWaitTheServerNamedIsTold) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const ChatException flood(ChatError::telegramFlood, std::nullopt, std::chrono::seconds(30));
    EXPECT_EQ(manageErrorText(en, flood), chatErrorText(en, ChatError::telegramFlood, std::chrono::seconds(30)));
    // Guards the check above: if the wait were ignored by both functions, the two texts would
    // still be equal and only this inequality would fail.
    EXPECT_NE(manageErrorText(en, flood), chatErrorText(en, ChatError::telegramFlood));
}

// ---- running an action

TEST(RunManageTest, ADoneActionIsTrueAndAsksTheShownChatAgain) {
    Rig rig;
    Subscription watching = rig.watchInfo();
    // Fixes the starting point: one ask from the watch. The second ask below can then come only
    // from the finished action.
    ASSERT_EQ(rig.service->infoAsks, 1);
    EXPECT_TRUE(rig.run(succeeds));
    settle();
    EXPECT_EQ(rig.service->infoAsks, 2);
    EXPECT_FALSE(rig.snacks()->current());
}

TEST(RunManageTest, ADoneActionAfterItsScreenClosedRefreshesNothing) {
    Rig rig;
    Subscription watching = rig.watchInfo();
    // The action deletes its own page and still ends normally, so the result is true. The
    // information is still being watched, which means the missing second ask is owed to the closed
    // page and not to a lack of listeners.
    auto closing = [&rig]() -> QCoro::Task<void> {
        delete rig.screen.data();
        co_return;
    };
    EXPECT_TRUE(rig.run(closing));
    settle();
    EXPECT_EQ(rig.service->infoAsks, 1);
}

TEST(RunManageTest, ARefusalIsShownAsTheManageErrorSnack) {
    Rig rig;
    EXPECT_FALSE(rig.run(refusedWith(QStringLiteral("USERS_TOO_MUCH"))));
    ASSERT_TRUE(rig.snacks()->current());
    EXPECT_EQ(*rig.snacks()->current(), QStringLiteral("Sorry, this group is already full."));
    EXPECT_EQ(rig.snacks()->currentKey(), QStringLiteral("manage-error"));
    // A refusal concerns this one action, so unlike a missing route it leaves the chat manageable.
    EXPECT_TRUE(rig.off().empty());
}

TEST(RunManageTest, AMissingRouteSwitchesTheChatOffWithoutAWord) {
    Rig rig;
    EXPECT_FALSE(rig.run(failsWith(ChatError::telegramNoRoute)));
    EXPECT_FALSE(rig.snacks()->current());
    EXPECT_EQ(rig.off(), std::set<QString>{kChat});
}

// Switching the chat off goes through the provider container and not through the page, so it has
// to work even when the page was deleted before the failure was thrown.
TEST(RunManageTest, AMissingRouteAfterTheScreenClosedStillSwitchesTheChatOff) {
    Rig rig;
    auto closing = [&rig]() -> QCoro::Task<void> {
        delete rig.screen.data();
        throw ChatException(ChatError::telegramNoRoute);
        co_return;
    };
    EXPECT_FALSE(rig.run(closing));
    EXPECT_FALSE(rig.snacks()->current());
    EXPECT_EQ(rig.off(), std::set<QString>{kChat});
}

// The same refusal that gives a snack on an open page is dropped here, and the result is still
// false so the caller knows the action failed.
TEST(RunManageTest, OtherFailuresAfterTheScreenClosedShowNothing) {
    Rig rig;
    auto closing = [&rig]() -> QCoro::Task<void> {
        delete rig.screen.data();
        throw TelegramRefusal(QStringLiteral("USERS_TOO_MUCH"), QStringLiteral("detail"));
        co_return;
    };
    EXPECT_FALSE(rig.run(closing));
    EXPECT_FALSE(rig.snacks()->current());
    EXPECT_TRUE(rig.off().empty());
}

// The exception is not a ChatException, so runManage neither turns it into false nor shows a text
// for it; it reaches the caller unchanged.
TEST(RunManageTest, AFailureOfAnotherKindPassesOn) {
    Rig rig;
    auto broken = []() -> QCoro::Task<void> {
        throw std::runtime_error("not a chat failure");
        co_return;
    };
    EXPECT_THROW(rig.run(broken), std::runtime_error);
    EXPECT_FALSE(rig.snacks()->current());
}

TEST(RunManageTest, TheLaterFeedbackReplacesTheEarlier) {
    Rig rig;
    EXPECT_FALSE(rig.run(failsWith(ChatError::network)));
    EXPECT_FALSE(rig.run(refusedWith(QStringLiteral("USER_ID_INVALID"))));
    ASSERT_TRUE(rig.snacks()->current());
    EXPECT_EQ(*rig.snacks()->current(), QStringLiteral("There is no account with this username."));
    // Zero queued shows that the network error was replaced, not left waiting behind the refusal.
    // The bulletin below does the same to the refusal although the two have different keys.
    EXPECT_EQ(rig.snacks()->queued(), 0u);
    manageBulletin(rig.screen, QStringLiteral("Done"));
    EXPECT_EQ(*rig.snacks()->current(), QStringLiteral("Done"));
    EXPECT_EQ(rig.snacks()->currentKey(), QStringLiteral("manage-bulletin"));
}

TEST(RunManageTest, ABulletinAfterAQueuedSnackWaitsItsTurn) {
    Rig rig;
    // The first snack is on show and the second waits. The bulletin hides the first and joins the
    // end of the queue, so the order seen is second, then Done.
    showSnack(rig.screen, QStringLiteral("first"));
    showSnack(rig.screen, QStringLiteral("second"));
    manageBulletin(rig.screen, QStringLiteral("Done"));
    // The first is hidden; the one queued before comes first, then the bulletin.
    EXPECT_EQ(*rig.snacks()->current(), QStringLiteral("second"));
    rig.snacks()->next();
    EXPECT_EQ(*rig.snacks()->current(), QStringLiteral("Done"));
    EXPECT_EQ(rig.snacks()->currentKey(), QStringLiteral("manage-bulletin"));
}

// ---- the cached information

TEST(TelegramInfoTest, RefreshingAChatNobodyShowsAsksNothing) {
    Rig rig;
    refreshTelegramInfo(rig.container(), kChat);
    settle();
    EXPECT_EQ(rig.service->infoAsks, 0);
    EXPECT_EQ(rig.service->adminAsks, 0);
    // A refresh must not create the provider as a side effect, since creating it would fetch
    // information for a chat that no page shows.
    EXPECT_FALSE(rig.container().exists(telegramChatInfoProvider(kChat)));
}

TEST(TelegramInfoTest, RefreshingAsksTheInfoAndTheAdminsThatAreHeld) {
    Rig rig;
    Subscription info = rig.watchInfo();
    Subscription admins = rig.container().listen(telegramAdminsProvider(kChat),
                                                 std::function<void(const AsyncValue<std::vector<TelegramMember>>&)>(
                                                     [](const AsyncValue<std::vector<TelegramMember>>&) {}),
                                                 false);
    settle();
    // The info and the admin list have each been asked once by now, so a refresh that reaches both
    // brings each counter to 2.
    ASSERT_EQ(rig.service->adminAsks, 1);
    refreshTelegramInfo(rig.container(), kChat);
    settle();
    EXPECT_EQ(rig.service->infoAsks, 2);
    EXPECT_EQ(rig.service->adminAsks, 2);
}

TEST(TelegramInfoTest, ManagedInfoNeedsTheManageFlagAndTheRoutes) {
    Rig rig;
    std::vector<std::optional<TelegramChatInfo>> seen;
    Subscription watching = watchManagedTelegramInfo(
        rig.container(), kChat, [&seen](const std::optional<TelegramChatInfo>& info) { seen.push_back(info); });
    settle();
    ASSERT_TRUE(managedTelegramInfo(rig.container(), kChat));
    EXPECT_EQ(managedTelegramInfo(rig.container(), kChat)->kind, TelegramChatKind::supergroup);

    // The wildcard stops only what tests for it.
    rig.container().notifier(telegramManageOffProvider)->add(QString::fromLatin1(kManageOffAll));
    settle();
    EXPECT_TRUE(managedTelegramInfo(rig.container(), kChat));

    rig.container().notifier(telegramManageOffProvider)->add(kChat);
    settle();
    EXPECT_FALSE(managedTelegramInfo(rig.container(), kChat));
    // Stops the test before back() is called, which is undefined on an empty vector. The last
    // value seen must be empty: watchers are told of the switch-off, not just those who read the
    // information again.
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.back());
}

TEST(TelegramInfoTest, AChatTheBridgeDoesNotLetTheUserManageHasNone) {
    Rig rig;
    rig.service->info = managed(false);
    Subscription watching = rig.watchInfo();
    EXPECT_FALSE(managedTelegramInfo(rig.container(), kChat));
    // From a chat that is known but not manageable to one with no information. The watch is still
    // held, so the refresh really asks again, and both answers must read as nothing to manage.
    rig.service->info = std::nullopt;
    refreshTelegramInfo(rig.container(), kChat);
    settle();
    EXPECT_FALSE(managedTelegramInfo(rig.container(), kChat));
}

TEST(ManageOffTest, AddingTwiceChangesNothingAndSigningOutAndInEmptiesTheSet) {
    Rig rig;
    int changes = 0;
    Subscription counting = rig.container().listen(
        telegramManageOffProvider, std::function<void(const std::set<QString>&)>([&changes](const std::set<QString>&) {
            ++changes;
        }),
        false);
    rig.container().notifier(telegramManageOffProvider)->add(kChat);
    // The chat is already in the set, so this add must not notify the listener; the count stays at
    // the 1 from the first add.
    rig.container().notifier(telegramManageOffProvider)->add(kChat);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rig.off(), std::set<QString>{kChat});

    rig.service->signedIn.emit(false);
    settle();
    EXPECT_TRUE(rig.off().empty());
    // Added again while signed out, so that the sign-in below has something to clear. Without it
    // the last check would pass on a set that the sign-out had already emptied.
    rig.container().notifier(telegramManageOffProvider)->add(kChat);
    rig.service->signedIn.emit(true);
    settle();
    EXPECT_TRUE(rig.off().empty());
}

TEST(CloseWhenUnmanagedTest, TheScreenClosesTheMomentItsChatIsSwitchedOff) {
    Rig rig;
    closeWhenUnmanaged(rig.screen, rig.container(), kChat);
    // Another chat's entry changes the set and wakes its listeners, but the page has to look for
    // its own chat, so both pages stay.
    rig.container().notifier(telegramManageOffProvider)->add(QStringLiteral("!other:vantor.chat"));
    settle();
    EXPECT_EQ(rig.stack->count(), 2);
    rig.container().notifier(telegramManageOffProvider)->add(kChat);
    settle();
    EXPECT_EQ(rig.stack->count(), 1);
}

TEST(CloseWhenUnmanagedTest, ASetThatAlreadyHeldTheChatClosesNothing) {
    Rig rig;
    // The chat is in the set before the page starts listening. The later add of another chat
    // reports a set that contains both, and the page must still stay, because what closes it is
    // its chat becoming switched off while it listens.
    rig.container().notifier(telegramManageOffProvider)->add(kChat);
    closeWhenUnmanaged(rig.screen, rig.container(), kChat);
    rig.container().notifier(telegramManageOffProvider)->add(QStringLiteral("!other:vantor.chat"));
    settle();
    EXPECT_EQ(rig.stack->count(), 2);
}

TEST(CloseWhenUnmanagedTest, TheFirstPageOfItsStackStays) {
    Rig rig;
    // Takes the management page away so that the root page is the one under test. Closing it would
    // leave the stack empty, so a switch-off that closes other pages must leave this one in place.
    rig.stack->pop();
    ASSERT_EQ(rig.stack->count(), 1);
    QWidget* first = rig.stack->top();
    closeWhenUnmanaged(first, rig.container(), kChat);
    rig.container().notifier(telegramManageOffProvider)->add(kChat);
    settle();
    EXPECT_EQ(rig.stack->count(), 1);
    EXPECT_EQ(rig.stack->top(), first);
}

} // namespace
} // namespace tolm::run_manage_cases
