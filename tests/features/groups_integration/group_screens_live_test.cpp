// The group screens on a real home server: a group made on the new-group
// screen with two people reaches both, and its new name and picture reach
// them; the rights page reads the power levels of a version 12 room (its
// creator stands above every level), offers each viewer only what the
// viewer's level reaches, and a promotion made there never lifts anyone
// above the writer.

#include "support/service_rig.h"

#include "data/own_levels.h"
#include "data/providers.h"
#include "data/matrix/own_groups.h"
#include "features/groups/group_rights_screen.h"
#include "features/groups/new_group_screens.h"
#include "matrix_client/room.h"
#include "widgets/provider_scope.h"

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace group_screens_live {

// Each rig is a separate signed-in client on the same server, so what one person does can be
// checked from another person's side. Nothing arrives by itself: until() has to be given the rigs
// whose syncing the awaited condition depends on.
class GroupScreensLive : public HomeserverTest {
protected:
    // The session is initialised before the sign-in. The unique local part gives every call its
    // own account, so the tests do not meet each other's rooms.
    std::unique_ptr<ServiceRig> start(const QString& prefix) {
        auto rig = std::make_unique<ServiceRig>(hs());
        auto& service = rig->make();
        run(service.session().init());
        rig->signIn(Homeserver::uniqueLocalpart(prefix));
        rig->client().setSyncSpacing(100ms);
        return rig;
    }
    std::unique_ptr<ProviderScope> scopeOf(ServiceRig& rig) {
        std::vector<Override> overrides;
        // The deleter does nothing because the rig keeps ownership of the service. The rig must
        // therefore outlive the scope, which the tests ensure by declaring their rigs first.
        overrides.push_back(chatServiceProvider.overrideWithValue(
            std::shared_ptr<ChatService>(rig.service.get(), [](ChatService*) {})));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(rig.clock)));
        return std::make_unique<ProviderScope>(std::move(overrides));
    }
    template <class Pred>
    bool until(Pred pred, std::initializer_list<ServiceRig*> rigs, int limitMs = 60000) {
        // The result says whether pred came true within the limit, 60 seconds by default. Callers
        // have to check it, or a timeout would go unnoticed.
        return untilAlongside(pred, rigs, limitMs);
    }
    static bool joined(ServiceRig& rig, const QString& room) {
        // The client may not know the room before a sync has brought it, so an empty result counts
        // as not joined.
        auto r = rig.client().room(room);
        return r && r->membership() == mx::Membership::join;
    }
};

TEST_F(GroupScreensLive, AGroupMadeOnTheScreenReachesBothPeopleRenamedAndWithAPicture) {
    auto owner = start(QStringLiteral("maker"));
    auto ann = start(QStringLiteral("ann"));
    auto bob = start(QStringLiteral("bob"));
    auto scope = scopeOf(*owner);
    const std::vector<Person> picked{Person{ann->client().userId(), QStringLiteral("Ann"), {}, {}},
                                     Person{bob->client().userId(), QStringLiteral("Bob"), {}, {}}};
    auto* screen = new NewGroupScreen(newGroupUses(scope->container()), picked);
    scope->setChild(screen);
    // Lets Qt show and lay out the screen without a window appearing.
    scope->setAttribute(Qt::WA_DontShowOnScreen);
    scope->show();
    QImage image(8, 8, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before saving. The later fill with
    // another colour makes the second picture a different file.
    image.fill(Qt::darkGreen);
    const QString png = owner->dir.file(QStringLiteral("first.png"));
    ASSERT_TRUE(image.save(png));
    screen->setPhoto(OutgoingFile{png, QStringLiteral("first.png")});
    // The surrounding blanks are deliberate: the signal further down must carry "Hikers" without
    // them.
    screen->nameField()->setText(QStringLiteral("  Hikers "));
    // setText() emits textChanged but not textEdited, which Qt reserves for typing, so the signal
    // is sent by hand to look like a user's edit.
    Q_EMIT screen->nameField()->textEdited(screen->nameField()->text());
    // The spy is attached before create(), so the signal cannot be missed. Its first argument is
    // the room id, its second the final name.
    QSignalSpy created(screen, &NewGroupScreen::createdRequested);
    screen->create();
    ASSERT_TRUE(until([&] { return created.size() == 1; }, {owner.get(), ann.get(), bob.get()}))
        << "the screen never made the group";
    const QString group = created.at(0).at(0).toString();
    EXPECT_EQ(created.at(0).at(1).toString(), QStringLiteral("Hikers"));

    // The test does not accept the invitations itself; the joins have to come from the two
    // services while until() keeps them running.
    ASSERT_TRUE(until([&] { return joined(*ann, group) && joined(*bob, group); }, {owner.get(), ann.get(), bob.get()}))
        << "both people were invited and joined";
    std::vector<std::optional<ChatDetails>> seen;
    auto feed = ann->service->groups().watchChatDetails(group);
    auto sub = feed->listen([&](const std::optional<ChatDetails>& d) { seen.push_back(d); });
    // Merges two cases into one empty value: the feed has sent nothing yet, or it last sent no
    // details.
    const auto latest = [&]() -> std::optional<ChatDetails> { return seen.empty() ? std::nullopt : seen.back(); };
    ASSERT_TRUE(until([&] { return latest() && latest()->title == QStringLiteral("Hikers") && latest()->avatar; },
                      {owner.get(), ann.get(), bob.get()}))
        << "Ann sees the name and the first picture";
    // Copied out, because latest() returns a temporary. It is the value the second picture is
    // compared with.
    const QString first = *latest()->avatar;

    owner->finish(owner->service->groups().renameChat(group, QStringLiteral("Trail crew")));
    image.fill(Qt::darkBlue);
    const QString second = owner->dir.file(QStringLiteral("second.png"));
    ASSERT_TRUE(image.save(second));
    owner->finish(owner->service->groups().setChatAvatar(group, OutgoingFile{second, QStringLiteral("second.png")}));
    // The name and the picture are changed by separate calls and may arrive separately, so the
    // wait covers both. Without the comparison with first, the old picture would already satisfy
    // it.
    ASSERT_TRUE(until([&] {
        return latest() && latest()->title == QStringLiteral("Trail crew") && latest()->avatar &&
               *latest()->avatar != first;
    }, {owner.get(), ann.get(), bob.get()})) << "Ann sees the new name and picture";
    auto bobRoom = bob->client().room(group);
    ASSERT_TRUE(bobRoom);
    EXPECT_TRUE(until([&] { return bob->client().room(group)->name() == QStringLiteral("Trail crew"); },
                      {owner.get(), ann.get(), bob.get()}))
        << "Bob sees the new name";
}

// Three people stand at different heights: the owner as creator, the aide at 90 and the guest, who
// is later raised to 50. The room is made through the server's API, not on a screen, so that its
// version can be fixed at 12.
TEST_F(GroupScreensLive, RightsFromTheLevelsOfAVersion12RoomAndNoOneRaisedAboveTheWriter) {
    auto owner = start(QStringLiteral("owner"));
    auto aide = start(QStringLiteral("aide"));
    auto guest = start(QStringLiteral("guest"));
    const QString ownerId = owner->client().userId();
    const QString aideId = aide->client().userId();
    const QString guestId = guest->client().userId();
    const HomeserverLogin ownerLogin{ownerId, owner->accessToken(), {}};
    nlohmann::json body = {{"room_version", "12"},
                           {"name", "Twelve"},
                           {"preset", "private_chat"},
                           {"invite", {aideId.toStdString(), guestId.toStdString()}},
                           {"power_level_content_override", newGroupLevels()}};
    const QString room = hs().createRoom(ownerLogin, body);
    hs().join(HomeserverLogin{aideId, aide->accessToken(), {}}, room);
    hs().join(HomeserverLogin{guestId, guest->accessToken(), {}}, room);
    // The array behind this list lives as long as the list itself, so the copies handed to until()
    // stay valid to the end of the test.
    const std::initializer_list<ServiceRig*> all{owner.get(), aide.get(), guest.get()};
    ASSERT_TRUE(until([&] { return joined(*owner, room) && joined(*aide, room) && joined(*guest, room); }, all));
    // A cast to a reference throws std::bad_cast if the object has another type, so the test stops
    // here instead of going on with a null pointer.
    auto& own = dynamic_cast<matrix_service::OwnGroups&>(owner->service->ownGroups());
    ASSERT_TRUE(until([&] { return own.ownRights(room).has_value(); }, all)) << "an own group";
    owner->finish(own.setAdmin(room, aideId, TelegramAdminRights{TelegramAdminRight::promote}, std::nullopt));
    // Read on the aide's own client. Until the level of 90 has arrived there, the aide's page
    // would compute its offers from older levels.
    ASSERT_TRUE(until([&] { return aide->client().room(room)->ownPowerLevel() == 90; }, all));

    // What each viewer's page offers for each member.
    struct Row {
        const char* viewer;
        const char* member;
        bool promote;
        bool remove;
    };
    const Row rows[] = {
        {"aide", "owner", false, false},  // a creator of a version 12 room stands above every level
        {"aide", "aide", false, false},   // oneself
        {"aide", "guest", true, true},
        {"guest", "owner", false, false},
        {"guest", "aide", false, false},
        {"guest", "guest", false, false},
    };
    const std::map<std::string, QString> ids{{"owner", ownerId}, {"aide", aideId}, {"guest", guestId}};
    std::map<std::string, ServiceRig*> rigs{{"aide", aide.get()}, {"guest", guest.get()}};
    // Declared after the rigs and so destroyed before them, as the scopes hold the services
    // without owning them. The pages are plain pointers to the screens placed in these scopes.
    std::map<std::string, std::unique_ptr<ProviderScope>> scopes;
    std::map<std::string, GroupRightsScreen*> pages;
    for (const char* viewer : {"aide", "guest"}) {
        scopes[viewer] = scopeOf(*rigs[viewer]);
        pages[viewer] = new GroupRightsScreen(groupRightsUses(scopes[viewer]->container()), room);
        scopes[viewer]->setChild(pages[viewer]);
        scopes[viewer]->setAttribute(Qt::WA_DontShowOnScreen);
        scopes[viewer]->show();
        GroupRightsScreen* page = pages[viewer];
        // Offers need the group's info and the complete list of three members; checked earlier,
        // they would come from a half-read page.
        ASSERT_TRUE(until([&] { return page->info().has_value() && page->members().size() == 3 && !page->busy(); },
                          all))
            << viewer << " never read the group";
    }
    // Returns a copy, which stays valid when the page reads its list again. An id that is not in
    // the list gives a default member, so a wrong id shows up as a failed comparison.
    const auto memberOf = [&](GroupRightsScreen* page, const QString& id) {
        for (const TelegramMember& m : page->members())
            if (m.mxid.value_or(m.peer) == id) return m;
        return TelegramMember{};
    };
    EXPECT_EQ(memberOf(pages["aide"], ownerId).role, TelegramMemberRole::creator);
    EXPECT_TRUE(pages["aide"]->editable()) << "the aide may change the power levels";
    EXPECT_FALSE(pages["guest"]->editable());
    for (const Row& r : rows) {
        const OwnMemberOffer offer = pages[r.viewer]->offerFor(memberOf(pages[r.viewer], ids.at(r.member)));
        EXPECT_EQ(offer, (OwnMemberOffer{r.promote, r.remove})) << r.viewer << " on " << r.member;
    }

    // The aide promotes the guest from the page: the guest gets the admin
    // level, below the aide's own.
    pages["aide"]->promote(memberOf(pages["aide"], guestId));
    // Checked on the guest's client first, which proves that the new level went through the server
    // and not just into the aide's page: 50, below the aide's 90.
    ASSERT_TRUE(until([&] { return guest->client().room(room)->ownPowerLevel() == 50; }, all));
    EXPECT_LE(guest->client().room(room)->ownPowerLevel(), aide->client().room(room)->ownPowerLevel());
    GroupRightsScreen* aidePage = pages["aide"];
    // Waiting for the page to be idle as well as for the new role makes sure the level below is
    // read from the refreshed list.
    ASSERT_TRUE(until([&] { return !aidePage->busy() && memberOf(aidePage, guestId).role == TelegramMemberRole::admin; },
                      all))
        << "the page reads the list again";
    EXPECT_EQ(memberOf(aidePage, guestId).level, std::optional<std::int64_t>(50));
}

} // namespace group_screens_live
