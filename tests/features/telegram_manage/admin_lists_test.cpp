// The administrators and removed-users lists over a fake chat service: who
// may be opened for editing, the header rows only with the rights, the
// removed-user menu's items and what each choice sends, the pick of one
// member, and the edit and permissions pages opening the lists.

#include "screens_fake.h"

#include "data/own_levels.h"
#include "features/telegram_manage/telegram_members.h"
#include "features/telegram_manage/telegram_admin_lists.h"
#include "features/telegram_manage/telegram_edit_screen.h"
#include "features/telegram_manage/telegram_permissions_screen.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/dialogs.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test::admin_lists_test_cases {

using namespace tg_screens;

const QString kChat = QStringLiteral("!grp:hs");

TelegramMember member(const char* peer, TelegramMemberRole role = TelegramMemberRole::member,
                      std::optional<std::int64_t> level = std::nullopt, std::optional<QString> username = std::nullopt) {
    TelegramMember m;
    m.peer = QString::fromUtf8(peer);
    m.name = QStringLiteral("Person ") + m.peer;
    m.role = role;
    m.level = level;
    m.username = std::move(username);
    return m;
}

struct Members : Manage {
    explicit Members(Faults& f) : Manage(f) {}
    std::map<TelegramMemberFilter, std::vector<TelegramMember>> lists;
    std::vector<TelegramMemberFilter> asked;
    std::vector<std::pair<QString, TelegramMemberRights>> restricted;  // peer, rights
    std::vector<QString> added;
    std::vector<std::pair<QString, bool>> removed;  // peer, ban

    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString, int, TelegramMemberFilter filter, int offset,
                                                                    std::optional<QString>,
                                                                    std::optional<QString>) override {
        asked.push_back(filter);
        TelegramMembers page;
        if (offset == 0) page.members = lists[filter];
        page.total = static_cast<std::int64_t>(lists[filter].size());
        co_return page;
    }
    QCoro::Task<void> telegramRestrictMember(QString, TelegramPeerRef peer, TelegramMemberRights rights,
                                             std::optional<QDateTime>, std::optional<QString>) override {
        calls.push_back(QStringLiteral("restrict"));
        restricted.emplace_back(peer.peer.value_or(QString()), rights);
        faults.check("telegramRestrictMember");
        co_return;
    }
    QCoro::Task<std::vector<TelegramMissed>> telegramAddMembers(QString, std::vector<TelegramPeerRef> peers,
                                                                std::optional<QString>) override {
        calls.push_back(QStringLiteral("add"));
        for (const TelegramPeerRef& p : peers) added.push_back(p.peer.value_or(QString()));
        faults.check("telegramAddMembers");
        co_return std::vector<TelegramMissed>{};
    }
    QCoro::Task<std::optional<TelegramMemberProfile>> telegramMember(QString, TelegramPeerRef peer) override {
        TelegramMemberProfile profile;
        profile.mxid = u8("@telegram_") + peer.peer.value_or(QString()) + u8(":hs");
        profile.name = u8("Person");
        co_return profile;
    }
    QCoro::Task<void> telegramRemoveMember(QString, TelegramPeerRef peer, bool ban, std::optional<QString>) override {
        calls.push_back(QStringLiteral("remove"));
        removed.emplace_back(peer.peer.value_or(QString()), ban);
        co_return;
    }
};

struct ListService : NotBuiltChatService {
    Faults faults;
    Session session;
    Members manage{faults};
    Groups groups{faults, manage.calls};
    Chats chats;
    ListService() {
        Answers a;
        a.telegramGroups = &manage;
        a.groups = &groups;
        a.chatList = &chats;
        a.session = &session;
        answerWith(a);
    }
};

void settleAll() {
    for (int i = 0; i < 8; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct Rig {
    std::shared_ptr<ListService> service = std::make_shared<ListService>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;

    explicit Rig(std::optional<TelegramChatInfo> info) {
        if (info) service->manage.infos[kChat] = *info;
        service->groups.watchChatDetails(kChat)->emit(std::optional<ChatDetails>(detailsOf("!grp:hs", "Weekend trip")));
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        stack = pageStackIn(*scope);
    }
    ProviderContainer& container() { return scope->container(); }
    template <class P>
    P* push(P* page, const char* name = "list") {
        stack->push(page, QString::fromUtf8(name), kChat);
        settleAll();
        return page;
    }
    QString topName() const { return stack->nameAt(stack->count() - 1); }
    std::optional<QString> snack() { return SnackHost::of(scope.get())->current(); }
    void answerDialog() {
        settleAll();
        auto* dialog = scope->window()->findChild<ConfirmDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->actionButton()->click();
        settleAll();
    }
};

TEST(AdminEditable, TheCreatorNeverAndOwnGroupsOnlyBelowTheUser) {
    TelegramChatInfo telegram = managedInfo(TelegramChatKind::supergroup, TelegramMemberRole::admin);
    TelegramChatInfo own = telegram;
    own.own = true;
    own.ownLevel = 50;
    TelegramChatInfo ownUnknown = own;
    ownUnknown.ownLevel.reset();
    struct Case {
        const char* what;
        TelegramChatInfo info;
        TelegramMember member;
        bool editable;
    };
    const Case cases[] = {
        {"a Telegram admin", telegram, member("1", TelegramMemberRole::admin), true},
        {"the Telegram creator", telegram, member("1", TelegramMemberRole::creator), false},
        {"an own admin below", own, member("1", TelegramMemberRole::admin, 49), true},
        {"an own admin at the user's level", own, member("1", TelegramMemberRole::admin, 50), false},
        {"an own admin above", own, member("1", TelegramMemberRole::admin, 100), false},
        {"an own admin of no known level", own, member("1", TelegramMemberRole::admin), false},
        {"the user's own level unknown", ownUnknown, member("1", TelegramMemberRole::admin, 10), false},
        {"the own creator", own, member("1", TelegramMemberRole::creator, 10), false},
    };
    for (const Case& c : cases) EXPECT_EQ(adminEditable(c.info, c.member), c.editable) << c.what;
}

TEST(TelegramAdminsScreen, AddAdminAndEditingOnlyWithThePromoteRight) {
    struct Case {
        const char* what;
        bool promote;
        TelegramMember tapped;
        const char* opened;  // the page a tap pushes
    };
    const Case cases[] = {
        {"with the right an admin opens its rights", true, member("2", TelegramMemberRole::admin), "tg-admin-rights"},
        {"with the right the creator opens nothing", true, member("1", TelegramMemberRole::creator), "admins"},
        {"without the right the admin's profile opens", false, member("2", TelegramMemberRole::admin), "tg-person"},
    };
    for (const Case& c : cases) {
        TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup, TelegramMemberRole::admin);
        info.can.promote = c.promote;
        Rig rig(info);
        rig.service->manage.lists[TelegramMemberFilter::admins] = {member("1", TelegramMemberRole::creator),
                                                                   member("2", TelegramMemberRole::admin)};
        auto* screen = rig.push(new TelegramAdminsScreen(telegramManagedListUses(rig.container(), kChat), kChat), "admins");
        ASSERT_NE(screen->list(), nullptr) << c.what;
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("tg-admins-add")) != nullptr, c.promote) << c.what;
        EXPECT_EQ(screen->list()->members().size(), 2u) << c.what;
        EXPECT_EQ(rig.service->manage.asked.front(), TelegramMemberFilter::admins) << c.what;
        EXPECT_EQ(screen->list()->scaffold()->title(), QStringLiteral("Administrators")) << c.what;
        screen->list()->tap(c.tapped);
        settleAll();
        EXPECT_EQ(rig.topName(), QString::fromUtf8(c.opened)) << c.what;
    }
}

TEST(TelegramAdminsScreen, AddAdminPicksAMemberThenOpensItsRights) {
    Rig rig(managedInfo(TelegramChatKind::channel));
    rig.service->manage.lists[TelegramMemberFilter::all] = {member("5"), member("6")};
    auto* screen = rig.push(new TelegramAdminsScreen(telegramManagedListUses(rig.container(), kChat), kChat), "admins");
    screen->addAdmin();
    settleAll();
    ASSERT_EQ(rig.topName(), QStringLiteral("tg-members-pick"));
    auto* pick = qobject_cast<TelegramMembersScreen*>(rig.stack->top());
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->scaffold()->title(), QStringLiteral("Subscribers")) << "a channel's members";
    pick->tap(member("6"));
    settleAll();
    EXPECT_EQ(rig.topName(), QStringLiteral("tg-admin-rights"));
}

TEST(PickTelegramMember, TheTappedMemberOrNoneWhenLeft) {
    for (const bool tap : {true, false}) {
        Rig rig(managedInfo(TelegramChatKind::supergroup));
        rig.service->manage.lists[TelegramMemberFilter::all] = {member("5")};
        std::optional<std::optional<TelegramMember>> got;
        TaskScope tasks;
        tasks.spawn([](Rig* r, std::optional<std::optional<TelegramMember>>* out) -> QCoro::Task<void> {
            auto picking = pickTelegramMember(QPointer<QWidget>(r->stack->top()), r->container(), kChat);
            *out = co_await std::move(picking);
        }(&rig, &got));
        settleAll();
        auto* pick = qobject_cast<TelegramMembersScreen*>(rig.stack->top());
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(got, std::nullopt) << "waits";
        if (tap) pick->tap(member("5"));
        else Q_EMIT pick->backRequested();
        settleAll();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->has_value(), tap);
        if (tap) {
            EXPECT_EQ((*got)->peer, QStringLiteral("5"));
        }
        EXPECT_EQ(rig.stack->count(), 1) << "the pick page closed";
    }
}

TEST(TelegramBlacklistScreen, UsernamesReplaceTheStatusAndTheHeaderNeedsTheInfo) {
    for (const bool managed : {true, false}) {
        TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup);
        info.manage = managed;
        Rig rig(info);
        rig.service->manage.lists[TelegramMemberFilter::banned] = {
            member("7", TelegramMemberRole::banned, std::nullopt, QStringLiteral("rita")),
            member("8", TelegramMemberRole::banned)};
        auto* screen = rig.push(new TelegramBlacklistScreen(telegramManagedListUses(rig.container(), kChat), kChat), "blacklist");
        ASSERT_NE(screen->list(), nullptr);
        EXPECT_EQ(rig.service->manage.asked.front(), TelegramMemberFilter::banned);
        EXPECT_EQ(screen->list()->scaffold()->title(), QStringLiteral("Removed Users"));
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("tg-blacklist-add")) != nullptr, managed);
        const auto& rows = screen->list()->list()->rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].status.text, QStringLiteral("@rita"));
        EXPECT_EQ(rows[1].status.text, QString()) << "no username: an empty status line";
    }
}

TEST(BannedMenu, ItemsByTheInviteRightAndTheKindOfChat) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    TelegramChatInfo group = managedInfo(TelegramChatKind::supergroup);
    TelegramChatInfo channel = managedInfo(TelegramChatKind::channel);
    TelegramChatInfo noInvite = group;
    noInvite.can.invite = false;
    auto labels = [](const std::vector<BannedMenuItem>& items) {
        std::vector<QString> out;
        for (const BannedMenuItem& i : items) out.push_back(i.key + QLatin1Char(' ') + i.label);
        return out;
    };
    EXPECT_EQ(labels(bannedMenuItems(en, group)),
              (std::vector<QString>{u8("banned-add Add to group"), u8("banned-unban Delete from this list")}));
    EXPECT_EQ(labels(bannedMenuItems(en, channel)),
              (std::vector<QString>{u8("banned-add Add to channel"), u8("banned-unban Delete from this list")}));
    EXPECT_EQ(labels(bannedMenuItems(ru, channel)),
              (std::vector<QString>{u8("banned-add Добавить в канал"), u8("banned-unban Удалить из этого списка")}));
    EXPECT_EQ(labels(bannedMenuItems(en, noInvite)), (std::vector<QString>{u8("banned-unban Delete from this list")}));
}

TEST(BannedMenu, EachChoiceSendsItsRequestsInOrder) {
    struct Case {
        const char* what;
        BannedChoice choice;
        bool liftFails;
        std::vector<QString> calls;
        bool done;
        std::optional<QString> snack;
    };
    const Case cases[] = {
        {"unban lifts the ban only", BannedChoice::unban, false, {u8("restrict")}, true, u8("User unblocked")},
        {"add lifts the ban, then adds", BannedChoice::add, false, {u8("restrict"), u8("add")}, true, std::nullopt},
        {"a failed lift tries no add", BannedChoice::add, true, {u8("restrict")}, false,
         u8("Can't reach the server")},
    };
    for (const Case& c : cases) {
        Rig rig(managedInfo(TelegramChatKind::supergroup));
        auto* page = rig.push(new QWidget, "page");
        if (c.liftFails) rig.service->faults.fail("telegramRestrictMember", ChatError::network);
        std::optional<bool> done;
        TaskScope tasks;
        tasks.spawn([](Rig* r, QWidget* at, BannedChoice choice, std::optional<bool>* out) -> QCoro::Task<void> {
            auto running = runBannedChoice(QPointer<QWidget>(at), r->container(), kChat, member("7"), choice);
            *out = co_await std::move(running);
        }(&rig, page, c.choice, &done));
        settleAll();
        EXPECT_EQ(done, c.done) << c.what;
        EXPECT_EQ(rig.service->manage.calls, c.calls) << c.what;
        ASSERT_FALSE(rig.service->manage.restricted.empty()) << c.what;
        EXPECT_EQ(rig.service->manage.restricted[0],
                  (std::pair<QString, TelegramMemberRights>(u8("7"), allMemberRights())))
            << c.what << ": every right given back";
        EXPECT_EQ(rig.snack(), c.snack) << c.what;
    }
}

TEST(TelegramBlacklistScreen, ATapOpensTheMenuAtTheRowAndAChoiceReloads) {
    Rig rig(managedInfo(TelegramChatKind::supergroup));
    rig.service->manage.lists[TelegramMemberFilter::banned] = {member("7", TelegramMemberRole::banned)};
    std::vector<std::vector<BannedMenuItem>> offered;
    std::optional<QPoint> at;
    std::optional<BannedChoice> answer;
    BannedMenuChoose choose = [&](QPointer<QWidget>, QPoint anchor,
                                  std::vector<BannedMenuItem> items) -> QCoro::Task<std::optional<BannedChoice>> {
        offered.push_back(items);
        at = anchor;
        std::optional<BannedChoice> out = answer;
        co_return out;
    };
    auto* screen = rig.push(new TelegramBlacklistScreen(telegramManagedListUses(rig.container(), kChat), kChat, choose), "blacklist");
    const std::size_t pages = rig.service->manage.asked.size();
    screen->list()->tap(member("7", TelegramMemberRole::banned));
    settleAll();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].size(), 2u);
    TelegramMemberRows* rows = screen->list()->list();
    const std::optional<QRectF> box = rows->rectOf(u8("tg-member-7"));
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, rows->viewport()->mapToGlobal(QPoint(int(box->right()) - 24, int(box->center().y()))));
    EXPECT_TRUE(rig.service->manage.calls.empty()) << "dismissed: nothing sent";
    EXPECT_EQ(rig.service->manage.asked.size(), pages) << "dismissed: no reload";
    answer = BannedChoice::unban;
    screen->list()->tap(member("7", TelegramMemberRole::banned));
    settleAll();
    EXPECT_EQ(rig.service->manage.calls, std::vector<QString>{u8("restrict")});
    EXPECT_GT(rig.service->manage.asked.size(), pages) << "the list is read again";
}

TEST(TelegramBlacklistScreen, RemoveUserPicksAMemberAndBansAfterTheQuestion) {
    Rig rig(managedInfo(TelegramChatKind::supergroup));
    rig.service->manage.lists[TelegramMemberFilter::all] = {member("5")};
    auto* screen = rig.push(new TelegramBlacklistScreen(telegramManagedListUses(rig.container(), kChat), kChat), "blacklist");
    screen->removeUser();
    settleAll();
    auto* pick = qobject_cast<TelegramMembersScreen*>(rig.stack->top());
    ASSERT_NE(pick, nullptr);
    pick->tap(member("5"));
    rig.answerDialog();
    EXPECT_EQ(rig.service->manage.removed, (std::vector<std::pair<QString, bool>>{{u8("5"), true}}));
    EXPECT_EQ(rig.topName(), QStringLiteral("blacklist"));
}

TEST(TelegramEditScreen, TheListRowsOpenTheirPages) {
    struct Case {
        const char* row;
        const char* page;
    };
    const Case cases[] = {
        {"tg-edit-admins", "tg-admins"}, {"tg-edit-members", "tg-members"}, {"tg-edit-blacklist", "tg-blacklist"}};
    for (const Case& c : cases) {
        Rig rig(managedInfo(TelegramChatKind::supergroup));
        openTelegramEdit(rig.stack->top(), rig.container(), kChat);
        settleAll();
        auto* edit = qobject_cast<TelegramEditScreen*>(rig.stack->top());
        ASSERT_NE(edit, nullptr);
        auto* row = edit->findChild<SettingsRow*>(QString::fromUtf8(c.row));
        ASSERT_NE(row, nullptr) << c.row;
        edit->openRow(QString::fromUtf8(c.row));
        settleAll();
        EXPECT_EQ(rig.topName(), QString::fromUtf8(c.page)) << c.row;
        rig.stack->pop();
        settleAll();
        EXPECT_EQ(rig.stack->top(), edit);
    }
}

TEST(TelegramPermissionsScreen, RemovedUsersEntryExceptInBasicGroups) {
    TelegramChatInfo own = managedInfo(TelegramChatKind::supergroup);
    own.own = true;
    const std::pair<TelegramChatInfo, bool> cases[] = {{managedInfo(TelegramChatKind::group), false},
                                                       {managedInfo(TelegramChatKind::supergroup), true},
                                                       {own, true}};
    for (const auto& [info, shown] : cases) {
        Rig rig(info);
        auto* screen = rig.push(new TelegramPermissionsScreen(telegramPermissionsUses(rig.container(), kChat), kChat),
                                 "tg-permissions");
        auto* row = screen->findChild<SettingsRow*>(u8("permissions-blacklist"));
        ASSERT_EQ(row != nullptr, shown);
        if (!row) continue;
        row->click();
        settleAll();
        EXPECT_EQ(rig.topName(), QStringLiteral("tg-blacklist"));
    }
}

} // namespace tolm::test::admin_lists_test_cases
