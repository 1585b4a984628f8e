/*
 * Checks member management and the Telegram person page at three depths: the functions that decide
 * and word the actions, the function that merges several sources into the page's view, and the
 * page with its opening routines on a Rig. The first two need no widgets and take their input
 * straight from small builders and tables. The Rig tests share one order: script the service,
 * open, settle, then read the top page and the recorded calls. State lives in each test's own Rig,
 * so what one test scripts does not reach the next.
 */
#include "features/telegram_manage/member_actions.h"
#include "features/telegram_manage/telegram_person_screen.h"

#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/chat_info/chat_info_screen.h"
#include "l10n/app_localizations.h"
#include "features/telegram_manage/people_fake.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/run_task.h"
#include "widgets/avatar.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/theme/chat_info_metrics.h"
#include "widgets/theme/contacts_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScrollArea>
#include <QApplication>
#include <QVBoxLayout>

#include <cmath>
#include <deque>
#include <variant>

namespace tolm::person_and_member_cases {
namespace {

using namespace people_fake;

const QString kAnn = QStringLiteral("@ann:vantor.chat");
// The Telegram peer is part of the id: the forwarded-profile test expects "4242" to be read back
// out of it.
const QString kGhost = QStringLiteral("@telegram=_4242:vantor.chat");
// The number after the underscore is negative, which sets a channel apart from a person; as a
// sender it leads to the chat's info and no member is asked for.
const QString kChannelGhost = QStringLiteral("@telegram=_-100777:vantor.chat");
// Given without a time zone, so it is local time, while the Rig's clock runs in UTC. The view
// tests pass it in directly.
const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0));

AppLocalizations english() { return AppLocalizations(AppLocalizationsEn()); }
AppLocalizations russian() { return AppLocalizations(AppLocalizationsRu()); }

// A level left out means unknown, which is not the same as 0: in an own group, a member at 0 can
// be removed, while one without a level gets no actions at all.
TelegramMember memberOf(QString peer, TelegramMemberRole role, std::optional<std::int64_t> level = std::nullopt) {
    TelegramMember m;
    m.peer = std::move(peer);
    m.name = QStringLiteral("Ann");
    m.role = role;
    m.level = level;
    return m;
}

// Leaves own and ownLevel at their defaults; ownGroup() below fills them in for a chat on the own
// network.
TelegramChatInfo telegramChat(TelegramChatKind kind, bool promote, bool ban) {
    TelegramChatInfo info;
    info.kind = kind;
    info.can.promote = promote;
    info.can.ban = ban;
    return info;
}

// Keeps the supergroup kind, so the own flag and the levels make the difference. With both rights,
// a plain member of a Telegram supergroup can be promoted, restricted and removed; a lower member
// here can be promoted and removed, not restricted.
TelegramChatInfo ownGroup(std::int64_t ownLevel, bool promote, bool ban) {
    TelegramChatInfo info = telegramChat(TelegramChatKind::supergroup, promote, ban);
    info.own = true;
    info.ownLevel = ownLevel;
    return info;
}

// ---- what is offered

struct OfferCase {
    const char* name;
    TelegramChatInfo info;
    TelegramMember member;
    bool self;
    // The flags stand in the order promote, restrict, remove. An empty {} expects that nothing is
    // offered.
    MemberActionOffer offer;
};

// Two sets of rules meet in this table. In an own group both levels must be known and the user's
// must be strictly higher: 100 against 50 gets an offer, 50 against 50 gets none. In a Telegram
// chat the role and the kind decide, and restricting needs a supergroup or a forum.
TEST(MemberActions, AreOfferedOnlyWhereTheUsersRightsReach) {
    using R = TelegramMemberRole;
    using K = TelegramChatKind;
    // An admin is harder to touch than a member. With the ban right alone a supergroup member
    // could be removed, but an admin gets no offer; removing or restricting an admin takes both
    // rights, while the promote right alone is enough to edit the admin.
    const std::vector<OfferCase> cases = {
        {"oneself", telegramChat(K::supergroup, true, true), memberOf("1", R::member), true, {}},
        {"the creator", telegramChat(K::supergroup, true, true), memberOf("1", R::creator), false, {}},
        {"own group, below", ownGroup(100, true, true), memberOf("@a:x", R::member, 50), false, {true, false, true}},
        {"own group, below, ban only", ownGroup(100, false, true), memberOf("@a:x", R::member, 0), false,
         {false, false, true}},
        {"own group, the same level", ownGroup(50, true, true), memberOf("@a:x", R::admin, 50), false, {}},
        {"own group, level unknown", ownGroup(50, true, true), memberOf("@a:x", R::member), false, {}},
        {"own group, own level unknown",
         [] {
             // The builder insists on an own level, so it is cleared afterwards to reach the
             // unknown case.
             TelegramChatInfo i = ownGroup(50, true, true);
             i.ownLevel.reset();
             return i;
         }(),
         memberOf("@a:x", R::member, 0), false, {}},
        {"supergroup member, all rights", telegramChat(K::supergroup, true, true), memberOf("1", R::member), false,
         {true, true, true}},
        {"forum member, ban only", telegramChat(K::forum, false, true), memberOf("1", R::member), false,
         {false, true, true}},
        {"supergroup admin, promote only", telegramChat(K::supergroup, true, false), memberOf("1", R::admin), false,
         {true, false, false}},
        {"supergroup admin, ban only", telegramChat(K::supergroup, false, true), memberOf("1", R::admin), false, {}},
        {"supergroup admin, both", telegramChat(K::supergroup, true, true), memberOf("1", R::admin), false,
         {true, true, true}},
        {"basic group: no restrict", telegramChat(K::group, true, true), memberOf("1", R::member), false,
         {true, false, true}},
        {"channel: no restrict", telegramChat(K::channel, true, true), memberOf("1", R::restricted), false,
         {true, false, true}},
        {"no rights", telegramChat(K::supergroup, false, false), memberOf("1", R::member), false, {}},
    };
    for (const OfferCase& c : cases) {
        // Names the row in a failure message; without it, a failing loop would not show which case
        // broke.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memberActionsOf(c.info, c.member, c.self), c.offer);
    }
}

// The three lists run in parallel: index i in keys, english and russian describes one and the same
// item.
struct MenuCase {
    const char* name;
    TelegramChatInfo info;
    TelegramMember member;
    std::vector<QString> keys;
    std::vector<QString> english;
    std::vector<QString> russian;
};

// The offer comes from memberActionsOf() instead of being written by hand, so a change to the
// offer rules shows up here too. The promote item keeps one key but changes its label: a member
// reads "Promote to admin", a supergroup admin "Edit admin rights", and a basic group admin
// "Dismiss Admin".
TEST(MemberActions, MenuItemsKeepTheirOrderAndLabels) {
    using R = TelegramMemberRole;
    using K = TelegramChatKind;
    const std::vector<MenuCase> cases = {
        {"supergroup member", telegramChat(K::supergroup, true, true), memberOf("1", R::member),
         {"member-promote", "member-restrict", "member-remove"},
         {"Promote to admin", "Change permissions", "Remove from group"},
         {"Сделать администратором", "Изменить разрешения", "Удалить из группы"}},
        {"supergroup admin", telegramChat(K::supergroup, true, false), memberOf("1", R::admin),
         {"member-promote"}, {"Edit admin rights"}, {"Изменить права админа"}},
        {"basic group admin", telegramChat(K::group, true, true), memberOf("1", R::admin),
         {"member-promote", "member-remove"}, {"Dismiss Admin", "Remove from group"}, {"Разжаловать", "Удалить из группы"}},
        {"channel subscriber", telegramChat(K::channel, false, true), memberOf("1", R::member),
         {"member-remove"}, {"Remove from channel"}, {"Удалить из канала"}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MemberActionOffer offer = memberActionsOf(c.info, c.member, false);
        const auto en = memberMenuItems(english(), c.info, c.member, offer);
        const auto ru = memberMenuItems(russian(), c.info, c.member, offer);
        // Stops the test on a mismatch, because the loop below uses the menu's size to index the
        // expected lists.
        ASSERT_EQ(en.size(), c.keys.size());
        for (std::size_t i = 0; i < en.size(); ++i) {
            EXPECT_EQ(en[i].key, c.keys[i]);
            EXPECT_EQ(en[i].label, c.english[i]);
            EXPECT_EQ(ru[i].label, c.russian[i]);
            // Marks the removal as dangerous and checks that no other item is, dismissing an admin
            // included.
            EXPECT_EQ(en[i].danger, en[i].action == MemberAction::remove);
        }
    }
}

// The last argument turns a removal into a ban. A plain removal names the group or the channel,
// while the ban wording names neither, since it speaks about coming back through invite links.
TEST(MemberActions, QuestionsAndBulletinsNameThePerson) {
    const TelegramChatInfo group = telegramChat(TelegramChatKind::supergroup, true, true);
    const TelegramChatInfo channel = telegramChat(TelegramChatKind::channel, true, true);
    const QString ann = QStringLiteral("Ann");
    EXPECT_EQ(memberRemoveQuestion(english(), group, ann, false), "Remove Ann from the group?");
    EXPECT_EQ(memberRemoveQuestion(english(), channel, ann, false), "Remove Ann from the channel?");
    EXPECT_EQ(memberRemoveQuestion(english(), channel, ann, true),
              "Ban Ann? They will not be able to rejoin via invite links.");
    EXPECT_EQ(memberRemoveQuestion(russian(), group, ann, false), "Удалить Ann из группы?");
    EXPECT_EQ(memberRemoveQuestion(russian(), group, ann, true),
              "Заблокировать Ann? Пользователь не сможет вернуться по ссылке.");
    // English without a final stop, Russian with one; an unlisted chat leaves the title empty.
    EXPECT_EQ(memberRemovedBulletin(english(), ann, "Trip"), "Ann removed from Trip");
    EXPECT_EQ(memberRemovedBulletin(english(), ann, QString()), "Ann removed from ");
    EXPECT_EQ(memberRemovedBulletin(russian(), ann, "Trip"), "Ann исключен(а) из Trip.");
    EXPECT_EQ(memberPromotedBulletin(english(), ann), "Ann promoted to admin");
    EXPECT_EQ(memberPromotedBulletin(russian(), ann), "Ann назначен(а) администратором.");
    EXPECT_EQ(adminDismissQuestion(english(), ann), "Dismiss Ann as admin?");
    EXPECT_EQ(adminDismissQuestion(russian(), ann), "Разжаловать администратора Ann?");
}

// ---- what the person page shows

TelegramPersonOpen personOf(QString mxid, TelegramMember member, bool listed) {
    // Sets just the id in the profile; its name and avatar stay empty, so the view has to fall
    // back on other sources unless a test fills them in. listed says whether the person was opened
    // from the member list.
    TelegramPersonOpen open;
    open.member = std::move(member);
    open.profile.mxid = std::move(mxid);
    open.listed = listed;
    return open;
}

// The id decides which sources count. A ghost is described by its Telegram member data, a person
// on the own network by presence, the directory and the loaded profile.
TEST(TelegramPersonView, TakesEachLineFromTheSourceThatKnowsIt) {
    TelegramMember online = memberOf("4242", TelegramMemberRole::member);
    online.status = TelegramMemberStatus::online;
    online.username = QStringLiteral("ann_tg");
    // This identity belongs to Ann, yet it is also handed in with the ghost. The ghost's missing
    // id and its "@ann_tg" handle therefore show that the directory is passed over, not that it
    // had nothing to say.
    UserIdentity identity{kAnn, 77, QStringLiteral("ann"), false, false};
    // The about text is padded on both sides so that the trimming shows: "  hi  " has to arrive as
    // "hi". The loaded name differs from the member's for a similar reason.
    UserProfile loaded{kAnn, QStringLiteral("Ann L"), QStringLiteral("mxc://x/loaded"), QStringLiteral("  hi  ")};

    // From the member list: the member's own Telegram status.
    TelegramPersonView listed = telegramPersonView(english(), personOf(kGhost, online, true), std::nullopt,
                                                   std::nullopt, identity, kNow);
    EXPECT_TRUE(listed.online);
    EXPECT_EQ(listed.network, ChatNetwork::telegram);
    EXPECT_EQ(listed.handle, "@ann_tg") << "a ghost's handle is the member's username";
    EXPECT_FALSE(listed.id) << "the directory knows no ghost";

    // The same person from a message: "last seen recently".
    TelegramPersonView sender = telegramPersonView(english(), personOf(kGhost, online, false), std::nullopt,
                                                   std::nullopt, identity, kNow);
    // The member data is the same as above and still says online; with listed false that status is
    // no longer taken as current.
    EXPECT_EQ(sender.status, "last seen recently");
    EXPECT_FALSE(sender.online);
    EXPECT_EQ(telegramPersonView(russian(), personOf(kGhost, online, false), std::nullopt, std::nullopt,
                                 std::nullopt, kNow).status,
              "был(а) недавно");

    // Own network: presence, the directory's handle and id, the loaded about and avatar.
    TelegramPersonView own = telegramPersonView(english(), personOf(kAnn, memberOf(kAnn, TelegramMemberRole::member, 0), false),
                                                loaded, UserPresence{}, identity, kNow);
    // An unset network stands for the own one.
    EXPECT_FALSE(own.network);
    EXPECT_EQ(own.handle, "@ann");
    EXPECT_EQ(own.id, 77);
    EXPECT_EQ(own.about, "hi");
    EXPECT_EQ(own.avatar, "mxc://x/loaded");
    // The loaded profile carries "Ann L", so this also shows that a loaded name does not replace
    // the member's.
    EXPECT_EQ(own.name, "Ann") << "the member's name while the profile has none";

    // The profile's name and avatar come first.
    TelegramPersonOpen named = personOf(kAnn, memberOf(kAnn, TelegramMemberRole::member, 0), false);
    named.profile.name = QStringLiteral("Ann Lee");
    named.profile.avatar = QStringLiteral("mxc://x/profile");
    named.member.avatar = QStringLiteral("mxc://x/member");
    // All three sources have a different avatar here, so the result shows which one wins. The
    // identity is left out on purpose for the handle check below.
    const TelegramPersonView first = telegramPersonView(english(), named, loaded, std::nullopt, std::nullopt, kNow);
    EXPECT_EQ(first.name, "Ann Lee");
    EXPECT_EQ(first.avatar, "mxc://x/profile");
    // No handle is made up from the id: "@ann:vantor.chat" contains one, but without a directory
    // entry the view leaves it unset.
    EXPECT_FALSE(first.handle);
}

// ---- the page and the routines, over a scripted chat service

TEST(TelegramPersonScreen, SendMessageStartsOneDirectChatAndOpensIt) {
    // Two writes in a row must lead to one direct chat. Both are made before the event loop runs
    // again, as a double click might be, so the second has to be turned away while the first is
    // under way.
    Rig rig;
    TelegramPersonOpen open = personOf(kAnn, memberOf(kAnn, TelegramMemberRole::member, 0), false);
    open.canWrite = true;
    openTelegramPerson(rig.chat, rig.container(), open);
    settle();
    ASSERT_EQ(rig.topName(), "tg-person");
    auto* write = rig.top<TelegramPersonScreen>()->findChild<QAbstractButton*>(QStringLiteral("tg-member-write"));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->text(), "Send Message");
    TelegramPersonScreen* page = rig.top<TelegramPersonScreen>();
    page->write();
    page->write();
    // Closes and deletes the page, so the pointers to it and to its button must not be used from
    // here on; the checks read the service and the stack instead.
    settle();
    EXPECT_EQ(rig.service->started, std::vector<QString>{kAnn});
    EXPECT_NE(rig.topName(), "tg-person") << "the page gives way to the chat";
}

// The person page's "Send Message" button and a managed member's tile (the
// head of the rights pages) grow with the interface scale and follow a
// change of it.
TEST(TelegramPersonScreen, TheWriteButtonAndMemberTileFollowTheInterfaceScale) {
    // Both widgets are made once, before the loop, so a new height can only come from a living
    // widget that reacts to the theme change.
    Rig rig;
    TelegramPersonOpen open = personOf(kAnn, memberOf(kAnn, TelegramMemberRole::member, 0), false);
    open.canWrite = true;
    openTelegramPerson(rig.chat, rig.container(), open);
    settle();
    auto* write = rig.top<TelegramPersonScreen>()->findChild<QAbstractButton*>(QStringLiteral("tg-member-write"));
    ASSERT_TRUE(write);
    // Parented to the page, so it takes its theme from there and is deleted along with it.
    QWidget* tile = managedMemberRow(memberOf(kAnn, TelegramMemberRole::member, 0), AppLocalizations::of(rig.chat),
                                     rig.top<TelegramPersonScreen>());
    // Returns to 1.0 at the end, so that shrinking back is checked as well as growing.
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        rig.theme->setTheme(scaledTheme(Theme::light(false), k));
        settle();
        // Rounds before the conversion to int: a metric of 50 at 1.25 gives 62.5 and so 63, where
        // a bare cast would cut it to 62.
        EXPECT_EQ(write->height(), int(std::lround(kChatInfoMetrics.header.actionHeight * k)));
        EXPECT_EQ(tile->height(), int(std::lround(kContactsMetrics.personRowHeight * k)));
    }
}

// The scripted error comes out of startDirectChat(). The page has to catch it, stay open and drop
// its busy state, or the person could not be written to again without reopening the page.
TEST(TelegramPersonScreen, AFailedStartIsToldAndTheButtonComesBack) {
    Rig rig;
    rig.service->startFails = ChatError::userNotFound;
    TelegramPersonOpen open = personOf(kAnn, memberOf(kAnn, TelegramMemberRole::member, 0), false);
    open.canWrite = true;
    openTelegramPerson(rig.chat, rig.container(), open);
    settle();
    rig.top<TelegramPersonScreen>()->write();
    settle();
    ASSERT_EQ(rig.topName(), "tg-person");
    EXPECT_FALSE(rig.top<TelegramPersonScreen>()->busy());
    // Looked up after the failure, so the check holds whether the page kept its button or built a
    // new one.
    auto* write = rig.top<TelegramPersonScreen>()->findChild<QAbstractButton*>(QStringLiteral("tg-member-write"));
    ASSERT_TRUE(write);
    EXPECT_TRUE(write->isEnabled());
}

// Builds the page by hand, with a clock and openChat as its only uses, instead of going through
// openTelegramPerson(), which gets the container and the service in it. Sending must then end in a
// message, neither a crash nor a page left busy.
TEST(TelegramPersonScreen, WithoutAServiceThePageShowsWhatItWasGivenAndSendingIsTold) {
    Rig rig;
    TelegramPersonOpen open = personOf(kAnn, memberOf(kAnn, TelegramMemberRole::member, 0), false);
    open.canWrite = true;
    TelegramPersonScreen::Uses uses;
    uses.clock = rig.clock;
    int opened = 0;
    // Counts instead of opening, so that the zero at the end proves no chat was reached.
    uses.openChat = [&opened](QWidget*, const QString&, const std::optional<QString>&) { ++opened; };
    auto* page = new TelegramPersonScreen(std::move(uses), open);
    rig.stack->push(page, QStringLiteral("tg-person"), kAnn);
    settle();
    EXPECT_EQ(page->view().name, QStringLiteral("Ann"));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("info-about")));
    page->write();
    settle();
    ASSERT_EQ(rig.topName(), "tg-person");
    EXPECT_FALSE(page->busy());
    // Checks that something is told without tying the test to the wording.
    EXPECT_FALSE(rig.snack().isEmpty());
    EXPECT_EQ(opened, 0);
}

// Each absent row has its own cause: canWrite is false, memberOf() sets no username, and the
// directory has no id for a ghost. The Telegram row stays because the id is a ghost's.
TEST(TelegramPersonScreen, ShowsOnlyTheRowsItHas) {
    Rig rig;
    TelegramPersonOpen open = personOf(kGhost, memberOf("4242", TelegramMemberRole::member), false);
    open.canWrite = false;
    openTelegramPerson(rig.chat, rig.container(), open);
    settle();
    TelegramPersonScreen* page = rig.top<TelegramPersonScreen>();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("tg-member-write")));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("info-telegram")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("info-username")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("info-id")));
    auto* header = page->findChild<ProfileHeader*>();
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->options().onAvatarTap) << "no picture: no photo pager";
}

// The network row leads with the network's mark at the icon size, and the
// rows under it start their texts where its text starts.
TEST(TelegramPersonScreen, TheNetworkRowsMarkIsFullSizeAndTheRowsLineUp) {
    // The username is set so that a second row exists to compare with; without one the page would
    // leave that row out.
    Rig rig;
    TelegramMember member = memberOf("4242", TelegramMemberRole::member);
    member.username = QStringLiteral("ann_tg");
    openTelegramPerson(rig.chat, rig.container(), personOf(kGhost, member, true));
    settle();
    TelegramPersonScreen* page = rig.top<TelegramPersonScreen>();
    ASSERT_TRUE(page);
    auto* network = page->findChild<InfoRow*>(QStringLiteral("info-telegram"));
    auto* username = page->findChild<InfoRow*>(QStringLiteral("info-username"));
    ASSERT_TRUE(network && username);
    auto* mark = network->findChild<QWidget*>(QStringLiteral("telegram-badge"));
    ASSERT_TRUE(mark);
    const int side = static_cast<int>(Theme::of(page).metrics.iconSize);
    EXPECT_EQ(mark->size(), QSize(side, side));
    // Asks whether the mark would show once its row does, so the result does not depend on the
    // widgets further up.
    EXPECT_TRUE(mark->isVisibleTo(network));
    // The first row leads with a mark and the second need not, so equal starts mean that the space
    // for it is kept.
    EXPECT_EQ(username->textStart(), network->textStart());
}

// Stories are not there yet: the avatar stands alone, with no ring and no
// stories section.
TEST(TelegramPersonScreen, WithoutStoriesTheAvatarStandsAlone) {
    Rig rig;
    openTelegramPerson(rig.chat, rig.container(), personOf(kGhost, memberOf("4242", TelegramMemberRole::member), true));
    settle();
    TelegramPersonScreen* page = rig.top<TelegramPersonScreen>();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("profile-stories-ring")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("shared-media-section")));
    auto* header = page->findChild<ProfileHeader*>();
    ASSERT_TRUE(header);
    auto* avatar = header->findChild<Avatar*>();
    ASSERT_TRUE(avatar);
    // The size is checked along with the missing ring, so an avatar made smaller to leave room for
    // one would fail too.
    const int side = int(kChatInfoMetrics.header.avatar);
    EXPECT_EQ(avatar->size(), QSize(side, side));
}

// A Telegram person's page ends with the shared-media section of the
// person's stories; a person without a Telegram peer gets none.
TEST(TelegramPersonScreen, ATelegramPersonsPageEndsWithItsSharedStories) {
    // Both rounds use the member peer "4242" and differ in the id alone. The story author must
    // therefore come from the ghost id: Ann's page gets no author in spite of that peer.
    for (const bool ghost : {true, false}) {
        Rig rig;
        TelegramPersonOpen open = personOf(ghost ? kGhost : kAnn, memberOf("4242", TelegramMemberRole::member), true);
        open.account = QStringLiteral("L");
        // Records what the page asks for, including an empty author. The page may ask more than
        // once, so the checks look at the last request.
        std::vector<std::optional<StoryAuthorKey>> asked;
        TelegramPersonScreen::Uses uses;
        uses.clock = rig.clock;
        uses.sharedMedia = [&asked](const std::optional<StoryAuthorKey>& author, QScrollArea* list,
                                    QWidget* parent) -> QWidget* {
            asked.push_back(author);
            // Null tells the page that there is no section to add.
            if (!author || !list) return nullptr;
            auto* section = new QWidget(parent);
            section->setObjectName(QStringLiteral("shared-media-section"));
            return section;
        };
        auto* page = new TelegramPersonScreen(std::move(uses), open);
        rig.stack->push(page, QStringLiteral("tg-person"), kGhost);
        settle();
        // Must stop the test when it fails, since back() on an empty vector is undefined.
        ASSERT_FALSE(asked.empty());
        if (ghost) {
            // The number is taken from the ghost id and the account from open.account.
            EXPECT_EQ(asked.back(), (StoryAuthorKey{4242, QStringLiteral("L")}));
        } else {
            EXPECT_FALSE(asked.back());
        }
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("shared-media-section")) != nullptr, ghost);
    }
}

// Runs one sender through the routine for each kind of person and checks two things: the page on
// top at the end, and how many times the service was asked for a member, which tells a quick
// decision from a lookup.
TEST(OpenSenderProfile, OpensWhatTheSenderIs) {
    struct Case {
        const char* name;
        ChatNetwork network;
        QString sender;
        std::vector<ChatSummaryPtr> extra;
        QString page;  // "" : nothing opened
        std::size_t asks;
    };
    // Oneself and the channel post are settled without an ask. Ann is asked about once; with no
    // answer scripted the result is nullopt, and her listed direct chat then leads to its info.
    // The WhatsApp person gets the person page with no ask, as that lookup is for Telegram
    // members.
    const std::vector<Case> cases = {
        {"oneself", ChatNetwork::vantor, kMe, {}, "chat", 0},
        {"a channel post in a Telegram chat", ChatNetwork::telegram, kChannelGhost, {}, "chat-info", 0},
        {"a Telegram person", ChatNetwork::telegram, kGhost, {}, "tg-person", 1},
        {"an own-network person with a direct chat", ChatNetwork::vantor, kAnn,
         {chatRow(QStringLiteral("!dm:vantor.chat"), ChatNetwork::vantor, kAnn)}, "chat-info", 1},
        {"a WhatsApp person", ChatNetwork::whatsapp, QStringLiteral("@whatsapp_1:vantor.chat"), {}, "tg-person", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Rig for each case, so that the page stack starts at the chat and the ask count at
        // zero.
        Rig rig;
        // The chat itself is listed with the case's network, which is where the routine can learn
        // what kind of chat the sender was seen in.
        std::vector<ChatSummaryPtr> rows{chatRow(kChat, c.network)};
        rows.insert(rows.end(), c.extra.begin(), c.extra.end());
        rig.service->list(rows);
        test::run(openSenderProfile(rig.chat, rig.container(), kChat, QStringLiteral("Ann"), c.sender,
                                    std::nullopt));
        settle();
        EXPECT_EQ(rig.topName(), c.page);
        EXPECT_EQ(rig.service->memberAsks.size(), c.asks);
        if (c.page == "tg-person") {
            EXPECT_EQ(rig.top<TelegramPersonScreen>()->opened().listed, false);
            // Writing is open to own-network people. The two cases that end on this page are
            // bridged, so both expect false.
            EXPECT_EQ(rig.top<TelegramPersonScreen>()->opened().canWrite, c.network == ChatNetwork::vantor);
        }
    }
}

// The first refusal may just mean that the list is out of date, so it is reloaded and the member
// asked for again. The second refusal ends the attempt: two asks, one reload, and the chat still
// on top. The result is true because the error was dealt with here, and the caller need not try
// anything else.
TEST(OpenTelegramMember, ALeftMemberReloadsTheListOnceThenTellsTheError) {
    Rig rig;
    rig.service->list({chatRow(kChat, ChatNetwork::telegram)});
    rig.service->memberAnswers = {ChatError::telegramNotAMember, ChatError::telegramNotAMember};
    int reloads = 0;
    // The capture of a coroutine lambda lives in the lambda object and not in the coroutine's
    // frame, so the object is kept in a local that outlasts the run.
    auto relist = [&reloads]() -> QCoro::Task<void> {
        ++reloads;
        co_return;
    };
    const bool handled = test::run(openTelegramMember(rig.chat, rig.container(), kChat,
                                                      memberOf("4242", TelegramMemberRole::member), true, relist));
    EXPECT_TRUE(handled);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(rig.service->memberAsks.size(), 2u);
    EXPECT_EQ(rig.topName(), "chat");

    // No route: nothing shown, and the caller may try something else.
    rig.service->memberAnswers = {ChatError::telegramNoRoute};
    EXPECT_FALSE(test::run(openTelegramMember(rig.chat, rig.container(), kChat,
                                              memberOf("4242", TelegramMemberRole::member))));

    // A profile naming a listed direct room opens that chat's info.
    TelegramMemberProfile profile{kGhost, QStringLiteral("Ann"), std::nullopt, QStringLiteral("!dm:vantor.chat")};
    // The direct room has to be in the list for the profile's room id to lead anywhere. kChat is
    // passed again because list() sends the whole set.
    rig.service->list({chatRow(kChat, ChatNetwork::telegram), chatRow(QStringLiteral("!dm:vantor.chat"), ChatNetwork::telegram, kGhost)});
    // Wrapped in an optional to match the queue's first alternative, the one that stands for an
    // answer and not an error.
    rig.service->memberAnswers = {std::optional<TelegramMemberProfile>(profile)};
    EXPECT_TRUE(test::run(openTelegramMember(rig.chat, rig.container(), kChat,
                                             memberOf("4242", TelegramMemberRole::member))));
    settle();
    EXPECT_EQ(rig.topName(), "chat-info");
}

// The origin of a forwarded message may be known by no more than a name and an id. The test covers
// a ghost whose lookup fails, a person on the own network, and the user.
TEST(OpenForwardedProfile, OpensTheOriginFromWhatIsKnown) {
    Rig rig;
    rig.service->list({chatRow(kChat, ChatNetwork::telegram)});
    // The bridge's refusal is not shown: the page opens from the name.
    rig.service->memberAnswers = {ChatError::network};
    test::run(openForwardedProfile(rig.chat, rig.container(), kChat, QStringLiteral("Bo"), kGhost));
    settle();
    ASSERT_EQ(rig.topName(), "tg-person");
    // The failed ask delivered nothing, so the peer can only have been read from the ghost id.
    EXPECT_EQ(rig.top<TelegramPersonScreen>()->opened().member.peer, "4242");
    // Unset for a Telegram person, since levels belong to the own network, where the second half
    // of this test expects 0.
    EXPECT_FALSE(rig.top<TelegramPersonScreen>()->opened().member.level);
    EXPECT_FALSE(rig.top<TelegramPersonScreen>()->opened().canWrite);
    EXPECT_EQ(rig.top<TelegramPersonScreen>()->view().name, "Bo");

    // An own-network person may be written to.
    Rig own;
    // A second Rig gives this part an empty ask record and a stack with the chat on top again.
    own.service->list({chatRow(kChat, ChatNetwork::vantor)});
    test::run(openForwardedProfile(own.chat, own.container(), kChat, QStringLiteral("Ann"), kAnn));
    settle();
    ASSERT_EQ(own.topName(), "tg-person");
    EXPECT_TRUE(own.top<TelegramPersonScreen>()->opened().canWrite);
    EXPECT_EQ(own.top<TelegramPersonScreen>()->opened().member.level, 0);
    // No member lookup on this path, although openSenderProfile() does ask once for the same
    // person.
    EXPECT_TRUE(own.service->memberAsks.empty());

    // Oneself: nothing.
    test::run(openForwardedProfile(own.chat, own.container(), kChat, QStringLiteral("Me"), kMe));
    // This is Ann's page from the step before: the top not having changed is what shows that
    // nothing opened.
    EXPECT_EQ(own.topName(), "tg-person");
}

} // namespace
} // namespace tolm::person_and_member_cases
