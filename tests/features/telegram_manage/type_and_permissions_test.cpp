// The chat type and permissions pages over a fake chat service: the name
// checked as typed, private sent as "", the server's name faults shown in
// place until the next edit, other refusals as a snack; the switches each
// kind of chat has, rights that hang together, slow mode sent only when it
// moved, and nothing changed closing without a request.

#include "screens_fake.h"

#include "features/telegram_manage/telegram_members.h"

#include "features/telegram_manage/telegram_chat_type_screen.h"
#include "features/telegram_manage/telegram_link_screen.h"
#include "features/telegram_manage/telegram_permissions_screen.h"
#include "widgets/chat_pane.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test::type_and_permissions_test_cases {

using namespace tg_screens;
using R = TelegramMemberRight;
using std::chrono::seconds;

// Used both as the chat a page is opened for and as the key under which the fake service holds
// that chat's info; the two must agree for the page to find it.
const QString kChat = QStringLiteral("!grp:hs");

// A stack holding a root page and the page under test.
struct Rig {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::unique_ptr<ProviderScope> scope;
    // Not owned here: Rig never deletes the stack.
    PageStack* stack = nullptr;
    // A QPointer becomes null when the page is destroyed, so open() can still be asked after the
    // page has closed itself.
    QPointer<QWidget> page;

    Rig() {
        // The override has to be in place before a page is built, since pages get their service
        // through this scope's container.
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        stack = pageStackIn(*scope);
    }
    // Returns the concrete type so that a test can call the page's own methods. The settle()
    // before returning lets the page finish what it starts on opening; tests read the loaded info
    // right after push(). Once a save has closed the page, use open() and not the returned
    // pointer.
    template <class P>
    P* push(P* p) {
        page = p;
        stack->push(p, QStringLiteral("page"), kChat);
        settle();
        return p;
    }
    // A page that still exists but is no longer on top of the stack counts as closed.
    bool open() const { return page && stack->top() == page; }
    std::optional<QString> snack() { return SnackHost::of(scope.get())->current(); }
};

// The username is what makes this group public; managedInfo() alone gives a private one.
TelegramChatInfo publicGroup() {
    TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup);
    info.username = QStringLiteral("weekend_trip");
    return info;
}

TEST(TelegramChatTypeScreen, APublicChatMadePrivateSendsAnEmptyName) {
    Rig rig;
    auto* s = rig.push(new TelegramChatTypeScreen(telegramChatTypeUses(rig.scope->container()), kChat, publicGroup()));
    EXPECT_TRUE(s->isPublic());
    EXPECT_EQ(s->nameField()->text(), QStringLiteral("weekend_trip"));
    s->setPublic(false);
    EXPECT_TRUE(s->valid());
    s->save();
    settle();
    ASSERT_EQ(rig.service->manage.edits.size(), 1u);
    // The name is sent as a set but empty string, which is how the chat becomes private. The other
    // value stays unset.
    EXPECT_EQ(rig.service->manage.edits[0], (Edit{std::nullopt, QString()}));
    EXPECT_FALSE(rig.open());
}

TEST(TelegramChatTypeScreen, TheUnchangedNameClosesWithoutARequest) {
    Rig rig;
    auto* s = rig.push(new TelegramChatTypeScreen(telegramChatTypeUses(rig.scope->container()), kChat, publicGroup()));
    s->save();
    settle();
    // The page closes just as after a real save, so the empty list of edits is what shows that
    // nothing was sent.
    EXPECT_TRUE(rig.service->manage.edits.empty());
    EXPECT_FALSE(rig.open());
}

TEST(TelegramChatTypeScreen, AnEmptyPublicNameCannotBeSavedAndShowsNoFault) {
    Rig rig;
    auto* s = rig.push(
        new TelegramChatTypeScreen(telegramChatTypeUses(rig.scope->container()), kChat,
                                   managedInfo(TelegramChatKind::supergroup)));
    EXPECT_FALSE(s->isPublic());
    s->setPublic(true);
    settle();
    // Being savable and showing a fault are separate things. A name not typed yet blocks saving
    // through the disabled button, but is no mistake to point out.
    EXPECT_FALSE(s->valid());
    EXPECT_EQ(s->faultText(), std::nullopt);
    EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("tg-type-save"))->isEnabled());
}

TEST(TelegramChatTypeScreen, TheFaultFollowsTheTyping) {
    Rig rig;
    auto* s = rig.push(new TelegramChatTypeScreen(telegramChatTypeUses(rig.scope->container()), kChat, publicGroup()));
    struct Case {
        const char* typed;
        std::optional<const char*> fault;
    };
    // The first three break one rule each: "12345" has enough characters but starts with a digit,
    // "abcd_" ends in an underscore, and "abcd" is one short of five. The minimum for naming a
    // chat is thus higher than the four characters typedUsername() accepts.
    const Case cases[] = {{"12345", "Names can't start with a number."},
                          {"abcd_", "Sorry, this name is invalid."},
                          {"abcd", "Names must have at least 5 characters."},
                          {"good_name", std::nullopt}};
    for (const Case& c : cases) {
        s->nameField()->setText(QString::fromUtf8(c.typed));
        // QLineEdit::setText() does not emit textEdited, which Qt keeps for typing by the user, so
        // the test emits it by hand.
        Q_EMIT s->nameField()->textEdited(s->nameField()->text());
        auto* label = s->findChild<QLabel*>(QStringLiteral("tg-type-fault"));
        ASSERT_NE(label, nullptr);
        if (c.fault) {
            EXPECT_EQ(label->text(), QString::fromUtf8(*c.fault)) << c.typed;
            // isHidden() asks about the label itself. isVisible() would also be false whenever a
            // parent is not shown, and would say nothing about the fault.
            EXPECT_FALSE(label->isHidden()) << c.typed;
        } else {
            EXPECT_TRUE(label->isHidden()) << c.typed;
        }
        EXPECT_EQ(s->valid(), !c.fault.has_value()) << c.typed;
    }
}

TEST(TelegramChatTypeScreen, TheServersNameFaultShowsUntilTheNextEdit) {
    Rig rig;
    auto* s = rig.push(new TelegramChatTypeScreen(telegramChatTypeUses(rig.scope->container()), kChat, publicGroup()));
    // Set before save(), and on a name that passes the page's own checks; a name refused locally
    // would not reach the service.
    rig.service->faults.fail("telegramEditChat", ChatError::telegramUsernameTaken);
    s->nameField()->setText(QStringLiteral("taken_name"));
    s->save();
    settle();
    EXPECT_TRUE(rig.open());
    // The page must come out of its busy state after a failure, or the user could not try another
    // name.
    EXPECT_FALSE(s->busy());
    ASSERT_TRUE(s->faultText().has_value());
    EXPECT_FALSE(rig.snack().has_value()) << "shown in place, not as a snack";
    auto* label = s->findChild<QLabel*>(QStringLiteral("tg-type-fault"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), *s->faultText());
    // "taken_nam" is well formed too, so no local fault can take the place of the server's. An
    // empty faultText() therefore proves that the old one was cleared.
    s->nameField()->setText(QStringLiteral("taken_nam"));
    Q_EMIT s->nameField()->textEdited(s->nameField()->text());
    EXPECT_EQ(s->faultText(), std::nullopt) << "an edit takes the server's fault away";
}

TEST(TelegramChatTypeScreen, OtherRefusalsAreASnackAndTheChoiceStays) {
    Rig rig;
    auto* s = rig.push(new TelegramChatTypeScreen(telegramChatTypeUses(rig.scope->container()), kChat, publicGroup()));
    // Fails with the server's own error code, which the page has to turn into the sentence
    // expected below.
    rig.service->faults.refuse("telegramEditChat", "CHANNELS_TOO_MUCH");
    s->setPublic(false);
    s->save();
    settle();
    EXPECT_TRUE(rig.open());
    // The chat is still public on the server, but the page keeps what the user chose, so saving
    // again needs no second switch.
    EXPECT_FALSE(s->isPublic());
    EXPECT_EQ(rig.snack(), QStringLiteral("Sorry, you are a member of too many groups and channels. Please leave some "
                                          "before joining a new one."));
}

TEST(TelegramChatTypeScreen, TheInviteLinkShowsOnlyWhilePrivateWithTheRight) {
    Rig rig;
    TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup);
    auto* s = rig.push(new TelegramChatTypeScreen(telegramChatTypeUses(rig.scope->container()), kChat, info));
    EXPECT_NE(s->findChild<TelegramInviteLink*>(), nullptr);
    s->setPublic(true);
    settle();
    // findChild() finds hidden widgets as well, so the link has to be removed from the page, not
    // just hidden.
    EXPECT_EQ(s->findChild<TelegramInviteLink*>(), nullptr);
    info.can.invite = false;
    // This page is private like the first one was at the start, so the missing right alone
    // accounts for the missing link. It lies on top of the first page, and the rig now tracks it.
    auto* without = rig.push(new TelegramChatTypeScreen(telegramChatTypeUses(rig.scope->container()), kChat, info));
    EXPECT_EQ(without->findChild<TelegramInviteLink*>(), nullptr);
}

// ---- permissions

TEST(TelegramPermissionsChangeTable, WhatDoneSends) {
    // Checks the function that decides what a save sends, given the chat's info, the edited rights
    // and the chosen slider step. An unset edit or step means that the control was not touched,
    // and an unset result means that there is nothing to send.
    TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup);
    info.permissions = TelegramMemberRights{R::send, R::invite};
    info.slowMode = seconds(45);  // the 30 s step
    using Change = TelegramPermissionsChange;
    struct Case {
        const char* what;
        std::optional<TelegramMemberRights> edited;
        std::optional<int> step;
        std::optional<Change> sent;
    };
    // Slow mode is compared by step, not by seconds: 45 s is shown as step 2, so returning to 2
    // sends nothing and the chat keeps its 45 s. Step 4 stands for 300 s. A moved slider sends the
    // current rights along with it. In the result, seconds(0) turns slow mode off, while an unset
    // value leaves it alone.
    const Case cases[] = {
        {"untouched", std::nullopt, std::nullopt, std::nullopt},
        {"moved back to the start", std::nullopt, 2, std::nullopt},
        {"the same set edited", TelegramMemberRights{R::invite, R::send}, std::nullopt, std::nullopt},
        {"a right", TelegramMemberRights{R::send}, std::nullopt, Change{{R::send}, std::nullopt}},
        {"the slow mode", std::nullopt, 4, Change{{R::send, R::invite}, seconds(300)}},
        {"off", std::nullopt, 0, Change{{R::send, R::invite}, seconds(0)}},
    };
    for (const Case& c : cases) EXPECT_EQ(telegramPermissionsChange(info, c.edited, c.step), c.sent) << c.what;

    TelegramChatInfo unknown = managedInfo(TelegramChatKind::supergroup);
    EXPECT_EQ(telegramPermissionsChange(unknown, TelegramMemberRights{R::send}, std::nullopt),
              (Change{{R::send}, std::nullopt}))
        << "without known permissions every right counts as held";
}

// Lists the rights a page offers, by object name: "permission-" has 11 characters, so
// "permission-send" gives "send". Switches with other names are skipped. The order of the rows is
// kept, and callers compare it too.
std::vector<QString> switchKeys(const QWidget& page) {
    std::vector<QString> keys;
    for (const SwitchRow* row : page.findChildren<SwitchRow*>())
        if (row->objectName().startsWith(QLatin1String("permission-"))) keys.push_back(row->objectName().mid(11));
    return keys;
}

TEST(TelegramPermissionsScreen, EachKindOfChatHasItsSwitchesAndSlowMode) {
    TelegramChatInfo own = managedInfo(TelegramChatKind::forum);
    // Being an own group outweighs the kind: this is a forum, yet it must show neither the topics
    // switch nor slow mode.
    own.own = true;
    struct Case {
        const char* what;
        TelegramChatInfo info;
        std::vector<QString> keys;
        bool slow;
    };
    const std::vector<QString> eight{QStringLiteral("send"),  QStringLiteral("media"),  QStringLiteral("stickers"),
                                     QStringLiteral("polls"), QStringLiteral("links"),  QStringLiteral("invite"),
                                     QStringLiteral("pin"),   QStringLiteral("change_info")};
    std::vector<QString> nine = eight;
    nine.push_back(QStringLiteral("topics"));
    const Case cases[] = {
        {"a basic group", managedInfo(TelegramChatKind::group), eight, false},
        {"a supergroup", managedInfo(TelegramChatKind::supergroup), eight, true},
        {"a forum", managedInfo(TelegramChatKind::forum), nine, true},
        {"an own group",
         own,
         {QStringLiteral("send"), QStringLiteral("invite"), QStringLiteral("pin"), QStringLiteral("change_info")},
         false},
    };
    // A new rig per case keeps the infos and recorded requests of one chat from reaching the next.
    // A failed ASSERT ends the whole test, so the cases after it do not run.
    for (const Case& c : cases) {
        Rig rig;
        // Unlike the chat type page, this one is not handed the info but loads it on opening, so
        // the fake must hold it before push().
        rig.service->manage.infos[kChat] = c.info;
        auto* s =
            rig.push(new TelegramPermissionsScreen(telegramPermissionsUses(rig.scope->container(), kChat), kChat));
        ASSERT_TRUE(s->info().has_value()) << c.what;
        EXPECT_EQ(switchKeys(*s), c.keys) << c.what;
        EXPECT_EQ(s->slider() != nullptr, c.slow) << c.what;
        for (const SwitchRow* row : s->findChildren<SwitchRow*>())
            EXPECT_TRUE(row->value()) << c.what << ": no permissions known, every switch on";
    }
}

TelegramMember restrictedMember(const char* peer, const char* name) {
    TelegramMember m;
    m.peer = QString::fromLatin1(peer);
    m.name = QString::fromUtf8(name);
    m.role = TelegramMemberRole::restricted;
    return m;
}

TEST(TelegramPermissionsScreen, SupergroupsAndForumsListTheirExceptions) {
    TelegramChatInfo own = managedInfo(TelegramChatKind::supergroup);
    own.own = true;
    struct Case {
        const char* what;
        TelegramChatInfo info;
        bool section;
    };
    const Case cases[] = {
        {"a basic group", managedInfo(TelegramChatKind::group), false},
        {"an own group", own, false},
        {"a supergroup", managedInfo(TelegramChatKind::supergroup), true},
        {"a forum", managedInfo(TelegramChatKind::forum), true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.service->manage.infos[kChat] = c.info;
        // Filled in for all four chats, so where the section is missing, the kind of chat is the
        // reason and not an empty list.
        rig.service->manage.restricted = {restrictedMember("1", "Olga"), restrictedMember("2", "Ivan")};
        auto* s =
            rig.push(new TelegramPermissionsScreen(telegramPermissionsUses(rig.scope->container(), kChat), kChat));
        EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("permissions-add-exception")) != nullptr, c.section)
            << c.what;
        auto* rows = s->findChild<TelegramMemberRows*>(QStringLiteral("permissions-exceptions"));
        EXPECT_EQ(rows != nullptr, c.section) << c.what;
        // The check above does not stop the test, and for half of the cases rows is rightly null.
        if (rows) {
            EXPECT_EQ(rows->members().size(), 2u) << c.what;
        }
        // The first 50 restricted members, asked once.
        ASSERT_EQ(rig.service->manage.memberAsks.size(), 1u) << c.what;
        // The request is expected for a basic group and an own group as well, although their pages
        // show no exceptions.
        EXPECT_EQ(rig.service->manage.memberAsks[0].first, TelegramMemberFilter::restricted) << c.what;
        EXPECT_EQ(rig.service->manage.memberAsks[0].second, 50) << c.what;
    }
}

TEST(TelegramPermissionsScreen, AFailedExceptionsLoadShowsNothingAndAnExceptionOpensTheRestrictPage) {
    {
        Rig rig;
        rig.service->manage.infos[kChat] = managedInfo(TelegramChatKind::supergroup);
        rig.service->manage.restricted = {restrictedMember("1", "Olga")};
        // The fake does hold a restricted member, so the empty list below comes from the failed
        // request. The button for adding an exception must stay usable, and the failure is not
        // reported as a snack.
        rig.service->faults.fail("telegramChatMembers", ChatError::network);
        auto* s =
            rig.push(new TelegramPermissionsScreen(telegramPermissionsUses(rig.scope->container(), kChat), kChat));
        EXPECT_NE(s->findChild<QWidget*>(QStringLiteral("permissions-add-exception")), nullptr);
        EXPECT_TRUE(s->exceptions().empty());
        EXPECT_EQ(rig.snack(), std::nullopt);
    }
    Rig rig;
    rig.service->manage.infos[kChat] = managedInfo(TelegramChatKind::supergroup);
    rig.service->manage.restricted = {restrictedMember("1", "Olga")};
    auto* s = rig.push(new TelegramPermissionsScreen(telegramPermissionsUses(rig.scope->container(), kChat), kChat));
    auto* rows = s->findChild<TelegramMemberRows*>(QStringLiteral("permissions-exceptions"));
    ASSERT_NE(rows, nullptr);
    // Emits the row list's signal directly in place of a mouse click, with the member it would
    // carry.
    Q_EMIT rows->tapped(rows->members().front());
    settle();
    ASSERT_NE(rig.stack->top(), nullptr);
    EXPECT_EQ(rig.stack->top()->objectName(), QStringLiteral("restrict-screen"));
}

TEST(TelegramPermissionsScreen, SendOffTakesTheOthersAlongAndDoneSendsTheWholeSet) {
    Rig rig;
    TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup);
    // Includes topics, which has no switch in a supergroup, to see that a right the page cannot
    // show survives a save.
    info.permissions = TelegramMemberRights{R::send, R::media, R::polls, R::invite, R::topics};
    rig.service->manage.infos[kChat] = info;
    auto* s = rig.push(new TelegramPermissionsScreen(telegramPermissionsUses(rig.scope->container(), kChat), kChat));
    settle();
    ASSERT_TRUE(s->info().has_value()) << "the managed info arrives by itself";
    // Media and polls depend on send and go off with it, while invite does not. That leaves invite
    // and topics.
    s->setRight(R::send, false);
    EXPECT_FALSE(s->switchOf(R::media)->value());
    EXPECT_FALSE(s->switchOf(R::polls)->value());
    EXPECT_TRUE(s->switchOf(R::invite)->value());
    // The dependency works the other way too: polls needs send, so send comes back on. Media is
    // not restored, hence send, polls, invite and topics in the request below.
    s->setRight(R::polls, true);
    EXPECT_TRUE(s->switchOf(R::send)->value());
    s->save();
    settle();
    ASSERT_EQ(rig.service->manage.permissions.size(), 1u);
    EXPECT_EQ(rig.service->manage.permissions[0].first,
              (TelegramMemberRights{R::send, R::polls, R::invite, R::topics}))
        << "topics, not shown outside forums, keeps what the chat had";
    // The slider was not moved, so the request says nothing about slow mode.
    EXPECT_EQ(rig.service->manage.permissions[0].second, std::nullopt);
    EXPECT_FALSE(rig.open());
}

TEST(TelegramPermissionsScreen, TheSlowModeStartsAtTheNearestStepAndARefusalKeepsTheEdits) {
    Rig rig;
    TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup);
    info.slowMode = seconds(45);
    rig.service->manage.infos[kChat] = info;
    auto* s = rig.push(new TelegramPermissionsScreen(telegramPermissionsUses(rig.scope->container(), kChat), kChat));
    settle();
    ASSERT_NE(s->slider(), nullptr);
    // 45 s is not one of the slider's steps; it is shown as step 2, which is 30 s, and the note
    // names the step's time and not the stored one.
    EXPECT_EQ(s->slider()->value(), 2);
    auto* note = s->findChild<SectionNote*>(QStringLiteral("permissions-slow-info"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Members will be able to send only one message every 30 seconds."));
    // QSlider::setValue() emits valueChanged by itself, so no signal has to be sent by hand here.
    // The same note object is read again, so its text must change in place.
    s->slider()->setValue(6);
    EXPECT_EQ(note->text(), QStringLiteral("Members will be able to send only one message every 1 hour."));
    rig.service->faults.refuse("telegramSetPermissions", "CHAT_ADMIN_REQUIRED");
    s->save();
    settle();
    EXPECT_TRUE(rig.open());
    EXPECT_FALSE(s->busy());
    // The slider must not fall back to the server's value: step 6 is still chosen, so the user can
    // try again without setting it anew.
    EXPECT_EQ(s->shownStep(), 6);
    EXPECT_EQ(rig.snack(), QStringLiteral("You don't have permission"));
    // The fake records a request even when it refuses it, so the one entry here is the refused
    // one. Step 6 was sent as 3600 s.
    ASSERT_EQ(rig.service->manage.permissions.size(), 1u);
    EXPECT_EQ(rig.service->manage.permissions[0].second, seconds(3600));
    // The refusal holds for one call. Saving again without touching anything goes through and
    // closes the page, which shows that the edits were kept.
    s->save();
    settle();
    EXPECT_FALSE(rig.open());
}

} // namespace tolm::test::type_and_permissions_test_cases
