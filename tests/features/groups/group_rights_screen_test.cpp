// The rights page of an own group over a fake chat service: who may act on
// whom, the member switches that move only for a user who may change the
// power levels, "Done" sending the edits and a refusal shown with the edits
// kept, and member actions offered by level, sent as asked, a refusal shown
// and the list left as the server has it.

#include "features/groups/group_rights_screen.h"
#include "features/groups/new_group_screens.h"

#include "data/providers.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tolm::test::group_rights {

// Tests of the group rights page at three depths: the offer rule alone, that rule fed by real
// power level contents, and the whole page in a ProviderScope. For page tests the fixture's fakes
// hold the group's info and member list, and each write is logged before it may be refused. A test
// sets up those fakes, calls make() to build the page and let its first reads finish, then acts on
// the page and checks the logs. Changes made to the fakes later reach the page only when it reads
// again.
QString q(const char* s) { return QString::fromUtf8(s); }

// The id serves as both peer and mxid, and the name is up to three characters after the "@", so
// "@mem:hs" is named "mem". Passing {} as the level gives a member whose level is unknown, which
// is not the same as level 0.
TelegramMember member(const char* id, TelegramMemberRole role, std::optional<std::int64_t> level) {
    TelegramMember m;
    m.peer = q(id);
    m.mxid = q(id);
    m.name = q(id).mid(1, 3);
    m.role = role;
    m.level = level;
    return m;
}

// The permissions start as send and invite. Tests of the switches count from this set, so changing
// it changes the sets they expect.
TelegramChatInfo ownInfo(std::int64_t level, bool promote, bool ban) {
    TelegramChatInfo info;
    info.own = true;
    info.kind = TelegramChatKind::supergroup;
    info.ownLevel = level;
    info.can.promote = promote;
    info.can.ban = ban;
    info.permissions = TelegramMemberRights{TelegramMemberRight::send, TelegramMemberRight::invite};
    return info;
}

TEST(OwnMemberOfferTable, OnlyMembersBelowTheUsersOwnLevelAreReached) {
    struct Case {
        const char* what;
        TelegramChatInfo info;
        TelegramMember who;
        bool self;
        OwnMemberOffer offer;
    };
    // This copy differs from the first row's info only in the own flag, so an empty offer for it
    // can come from nothing else. unknownOwn does the same for a missing level.
    TelegramChatInfo telegram = ownInfo(100, true, true);
    telegram.own = false;
    TelegramChatInfo unknownOwn = ownInfo(100, true, true);
    unknownOwn.ownLevel.reset();
    // Rows give info, member, self and the expected offer, where {} offers nothing. Both rights
    // and the level must agree: 50 against 50 is already out of reach. The creator row has level 0
    // under the user's 100, so comparing numbers alone would wrongly offer both actions; the role
    // has to stop it.
    const Case cases[] = {
        {"a lower member, both rights", ownInfo(100, true, true), member("@m:hs", TelegramMemberRole::member, 0),
         false, {true, true}},
        {"a lower admin, promote only", ownInfo(90, true, false), member("@a:hs", TelegramMemberRole::admin, 50),
         false, {true, false}},
        {"a lower member, ban only", ownInfo(50, false, true), member("@m:hs", TelegramMemberRole::member, 0), false,
         {false, true}},
        {"the same level", ownInfo(50, true, true), member("@a:hs", TelegramMemberRole::admin, 50), false, {}},
        {"a higher level", ownInfo(50, true, true), member("@a:hs", TelegramMemberRole::admin, 90), false, {}},
        {"a creator of a new room, above every level", ownInfo(100, true, true),
         member("@c:hs", TelegramMemberRole::creator, 0), false, {}},
        {"oneself", ownInfo(100, true, true), member("@me:hs", TelegramMemberRole::member, 0), true, {}},
        {"a member without a level", ownInfo(100, true, true), member("@m:hs", TelegramMemberRole::member, {}),
         false, {}},
        {"the user's level unknown", unknownOwn, member("@m:hs", TelegramMemberRole::member, 0), false, {}},
        {"not an own group", telegram, member("@m:hs", TelegramMemberRole::member, 0), false, {}},
    };
    // The row's text is printed on a mismatch, since all rows share this one expectation.
    for (const Case& c : cases) EXPECT_EQ(ownMemberOffer(c.info, c.who, c.self), c.offer) << c.what;
}

// Power levels with texts, negative and huge numbers: what the page is told
// (the user's rights by the user's own level) never lets a write lift anyone
// above the writer, and a member the offer reaches is always below the user.
TEST(OwnMemberOfferTable, BadLevelsNeverLetAWriteRaiseAnyoneAboveTheWriter) {
    using nlohmann::json;
    const QString me = q("@me:hs");
    const QString other = q("@other:hs");
    // Each content breaks a different part: numbers given as text, negative levels and limits, a
    // huge kick limit, a huge own level beside a text default, and fields of the wrong type
    // altogether. The loop below must hold for each one, whatever the parser makes of it.
    const json contents[] = {
        json{{"users", {{"@me:hs", "100"}, {"@other:hs", 0}}}, {"events", {{"m.room.power_levels", "0"}}}},
        json{{"users", {{"@me:hs", -5}, {"@other:hs", -10}}}, {"kick", -100}, {"ban", -100}},
        json{{"users", {{"@me:hs", 60}, {"@other:hs", 0}}},
             {"kick", 9007199254740993LL},
             {"events", {{"m.room.power_levels", 50}}}},
        json{{"users", {{"@me:hs", 9007199254740993LL}, {"@other:hs", 0}}}, {"users_default", "x"}},
        json{{"users", "nobody"}, {"events", json::array()}, {"state_default", 1.5}},
    };
    // Counts the contents that get as far as a promotion. Without the check at the end, a parser
    // that refused everything would skip each write and the test would pass having proved nothing.
    int offered = 0;
    for (const json& content : contents) {
        const OwnLevels levels(&content);
        const std::int64_t mine = levels.levelOf(me);
        TelegramChatInfo info;
        info.own = true;
        info.ownLevel = mine;
        // The rights come from the same parsed level that goes into ownLevel, so the offer is
        // judged on one consistent reading of the content.
        info.can = levels.myRights(mine);
        TelegramMember m = member("@other:hs", TelegramMemberRole::member, levels.levelOf(other));
        const OwnMemberOffer offer = ownMemberOffer(info, m, false);
        if (offer.any()) {
            // The level can be read without a check because it was filled from levelOf just above.
            // The comparison is strict: an equal level must not be offered any action.
            EXPECT_LT(*m.level, mine) << content.dump();
        }
        // The page asks for a promotion only where it offers one.
        if (!offer.promote) continue;
        ++offered;
        // Both values of the last argument are tried, as either form of admin could be written
        // from the page's side.
        for (const bool full : {false, true}) {
            const json written = levels.withAdmin(other, true, mine, full);
            // The written content is parsed again rather than compared as text, so what counts is
            // the level a reader would see. The promoted member may end level with the writer but
            // not above, hence the weaker comparison than for the offer.
            const OwnLevels after(&written);
            EXPECT_LE(after.levelOf(other), mine) << content.dump();
            EXPECT_EQ(after.levelOf(me), mine) << "the writer's own level stays";
        }
    }
    EXPECT_GT(offered, 0) << "some of the contents still let the user promote";
}

// Stands in for the group service. The defaults give the user level 100 with both rights, over an
// admin at 50 and a member at 0, so both other rows can be acted on unless a test changes this
// before make().
struct Manage : NotBuiltTelegramGroup {
    TelegramChatInfo info = ownInfo(100, true, true);
    std::vector<TelegramMember> list{member("@me:hs", TelegramMemberRole::creator, 100),
                                     member("@adm:hs", TelegramMemberRole::admin, 50),
                                     member("@mem:hs", TelegramMemberRole::member, 0)};
    // Tests compare this count before and after an action to tell whether the page read the group
    // again.
    int infoAsked = 0;
    std::vector<TelegramMemberRights> permissions;
    // An entry without rights records a dismissal, one with rights a promotion.
    std::vector<std::pair<QString, std::optional<TelegramAdminRights>>> admins;
    std::vector<QString> removed;
    // Stays in force for each later write until it is reset, so a retry succeeds only after
    // fail.reset().
    std::optional<ChatError> fail;
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString, std::optional<QString>) override {
        ++infoAsked;
        std::optional<TelegramChatInfo> copy = info;
        co_return copy;
    }
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString, int, TelegramMemberFilter, int,
                                                                    std::optional<QString>,
                                                                    std::optional<QString>) override {
        // The whole list comes back whatever filter or offset is asked for, with its size as the
        // total.
        std::optional<TelegramMembers> copy = TelegramMembers{list, static_cast<std::int64_t>(list.size())};
        co_return copy;
    }
    QCoro::Task<void> telegramSetPermissions(QString, TelegramMemberRights rights, std::optional<std::chrono::seconds>,
                                             std::optional<QString>) override {
        // Logged before the refusal is thrown, so a refused call counts too: one refusal and one
        // success leave two entries.
        permissions.push_back(rights);
        if (fail) throw ChatException(*fail);
        // With no other coroutine keyword in the body, this is what makes it a coroutine. The
        // exception above is therefore kept in the task and reaches the page when it awaits, as a
        // failure of a real request would.
        co_return;
    }
    QCoro::Task<void> telegramSetAdmin(QString, TelegramPeerRef peer, std::optional<TelegramAdminRights> rights,
                                       std::optional<QString>, std::optional<QString>) override {
        admins.emplace_back(peer.peer.value_or(QString()), rights);
        if (fail) throw ChatException(*fail);
        co_return;
    }
    QCoro::Task<void> telegramRemoveMember(QString, TelegramPeerRef peer, bool, std::optional<QString>) override {
        removed.push_back(peer.peer.value_or(QString()));
        if (fail) throw ChatException(*fail);
        co_return;
    }
};
struct Me : NotBuiltProfile {
    // The id must match the "@me:hs" entry of the member lists, as that is how a row can be known
    // as the user's own.
    FeedPtr<UserProfile> feed = std::make_shared<Feed<UserProfile>>(UserProfile{q("@me:hs"), q("Me"), {}, {}});
    FeedPtr<UserProfile> watchOwnProfile() override { return feed; }
};
// Only plain pointers to the two fakes are handed over, so both must outlive the service.
struct Service : NotBuiltChatService {
    Service(Manage& m, Me& me) {
        Answers a;
        a.telegramGroups = &m;
        a.profile = &me;
        answerWith(a);
    }
};

class GroupRightsTest : public ::testing::Test {
protected:
    // Anything the page should see on opening has to be set in manage before this call. A second
    // call replaces the scope, so a test must go on with the newly returned screen.
    GroupRightsScreen& make() {
        scope = std::make_unique<ProviderScope>(
            std::vector<Override>{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        screen = new GroupRightsScreen(groupRightsUses(scope->container()), q("!grp:hs"));
        scope->setChild(screen);
        scope->resize(390, 900);
        scope->show();
        // Lets the page's first reads finish; tests look at info() and the member rows straight
        // after make().
        QCoreApplication::processEvents();
        return *screen;
    }
    const TelegramMember& listed(const char* id) const {
        for (const TelegramMember& m : screen->members())
            if (m.peer == q(id)) return m;
        // A missing id ends the test here with an exception instead of handing an action some
        // other member.
        throw std::runtime_error("not listed");
    }
    // Members are destroyed in reverse order, so the scope goes first, then the service, and the
    // fakes they point to last. Moving these two below service would also pass it objects not yet
    // constructed.
    Manage manage;
    Me me;
    std::shared_ptr<Service> service = std::make_shared<Service>(manage, me);
    std::unique_ptr<ProviderScope> scope;
    GroupRightsScreen* screen = nullptr;
};

TEST_F(GroupRightsTest, AUserWhoMayNotChangeLevelsSeesTheSwitchesStill) {
    // The user may ban but not promote, which shows that the ban right alone does not open the
    // switches.
    manage.info = ownInfo(50, false, true);
    auto& s = make();
    ASSERT_TRUE(s.info().has_value());
    EXPECT_FALSE(s.editable());
    SwitchRow* send = s.switchOf(TelegramMemberRight::send);
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->value());
    EXPECT_FALSE(send->switchWidget()->enabledForTaps());
    // Calls the setter directly, past the disabled switch, so the page itself has to turn the edit
    // down. The set stays at send and invite, without pin.
    s.setMemberRight(TelegramMemberRight::pin, true);
    EXPECT_EQ(s.edited(), (TelegramMemberRights{TelegramMemberRight::send, TelegramMemberRight::invite}));
    s.done();
    EXPECT_TRUE(manage.permissions.empty()) << "nothing is written that the level does not allow";
}

TEST_F(GroupRightsTest, DoneSendsTheEditsAndARefusalKeepsThemForAnotherTry) {
    auto& s = make();
    ASSERT_TRUE(s.editable());
    QSignalSpy back(&s, &GroupRightsScreen::backRequested);
    s.setMemberRight(TelegramMemberRight::pin, true);
    s.setMemberRight(TelegramMemberRight::send, false);
    EXPECT_TRUE(s.switchOf(TelegramMemberRight::pin)->value());
    // Set before done() so that the first attempt is refused; the edits themselves are already
    // made.
    manage.fail = ChatError::notAllowed;
    s.done();
    QCoreApplication::processEvents();
    // The start set of send and invite, plus pin and minus send, leaves invite and pin. The same
    // value is checked in the request and again in the edits kept after the refusal.
    const TelegramMemberRights asked{TelegramMemberRight::invite, TelegramMemberRight::pin};
    ASSERT_EQ(manage.permissions.size(), 1u);
    EXPECT_EQ(manage.permissions[0], asked);
    EXPECT_EQ(back.size(), 0) << "a refusal is not taken for success";
    EXPECT_TRUE(SnackHost::of(&s)->current().has_value());
    EXPECT_EQ(s.edited(), asked);
    manage.fail.reset();
    // No switch is touched between the attempts, so this request can only come from the edits
    // kept. The log then holds two calls, while the page has asked to go back once.
    s.done();
    QCoreApplication::processEvents();
    EXPECT_EQ(manage.permissions.size(), 2u);
    EXPECT_EQ(back.size(), 1);
}

TEST_F(GroupRightsTest, MemberRowsOfferOnlyWhatTheLevelReaches) {
    manage.info = ownInfo(50, true, true);
    // Around the user's level of 50 stand an equal admin, a lower member and a higher creator.
    // Only the member at 0 is below 50, so only that row may be enabled.
    manage.list = {member("@me:hs", TelegramMemberRole::admin, 50), member("@peer:hs", TelegramMemberRole::admin, 50),
                   member("@mem:hs", TelegramMemberRole::member, 0),
                   member("@own:hs", TelegramMemberRole::creator, 100)};
    auto& s = make();
    struct Row {
        const char* id;
        bool enabled;
    };
    for (const Row r : {Row{"@me:hs", false}, Row{"@peer:hs", false}, Row{"@mem:hs", true}, Row{"@own:hs", false}}) {
        auto* row = s.findChild<QAbstractButton*>(q("rights-member-row-") + q(r.id));
        ASSERT_NE(row, nullptr) << r.id;
        EXPECT_EQ(row->isEnabled(), r.enabled) << r.id;
    }
    // Asked outright, an action out of reach writes nothing.
    s.promote(listed("@peer:hs"));
    s.remove(listed("@own:hs"));
    s.promote(listed("@me:hs"));
    EXPECT_TRUE(manage.admins.empty());
    EXPECT_TRUE(manage.removed.empty());
}

TEST_F(GroupRightsTest, PromotingAsksForThePlainAdminAndARefusalLeavesTheListAsItWas) {
    auto& s = make();
    // Opening the page has already read the info, so the test compares with this count and not
    // with zero.
    const int asked = manage.infoAsked;
    // The same call works both ways by role: a member gets the plain admin rights, an admin loses
    // theirs.
    s.promote(listed("@mem:hs"));
    QCoreApplication::processEvents();
    ASSERT_EQ(manage.admins.size(), 1u);
    EXPECT_EQ(manage.admins[0].first, q("@mem:hs"));
    EXPECT_EQ(manage.admins[0].second, plainAdminRights());
    EXPECT_GT(manage.infoAsked, asked) << "the list is read again after a change";
    // An admin is dismissed: no rights.
    s.promote(listed("@adm:hs"));
    QCoreApplication::processEvents();
    ASSERT_EQ(manage.admins.size(), 2u);
    EXPECT_FALSE(manage.admins[1].second.has_value());

    manage.fail = ChatError::notAllowed;
    // Taken after the two successful changes, whose own reads would otherwise be counted against
    // the refusal.
    const int before = manage.infoAsked;
    s.promote(listed("@mem:hs"));
    QCoreApplication::processEvents();
    EXPECT_EQ(manage.infoAsked, before) << "a refusal changes nothing to read";
    EXPECT_TRUE(SnackHost::of(&s)->current().has_value());
    EXPECT_FALSE(s.busy());
    // The fake never edits its list, so a different role here could only come from the page
    // marking the row before the server agreed.
    EXPECT_EQ(listed("@mem:hs").role, TelegramMemberRole::member);
}

TEST_F(GroupRightsTest, AddingAndTheLinkAreOfferedOnlyWithTheirRights) {
    struct Case {
        bool invite;
        bool link;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        // Level, promote and ban stay the same in each round, so only the two rights set below can
        // make the rows appear or go. The link row is checked apart from the add row: with invite
        // alone, just the add row may show.
        manage.info = ownInfo(50, false, false);
        manage.info.can.invite = c.invite;
        manage.info.can.inviteLink = c.link;
        auto& s = make();
        EXPECT_EQ(s.findChild<AddMemberRow*>() != nullptr, c.invite) << c.invite << c.link;
        EXPECT_EQ(s.findChild<QWidget*>(q("rights-invite-link")) != nullptr, c.link) << c.invite << c.link;
    }
}

} // namespace tolm::test::group_rights
