// The profile, blocking and privacy on the real home server: a new name and
// photo that the other user sees, a blocked user whose messages stop
// arriving, and the group-invite setting kept in the account data.

#include "support/service_rig.h"

#include "matrix_client/room.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;

namespace {

class ProfileLive : public HomeserverTest {};
class BlockingLive : public HomeserverTest {};

// Looks at the newest event alone, so a message is no longer found once another follows it. An
// unknown room or an empty timeline gives false, which lets a wait start before the first sync.
bool holds(const mx::Client& client, const QString& chat, const QString& body) {
    auto room = client.room(chat);
    auto last = room ? room->lastEvent() : nullptr;
    return last && last->body() == body;
}

} // namespace

TEST_F(ProfileLive, TheNameAndPhotoChangeAndTheOtherUserSeesThem) {
    ServiceRig mine(hs());
    ServiceRig theirs(hs());
    run(mine.make().session().init());
    mine.signIn(Homeserver::uniqueLocalpart(QStringLiteral("poser")));
    run(theirs.make().session().init());
    theirs.signIn(Homeserver::uniqueLocalpart(QStringLiteral("viewer")));
    const QString me = mine.client().userId();
    ProfileOps& profile = mine.service->profile();

    std::vector<UserProfile> own;
    auto feed = profile.watchOwnProfile();
    auto sub = feed->listen([&](const UserProfile& p) { own.push_back(p); });
    // The feed hands over the current profile on listening. The checks below call back() and need
    // that first entry.
    ASSERT_FALSE(own.empty());

    // The blanks around the name are dropped before it is stored. The feed is read right after the
    // task ends, with no wait for a sync.
    mine.finish(profile.setDisplayName(QStringLiteral("  Portrait Painter ")));
    EXPECT_EQ(own.back().name, QStringLiteral("Portrait Painter")) << "the own profile was read again";
    mine.finish(profile.setAbout(QStringLiteral("paints")));

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = mine.dir.file(QStringLiteral("me.png"));
    ASSERT_TRUE(image.save(png));
    mine.finish(profile.setAvatar(OutgoingFile{png, QStringLiteral("me.png")}));
    ASSERT_TRUE(own.back().avatar.has_value());
    // Copied, because back() means another entry as soon as the feed adds one.
    const QString firstPhoto = *own.back().avatar;
    // The same path and file name with other pixels: the second photo must still get an id of its
    // own.
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(png));
    mine.finish(profile.setAvatar(OutgoingFile{png, QStringLiteral("me.png")}));
    const QString secondPhoto = *own.back().avatar;
    EXPECT_NE(secondPhoto, firstPhoto);

    // The test puts the two users in no common room, so the viewer asks for the profile by user id
    // alone.
    const UserProfile seen = theirs.finish(theirs.service->profile().getProfile(me));
    EXPECT_EQ(seen.name, QStringLiteral("Portrait Painter"));
    EXPECT_EQ(seen.about, QStringLiteral("paints"));
    EXPECT_EQ(seen.avatar, std::optional<QString>(secondPhoto));
    // The newest photo comes first.
    EXPECT_EQ(theirs.finish(theirs.service->profile().profilePhotos(me)), (std::vector<QString>{secondPhoto, firstPhoto}));

    mine.finish(profile.setMainProfilePhoto(firstPhoto));
    EXPECT_EQ(theirs.finish(theirs.service->profile().getProfile(me)).avatar, std::optional<QString>(firstPhoto));
    // The photo deleted is the one just made the main photo. The other one must stay in the list.
    mine.finish(profile.deleteProfilePhoto(firstPhoto));
    EXPECT_EQ(theirs.finish(theirs.service->profile().profilePhotos(me)), std::vector<QString>{secondPhoto});
    // One photo is left at this point. Removing the avatar takes it off the list too and does not
    // just unset it as the main photo.
    mine.finish(profile.setAvatar(std::nullopt));
    EXPECT_TRUE(theirs.finish(theirs.service->profile().profilePhotos(me)).empty());
    EXPECT_FALSE(own.back().avatar.has_value());

    const auto devices = mine.finish(profile.getDevices());
    ASSERT_FALSE(devices.empty());
    EXPECT_TRUE(devices.front().isCurrent);
}

TEST_F(BlockingLive, ABlockedUsersMessagesStopArriving) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("blocker")));
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const auto pest = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("pest")));
    const auto friendly = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("friendly")));
    // The preset opens the room to all, so both users can join without an invite.
    const QString chat = hs().createRoom(me, json{{"preset", "public_chat"}});
    hs().join(pest, chat);
    hs().join(friendly, chat);
    hs().sendText(pest, chat, QStringLiteral("before the block"));
    // Shows that this user's messages do arrive before the block. Without it, their absence later
    // would prove nothing.
    ASSERT_TRUE(rig.until([&] { return holds(rig.client(), chat, QStringLiteral("before the block")); }));

    std::vector<std::set<QString>> blocked;
    auto feed = rig.service->blocking().watchBlockedUsers();
    auto sub = feed->listen([&](const std::set<QString>& s) { blocked.push_back(s); });
    rig.finish(rig.service->blocking().setBlocked(pest.userId, true));
    ASSERT_FALSE(blocked.empty());
    EXPECT_EQ(blocked.back(), std::set<QString>{pest.userId}) << "shown without waiting for the server's echo";

    hs().sendText(pest, chat, QStringLiteral("after the block"));
    hs().sendText(friendly, chat, QStringLiteral("a friend speaks"));
    // The friend writes after the blocked user, so this message marks the point by which the
    // blocked one would have come too. Checking for absence without such a marker could pass
    // merely because the sync was slow.
    ASSERT_TRUE(rig.until([&] { return holds(rig.client(), chat, QStringLiteral("a friend speaks")); }));
    // The stored events are searched as well, since the last event alone would hide a blocked
    // message that came just before the friend's.
    auto events = run(rig.client().room(chat)->storedEvents());
    for (const auto& e : events) EXPECT_NE(e->body(), QStringLiteral("after the block"));

    rig.finish(rig.service->blocking().setBlocked(pest.userId, false));
    EXPECT_TRUE(blocked.back().empty());
    hs().sendText(pest, chat, QStringLiteral("forgiven"));
    // Unblocking takes effect for messages sent from now on. The one sent during the block is not
    // looked for again.
    ASSERT_TRUE(rig.until([&] { return holds(rig.client(), chat, QStringLiteral("forgiven")); }));
}

TEST_F(BlockingLive, TheGroupInviteSettingIsKeptInTheAccountData) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("private")));
    std::vector<GroupInvites> seen;
    auto feed = rig.service->privacy().watchGroupInvites();
    auto sub = feed->listen([&](const GroupInvites& v) { seen.push_back(v); });
    rig.finish(rig.service->privacy().setGroupInvites(GroupInvites::contacts));
    EXPECT_EQ(seen.back(), GroupInvites::contacts);
    const json stored = hs().call("GET", "/_matrix/client/v3/user/" + Homeserver::segment(rig.client().userId()) +
                                             "/account_data/com.vantor.privacy",
                                  std::nullopt, rig.accessToken());
    // The setting is stored as a word beside a version number, and the whole object is compared,
    // so an extra key would fail the test.
    EXPECT_EQ(stored, json({{"v", 1}, {"group_invites", "contacts"}}));
}
