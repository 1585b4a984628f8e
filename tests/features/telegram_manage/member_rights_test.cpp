/*
 * Drives member management from the menu down to the recorded service call, without a bridge. A
 * test builds a Rig, opens a menu or pushes a page, answers the confirm question if one comes, and
 * then compares the rig's list of calls, its snack bar and the page on top. The calls are plain
 * text lines such as "remove 4242", so one comparison covers the action, the member and what was
 * sent along. Order matters throughout: failures and chat details are set before the action
 * starts, and settle() runs before a result is read. The tests go from the member menu to the
 * failures shared by the actions, then to the admin rights page and the restrict page.
 */
#include "features/telegram_manage/admin_rights_screen.h"
#include "features/chat_info/chat_info_screen.h"
#include "features/chat_info/member_list_view.h"
#include "features/telegram_manage/manage_labels.h"
#include "features/telegram_manage/member_actions.h"
#include "features/telegram_manage/restrict_screen.h"
#include "features/telegram_manage/run_manage.h"

#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/people_fake.h"
#include "l10n/app_localizations.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/section_note.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QTimeZone>

namespace tolm::member_rights_cases {
namespace {

using namespace people_fake;

// Turns up again in the expected call lines, where it tells which member the action was sent for.
const QString kPeer = QStringLiteral("4242");

AppLocalizations english() { return AppLocalizations(AppLocalizationsEn()); }

// A member with no level, rights, title or end date set. Tests that depend on one of these fill it
// in themselves; the others see how the screens behave without it.
TelegramMember ann(TelegramMemberRole role = TelegramMemberRole::member) {
    TelegramMember m;
    m.peer = kPeer;
    m.mxid = QStringLiteral("@telegram=_4242:vantor.chat");
    m.name = QStringLiteral("Ann");
    m.role = role;
    return m;
}

// Grants promote and ban, so what a menu offers in these tests depends on the kind of chat and the
// member's role rather than on lacking rights.
TelegramChatInfo chatOf(TelegramChatKind kind) {
    TelegramChatInfo info;
    info.kind = kind;
    info.can.promote = true;
    info.can.ban = true;
    info.manage = true;
    return info;
}

// Runs a routine that may wait for questions; the answer lands in out.
QCoro::Task<void> into(QCoro::Task<bool> task, std::optional<bool>* out) {
    // The answer is written after the task has ended, so an empty optional means the routine is
    // still waiting, which is different from false. The optional must stay in place until then.
    const bool result = co_await std::move(task);
    *out = result;
}

// Stands in for the user at the menu: it notes the items offered and answers at once. As the items
// are stored through the pointer, the vector has to outlive the coroutine.
QCoro::Task<std::optional<MemberAction>> picked(std::optional<MemberAction> action,
                                                std::vector<MemberMenuItem>* seen, std::vector<MemberMenuItem> items) {
    *seen = std::move(items);
    co_return action;
}

MemberMenuChoose choosing(std::optional<MemberAction> action, std::vector<MemberMenuItem>* seen) {
    // The lambda is not a coroutine itself. It hands its captures to picked as arguments, which
    // are copied into that coroutine's frame, so nothing depends on the closure still being there
    // while the menu waits.
    return [action, seen](QPointer<QWidget>, std::vector<MemberMenuItem> items) {
        return picked(action, seen, std::move(items));
    };
}

// One opened menu: its outcome, the items it offered, and the task that keeps running while a
// question or a page is open.
struct Menu {
    std::optional<bool> result;
    std::vector<MemberMenuItem> seen;
    QCoro::Task<void> running;
};

std::unique_ptr<Menu> openMenu(Rig& rig, TelegramChatInfo info, TelegramMember member,
                               std::optional<MemberAction> action) {
    // Lives on the heap because the running task and the chooser hold the addresses of result and
    // seen. Returned by value, the struct could move and leave them pointing at the old place.
    auto menu = std::make_unique<Menu>();
    menu->running = into(showTelegramMemberMenu(rig.chat, rig.container(), kChat, std::move(info), std::move(member),
                                                choosing(action, &menu->seen)),
                         &menu->result);
    // On return the routine has either finished or stands at its next question or page, so callers
    // can look at it right away.
    settle();
    return menu;
}

// ---- the menu's actions

TEST(MemberMenu, NothingOfferedShowsNoMenu) {
    Rig rig;
    auto creator = openMenu(rig, chatOf(TelegramChatKind::supergroup), ann(TelegramMemberRole::creator),
                            MemberAction::remove);
    // Compared with false and not just tested: an empty result would mean the routine was still
    // waiting, whereas here it must have ended.
    EXPECT_EQ(creator->result, false);
    EXPECT_TRUE(creator->seen.empty()) << "no menu at all";

    // An own group: the own row (by the chat's own user id) gets none either.
    TelegramChatInfo own = chatOf(TelegramChatKind::supergroup);
    own.own = true;
    own.ownLevel = 100;
    TelegramMember me = ann();
    me.peer = kMe;
    // The user's level of 100 is above this row's 50, so the level alone would not rule the action
    // out. The matching user id has to do it.
    me.level = 50;
    ChatDetails details;
    details.chatId = kChat;
    details.ownUserId = kMe;
    // The own user id comes from these details, so they are sent out before the menu opens.
    rig.service->details->emit(details);
    auto self = openMenu(rig, own, me, MemberAction::remove);
    EXPECT_EQ(self->result, false);
    EXPECT_TRUE(rig.service->calls.empty());
}

TEST(MemberMenu, RemovingAsksThenRemovesAndTellsIt) {
    Rig rig;
    rig.service->list({chatRow(kChat, ChatNetwork::telegram)});
    auto declined = openMenu(rig, chatOf(TelegramChatKind::supergroup), ann(), MemberAction::remove);
    // Must be an assertion that stops the test, since the next line reads the question's text
    // through the same pointer.
    ASSERT_TRUE(rig.confirmShown());
    EXPECT_EQ(rig.confirmShown()->body()->text(), "Remove Ann from the group?");
    ASSERT_TRUE(rig.answer(false));
    EXPECT_EQ(declined->result, false);
    EXPECT_TRUE(rig.service->calls.empty()) << "declined: nothing sent";

    // The second round runs on the same rig, which also shows that a declined question leaves
    // nothing behind that blocks the next one.
    auto removed = openMenu(rig, chatOf(TelegramChatKind::supergroup), ann(), MemberAction::remove);
    ASSERT_TRUE(rig.answer(true));
    EXPECT_EQ(removed->result, true);
    // The whole list is compared, so the one entry also proves that the declined round sent
    // nothing.
    EXPECT_EQ(rig.service->calls, std::vector<QString>{"remove 4242"});
    EXPECT_EQ(rig.snack(), "Ann removed from Trip");
    EXPECT_EQ(rig.snackKey(), "manage-bulletin");
}

TEST(MemberMenu, ABasicGroupPromotesAtOnceAndDismissesAfterAQuestion) {
    Rig rig;
    auto promoted = openMenu(rig, chatOf(TelegramChatKind::group), ann(), MemberAction::promote);
    EXPECT_EQ(promoted->result, true);
    EXPECT_FALSE(rig.confirmShown());
    // The line ends with the title, and "-" stands for none given. Without a page to choose on,
    // the rights are the fixed set a basic group's admin gets.
    EXPECT_EQ(rig.service->calls, std::vector<QString>{"admin 4242 change_info,delete,ban,invite,pin,stories,calls -"});
    EXPECT_EQ(rig.snack(), "Ann promoted to admin");
    EXPECT_EQ(rig.topName(), "chat") << "no admin rights page for a basic group";

    // The same menu action with another role: for someone who is already an admin, promote turns
    // into dismissing.
    auto dismissed = openMenu(rig, chatOf(TelegramChatKind::group), ann(TelegramMemberRole::admin), MemberAction::promote);
    ASSERT_EQ(dismissed->seen.front().label, "Dismiss Admin");
    ASSERT_TRUE(rig.answer(true));
    EXPECT_EQ(dismissed->result, true);
    // Looks at the last entry, as the list still holds the promotion from the first half.
    EXPECT_EQ(rig.service->calls.back(), "dismiss 4242");
}

TEST(MemberMenu, RestrictingAnAdminAsksFirst) {
    Rig rig;
    // The admin role alone brings up the question; the plain member further down meets none.
    auto declined = openMenu(rig, chatOf(TelegramChatKind::supergroup), ann(TelegramMemberRole::admin),
                             MemberAction::restrict);
    ASSERT_TRUE(rig.confirmShown());
    EXPECT_EQ(rig.confirmShown()->body()->text(), "Ann will be removed from admins if you restrict them.");
    ASSERT_TRUE(rig.answer(false));
    EXPECT_EQ(declined->result, false);
    EXPECT_EQ(rig.topName(), "chat") << "the restrict page stays unopened";

    // A member goes straight to the page; its save ends the menu with true.
    auto restricted = openMenu(rig, chatOf(TelegramChatKind::supergroup), ann(), MemberAction::restrict);
    ASSERT_EQ(rig.topName(), "tg-restrict");
    // Tests whether the optional holds anything, not whether it holds false. Here it must be
    // empty, since the outcome isn't known until the page closes.
    EXPECT_FALSE(restricted->result) << "the menu waits for the page";
    rig.top<TelegramRestrictScreen>()->save();
    settle();
    EXPECT_EQ(restricted->result, true);
    EXPECT_EQ(rig.topName(), "chat");
}

TEST(MemberMenu, TheAdminRightsPageEndsTheMenuWithWhatItDid) {
    Rig rig;
    auto left = openMenu(rig, chatOf(TelegramChatKind::supergroup), ann(), MemberAction::promote);
    ASSERT_EQ(rig.topName(), "tg-admin-rights");
    // Closes the page as going back would. The waiting menu has to end with false then; if it
    // stayed empty, the caller would wait for good.
    PageStack::popPageOf(rig.top<QWidget>());
    settle();
    EXPECT_EQ(left->result, false) << "closed without saving";
    EXPECT_TRUE(rig.service->calls.empty());
}

// Every action's failure shows the management error text; a missing route
// shows nothing and switches management off.
TEST(MemberActions, EachActionsFailureIsShownAsItCame) {
    using Keep = std::optional<QCoro::Task<bool>>;
    // One way to reach the service, from the question or page to the call line it must produce.
    struct Action {
        const char* name;
        // Keep receives the running task, so that it outlives the lambda that started it. The rows
        // that push a page leave it empty, as the page does its own saving.
        std::function<void(Rig&, Keep&)> run;
        QString call;
        bool page;  // the action's page stays open after a failure
    };
    const std::vector<Action> actions = {
        {"remove", [](Rig& rig, Keep& keep) {
             keep = removeTelegramMember(rig.chat, rig.container(), kChat, chatOf(TelegramChatKind::supergroup), ann());
             // The question has to be up before it can be answered, so the events run first.
             settle();
             rig.answer(true);
         }, "remove 4242", false},
        {"ban", [](Rig& rig, Keep& keep) {
             keep = removeTelegramMember(rig.chat, rig.container(), kChat, chatOf(TelegramChatKind::supergroup), ann(), true);
             settle();
             rig.answer(true);
         }, "ban 4242", false},
        {"promote in a basic group", [](Rig& rig, Keep& keep) {
             // No answer follows: promoting in a basic group asks nothing, unlike the dismissal
             // below.
             keep = editTelegramAdmin(rig.chat, rig.container(), kChat, chatOf(TelegramChatKind::group), ann());
             settle();
         }, "admin 4242 change_info,delete,ban,invite,pin,stories,calls -", false},
        {"dismiss in a basic group", [](Rig& rig, Keep& keep) {
             keep = editTelegramAdmin(rig.chat, rig.container(), kChat, chatOf(TelegramChatKind::group),
                                      ann(TelegramMemberRole::admin));
             settle();
             rig.answer(true);
         }, "dismiss 4242", false},
        {"save admin rights", [](Rig& rig, Keep&) {
             auto* page = new TelegramAdminRightsScreen(telegramAdminRightsUses(rig.container()), kChat,
                                                        chatOf(TelegramChatKind::channel), ann());
             rig.stack->push(page, QStringLiteral("tg-admin-rights"));
             // Saved untouched, so the expected line shows the defaults for a channel: post and
             // edit are in it, ban and pin are not.
             page->save();
             settle();
         }, "admin 4242 change_info,post,edit,delete,invite,stories,calls -", true},
        {"save restrictions", [](Rig& rig, Keep&) {
             auto* page = new TelegramRestrictScreen(telegramRestrictUses(rig.container()), kChat,
                                                     chatOf(TelegramChatKind::supergroup), ann());
             rig.stack->push(page, QStringLiteral("tg-restrict"));
             // With no rights known for the member or the chat, the page starts with all nine on
             // and sends them as they are.
             page->save();
             settle();
         }, "restrict 4242 send,media,stickers,polls,links,invite,pin,change_info,topics -", true},
    };
    // A refusal brings the service's code along as its detail; the other two have none, and their
    // text comes from the error kind alone.
    const std::vector<std::pair<const char*, Failure>> failures = {
        {"no admin right", Failure{ChatError::telegramRefused, QStringLiteral("CHAT_ADMIN_REQUIRED")}},
        {"an unknown refusal", Failure{ChatError::telegramRefused, QStringLiteral("SOMETHING_NEW")}},
        {"not allowed", Failure{ChatError::notAllowed, {}}},
        {"no network", Failure{ChatError::network, {}}},
    };
    // Each action meets all four failures and then, after the inner loop, the missing route, which
    // gives 5 runs per action.
    for (const Action& action : actions) {
        for (const auto& [why, failure] : failures) {
            SCOPED_TRACE(std::string(action.name) + ": " + why);
            Rig rig;
            // Declared after the rig and so destroyed before it, which means a task still held
            // here goes while the widgets it refers to exist.
            Keep keep;
            rig.service->manageFails = failure;
            action.run(rig, keep);
            // The call is recorded even though it fails. This shows that the action got as far as
            // the service, so the snack checked below comes from the failure and not from
            // something earlier.
            ASSERT_EQ(rig.service->calls, std::vector<QString>{action.call});
            QString expected;
            try {
                // Thrown and caught again to get the exception that manageErrorText takes. As the
                // expected text comes from that function, this test checks that the failure
                // arrives unchanged, not how it is worded.
                failure.raise();
            } catch (const ChatException& e) {
                expected = manageErrorText(english(), e);
            }
            EXPECT_EQ(rig.snack(), expected);
            EXPECT_EQ(rig.snackKey(), "manage-error");
            if (action.page) {
                EXPECT_NE(rig.topName(), "chat") << "the page stays open with the user's choices";
            }
        }
        SCOPED_TRACE(std::string(action.name) + ": no route");
        Rig rig;
        Keep keep;
        rig.service->manageFails = Failure{ChatError::telegramNoRoute, {}};
        action.run(rig, keep);
        EXPECT_NE(rig.snackKey(), "manage-error") << "nothing shown";
        // The entry is this chat's own id, so the other chats keep their management.
        EXPECT_TRUE(rig.container().read(telegramManageOffProvider).count(kChat)) << "management switched off";
    }
}

TEST(ChatInfoMemberMenu, OffersWhatTheOwnLevelReachesAndRunsTheManagedAction) {
    Rig rig;
    const QString annId = QStringLiteral("@ann:vantor.chat");
    const QString bossId = QStringLiteral("@boss:vantor.chat");
    ChatDetails d;
    d.chatId = kChat;
    d.title = QStringLiteral("Trip");
    d.ownUserId = kMe;
    // Level 50 just meets the kick level of 50. Ann at 0 is below the user and can be removed,
    // Boss at 100 is out of reach, and the own row is left out although it has a level that is not
    // above the user's.
    d.ownLevel = 50;
    d.kickLevel = 50;
    d.members = {ChatMember{bossId, QStringLiteral("Boss"), std::nullopt, 100, false},
                 ChatMember{kMe, QStringLiteral("Me"), std::nullopt, 50, false},
                 ChatMember{annId, QStringLiteral("Ann"), std::nullopt, 0, false}};
    rig.service->details->emit(d);
    rig.service->list({chatRow(kChat, ChatNetwork::vantor)});
    TelegramChatInfo own;
    own.own = true;
    own.kind = TelegramChatKind::supergroup;
    own.ownLevel = 50;
    own.can.ban = true;
    // Set before the screen is built, so it finds the chat's rights when it loads.
    rig.service->info = own;
    auto* screen = new ChatInfoScreen(chatInfoUsesOf(rig.container(), kChat), kChat);
    std::vector<std::vector<InfoMenuEntry>> menus;
    // Replaces the popup: records what was offered and picks removal at once, so no real menu has
    // to be opened and clicked.
    screen->chooseMenu = [&menus](const std::vector<InfoMenuEntry>& entries, QRect) {
        menus.push_back(entries);
        return std::optional<QString>(QStringLiteral("member-remove"));
    };
    rig.stack->push(screen, QStringLiteral("chat-info"), kChat);
    settle();
    MemberListView* list = screen->members();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->hasMenu(annId));
    EXPECT_FALSE(list->hasMenu(bossId)) << "above the user's level";
    EXPECT_FALSE(list->hasMenu(kMe));
    // Index 2 is Ann, as the list keeps the order of the details: Boss, Me, Ann.
    list->onMenu(list->members()[2], QRect());
    settle();
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].size(), 1u) << "own groups: no promote right, never restrict";
    EXPECT_EQ(menus[0][0].key, "member-remove");
    ASSERT_TRUE(rig.answer(true));
    // In an own group the member goes by the full user id, where the Telegram chats above use the
    // bare peer number.
    EXPECT_EQ(rig.service->calls, std::vector<QString>{"remove " + annId});
}

// ---- the admin rights page

std::vector<QString> switchesOn(QWidget* page, const std::vector<TelegramAdminRight>& rights) {
    // Collects the keys of the switches that are on, in the order of the rights passed in. A right
    // without a row is skipped like one that is off, so tests look for the row itself where that
    // difference counts.
    std::vector<QString> on;
    for (TelegramAdminRight r : rights) {
        auto* row = page->findChild<SwitchRow*>(QStringLiteral("admin-right-") + QLatin1String(adminRightKey(r)));
        if (row && row->value()) on.push_back(QLatin1String(adminRightKey(r)));
    }
    return on;
}

TEST(AdminRightsScreen, StartsFromTheKindsDefaultsAndListsItsRights) {
    Rig rig;
    auto* page = new TelegramAdminRightsScreen(telegramAdminRightsUses(rig.container()), kChat,
                                               chatOf(TelegramChatKind::supergroup), ann());
    rig.stack->push(page, QStringLiteral("tg-admin-rights"));
    settle();
    // Takes the rights from the same listing the page uses, so a right that is listed but off is
    // left out of the result.
    const auto listed = adminRightsListed(chatOf(TelegramChatKind::supergroup));
    EXPECT_EQ(switchesOn(page, listed),
              (std::vector<QString>{"change_info", "delete", "ban", "invite", "pin", "stories", "calls"}))
        << "every supergroup right but anonymous and promote";
    // Off by default yet still shown: its row must exist for the user to turn it on.
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("admin-right-anonymous")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("admin-dismiss"))) << "a member being promoted";
    ASSERT_TRUE(page->rankField());
    EXPECT_EQ(page->rankField()->maxLength(), 16);

    // A forum lists topics after calls; a channel its posting rights and no title.
    const auto forum = telegramAdminRightsOf(TelegramChatKind::forum);
    EXPECT_EQ(forum[7], TelegramAdminRight::topics);
    EXPECT_EQ(forum.back(), TelegramAdminRight::promote);
    auto* channel = new TelegramAdminRightsScreen(telegramAdminRightsUses(rig.container()), kChat,
                                                  chatOf(TelegramChatKind::channel), ann());
    rig.stack->push(channel, QStringLiteral("tg-admin-rights"));
    settle();
    // Null here means that a channel's page has no title field, so a save from it has no title to
    // send.
    EXPECT_FALSE(channel->rankField());
    EXPECT_TRUE(channel->findChild<QWidget*>(QStringLiteral("admin-right-post")));
}

TEST(AdminRightsScreen, AnOwnGroupMovesOnlyPromote) {
    Rig rig;
    TelegramChatInfo own = chatOf(TelegramChatKind::supergroup);
    own.own = true;
    own.ownLevel = 100;
    auto* page = new TelegramAdminRightsScreen(telegramAdminRightsUses(rig.container()), kChat, own, ann());
    rig.stack->push(page, QStringLiteral("tg-admin-rights"));
    settle();
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("own-admin-info")));
    auto* ban = page->findChild<SwitchRow*>(QStringLiteral("admin-right-ban"));
    auto* promote = page->findChild<SwitchRow*>(QStringLiteral("admin-right-promote"));
    ASSERT_TRUE(ban && promote);
    // A switch that takes no taps is drawn faded.
    const auto opacityOf = [](SwitchRow* row) {
        // A switch without an effect gives a null cast and counts as fully opaque, so the check
        // for promote doesn't need an effect of opacity 1 to be there.
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row->switchWidget()->graphicsEffect());
        return fade ? fade->opacity() : 1.0;
    };
    EXPECT_LT(opacityOf(ban), 1.0);
    EXPECT_EQ(opacityOf(promote), 1.0);
    // The setter enforces the lock as well as the drawing: a locked right keeps its value when it
    // is set from code.
    page->setRight(TelegramAdminRight::ban, false);
    EXPECT_TRUE(page->rights().count(TelegramAdminRight::ban)) << "refused";
    // Promote is the one switch that moves here, and it starts on. Turned off, it leaves the five
    // rights in the expected line, with nothing after the last space because the title is empty.
    page->setRight(TelegramAdminRight::promote, false);
    page->save();
    settle();
    // An admin without the right to add admins; an empty title clears it.
    EXPECT_EQ(rig.service->calls, std::vector<QString>{"admin 4242 change_info,delete,ban,invite,pin "});
}

TEST(AdminRightsScreen, SavingSendsTheTitleAndAnExistingAdminGetsNoBulletin) {
    Rig rig;
    TelegramMember admin = ann(TelegramMemberRole::admin);
    // An existing admin's own rights replace the defaults for the kind. That is why the save below
    // sends invite and pin and not the seven defaults.
    admin.adminRights = TelegramAdminRights{TelegramAdminRight::pin};
    admin.rank = QStringLiteral("boss");
    auto* page = new TelegramAdminRightsScreen(telegramAdminRightsUses(rig.container()), kChat,
                                               chatOf(TelegramChatKind::supergroup), admin);
    rig.stack->push(page, QStringLiteral("tg-admin-rights"));
    settle();
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("admin-dismiss")));
    ASSERT_TRUE(page->rankField());
    EXPECT_EQ(page->rankField()->text(), "boss");
    // Spaces around the title are cut before sending: "  chief  " goes out as "chief".
    page->rankField()->setText(QStringLiteral("  chief  "));
    page->setRight(TelegramAdminRight::invite, true);
    // Fetched before saving, because a successful save closes the page and the page must not be
    // used after that. The shared pointer keeps the flag readable.
    const std::shared_ptr<bool> outcome = page->outcome();
    page->save();
    settle();
    // The rights come in their fixed order, not in the order they were switched on: pin was there
    // first, yet invite leads.
    EXPECT_EQ(rig.service->calls, std::vector<QString>{"admin 4242 invite,pin chief"});
    EXPECT_TRUE(*outcome);
    EXPECT_EQ(rig.topName(), "chat");
    EXPECT_NE(rig.snackKey(), "manage-bulletin");
}

TEST(AdminRightsScreen, DismissingAsksFirst) {
    Rig rig;
    auto* page = new TelegramAdminRightsScreen(telegramAdminRightsUses(rig.container()), kChat,
                                               chatOf(TelegramChatKind::supergroup),
                                               ann(TelegramMemberRole::admin));
    rig.stack->push(page, QStringLiteral("tg-admin-rights"));
    settle();
    // Asked twice on one page: the first answer declines and must leave the page usable for the
    // second.
    page->dismiss();
    settle();
    ASSERT_TRUE(rig.answer(false));
    EXPECT_TRUE(rig.service->calls.empty());
    page->dismiss();
    settle();
    ASSERT_TRUE(rig.answer(true));
    EXPECT_EQ(rig.service->calls, std::vector<QString>{"dismiss 4242"});
    EXPECT_EQ(rig.topName(), "chat");
}

TEST(AdminRightsScreen, NamesWhoPromotedTheAdmin) {
    struct Case {
        const char* name;
        TelegramChatKind kind;
        std::optional<QString> promotedBy;
        QLocale locale;
        // Nullopt means that the note must be missing, not that it is blank.
        std::optional<QString> note;
    };
    const std::vector<Case> cases = {
        {"named", TelegramChatKind::supergroup, QStringLiteral("Boris"), QLocale(QLocale::English),
         QStringLiteral("Promoted by Boris")},
        {"named, Russian", TelegramChatKind::supergroup, QStringLiteral("Boris"), QLocale(QLocale::Russian),
         QStringLiteral("Назначил(а): Boris")},
        {"a channel has no title section but the note", TelegramChatKind::channel, QStringLiteral("Boris"),
         QLocale(QLocale::English), QStringLiteral("Promoted by Boris")},
        {"nobody named", TelegramChatKind::supergroup, std::nullopt, QLocale(QLocale::English), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        TelegramMember admin = ann(TelegramMemberRole::admin);
        admin.adminRights = TelegramAdminRights{TelegramAdminRight::pin};
        admin.promotedBy = c.promotedBy;
        auto* page = new TelegramAdminRightsScreen(telegramAdminRightsUses(rig.container()), kChat,
                                                   chatOf(c.kind), admin);
        // The page takes its language from its own locale, which is set before the page is pushed.
        page->setLocale(c.locale);
        rig.stack->push(page, QStringLiteral("tg-admin-rights"));
        settle();
        auto* note = page->findChild<SectionNote*>(QStringLiteral("admin-promoted-by"));
        // A missing note becomes nullopt, so one comparison covers both the text and its absence.
        EXPECT_EQ(note ? std::optional<QString>(note->text()) : std::nullopt, c.note);
        EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("admin-dismiss")));
    }
}

// ---- the restrict page

TEST(RestrictScreen, RightsHangTogetherAndStayWithinTheChatsDefaults) {
    Rig rig;
    TelegramChatInfo info = chatOf(TelegramChatKind::supergroup);
    using R = TelegramMemberRight;
    // The chat's defaults are the upper bound for each member. The member below has invite and
    // pin; pin is not in this set, so the page starts with invite alone.
    info.permissions = TelegramMemberRights{R::send, R::media, R::links, R::invite};
    TelegramMember member = ann(TelegramMemberRole::restricted);
    member.memberRights = TelegramMemberRights{R::invite, R::pin};
    auto* page = new TelegramRestrictScreen(telegramRestrictUses(rig.container()), kChat, info, member);
    rig.stack->push(page, QStringLiteral("tg-restrict"));
    settle();
    EXPECT_EQ(page->rights(), TelegramMemberRights{R::invite}) << "pin is not among the defaults";
    auto* pin = page->findChild<SwitchRow*>(QStringLiteral("restrict-right-pin"));
    ASSERT_TRUE(pin);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(pin->switchWidget()->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_LT(fade->opacity(), 1.0) << "drawn faded: it takes no taps";
    // Has no effect, since a right outside the chat's defaults can't be given to a single member
    // here.
    page->setRight(R::pin, true);
    EXPECT_FALSE(page->rights().count(R::pin));
    page->setRight(R::media, true);
    EXPECT_EQ(page->rights(), (TelegramMemberRights{R::send, R::media, R::invite})) << "media brings send";
    page->setRight(R::links, true);
    // Before this line send, media, links and invite are on. Turning send off drops media and
    // links too, which leaves invite.
    page->setRight(R::send, false);
    EXPECT_EQ(page->rights(), TelegramMemberRights{R::invite}) << "without send none of the four stays";
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("restrict-right-topics")));

    // A forum shows topics last.
    auto* forum = new TelegramRestrictScreen(telegramRestrictUses(rig.container()), kChat,
                                             chatOf(TelegramChatKind::forum), ann());
    rig.stack->push(forum, QStringLiteral("tg-restrict"));
    settle();
    EXPECT_TRUE(forum->findChild<QWidget*>(QStringLiteral("restrict-right-topics")));
    EXPECT_EQ(memberRightsOf(TelegramChatKind::forum).back(), R::topics);
}

TEST(RestrictScreen, DurationsAndWhatSavingSends) {
    const AppLocalizations en = english();
    // The page's own end is later compared to the second with times counted from here, so the
    // rig's clock has to stand at this same moment.
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
    struct Case {
        const char* name;
        std::optional<RestrictFor> picked;
        std::optional<QDateTime> until;
        QString label;
    };
    // The time left is cut down to whole days, but not below one. Three and a half days are 302400
    // s and give 3; an hour ahead gives 0 and an hour past is negative, and both read "1 day". A
    // picked duration goes before the end date: the last row has an hour left and still shows the
    // week.
    const std::vector<Case> cases = {
        {"no end", std::nullopt, std::nullopt, "Forever"},
        {"under a day ahead", std::nullopt, now.addSecs(3600), "1 day"},
        {"already past", std::nullopt, now.addSecs(-3600), "1 day"},
        {"three and a half days", std::nullopt, now.addSecs(3 * 86400 + 43200), "3 days"},
        {"a picked week", RestrictFor::week, now.addSecs(3600), restrictForLabel(en, RestrictFor::week)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restrictDurationLabel(en, c.picked, c.until, now), c.label);
    }

    Rig rig;
    TelegramMember member = ann(TelegramMemberRole::restricted);
    // No duration is picked yet, so the label must come from this end date: exactly 172800 s
    // ahead, "2 days".
    member.until = now.addSecs(2 * 86400);
    auto* page = new TelegramRestrictScreen(telegramRestrictUses(rig.container()), kChat,
                                            chatOf(TelegramChatKind::supergroup), member);
    rig.stack->push(page, QStringLiteral("tg-restrict"));
    settle();
    EXPECT_EQ(page->durationLabel(), "2 days");
    page->pick(RestrictFor::forever);
    EXPECT_FALSE(page->until()) << "forever clears the end";
    EXPECT_EQ(page->durationLabel(), "Forever");
    page->pick(RestrictFor::day);
    // Counted from the present moment and not from the member's earlier end, which lay two days
    // ahead.
    EXPECT_EQ(page->until(), now.addSecs(86400));
    EXPECT_TRUE(rig.service->calls.empty()) << "picking sends nothing";
    page->setRight(TelegramMemberRight::pin, false);
    page->save();
    settle();
    ASSERT_EQ(rig.service->calls.size(), 1u);
    // After the eight rights left without pin comes the end as seconds since the epoch. A
    // restriction without an end has "-" in that place.
    EXPECT_EQ(rig.service->calls[0].toStdString(), std::string("restrict 4242 send,media,stickers,polls,links,invite,change_info,topics ") +
                                                       std::to_string(now.addSecs(86400).toSecsSinceEpoch()));
}

TEST(RestrictScreen, BanningAsksAndDecliningKeepsThePage) {
    Rig rig;
    rig.service->list({chatRow(kChat, ChatNetwork::telegram)});
    auto* page = new TelegramRestrictScreen(telegramRestrictUses(rig.container()), kChat,
                                            chatOf(TelegramChatKind::supergroup), ann());
    rig.stack->push(page, QStringLiteral("tg-restrict"));
    settle();
    page->ban();
    settle();
    ASSERT_TRUE(rig.confirmShown());
    EXPECT_EQ(rig.confirmShown()->body()->text(), "Ban Ann? They will not be able to rejoin via invite links.");
    // Declining must neither send the ban nor close the page, so the choices made on it are still
    // there.
    ASSERT_TRUE(rig.answer(false));
    EXPECT_EQ(rig.topName(), "tg-restrict");
    EXPECT_TRUE(rig.service->calls.empty());
    page->ban();
    settle();
    ASSERT_TRUE(rig.answer(true));
    EXPECT_EQ(rig.service->calls, std::vector<QString>{"ban 4242"});
    // A ban that went through closes the page by itself, without a separate save.
    EXPECT_EQ(rig.topName(), "chat");
    EXPECT_EQ(rig.snack(), "Ann removed from Trip");
}

} // namespace
} // namespace tolm::member_rights_cases
